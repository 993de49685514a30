// The replay driver: an NI-488.2 driver library that plays back the bus trace
// named in TALVANE_REPLAY_FILE, so that a station's session runs again at a
// desk with no tester. The recording is read on the first call. The first
// call that leaves it fails with ENOL, and the divergence report goes to
// standard error and, when TALVANE_REPLAY_REPORT names a file, to that file.
// A recording that cannot be read fails every call with EDVR, said once on
// standard error.

#include <AppendFile.h>
#include <CallShape.h>
#include <FaceExport.h>
#include <Replayer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
TALVANE_FACE_EXPORT volatile int user_ibsta = 0;
TALVANE_FACE_EXPORT volatile int user_iberr = 0;
TALVANE_FACE_EXPORT volatile long user_ibcntl = 0;
}

namespace {

using talvane_driver::DriverCall;

const talvane_driver::StatusWords kStatusWords = {&user_ibsta, &user_iberr, &user_ibcntl};

struct Player {
    std::mutex mutex;
    bool loaded = false;
    std::unique_ptr<talvane_driver::Replayer> replayer;
    bool reported = false;

    // The replayer, or null when the recording cannot be read.
    talvane_driver::Replayer* Get()
    {
        if (loaded)
            return replayer.get();
        loaded = true;
        const char* path = std::getenv("TALVANE_REPLAY_FILE");
        talvane_driver::Recording recording;
        std::string why;
        if (!path || !*path)
            why = "TALVANE_REPLAY_FILE names no recording";
        else if (!talvane_driver::LoadRecording(path, recording, why))
            why = "cannot replay " + why;
        if (!why.empty()) {
            std::fprintf(stderr, "talvane replay: %s\n", why.c_str());
            return nullptr;
        }
        replayer.reset(new talvane_driver::Replayer(std::move(recording)));
        return replayer.get();
    }

    void Report(const std::string& text)
    {
        std::fprintf(stderr, "talvane %s", text.c_str());
        const char* path = std::getenv("TALVANE_REPLAY_REPORT");
        if (!path || !*path)
            return;
        talvane_driver::AppendFile file;
        std::string why;
        if (!file.Open(path, why) || !file.Append(text))
            std::fprintf(stderr, "talvane replay: cannot write the report to %s: %s\n", path, why.c_str());
    }
};

Player& ThePlayer()
{
    static Player* player = new Player;  // outlives every static destructor that may still call the driver
    return *player;
}

// One replayed call; on leaving it publishes the status words.
class ReplayedCall {
public:
    explicit ReplayedCall(DriverCall call) : m_call(std::move(call)) {}
    ~ReplayedCall() { m_call.Publish(kStatusWords); }
    ReplayedCall(const ReplayedCall&) = delete;
    ReplayedCall& operator=(const ReplayedCall&) = delete;

    // Matches the call against the recording; returns ibsta.
    int Play()
    {
        Player& player = ThePlayer();
        std::lock_guard<std::mutex> lock(player.mutex);
        talvane_driver::Replayer* replayer = player.Get();
        if (!replayer)
            return m_call.Fail(talvane_driver::EDVR);
        if (!replayer->Play(m_call, m_received, m_descriptor) && !player.reported) {
            player.reported = true;
            player.Report(replayer->Report());
        }
        return m_call.Status();
    }

    const std::string& Received() const { return m_received; }
    long Descriptor() const { return m_descriptor; }

private:
    DriverCall m_call;
    std::string m_received;
    long m_descriptor = -1;
};

}  // namespace

extern "C" {

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    ReplayedCall call(DriverCall("ibdev", {board, pad, sad, tmo, eot, eos}));
    call.Play();
    return static_cast<int>(call.Descriptor());
}

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibonl(int ud, int value)
{
    return ReplayedCall(DriverCall("ibonl", {ud, value})).Play();
}

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibtmo(int ud, int value)
{
    return ReplayedCall(DriverCall("ibtmo", {ud, value})).Play();
}

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibwait(int ud, int mask)
{
    return ReplayedCall(DriverCall("ibwait", {ud, mask})).Play();
}

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibwrt(int ud, const void* buffer, long count)
{
    return ReplayedCall(DriverCall("ibwrt", ud, talvane_driver::WrittenBytes(buffer, count))).Play();
}

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibrd(int ud, void* buffer, long count)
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
