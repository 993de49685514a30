// A driver library whose every read delivers the tester's empty-queue reply,
// 0,"No error", and then fails with EABO, as a read does that times out
// after the bytes came but before their end: it lets a test meet a failed
// read that still left a reply in the caller's buffer. Every other call
// succeeds.

#include <cstring>

#define CUT_SHORT_EXPORT __attribute__((visibility("default")))

namespace {
constexpr int kCmpl = 0x0100;
constexpr int kErr = 0x8000;
constexpr int kEabo = 6;
const char kReply[] = "0,\"No error\"\n";
}  // namespace

extern "C" {

CUT_SHORT_EXPORT volatile int user_ibsta = 0;
CUT_SHORT_EXPORT volatile int user_iberr = 0;
CUT_SHORT_EXPORT volatile long user_ibcntl = 0;

namespace {
int Done(long count)
{
    user_ibsta = kCmpl;
    user_iberr = 0;
    user_ibcntl = count;
    return user_ibsta;
}
}  // namespace

CUT_SHORT_EXPORT int ibdev(int, int, int, int, int, int)
{
    Done(0);
    return 3;
}
CUT_SHORT_EXPORT int ibonl(int, int) { return Done(0); }
CUT_SHORT_EXPORT int ibtmo(int, int) { return Done(0); }
CUT_SHORT_EXPORT int ibwait(int, int) { return Done(0); }
CUT_SHORT_EXPORT int ibwrt(int, const void*, long count) { return Done(count); }
CUT_SHORT_EXPORT int ibrd(int, void* buffer, long count)
{
    const long length = static_cast<long>(sizeof kReply - 1);
    const long delivered = count < length ? count : length;
    if (delivered > 0)
        std::memcpy(buffer, kReply, static_cast<std::size_t>(delivered));
    user_ibsta = kErr | kCmpl;
    user_iberr = kEabo;
    user_ibcntl = delivered;
    return user_ibsta;
}

}  // extern "C"
