// The replay driver: an NI-488.2 driver library that plays back the bus trace
// named in TALVANE_REPLAY_FILE, so that a station's session runs again at a
// desk with no tester. The recording is read on the first call. The first
// call that leaves it fails with ENOL, and the divergence report goes to
// standard error and, when TALVANE_REPLAY_REPORT names a file, to that file.
// A recording that cannot be read (no regular file, a line that is no trace
// line, no call at all) fails every call with EDVR, said once on standard
// error.

#include <common/AppendFile.h>
#include <common/CallingConvention.h>
#include <common/FaceCall.h>
#include <common/FaceSettings.h>
#include <common/Replayer.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

using talvane_common::DriverCall;

struct Player {
    talvane_common::FaceLock mutex;
    talvane_common::SettingsReader settings;
    bool loaded = false;
    std::unique_ptr<talvane_common::Replayer> replayer;
    talvane_common::FaceWarning toldRecording;
    bool reported = false;

    // The replayer, or null when the recording cannot be read.
    talvane_common::Replayer* Get()
    {
        if (loaded)
            return replayer.get();
        loaded = true;
        const std::string path = settings.Value("TALVANE_REPLAY_FILE");
        talvane_common::Recording recording;
        std::string why;
        if (path.empty())
            why = "TALVANE_REPLAY_FILE names no recording";
        else if (!talvane_common::LoadRecording(path, recording, why))
            why = "cannot replay: " + why;
        if (!why.empty()) {
            toldRecording.Once("talvane replay: " + why);
            return nullptr;
        }
        replayer.reset(new talvane_common::Replayer(std::move(recording)));
        return replayer.get();
    }

    void Report(const std::string& text)
    {
        std::fprintf(stderr, "talvane %s", text.c_str());
        const std::string path = settings.Value("TALVANE_REPLAY_REPORT");
        if (path.empty())
            return;
        talvane_common::AppendFile file;
        std::string why;
        if (!file.Open(path, why) || !file.Append(text, why))
            std::fprintf(stderr, "talvane replay: cannot write the report to %s: %s\n", path.c_str(), why.c_str());
    }
};

// One replayed call on the face skeleton: the face's lock from entry until
// its status words are published.
class ReplayedCall {
public:
    explicit ReplayedCall(DriverCall call)
        : m_player(talvane_common::TheFaceState<Player>()), m_face(m_player.mutex, std::move(call))
    {
    }
    ReplayedCall(const ReplayedCall&) = delete;
    ReplayedCall& operator=(const ReplayedCall&) = delete;

    // Matches the call against the recording; returns ibsta. Nothing is
    // thrown into the host: a recording that cannot be held fails the call
    // as one that cannot be read.
    int Play()
    {
        try {
            talvane_common::Replayer* replayer = m_player.Get();
            if (!replayer)
                return m_face.Fail(talvane_common::EDVR);
            if (!replayer->Play(m_face.Call(), m_received, m_descriptor) && !m_player.reported) {
                m_player.reported = true;
                m_player.Report(replayer->Report());
            }
            return m_face.Status();
        } catch (const std::exception& failure) {
            m_player.toldRecording.Once(std::string("talvane replay: cannot replay: ") + failure.what());
            m_received.clear();
            m_descriptor = -1;
            return m_face.Fail(talvane_common::EDVR);
        }
    }

    const std::string& Received() const { return m_received; }
    long Descriptor() const { return m_descriptor; }

private:
    Player& m_player;
    std::string m_received;
    long m_descriptor = -1;
    talvane_common::FaceCall m_face;
};

}  // namespace

extern "C" {

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    ReplayedCall call(DriverCall("ibdev", {board, pad, sad, tmo, eot, eos}));
    call.Play();
    return static_cast<int>(call.Descriptor());
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibonl(int ud, int value)
{
    return ReplayedCall(DriverCall("ibonl", {ud, value})).Play();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibtmo(int ud, int value)
{
    return ReplayedCall(DriverCall("ibtmo", {ud, value})).Play();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibwait(int ud, int mask)
{
    return ReplayedCall(DriverCall("ibwait", {ud, mask})).Play();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibwrt(int ud, const void* buffer, long count)
{
    return ReplayedCall(DriverCall("ibwrt", ud, talvane_common::WrittenBytes(buffer, count))).Play();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibrd(int ud, void* buffer, long count)
{
    ReplayedCall call(DriverCall("ibrd", {ud, count}));
    const int status = call.Play();
    const std::string& bytes = call.Received();
    const std::size_t room = buffer && count > 0 ? static_cast<std::size_t>(count) : 0;
    if (room > 0)
        std::memcpy(buffer, bytes.data(), bytes.size() < room ? bytes.size() : room);
    return status;
}

}  // extern "C"
