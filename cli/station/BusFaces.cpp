// Pointing the library at the trace or replay driver for the program's run.

#include "BusFaces.h"

#include "FaceFiles.h"

#include <serial/SerialPort.h>
#include <common/Replayer.h>

#include <cstdlib>

#ifndef TALVANE_TRACE_FACE_FILE
#error TALVANE_TRACE_FACE_FILE, TALVANE_REPLAY_FACE_FILE and TALVANE_LAN_FACE_FILE name the face files
#endif

namespace talvane_cli {

bool RecordBusTo(const std::string& file, std::string& error)
{
    const std::string face = FindFace(TALVANE_TRACE_FACE_FILE, TALVANE_TRACE_FACE_DIR);
    const char* target = std::getenv("TALVANE_GPIB_LIBRARY");
    if (face.empty()) {
        error = "cannot find the trace driver " TALVANE_TRACE_FACE_FILE;
        return false;
    }
    if (!SetVariable("TALVANE_TRACE_TARGET", target ? target : "") || !SetVariable("TALVANE_TRACE_FILE", file) ||
        !SetVariable("TALVANE_GPIB_LIBRARY", face)) {
        error = "cannot set the environment for the trace driver";
        return false;
    }
    return true;
}

bool ReplayBusFrom(const std::string& file, std::string& error)
{
    const std::string face = FindFace(TALVANE_REPLAY_FACE_FILE, TALVANE_REPLAY_FACE_DIR);
    if (face.empty()) {
        error = "cannot find the replay driver " TALVANE_REPLAY_FACE_FILE;
        return false;
    }
    // Only a regular file of trace lines holding a call is a recording: a
    // FIFO or a device is refused at once, never waited on, and a folder, an
    // empty file or one of other text before the run, as the replay driver
    // would refuse it at the plan's first call.
    talvane_common::Recording recording;
    std::string why;
    if (!talvane_common::LoadRecording(file, recording, why)) {
        error = "the recording: " + why + " (checked before the run)";
        return false;
    }
    if (!SetVariable("TALVANE_REPLAY_FILE", file) || !SetVariable("TALVANE_GPIB_LIBRARY", face)) {
        error = "cannot set the environment for the replay driver";
        return false;
    }
    return true;
}

bool IsSerialDevice(const std::string& station)
{
    return (!station.empty() && station[0] == '/') || talvane_serial::IsComPortName(station);
}

bool StationOverLan(const std::string& hostPort, const std::string& protocol, std::string& error)
{
    const std::string face = FindFace(TALVANE_LAN_FACE_FILE, TALVANE_LAN_FACE_DIR);
    if (face.empty()) {
        error = "cannot find the LAN driver " TALVANE_LAN_FACE_FILE;
        return false;
    }
    // A serial controller's port, or an adapter's or gateway's HOST:PORT: the
    // other of the two is cleared, so that a station's own setting of it
    // does not stand against the one asked for.
    const bool serial = IsSerialDevice(hostPort);
    if (!SetVariable("TALVANE_LAN_HOST", serial ? "" : hostPort) ||
        !SetVariable("TALVANE_LAN_SERIAL", serial ? hostPort : "") || !SetVariable("TALVANE_LAN_PROTOCOL", protocol) ||
        !SetVariable("TALVANE_GPIB_LIBRARY", face)) {
        error = "cannot set the environment for the LAN driver";
        return false;
    }
    return true;
}

}  // namespace talvane_cli
