// A driver whose calls do nothing: what is left of a call through it is the
// cost of the caller. The status words say every call completed, and a read
// ended the message (END).

#include "NullGpib.h"

#include <cstdio>
#include <cstring>

// Answers each driver call at once from a stored reply and, when asked, notes it in a text log.
// The bus calls go through Log and then Done, which sets the three status words; the nullgpib_
// functions set the reply and control the log. All of this is plain global state without locking,
// so calls must come from one thread at a time.
#define NULLGPIB_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) volatile int user_ibsta = 0;
__attribute__((visibility("default"))) volatile int user_iberr = 0;
__attribute__((visibility("default"))) volatile long user_ibcntl = 0;
}

namespace {

constexpr int kEnd = 0x2000;
constexpr int kCmpl = 0x0100;
constexpr long kReplyCapacity = 8192;
constexpr long kLogCapacity = 16384;

char g_reply[kReplyCapacity];
// Stays between 0 and kReplyCapacity; the stored reply has no NUL of its own.
long g_replyLength = 0;
bool g_recording = false;
char g_log[kLogCapacity];
long g_logLength = 0;

void Log(const char* function, int ud, long count, const void* bytes, long byteCount)
{
    if (!g_recording)
        return;
    char line[512];
    int length = std::snprintf(line, sizeof line, "%s %d %ld", function, ud, count);
    if (bytes && length > 0 && length < static_cast<int>(sizeof line) - 3) {
        // Leaves space for the separator. For "ibwrt 1 5" the prefix takes 9 characters, so up to
        // 512 - 9 - 3 = 500 bytes of data are shown; the count still gives the full length.
        const long room = static_cast<long>(sizeof line) - length - 3;
        const long shown = byteCount < room ? byteCount : room;
        line[length++] = ' ';
        std::memcpy(line + length, bytes, static_cast<size_t>(shown));
        length += static_cast<int>(shown);
    }
    // A line goes in whole or not at all, and the length stays below the capacity.
    if (length > 0 && g_logLength + length + 1 < kLogCapacity) {
        std::memcpy(g_log + g_logLength, line, static_cast<size_t>(length));
        g_logLength += length;
        g_log[g_logLength++] = '\n';
    }
}

int Done(int status, long count)
{
    user_ibcntl = count;
    user_iberr = 0;
    user_ibsta = status;
    return status;
}

}  // namespace

NULLGPIB_EXPORT int ibdev(int board, int pad, int /*sad*/, int /*tmo*/, int /*eot*/, int /*eos*/)
{
    Log("ibdev", board, pad, nullptr, 0);
    Done(kCmpl, 0);
    // The same descriptor for every open; kDescriptor in Harness.h must match it.
    return 1;
}

NULLGPIB_EXPORT int ibonl(int ud, int value)
{
    Log("ibonl", ud, value, nullptr, 0);
    return Done(kCmpl, 0);
}

NULLGPIB_EXPORT int ibwrt(int ud, const void* buffer, long count)
{
    Log("ibwrt", ud, count, buffer, count);
    return Done(kCmpl, count);
}

NULLGPIB_EXPORT int ibrd(int ud, void* buffer, long count)
{
    // The reply is not used up: each read starts at its first byte. A 12-byte reply read with
    // count 100 sets user_ibcntl to 12, and no NUL is added.
    const long given = count < g_replyLength ? count : g_replyLength;
    if (given > 0)
        std::memcpy(buffer, g_reply, static_cast<size_t>(given));
    Log("ibrd", ud, count, nullptr, 0);
    return Done(kCmpl | kEnd, given > 0 ? given : 0);
}

NULLGPIB_EXPORT int ibtmo(int ud, int value)
{
    Log("ibtmo", ud, value, nullptr, 0);
    return Done(kCmpl, 0);
}

NULLGPIB_EXPORT int ibwait(int ud, int mask)
{
    Log("ibwait", ud, mask, nullptr, 0);
    // Passes the old count on, so a wait does not wipe out the length of the transfer before it.
    return Done(kCmpl, user_ibcntl);
}

NULLGPIB_EXPORT void nullgpib_set_reply(const char* bytes, long count)
{
    // Clamps to the buffer: 10000 becomes 8192 and a negative count becomes 0.
    g_replyLength = count < kReplyCapacity ? (count > 0 ? count : 0) : kReplyCapacity;
    std::memcpy(g_reply, bytes, static_cast<size_t>(g_replyLength));
}

NULLGPIB_EXPORT void nullgpib_record(int on)
{
    g_recording = on != 0;
    g_logLength = 0;
}

NULLGPIB_EXPORT void nullgpib_take_log(char* text, long size)
{
    if (size <= 0)
        return;
    // Whatever does not fit is dropped, as the log is emptied below.
    const long copied = g_logLength < size - 1 ? g_logLength : size - 1;
    std::memcpy(text, g_log, static_cast<size_t>(copied));
    text[copied] = '\0';
    g_logLength = 0;
}
