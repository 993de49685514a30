// A driver library with a fixed script, for the trace driver to stand in
// front of: ibdev gives descriptor 1, ibwait takes a fixed real time
// (kScriptedWaitMs), ibrd hands over "PART" and then fails with EABO, as a
// read that times out after some of the reply; the rest complete at once.

#include <chrono>
#include <cstring>
#include <thread>

#if defined(_WIN32)
#define SCRIPTED_EXPORT __declspec(dllexport)
#define SCRIPTED_CALL __stdcall
#else
#define SCRIPTED_EXPORT __attribute__((visibility("default")))
#define SCRIPTED_CALL
#endif

namespace {

constexpr int kScriptedWaitMs = 20;

}  // namespace

extern "C" {

SCRIPTED_EXPORT volatile int user_ibsta = 0;
SCRIPTED_EXPORT volatile int user_iberr = 0;
SCRIPTED_EXPORT volatile long user_ibcntl = 0;

namespace {

int Complete(long count)
{
    user_ibsta = 0x0100;
    user_iberr = 0;
    user_ibcntl = count;
    return user_ibsta;
}

}  // namespace

SCRIPTED_EXPORT int SCRIPTED_CALL ibdev(int, int, int, int, int, int)
{
    Complete(0);
    return 1;
}

SCRIPTED_EXPORT int SCRIPTED_CALL ibonl(int, int) { return Complete(0); }

SCRIPTED_EXPORT int SCRIPTED_CALL ibtmo(int, int) { return Complete(0); }

SCRIPTED_EXPORT int SCRIPTED_CALL ibwait(int, int)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kScriptedWaitMs));
    return Complete(0);
}

SCRIPTED_EXPORT int SCRIPTED_CALL ibwrt(int, const void*, long count) { return Complete(count); }

SCRIPTED_EXPORT int SCRIPTED_CALL ibrd(int, void* buffer, long count)
{
    const char part[] = "PART";
    const long length = count < 4 ? count : 4;
    if (buffer && length > 0)
        std::memcpy(buffer, part, static_cast<std::size_t>(length));
    user_ibsta = 0x8000 | 0x4000 | 0x0100;  // ERR TIMO CMPL
    user_iberr = 6;                          // EABO
    user_ibcntl = length;
    return user_ibsta;
}

}  // extern "C"
