// The LAN driver face against a fake adapter on 127.0.0.1: the bytes on the
// wire exactly (the adapter's set-up, addressing, escaping, the read
// requests and their time-outs, raw messages), replies in parts with END on
// the last, and the failures a station meets (a silent adapter, a refused
// connection, a connection closed in the middle of a reply or while idle),
// each with its iberr and the next call working again once the adapter is
// back. The face is loaded from TALVANE_GPIB_LIBRARY, as the library loads
// it, and called directly; the last tests go through the library's flat
// functions over the same face. The waits are real (sockets), the time-outs
// of the failing reads short; no test asserts how long a call took.

#include <tests/support/FaceLibrary.h>
#include "FakeAdapter.h"
#include <tests/support/FakeGateway.h>

#include <common/CallLine.h>
#include <common/CallingConvention.h>
#include <drivers/lan/LanSettings.h>
#include <net/Resolver.h>
#include <net/Socket.h>
#include <common/TimeoutCodes.h>
#include <common/DynamicLibrary.h>
#include <net/Vxi11.h>

#include <talvane/Flat.h>
#include <talvane/Hooks.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using talvane_common::EABO;
using talvane_common::EARG;
using talvane_common::ECAP;
using talvane_common::ECIC;
using talvane_common::EDVR;
using talvane_common::ENEB;
using talvane_common::ENOL;
using talvane_common::kCmpl;
using talvane_common::kEnd;
using talvane_common::kErr;
using talvane_common::kTimo;
using talvane_test::AdapterAction;
using talvane_test::FakeAdapter;
using talvane_test::FakeGateway;
using talvane_test::GatewayMode;
using testing::HasSubstr;

// What every prologix connection is expected to open with, so the prologix wire strings below
// start with it. Bytes returns a connection's bytes from its very first, so a changed set-up line
// must be changed here as well or all of those comparisons fail.
const std::string kSetUp = "++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++eot_enable 0\n";
// Codes as ibdev and ibtmo take them, not milliseconds: a read at code 7 is expected to ask the
// adapter for 10 ms, and one at 13 for its most, 3000 ms.
constexpr int k10s = 13;
constexpr int k10ms = 7;
constexpr int k30ms = 8;
constexpr int k300ms = 10;

// An empty value removes the variable on both platforms: on Windows "NAME=" given to _putenv does
// so, elsewhere unsetenv. Tests use this to go back to an unset host or protocol.
void SetVariable(const char* name, const std::string& value)
{
#if defined(_WIN32)
    _putenv((std::string(name) + "=" + value).c_str());
#else
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

// The six calls and the status words of the face TALVANE_GPIB_LIBRARY names,
// loaded once and kept: the library binds the same copy.
using Face = talvane_test::FaceLibrary;
const Face& TheFace()
{
    // A function's static is made once, at the first call, even with several threads calling.
    // Every test therefore works on the same loaded copy and inherits whatever state the test
    // before left in it, which is why TearDown has to clean up.
    static const Face face = talvane_test::LoadFace(std::getenv("TALVANE_GPIB_LIBRARY"));
    return face;
}

// A port on 127.0.0.1 that nobody listens on (it was free a moment ago).
unsigned short FreePort()
{
    talvane_net::Socket listener;
    talvane_net::Listen("127.0.0.1", 0, listener);
    return talvane_net::LocalPort(listener);
}

// Holds what the face tests share: the loaded face, the descriptors to take off line, and short
// forms of the calls. The usual order is to make a FakeAdapter, set the host variable, open a
// descriptor, transfer, then compare the status words and the adapter's bytes.
class LanFace : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(face.Loaded()) << "TALVANE_GPIB_LIBRARY names no LAN face";
        // The default for the tests here; those for the raw protocol set it again before they open
        // a descriptor. The host is left to each test, as its port is known only once its adapter
        // listens.
        SetVariable("TALVANE_LAN_PROTOCOL", "prologix");
    }

    void TearDown() override
    {
        // The face keeps its connection, and the settings it was made with, until the last
        // descriptor goes off line. One left open would carry this test's adapter into the next
        // test. Adapters local to a test are already gone by now. A descriptor the test took off
        // line itself is simply refused here.
        for (int ud : m_opened)
            face.ibonl(ud, 0);
        SetVariable("TALVANE_LAN_HOST", "");
        SetVariable("TALVANE_LAN_PROTOCOL", "");
    }

    // A descriptor; the face keeps it until the test ends.
    int Open(int pad, int sad = 0, int tmo = k10s)
    {
        // Board 0, then the address, the secondary (0 for none, otherwise 96 to 126), the time-out
        // code, EOI on and no end-of-string character. Success needs no adapter: the connection is
        // made by the first transfer.
        const int ud = face.ibdev(0, pad, sad, tmo, 1, 0);
        EXPECT_GT(ud, 0);
        EXPECT_EQ(*face.ibsta & kErr, 0);
        m_opened.push_back(ud);
        return ud;
    }

    // The tester at 4 behind the adapter, in the protocol, with one reply queued.
    int OpenWithReply(FakeAdapter& adapter, const char* protocol, const std::string& reply)
    {
        adapter.Queue(reply);
        // Both variables must be set before Open: with no connection up, ibdev already reads the
        // settings and fails when they do not fit.
        SetVariable("TALVANE_LAN_PROTOCOL", protocol);
        SetVariable("TALVANE_LAN_HOST", adapter.Address());
        return Open(4);
    }

    int Write(int ud, const std::string& bytes) { return face.ibwrt(ud, bytes.data(), static_cast<long>(bytes.size())); }

    // What a read put in the buffer, by ibcntl.
    std::string Read(int ud, long count)
    {
        std::vector<char> buffer(static_cast<std::size_t>(count) + 1, '\0');
        face.ibrd(ud, buffer.data(), count);
        const long got = *face.ibcntl;
        // A count outside 0 to count gives an empty string, so a wrong ibcntl fails the comparison
        // and does not make the test read past its buffer.
        return std::string(buffer.data(), got > 0 && got <= count ? static_cast<std::size_t>(got) : 0);
    }

    // The query, at the time-out of 10 s, has the answer, whole.
    void ExpectAnswer(int ud, const std::string& query, const std::string& answer)
    {
        // Callers come here with descriptors at 10 ms, where a slow machine could miss a good
        // answer. The longer time-out leaves only a wrong or missing answer to fail the check.
        face.ibtmo(ud, k10s);
        Write(ud, query);
        EXPECT_EQ(Read(ud, 100), answer);
        EXPECT_TRUE(Ended());
        EXPECT_FALSE(Failed());
    }

    // The status words are shared by the whole process and set by each call, so these three speak
    // of the last call only; check them before making another.
    bool Failed() const { return (*face.ibsta & kErr) != 0; }
    bool Ended() const { return (*face.ibsta & kEnd) != 0; }
    int Error() const { return *face.iberr; }

    const Face& face = TheFace();

private:
    std::vector<int> m_opened;
};

TEST_F(LanFace, PrologixSetsTheAdapterUpAddressesTheDeviceAndAsksForTheReply)
{
    FakeAdapter adapter(true);
    ASSERT_TRUE(adapter.Listening());
    adapter.Queue("TALVANE,SIM\n");
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int ud = Open(4);

    // Masking both bits and expecting one checks two things at once: the call completed, and
    // without an error.
    EXPECT_EQ(Write(ud, "*IDN?") & (kErr | kCmpl), kCmpl);
    // The count is of the caller's bytes. The '\n' the face adds on the wire is not in it.
    EXPECT_EQ(*face.ibcntl, 5);
    EXPECT_EQ(Read(ud, 100), "TALVANE,SIM\n");
    EXPECT_FALSE(Failed());
    EXPECT_TRUE(Ended());
    EXPECT_EQ(face.ibwait(ud, 0) & (kErr | kCmpl), kCmpl);

    // The time-out line goes out just before the first read request, not with the set-up, and 10 s
    // is cut to the 3000 ms the adapter takes at most.
    const std::string wire = kSetUp + "++addr 4\n*IDN?\n++read_tmo_ms 3000\n++read eoi\n";
    EXPECT_EQ(adapter.Bytes(0, wire.size()), wire);
    EXPECT_EQ(adapter.Connections(), 1u);
}

struct EscapeCase {
    std::string message;
    std::string wire;
};

// CR, LF, ESC and '+' each get an ESC before them; the '\n' that ends the message gets none.
// "A\r\nB" is 4 bytes from the caller and 7 on the wire, and ibcntl must still say 4. NUL and
// bytes above 0x7F pass unchanged.
TEST_F(LanFace, PrologixEscapesEveryByteTheAdapterWouldTakeForItsOwn)
{
    const EscapeCase cases[] = {
        {"*IDN?", "*IDN?\n"},
        {"A\r\nB", "A\x1b\r\x1b\nB\n"},
        {"\x1b", "\x1b\x1b\n"},
        {"++addr 5", "\x1b+\x1b+addr 5\n"},
        {":CONF:BS:LEV 1.5E+1", ":CONF:BS:LEV 1.5E\x1b+1\n"},
        {std::string("\0\x01\x7f\xff", 4), std::string("\0\x01\x7f\xff\n", 5)},
        {"END\n", "END\x1b\n\n"},
    };
    FakeAdapter adapter(true);
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int ud = Open(4);
    // Grows with each case, because Bytes returns everything since the connection began. The
    // address appears once, as all the messages go to the same device.
    std::string wire = kSetUp + "++addr 4\n";
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(talvane_common::Quote(c.message));
        Write(ud, c.message);
        EXPECT_FALSE(Failed());
        EXPECT_EQ(*face.ibcntl, static_cast<long>(c.message.size()));
        wire += c.wire;
        EXPECT_EQ(adapter.Bytes(0, wire.size()), wire);
    }
}

// Eight writes, six address lines. B follows A to the same device and needs none; nor does E after
// D, though they use different descriptors, since what counts is the address. The secondary is
// part of it: 7 96, 7 126 and plain 7 are three devices, so moving between them sends a new line
// each time.
TEST_F(LanFace, PrologixAddressesTheAdapterOnlyWhenTheDeviceChanges)
{
    FakeAdapter adapter(true);
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int tester = Open(4);
    const int other = Open(7, 96);
    const int again = Open(4);
    const int highest = Open(7, 126);  // the same primary: each secondary is its own device
    const int primary = Open(7);
    Write(tester, "A");
    Write(tester, "B");
    Write(other, "C");
    Write(again, "D");
    Write(tester, "E");
    Write(highest, "F");
    Write(primary, "G");
    Write(other, "H");
    EXPECT_FALSE(Failed());
    // Failed tells only of the last write, so this comparison is what vouches for the other seven:
    // a lost or reordered message would show here.
    const std::string wire =
        kSetUp + "++addr 4\nA\nB\n++addr 7 96\nC\n++addr 4\nD\nE\n++addr 7 126\nF\n++addr 7\nG\n++addr 7 96\nH\n";
    EXPECT_EQ(adapter.Bytes(0, wire.size()), wire);
}

// One read: how many bytes it asks for, what it must get, and whether END must be set after it.
struct PartCase {
    long count;
    std::string bytes;
    bool end;
};

// The 11 bytes of the first reply come as 4, 4 and 3. The third read has room for 100 but stops at
// the '\n' and reports END, leaving the next message to the fourth read.
TEST_F(LanFace, PrologixReplyLongerThanTheCountComesInPartsWithEndOnTheLast)
{
    FakeAdapter adapter(true);
    adapter.Queue("0123456789\n");
    adapter.Queue("NEXT\n");
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int ud = Open(4);
    Write(ud, "Q?");
    const PartCase parts[] = {
        {4, "0123", false},
        {4, "4567", false},
        {100, "89\n", true},
        {100, "NEXT\n", true},
    };
    for (const PartCase& part : parts) {
        SCOPED_TRACE(part.bytes);
        EXPECT_EQ(Read(ud, part.count), part.bytes);
        EXPECT_FALSE(Failed());
        EXPECT_EQ(Ended(), part.end);
    }
    // One request for each message.
    const std::string wire = kSetUp + "++addr 4\nQ?\n++read_tmo_ms 3000\n++read eoi\n++read eoi\n";
    EXPECT_EQ(adapter.Bytes(0, wire.size()), wire);
}

// Two ways to leave a reply unfinished. After "OLD" the 7 bytes " REPLY\n" are left, and the write
// of "B?" gives them up; after "LONG" another 7 are left, and the read of device 5 does. If the
// rest were kept, the reads that follow would return " REPLY\n" in place of "NEW\n" and "FIVE\n".
TEST_F(LanFace, PrologixWriteOrReadOfAnotherDeviceInTheMiddleOfAReplyPassesOverItsRest)
{
    FakeAdapter adapter(true);
    adapter.Queue("OLD REPLY\n");
    adapter.Queue("NEW\n");
    adapter.Queue("LONG REPLY\n");
    adapter.Queue("FIVE\n");
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int ud = Open(4);
    const int five = Open(5);
    Write(ud, "A?");
    EXPECT_EQ(Read(ud, 3), "OLD");
    Write(ud, "B?");
    EXPECT_EQ(Read(ud, 100), "NEW\n");
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Read(ud, 4), "LONG");
    EXPECT_EQ(Read(five, 100), "FIVE\n");
    EXPECT_TRUE(Ended());
    EXPECT_FALSE(Failed());
    // The time-out line appears once though two devices read: it is a setting of the connection,
    // not of the device, and both descriptors have the same one.
    const std::string wire =
        kSetUp + "++addr 4\nA?\n++read_tmo_ms 3000\n++read eoi\nB?\n++read eoi\n++read eoi\n++addr 5\n++read eoi\n";
    EXPECT_EQ(adapter.Bytes(0, wire.size()), wire);
}

struct TimeoutCase {
    int code;
    std::string request;  // what goes before the read
    bool replies;
};

// The adapter takes 1 to 3000 ms, and the line goes out only when the bounded value changes. The
// second read at code 9 therefore sends just the request. So does code 1 after code 5: 10 us is
// raised to 1 ms, which the adapter already has.
TEST_F(LanFace, PrologixGivesTheAdapterEachNewReadTimeOutWithinItsRange)
{
    const TimeoutCase cases[] = {
        {13, "++read_tmo_ms 3000\n++read eoi\n", true},  // 10 s: the adapter's most
        {9, "++read_tmo_ms 100\n++read eoi\n", true},
        {9, "++read eoi\n", true},
        {11, "++read_tmo_ms 1000\n++read eoi\n", true},
        {0, "++read_tmo_ms 3000\n++read eoi\n", true},  // none: bounded, the adapter's most
        {5, "++read_tmo_ms 1\n++read eoi\n", false},    // 1 ms; nothing comes
        {1, "++read eoi\n", false},                     // 10 us: the adapter's least, as before
    };
    FakeAdapter adapter(true);
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int ud = Open(4);
    Write(ud, "*IDN?");
    std::string wire = kSetUp + "++addr 4\n*IDN?\n";
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Only the cases that are to succeed get a reply. For the last two the queue is empty, so
        // the read must run into its time-out and fail.
        if (c.replies)
            adapter.Queue("TALVANE\n");
        face.ibtmo(ud, c.code);
        EXPECT_FALSE(Failed());
        EXPECT_EQ(Read(ud, 100), c.replies ? "TALVANE\n" : "");
        EXPECT_EQ(Failed(), !c.replies);
        wire += c.request;
        EXPECT_EQ(adapter.Bytes(0, wire.size()), wire);
    }
}

// Nothing but messages goes on the wire in raw: no set-up, no address (the 4 shows nowhere), no
// read request. The '\n' is added only where it is missing, so "*RST\n" does not become two lines.
TEST_F(LanFace, RawSendsEachMessageWithALineFeedAndReadsUpToTheNextOne)
{
    FakeAdapter instrument(false);
    instrument.Queue("TALVANE,SIM\n");
    instrument.Queue("ABCDEFG\n");
    SetVariable("TALVANE_LAN_PROTOCOL", "raw");
    SetVariable("TALVANE_LAN_HOST", instrument.Address());
    const int ud = Open(4);
    Write(ud, "*IDN?");
    EXPECT_EQ(Read(ud, 100), "TALVANE,SIM\n");
    EXPECT_TRUE(Ended());
    Write(ud, "*RST\n");  // ended already
    Write(ud, ":CONF 1");
    // The instrument answers lines that end in '?', so neither of the two messages before it takes
    // "ABCDEFG\n" from the queue.
    Write(ud, "X?");
    EXPECT_EQ(Read(ud, 3), "ABC");
    EXPECT_FALSE(Ended());
    EXPECT_EQ(Read(ud, 100), "DEFG\n");
    EXPECT_TRUE(Ended());
    EXPECT_FALSE(Failed());
    const std::string wire = "*IDN?\n*RST\n:CONF 1\nX?\n";
    EXPECT_EQ(instrument.Bytes(0, wire.size()), wire);
}

// The second attempt shows that a read that failed leaves nothing behind that would stop the next
// from asking: there are two requests on the wire. The time-out line is not repeated, as its value
// of 10 ms has not changed.
TEST_F(LanFace, ReadFromASilentAdapterGivesEaboAtTheTimeOutAndTheNextReadAsksAgain)
{
    FakeAdapter adapter(true);  // no device at the address: nothing ever comes
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int ud = Open(9, 0, k10ms);
    EXPECT_EQ(Write(ud, "*IDN?") & kErr, 0) << "the adapter cannot tell that nobody listens";
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(Read(ud, 100), "");
        EXPECT_EQ(*face.ibsta & (kErr | kTimo), kErr | kTimo);
        EXPECT_EQ(Error(), EABO);
        EXPECT_EQ(*face.ibcntl, 0);
    }
    const std::string wire = kSetUp + "++addr 9\n*IDN?\n++read_tmo_ms 10\n++read eoi\n++read eoi\n";
    EXPECT_EQ(adapter.Bytes(0, wire.size()), wire);
}

TEST_F(LanFace, ReadOfAReplyThatNeverEndsEndsAtItsTimeOutWithEaboAndKeepsTheBytesItTook)
{
    FakeAdapter adapter(true);
    adapter.Respond([](const std::string& line) {
        AdapterAction action;
        // Only the read request starts the stream. The set-up, the address and the query get no
        // answer, so the bytes begin while the read is waiting.
        action.endless = line == "++read eoi";
        return action;
    });
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int ud = Open(4, 0, k30ms);
    Write(ud, "*LRN?");
    // Far more than the adapter sends within the time-out: the read ends by
    // its time-out, not by its count, however fast the bytes come.
    const long count = 128L << 20;
    // new char[] leaves the memory unset, where a vector would first write zeros to all 128 MiB.
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(count)]);
    const auto start = std::chrono::steady_clock::now();
    face.ibrd(ud, buffer.get(), count);
    // The one call here held to a wall-clock bound, and a generous one: what
    // fails is a read that goes on for as long as bytes keep coming.
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000);
    EXPECT_EQ(*face.ibsta & (kErr | kTimo | kEnd), kErr | kTimo);
    EXPECT_EQ(Error(), EABO);
    const long got = *face.ibcntl;
    EXPECT_GT(got, 0) << "the bytes read into the buffer are counted";
    // Stops the test here if the count is wrong, since the line below goes through the buffer up
    // to got. The max there covers a negative count, which the check before this one reports
    // without stopping.
    ASSERT_LT(got, count);
    EXPECT_EQ(std::count(buffer.get(), buffer.get() + std::max(got, 0L), talvane_test::kEndlessByte), got);
}

// The tests held to a bound in real time, which ctest runs apart from the
// others (lan_face_bounds_test): not under valgrind, where a call runs many
// times slower than it does for a host, but in the plain and sanitizer runs.
class LanFaceBound : public LanFace {};

// A time-out's bound, with the margin of a tenth that a host is promised.
long WithinItsMarginMs(long timeoutMs) { return timeoutMs + timeoutMs / 10; }

// One way of sending an endless reply, and so which of the two limits, the count or the time-out,
// may end the read.
struct EndlessCase {
    const char* name;
    bool trickle;  // far fewer bytes within the time-out than the count
};

// A read has two limits, its count and its time-out, and must respect both under a flood and under
// a trickle. One buffer serves both cases, with a guard area behind the count to show a write past
// the end.
TEST_F(LanFaceBound, ReadOfAGigabyteFromAnEndlessReplyEndsWithinItsTimeOutWithNoByteBeyondItsCount)
{
    const EndlessCase cases[] = {{"as fast as the socket takes them", false}, {"a trickle", true}};
#if defined(_WIN32)
    const long count = 256L << 20;  // a 32-bit host's address space holds no gigabyte in one piece
#else
    const long count = 1000000000L;
#endif
    constexpr std::size_t kGuard = 64;
    const std::size_t size = static_cast<std::size_t>(count);
    const std::unique_ptr<char[]> buffer(new char[size + kGuard]);
    // These 64 bytes lie directly behind the count given to ibrd. Any that is no longer '#'
    // afterwards was written beyond it.
    std::fill(buffer.get() + size, buffer.get() + size + kGuard, '#');
    for (const EndlessCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdapter adapter(true);
        adapter.Respond([&c](const std::string& line) {
            AdapterAction action;
            action.endless = line == "++read eoi";
            action.trickle = c.trickle;
            return action;
        });
        SetVariable("TALVANE_LAN_HOST", adapter.Address());
        const int ud = Open(4, 0, talvane_common::kLibraryTimeoutCode);  // T3s
        ASSERT_EQ(Write(ud, "*LRN?") & kErr, 0);
        const auto start = std::chrono::steady_clock::now();
        face.ibrd(ud, buffer.get(), count);
        const long tookMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
        // For 3000 ms the bound is 3300: the time-out plus a tenth, in whole milliseconds.
        EXPECT_LE(tookMs, WithinItsMarginMs(3000));
        const long got = *face.ibcntl;
        ASSERT_GT(got, 0) << "the bytes read into the buffer are counted";
        ASSERT_LE(got, count);
        // A trickle cannot reach the count: 64 KiB a millisecond for 3000 ms is 196608000 bytes,
        // below both the 256 MiB and the 1000000000. At full speed either limit may come first,
        // depending on the machine, so the count read decides which outcome is checked.
        if (c.trickle || got < count) {  // the time-out came first
            EXPECT_LT(got, count);
            EXPECT_EQ(*face.ibsta & (kErr | kTimo | kEnd), kErr | kTimo);
            EXPECT_EQ(Error(), EABO);
            // Ending early would be as wrong as ending late. The 20 ms allow for coarse clocks, so
            // 2980 ms still passes.
            EXPECT_GE(tookMs, 3000 - 20) << "a read ends at its time-out, not before, while bytes keep coming";
        } else {  // the count came first: done, and the reply goes on
            EXPECT_EQ(*face.ibsta & (kErr | kTimo | kEnd), 0);
        }
        // What ibcntl counts is what came: the endless byte, each of them.
        const std::string endless(1 << 20, talvane_test::kEndlessByte);
        // Compared in blocks of 1 MiB, the last one shorter: 2.5 MiB takes three rounds, with
        // parts of 1, 1 and 0.5 MiB.
        for (std::size_t at = 0; at < static_cast<std::size_t>(got); at += endless.size()) {
            const std::size_t part = std::min(endless.size(), static_cast<std::size_t>(got) - at);
            ASSERT_EQ(std::memcmp(buffer.get() + at, endless.data(), part), 0) << "at " << at;
        }
        EXPECT_EQ(std::string(buffer.get() + size, kGuard), std::string(kGuard, '#')) << "a byte beyond the count";
        face.ibonl(ud, 0);  // the next case connects to its own adapter
    }
}

// A protocol's name for the environment and the matching mode of the fake adapter. The two must
// agree, or the adapter would split lines and answer by the wrong rules.
struct ProtocolCase {
    const char* protocol;
    bool prologix;
};

const ProtocolCase kProtocols[] = {{"prologix", true}, {"raw", false}};

// A count of 0 succeeds without touching the connection, in both protocols. The two calls differ
// in END: a write reports it, as its message is over, while a read of nothing has seen no end.
TEST_F(LanFace, WriteAndReadOfNoBytesCompleteWithNothingOnTheWireAndAWriteEndsWithEnd)
{
    for (const ProtocolCase& c : kProtocols) {
        SCOPED_TRACE(c.protocol);
        FakeAdapter adapter(c.prologix);
        const int ud = OpenWithReply(adapter, c.protocol, "TALVANE\n");
        char buffer[4] = {'#', '#', '#', '#'};
        // The pointer is good and the count is 0, so an "X" on the wire would mean that the count
        // was not honoured.
        EXPECT_EQ(face.ibwrt(ud, "X", 0) & (kErr | kCmpl | kEnd), kCmpl | kEnd) << "as on the simulated bus";
        EXPECT_EQ(*face.ibcntl, 0);
        EXPECT_EQ(face.ibrd(ud, buffer, 0) & (kErr | kCmpl | kEnd), kCmpl);
        EXPECT_EQ(*face.ibcntl, 0);
        EXPECT_EQ(std::string(buffer, 4), "####");
        EXPECT_EQ(Write(ud, "*IDN?") & (kErr | kCmpl | kEnd), kCmpl | kEnd) << "EOI went with the last byte";
        EXPECT_EQ(*face.ibcntl, 5);
        EXPECT_EQ(Read(ud, 100), "TALVANE\n");
        EXPECT_TRUE(Ended());
        // Neither call of no bytes asked the adapter for anything.
        const std::string wire = c.prologix ? kSetUp + "++addr 4\n*IDN?\n++read_tmo_ms 3000\n++read eoi\n" : "*IDN?\n";
        EXPECT_EQ(adapter.Bytes(0, wire.size()), wire);
        face.ibonl(ud, 0);  // the next case connects with its own settings
    }
}

// The variables are read when a connection is made, not at each call. Changing both in the middle
// of a query must neither fail the read nor turn the following write into a raw one.
TEST_F(LanFace, ConnectionKeepsTheSettingsItWasMadeWithUntilItCloses)
{
    FakeAdapter adapter(true);
    adapter.Queue("TALVANE\n");
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    // Opened without the helper, because the test takes the descriptor off line itself to make the
    // face read its settings anew.
    const int ud = face.ibdev(0, 4, 0, k10s, 1, 0);
    ASSERT_EQ(Write(ud, "*IDN?") & kErr, 0);
    // Settings that would not fit, and another protocol, while it is open.
    SetVariable("TALVANE_LAN_HOST", "");
    SetVariable("TALVANE_LAN_PROTOCOL", "raw");
    EXPECT_EQ(Read(ud, 100), "TALVANE\n");
    EXPECT_FALSE(Failed());
    EXPECT_EQ(Write(ud, "*RST") & kErr, 0);
    const std::string wire = kSetUp + "++addr 4\n*IDN?\n++read_tmo_ms 3000\n++read eoi\n*RST\n";
    EXPECT_EQ(adapter.Bytes(0, wire.size()), wire) << "still the adapter's protocol";
    EXPECT_EQ(face.ibonl(ud, 0) & kErr, 0);
    // Caught and dropped: what the face says about the unset host is not judged here.
    testing::internal::CaptureStderr();
    // With no descriptor left the connection is gone, so ibdev now sees the unset host and fails
    // before anything is sent; the adapter still counts one connection.
    EXPECT_EQ(face.ibdev(0, 4, 0, k10s, 1, 0), -1) << "the next connect reads the settings again";
    EXPECT_EQ(Error(), EDVR);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(adapter.Connections(), 1u);
}

// The reply is 4 bytes and the count 3, so only the '\n' is left over. The first read must not
// report END although the text is complete, and the second returns that single byte with END.
TEST_F(LanFace, ReadOfFewerBytesThanTheReplyFillsOnlyItsCountAndTheNextReadTakesTheRestWithEnd)
{
    for (const ProtocolCase& c : kProtocols) {
        SCOPED_TRACE(c.protocol);
        FakeAdapter adapter(c.prologix);
        const int ud = OpenWithReply(adapter, c.protocol, "ABC\n");
        Write(ud, "Q?");
        // The fourth byte lies outside the count of 3 and is there to show that ibrd does not
        // write a terminator or anything else behind it.
        char buffer[4] = {'-', '-', '-', '#'};
        face.ibrd(ud, buffer, 3);
        EXPECT_FALSE(Failed());
        EXPECT_FALSE(Ended());
        EXPECT_EQ(*face.ibcntl, 3);
        EXPECT_EQ(std::string(buffer, 3), "ABC");
        EXPECT_EQ(buffer[3], '#') << "the byte after the buffer stays";
        EXPECT_EQ(Read(ud, 100), "\n");
        EXPECT_FALSE(Failed());
        EXPECT_TRUE(Ended());
        face.ibonl(ud, 0);  // the next case connects with its own settings
    }
}

// Every request brings two lines, of which the read takes the first. Were the second kept, the
// next read would get "EXTRA 1\n", and each answer from then on would belong to an earlier query.
TEST_F(LanFace, PrologixDropsTheLinesOfAReplyBeyondTheOneReadSoThatEachReplyAnswersItsOwnQuery)
{
    FakeAdapter adapter(true);
    int replies = 0;
    adapter.Respond([&replies](const std::string& line) {
        AdapterAction action;
        if (line == "++read eoi") {
            const std::string n = std::to_string(++replies);
            action.reply = "REPLY " + n + "\nEXTRA " + n + "\n";
        }
        return action;
    });
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int ud = Open(4);
    for (const char* expected : {"REPLY 1\n", "REPLY 2\n", "REPLY 3\n"}) {
        SCOPED_TRACE(expected);
        // With no write before it, the third read alone has to drop "EXTRA 2\n" before it asks.
        // The first two rounds cover the dropping at a write.
        if (std::string(expected) != "REPLY 3\n")
            Write(ud, "Q?");  // the last is asked for with no message before it
        EXPECT_EQ(Read(ud, 100), expected);
        EXPECT_TRUE(Ended());
    }
}

// A reply that stops without its '\n'. counts and got run in parallel, one entry for each read.
struct CutCase {
    const char* name;
    std::string part;             // what the adapter sends of the first reply
    std::vector<long> counts;     // the reads of it; the last times out
    std::vector<std::string> got;  // what each took
};

// The first request brings "PART" and no '\n', so the read times out but still delivers its 4
// bytes. The second brings " REST\nTWO\n": the face has to remember that the end of the first
// reply is owed and skip through the first '\n' before it delivers. In the other case the read
// that times out gets no bytes, yet the rest is owed just the same.
TEST_F(LanFace, PrologixPassesOverTheRestOfAReplyCutOffByTheTimeOutAndKeepsWhatCameOfIt)
{
    const CutCase cases[] = {
        {"cut in its first read", "PART", {100}, {"PART"}},
        {"cut after reads that took parts of it", "ABCD", {2, 2, 100}, {"AB", "CD", ""}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdapter adapter(true);
        int requests = 0;
        adapter.Respond([&requests, &c](const std::string& line) {
            AdapterAction action;
            if (line == "++read eoi")
                action.reply = ++requests == 1 ? c.part : " REST\nTWO\n";
            return action;
        });
        SetVariable("TALVANE_LAN_HOST", adapter.Address());
        const int ud = Open(4, 0, k10ms);
        Write(ud, "ONE?");
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Read(ud, c.counts[i]), c.got[i]);
            EXPECT_EQ(*face.ibcntl, static_cast<long>(c.got[i].size()));
            const bool last = i + 1 == c.counts.size();
            // The reads before the last are filled to their count and end with neither an error
            // nor END; only the last waits for bytes that do not come.
            EXPECT_EQ(*face.ibsta & (kErr | kTimo | kEnd), last ? kErr | kTimo : 0);
            if (last) {
                EXPECT_EQ(Error(), EABO);
            }
        }
        // The rest of the first reply comes before the second: passed over.
        ExpectAnswer(ud, "TWO?", "TWO\n");
        face.ibonl(ud, 0);  // the next case connects to its own adapter
    }
}

// In raw there is no request that would tie a line to a read, so the second line stays readable.
// This is the opposite of prologix, where lines beyond the one read are dropped.
TEST_F(LanFace, RawReadAfterAReadTakesTheNextLineThatCameWithoutAskingAgain)
{
    FakeAdapter instrument(false);
    instrument.Queue("ONE\nTWO\n");  // both lines in one send
    SetVariable("TALVANE_LAN_PROTOCOL", "raw");
    SetVariable("TALVANE_LAN_HOST", instrument.Address());
    const int ud = Open(4);
    Write(ud, "BOTH?");
    EXPECT_EQ(Read(ud, 100), "ONE\n");
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Read(ud, 100), "TWO\n");
    EXPECT_TRUE(Ended());
    EXPECT_FALSE(Failed());
    // 6 bytes and no more: the second read was served from what had already come.
    EXPECT_EQ(instrument.Bytes(0, 6), "BOTH?\n");
}

// The line that comes after the time-out belongs to a query already given up. The write of "B?"
// must discard it first, or its read would return "LATE A\n" and each later answer would be one
// behind.
TEST_F(LanFace, RawDropsAReplyThatCameAfterItsReadTimedOutBeforeTheNextQueryGoes)
{
    FakeAdapter instrument(false);
    instrument.Respond([](const std::string& line) {
        AdapterAction action;
        if (line == "B?")
            action.reply = "B\n";
        return action;
    });
    SetVariable("TALVANE_LAN_PROTOCOL", "raw");
    SetVariable("TALVANE_LAN_HOST", instrument.Address());
    const int ud = Open(4, 0, k10ms);
    Write(ud, "A?");
    EXPECT_EQ(Read(ud, 100), "");
    EXPECT_EQ(Error(), EABO);
    // Sent from the test's own thread, after the read has failed, so the line is late for certain
    // and not just slow.
    instrument.Send("LATE A\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // for the late reply to reach the face
    ExpectAnswer(ud, "B?", "B\n");
}

// One descriptor lives through two outages on the same port. Opening it works with nobody
// listening; the transfers fail, and once an adapter listens there again the next write connects
// by itself.
TEST_F(LanFace, RefusedConnectionGivesEnolAndTheFirstCallAfterTheAdapterIsBackSucceeds)
{
    const unsigned short port = FreePort();
    const std::string where = "127.0.0.1:" + std::to_string(port);
    SetVariable("TALVANE_LAN_HOST", where);
    const int ud = Open(4);
    // Each outage is told once on standard error, however many calls it fails.
    const auto told = [&where](const std::string& said) {
        std::size_t lines = 0;
        for (std::size_t at = said.find("calls fail with ENOL"); at != std::string::npos;
             at = said.find("calls fail with ENOL", at + 1))
            ++lines;
        EXPECT_THAT(said, HasSubstr("(TALVANE_LAN_HOST=" + where + ")"));
        return lines;
    };
    // The second round shows that a connection that worked makes the face ready to speak again:
    // the next outage gets its own single line. It also starts differently, from a connection the
    // adapter closed, where the first starts from none at all.
    for (int outage = 0; outage < 2; ++outage) {
        SCOPED_TRACE(outage);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Write(ud, "*IDN?") & kErr, kErr);
        EXPECT_EQ(Error(), ENOL);
        EXPECT_EQ(Read(ud, 100), "");
        EXPECT_EQ(Error(), ENOL);
        EXPECT_EQ(Write(ud, "*IDN?") & kErr, kErr);
        EXPECT_EQ(told(testing::internal::GetCapturedStderr()), 1u);

        FakeAdapter adapter(true, port);
        ASSERT_TRUE(adapter.Listening());
        adapter.Queue("TALVANE\n");
        testing::internal::CaptureStderr();
        Write(ud, "*IDN?");
        EXPECT_FALSE(Failed());
        EXPECT_EQ(Read(ud, 100), "TALVANE\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a connection that works says nothing";
        const std::string wire = kSetUp + "++addr 4\n*IDN?\n++read_tmo_ms 3000\n++read eoi\n";
        EXPECT_EQ(adapter.Bytes(0, wire.size()), wire);
        // Ends the face's connection before the adapter goes out of scope and frees the port, so
        // the next round finds nobody there.
        ASSERT_TRUE(adapter.CloseAll());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // for the end of the stream to reach the face
    }
}

// The bytes that came before the end are handed over with the error, not thrown away. The call
// after that connects again and gets a whole new reply, with no trace of "TALV" in it.
TEST_F(LanFace, ConnectionClosedInTheMiddleOfAReplyGivesEnolAndTheNextCallConnectsAgain)
{
    FakeAdapter adapter(true);
    int requests = 0;
    adapter.Respond([&requests](const std::string& line) {
        AdapterAction action;
        if (line == "++read eoi") {
            // The counter belongs to the test, not to a connection, so the first request on the
            // second connection is number 2 and gets the full reply.
            action.reply = ++requests == 1 ? "TALV" : "TALVANE\n";
            action.close = requests == 1;
        }
        return action;
    });
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int ud = Open(4);
    Write(ud, "*IDN?");
    EXPECT_EQ(Read(ud, 100), "TALV") << "what came before the end is delivered";
    EXPECT_EQ(*face.ibsta & kErr, kErr);
    EXPECT_EQ(Error(), ENOL);

    Write(ud, "*IDN?");
    EXPECT_FALSE(Failed());
    EXPECT_EQ(Read(ud, 100), "TALVANE\n");
    EXPECT_TRUE(Ended());
    ASSERT_EQ(adapter.Connections(), 2u);
    // The new connection repeats the set-up, the address and the time-out. What the face remembers
    // of the adapter's state must end with the connection it was sent on.
    const std::string again = kSetUp + "++addr 4\n*IDN?\n++read_tmo_ms 3000\n++read eoi\n";
    EXPECT_EQ(adapter.Bytes(1, again.size()), again);
}

// The write that finds the connection gone reports ENOL and is not quietly sent again: the caller
// cannot know what the adapter made of it. The second connection must therefore carry a single
// "*CLS".
TEST_F(LanFace, AdapterThatClosedAnIdleConnectionGivesEnolOnceAndTheNextCallConnectsAgain)
{
    FakeAdapter adapter(true);
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int ud = Open(4);
    Write(ud, "*RST");
    ASSERT_FALSE(Failed());
    const std::string first = kSetUp + "++addr 4\n*RST\n";
    // Waits until the adapter has the first message, so that the closing below meets an idle
    // connection and not one in use.
    ASSERT_EQ(adapter.Bytes(0, first.size()), first);
    ASSERT_TRUE(adapter.CloseAll());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // for the end of the stream to reach the face
    Write(ud, "*CLS");
    EXPECT_EQ(*face.ibsta & kErr, kErr);
    EXPECT_EQ(Error(), ENOL);
    Write(ud, "*CLS");
    EXPECT_FALSE(Failed());
    const std::string again = kSetUp + "++addr 4\n*CLS\n";
    EXPECT_EQ(adapter.Bytes(1, again.size()), again);
    EXPECT_EQ(adapter.Connections(), 2u);
}

// Two descriptors share one connection. Taking the first off line must leave it open for the
// second, and only the last one closes it. The next connect then takes the new host and protocol,
// which the second adapter, a raw one, confirms.
TEST_F(LanFace, LastDescriptorOffLineClosesTheConnectionAndTheNextConnectTakesTheNewSettings)
{
    FakeAdapter first(true);
    FakeAdapter second(false);
    SetVariable("TALVANE_LAN_HOST", first.Address());
    const int one = face.ibdev(0, 4, 0, k10s, 1, 0);
    const int two = face.ibdev(0, 5, 0, k10s, 1, 0);
    Write(one, "A");
    Write(two, "B");
    EXPECT_EQ(face.ibonl(one, 0) & kErr, 0);
    Write(two, "C");
    EXPECT_FALSE(Failed()) << "the connection serves the descriptor still on line";
    EXPECT_EQ(Write(one, "D") & kErr, kErr);
    EXPECT_EQ(Error(), EDVR);
    EXPECT_EQ(face.ibonl(two, 0) & kErr, 0);
    EXPECT_TRUE(first.Ended(0));
    // "D" is missing here: a write on a descriptor that is off line fails with EDVR and sends
    // nothing. C needs no address line after B, so the other descriptor's ibonl did not disturb
    // the address in force.
    const std::string wire = kSetUp + "++addr 4\nA\n++addr 5\nB\nC\n";
    EXPECT_EQ(first.Bytes(0, wire.size()), wire);

    SetVariable("TALVANE_LAN_PROTOCOL", "raw");
    SetVariable("TALVANE_LAN_HOST", second.Address());
    const int three = Open(4);
    Write(three, "*IDN?");
    EXPECT_FALSE(Failed());
    EXPECT_EQ(second.Bytes(0, 6), "*IDN?\n");
    // Opening the third descriptor did not go back to the first adapter.
    EXPECT_EQ(first.Connections(), 1u);
}

// One call and the error it must give. The return value is not looked at; the test goes by the
// status words alone.
struct CallCase {
    const char* what;
    std::function<int(const Face&, int ud)> call;
    int error;  // -1: completes
};

// Most cases sit on an edge: 31 is the first address refused, 95 and 127 lie just outside the
// secondaries 96 to 126, and 17 is the last time-out code while 18 fails. Nobody listens on the
// port, so EARG for a negative count also shows that arguments are checked before a connection is
// tried, which would give ENOL.
TEST_F(LanFace, ArgumentsOutsideTheirRangesFailAsOnTheSimulatedBus)
{
    SetVariable("TALVANE_LAN_HOST", "127.0.0.1:" + std::to_string(FreePort()));  // never reached
    const int ud = Open(4);
    char buffer[8] = {};
    const CallCase cases[] = {
        {"board 1", [](const Face& f, int) { return f.ibdev(1, 4, 0, 12, 1, 0); }, ENEB},
        {"address 31", [](const Face& f, int) { return f.ibdev(0, 31, 0, 12, 1, 0); }, EARG},
        {"address -1", [](const Face& f, int) { return f.ibdev(0, -1, 0, 12, 1, 0); }, EARG},
        {"secondary 95", [](const Face& f, int) { return f.ibdev(0, 4, 95, 12, 1, 0); }, EARG},
        {"secondary 127", [](const Face& f, int) { return f.ibdev(0, 4, 127, 12, 1, 0); }, EARG},
        {"time-out code 18", [](const Face& f, int) { return f.ibdev(0, 4, 0, 18, 1, 0); }, EARG},
        {"ibtmo 18", [](const Face& f, int d) { return f.ibtmo(d, 18); }, EARG},
        {"ibtmo -1", [](const Face& f, int d) { return f.ibtmo(d, -1); }, EARG},
        {"ibtmo 17", [](const Face& f, int d) { return f.ibtmo(d, 17); }, -1},
        {"ibtmo 13", [](const Face& f, int d) { return f.ibtmo(d, 13); }, -1},
        {"ibtmo of no descriptor", [](const Face& f, int) { return f.ibtmo(999, 12); }, EDVR},
        {"ibwrt of no descriptor", [](const Face& f, int) { return f.ibwrt(999, "x", 1); }, EDVR},
        {"ibwait of no descriptor", [](const Face& f, int) { return f.ibwait(999, 0); }, EDVR},
        {"ibonl of no descriptor", [](const Face& f, int) { return f.ibonl(999, 0); }, EDVR},
        {"ibwrt of the board", [](const Face& f, int) { return f.ibwrt(0, "x", 1); }, ENOL},
        {"ibrd of the board", [&buffer](const Face& f, int) { return f.ibrd(0, buffer, 8); }, ECIC},
        {"ibrd of a negative count", [&buffer](const Face& f, int d) { return f.ibrd(d, buffer, -1); }, EARG},
        {"ibrd into no buffer", [](const Face& f, int d) { return f.ibrd(d, nullptr, 8); }, EARG},
        {"ibwrt of a negative count", [](const Face& f, int d) { return f.ibwrt(d, "x", -1); }, EARG},
        {"ibwait", [](const Face& f, int d) { return f.ibwait(d, 0); }, -1},
        {"ibwait of the board", [](const Face& f, int) { return f.ibwait(0, 0); }, -1},
        {"ibonl 1", [](const Face& f, int d) { return f.ibonl(d, 1); }, -1},
        {"ibtmo of the board", [](const Face& f, int) { return f.ibtmo(0, 11); }, -1},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.call(face, ud);
        if (c.error < 0) {
            // For a call that succeeds iberr is not compared; CMPL without ERR is enough.
            EXPECT_EQ(*face.ibsta & (kErr | kCmpl), kCmpl);
        } else {
            EXPECT_EQ(*face.ibsta & kErr, kErr);
            EXPECT_EQ(Error(), c.error);
        }
    }
}

// Three calls fail, two lines are told. ibdev and ibwait fail over the same protocol and share one
// line; the unset host is a different complaint and gets its own. Without this a host that keeps
// calling would fill its log.
TEST_F(LanFace, SettingsThatDoNotFitFailEveryCallWithEdvrAndAreToldOnce)
{
    SetVariable("TALVANE_LAN_PROTOCOL", "gpib");
    SetVariable("TALVANE_LAN_HOST", "127.0.0.1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(face.ibdev(0, 4, 0, 12, 1, 0), -1);
    EXPECT_EQ(Error(), EDVR);
    EXPECT_EQ(face.ibwait(0, 0) & kErr, kErr);
    EXPECT_EQ(Error(), EDVR);
    SetVariable("TALVANE_LAN_PROTOCOL", "prologix");
    SetVariable("TALVANE_LAN_HOST", "");
    EXPECT_EQ(face.ibdev(0, 4, 0, 12, 1, 0), -1);
    EXPECT_EQ(Error(), EDVR);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_THAT(told, HasSubstr("TALVANE_LAN_PROTOCOL=\"gpib\""));
    EXPECT_THAT(told, HasSubstr("TALVANE_LAN_HOST names no adapter"));
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2) << told;
}

// A pair of variables and what must be read from it. The want fields are compared only when ok is
// true.
struct SettingsCase {
    const char* host;
    const char* protocol;
    bool ok;
    std::string wantHost;
    unsigned short wantPort;
    talvane_lan::Protocol wantProtocol;
};

// The port depends on the protocol when the host gives none: 1234 for prologix, 5025 for raw, 0
// for vxi11. A port in the host wins. Unset and empty both mean prologix, the names are matched by
// exact case, and the brackets around an IPv6 address do not become part of the host.
TEST(LanSettings, TakeTheHostWithThePortOfItsProtocolAndRefuseTheRest)
{
    using talvane_lan::Protocol;
    const SettingsCase cases[] = {
        {"adapter.lab", nullptr, true, "adapter.lab", 1234, Protocol::Prologix},
        {"adapter.lab", "", true, "adapter.lab", 1234, Protocol::Prologix},
        {"adapter.lab", "prologix", true, "adapter.lab", 1234, Protocol::Prologix},
        {"tester.lab", "raw", true, "tester.lab", 5025, Protocol::Raw},
        {"10.1.2.3:7777", "raw", true, "10.1.2.3", 7777, Protocol::Raw},
        {"[fe80::1]:1234", nullptr, true, "fe80::1", 1234, Protocol::Prologix},
        {nullptr, nullptr, false, "", 0, Protocol::Prologix},
        {"", "raw", false, "", 0, Protocol::Prologix},
        {"adapter.lab:0", nullptr, false, "", 0, Protocol::Prologix},
        {"adapter.lab:port", nullptr, false, "", 0, Protocol::Prologix},
        {"adapter.lab", "Raw", false, "", 0, Protocol::Prologix},
        {"gateway.lab", "vxi11", true, "gateway.lab", 0, Protocol::Vxi11},  // port 0: the port mapper's
        {"gateway.lab:1024", "vxi11", true, "gateway.lab", 1024, Protocol::Vxi11},
        {"adapter.lab", "VXI11", false, "", 0, Protocol::Prologix},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(std::string(c.host ? c.host : "(unset)") + " " + (c.protocol ? c.protocol : "(unset)"));
        // ReadSettings gets its values from this map, so the process's own environment plays no
        // part. at throws for a name that is not listed, so a setting added to ReadSettings needs
        // an entry here too.
        const std::map<std::string, const char*> environment = {{"TALVANE_LAN_HOST", c.host},
                                                                 {"TALVANE_LAN_PROTOCOL", c.protocol},
                                                                 {"TALVANE_LAN_DEVICE", nullptr},
                                                                 {"TALVANE_LAN_SERIAL", nullptr}};
        talvane_lan::Settings settings;
        std::string error;
        const bool ok = talvane_lan::ReadSettings(
            [&environment](const char* name) { return environment.at(name); }, settings, error);
        EXPECT_EQ(ok, c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(settings.host, c.wantHost);
            EXPECT_EQ(settings.port, c.wantPort);
            EXPECT_EQ(settings.protocol, c.wantProtocol);
        } else {
            // A refusal must name a variable, so that whoever reads it knows which one to correct.
            EXPECT_THAT(error, HasSubstr("TALVANE_LAN_"));
        }
    }
}

// A resolver that answers only once the test lets it (at once when made
// answering), and counts what it was asked; its answer is 127.0.0.1 whatever
// the name (no name server is asked), or a failure for the first names it is
// told to fail. Its state is shared with the look-up threads, which may
// outlive it.
class HeldLookup {
public:
    explicit HeldLookup(bool answering = false, int failures = 0)
    {
        m_state->answering = answering;
        m_state->failures = failures;
    }

    talvane_net::HostLookup Function() const
    {
        // The returned function holds its own share of the state. A look-up still waiting when the
        // HeldLookup is destroyed therefore has a valid mutex and condition to wait on.
        const std::shared_ptr<State> state = m_state;
        return [state](const std::string& host, unsigned short port, std::vector<talvane_net::Endpoint>& found) {
            {
                std::unique_lock<std::mutex> lock(state->mutex);
                // Noted before the wait, so Asked also shows a look-up that is being held.
                state->asked.push_back(host);
                state->answer.wait(lock, [&state] { return state->answering; });
                // Each failure is used up by one look-up: with failures at 1 the first fails and
                // the second is answered.
                if (state->failures > 0) {
                    --state->failures;
                    return talvane_net::SocketResult{talvane_net::SocketStatus::Failed, "no such name"};
                }
            }
            return talvane_net::LookUp("127.0.0.1", port, found);
        };
    }
    void Answer()
    {
        // The flag changes under the mutex the waiting look-up checks it with. Otherwise a look-up
        // between its check and its wait could miss the notification and sleep on.
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->answering = true;
        m_state->answer.notify_all();
    }
    std::vector<std::string> Asked() const
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->asked;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable answer;
        bool answering = false;
        int failures = 0;
        std::vector<std::string> asked;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

using Names = std::vector<std::string>;

// A system look-up cannot be broken off, so each call waits for its own 10 ms and then fails,
// while the one look-up goes on. Three calls must not start three of them, which would pile up
// threads for as long as the name server is silent.
TEST(LanResolver, NameThatIsNotAnsweredFailsEachCallAtItsTimeOutWithOneLookUpUnderWay)
{
    HeldLookup lookup;
    talvane_net::Resolver resolver(lookup.Function());
    std::vector<talvane_net::Endpoint> endpoints;
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call);
        const talvane_net::SocketResult result = resolver.Resolve("adapter.lab", 1234, 10, endpoints);
        EXPECT_FALSE(result.Ok());
        EXPECT_THAT(result.text, HasSubstr("cannot resolve adapter.lab"));
    }
    EXPECT_EQ(lookup.Asked(), Names{"adapter.lab"});

    lookup.Answer();
    EXPECT_TRUE(resolver.Resolve("adapter.lab", 1234, 5000, endpoints).Ok()) << "the look-up under way answers";
    EXPECT_FALSE(endpoints.empty());
    // Emptied so that the next check proves the kept address is handed out again and is not left
    // over from the call before. That call has only 10 ms, as it needs no look-up.
    endpoints.clear();
    EXPECT_TRUE(resolver.Resolve("adapter.lab", 1234, 10, endpoints).Ok()) << "the address is kept";
    EXPECT_FALSE(endpoints.empty());
    EXPECT_EQ(lookup.Asked(), Names{"adapter.lab"});
    resolver.Forget();
    EXPECT_TRUE(resolver.Resolve("adapter.lab", 1234, 5000, endpoints).Ok());
    EXPECT_EQ(lookup.Asked(), (Names{"adapter.lab", "adapter.lab"})) << "once forgotten, asked again";
}

// At most one look-up runs at a time. The call for new.lab cannot start its own while old.lab is
// held, so it fails at its time-out with an error that names the one in the way. Once released,
// both are asked in that order.
TEST(LanResolver, OtherNameWaitsForTheLookUpUnderWayBeforeItsOwnStarts)
{
    HeldLookup lookup;
    talvane_net::Resolver resolver(lookup.Function());
    std::vector<talvane_net::Endpoint> endpoints;
    EXPECT_FALSE(resolver.Resolve("old.lab", 1234, 10, endpoints).Ok());
    const talvane_net::SocketResult waited = resolver.Resolve("new.lab", 1234, 10, endpoints);
    EXPECT_FALSE(waited.Ok());
    EXPECT_THAT(waited.text, HasSubstr("old.lab is looked up still"));
    EXPECT_EQ(lookup.Asked(), Names{"old.lab"});
    lookup.Answer();
    EXPECT_TRUE(resolver.Resolve("new.lab", 1234, 5000, endpoints).Ok());
    EXPECT_EQ(lookup.Asked(), (Names{"old.lab", "new.lab"}));
}

// Keeping a failure would make a single bad answer permanent, so the second call must ask again.
// The other half checks Forget during a look-up: it drops kept addresses only, and the look-up
// under way still answers the next call without a second one.
TEST(LanResolver, FailedLookUpIsNotKeptAndForgettingOneUnderWayLeavesIt)
{
    HeldLookup failing(true, 1);
    talvane_net::Resolver names(failing.Function());
    std::vector<talvane_net::Endpoint> endpoints;
    EXPECT_FALSE(names.Resolve("adapter.lab", 1234, 5000, endpoints).Ok());
    EXPECT_TRUE(names.Resolve("adapter.lab", 1234, 5000, endpoints).Ok()) << "the next call asks again";
    EXPECT_EQ(failing.Asked(), (Names{"adapter.lab", "adapter.lab"}));

    HeldLookup held;
    talvane_net::Resolver waiting(held.Function());
    EXPECT_FALSE(waiting.Resolve("adapter.lab", 1234, 10, endpoints).Ok());
    waiting.Forget();  // a connect that failed meanwhile: the look-up under way stays the one
    held.Answer();
    EXPECT_TRUE(waiting.Resolve("adapter.lab", 1234, 5000, endpoints).Ok());
    EXPECT_EQ(held.Asked(), Names{"adapter.lab"});
}

// Follows the kept addresses through a refusal. Two connects share one look-up. The first connect
// after the listener closes still uses the old address and is refused, and that refusal makes the
// resolver forget it, so the connect after it asks again, in case the adapter has moved to a new
// address.
TEST(LanResolver, ConnectKeepsTheAddressesWhileTheyAnswerAndLooksAgainOnceTheyDoNot)
{
    HeldLookup lookup(true);
    talvane_net::Resolver names(lookup.Function());
    talvane_net::Socket listener;
    ASSERT_TRUE(talvane_net::Listen("127.0.0.1", 0, listener).Ok());
    const unsigned short port = talvane_net::LocalPort(listener);
    // Nobody accepts these connections; the system completes them for a listening socket, which is
    // all Connect needs.
    for (int connect = 0; connect < 2; ++connect) {
        talvane_net::Socket socket;
        EXPECT_TRUE(talvane_net::Connect(names, "adapter.lab", port, 5000, socket).Ok());
    }
    EXPECT_EQ(lookup.Asked(), Names{"adapter.lab"});
    listener.Close();  // the adapter went away: its old address no longer answers
    talvane_net::Socket socket;
    EXPECT_EQ(talvane_net::Connect(names, "adapter.lab", port, 5000, socket).status,
              talvane_net::SocketStatus::Refused);
    EXPECT_EQ(lookup.Asked(), Names{"adapter.lab"});
    EXPECT_FALSE(talvane_net::Connect(names, "adapter.lab", port, 5000, socket).Ok());
    EXPECT_EQ(lookup.Asked(), (Names{"adapter.lab", "adapter.lab"})) << "looked up again after the refusal";
}

// The adapter answers with whichever address it was given last. If the face let one thread's
// address line fall between the other's address line and its read request, a reply would name the
// wrong device. All 20 reads of each thread must be right, so address and request have to go out
// as one step.
TEST_F(LanFace, TwoThreadsOnTwoDevicesEachGetTheirOwnReplies)
{
    FakeAdapter adapter(true);
    std::string addressed;
    adapter.Respond([&addressed](const std::string& line) {
        AdapterAction action;
        if (line.compare(0, 7, "++addr ") == 0)
            addressed = line.substr(7);
        else if (line == "++read eoi")
            action.reply = "DEVICE " + addressed + "\n";
        return action;
    });
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    const int four = Open(4);
    const int five = Open(5);
    // The status words are the process's, so each thread judges its reads by the bytes.
    const auto ask = [this](int ud, const std::string& expected, int& right) {
        // No write between the reads: each one makes its own request, and as the threads alternate
        // the address often has to be sent again as well.
        for (int i = 0; i < 20; ++i) {
            char reply[101] = {};
            face.ibrd(ud, reply, 100);
            if (reply == expected)
                ++right;
        }
    };
    int rightFour = 0;
    int rightFive = 0;
    // The second thread has its own descriptor and its own counter. Both counters are compared
    // only after the join.
    std::thread other([&] { ask(five, "DEVICE 5\n", rightFive); });
    ask(four, "DEVICE 4\n", rightFour);
    other.join();
    EXPECT_EQ(rightFour, 20);
    EXPECT_EQ(rightFive, 20);
}

// Takes the place of the library's sleep for the tests that go through its flat functions, so the
// pauses it makes there cost no time.
void NoSleep(unsigned long, int, void*) {}

TEST_F(LanFace, TheLibraryTalksToTheTesterThroughTheFaceItLoaded)
{
    FakeAdapter adapter(true);
    // A read request does not say which query it is for, so the last line without "++" is kept and
    // decides the reply.
    std::string asked;
    adapter.Respond([&asked](const std::string& line) {
        AdapterAction action;
        if (line == "++read eoi")
            action.reply = asked == "*IDN?" ? "TALVANE,LAN TESTER,0,1.0\n" : asked == "*OPT?" ? "GSM,GPRS\n" : "";
        else if (line.compare(0, 2, "++") != 0)
            asked = line;
        return action;
    });
    SetVariable("TALVANE_LAN_HOST", adapter.Address());
    // Set before GpibConnect so that it covers the opening too, and removed at the end because the
    // hook belongs to the process, not to the test.
    TalvaneSetSleepHook(&NoSleep, nullptr);

    ASSERT_TRUE(GpibConnect());
    ASSERT_TRUE(GpibWrite("*OPT?"));
    char reply[101] = {};
    ASSERT_TRUE(GpibRead(reply, sizeof reply));
    EXPECT_STREQ(reply, "GSM,GPRS\n");
    EXPECT_TRUE(GpibDisConnect());
    EXPECT_TRUE(adapter.Ended(0)) << "off line, the library's descriptor closes the connection";
    TalvaneSetSleepHook(nullptr, nullptr);

    // The test itself writes only "*OPT?"; the "*IDN?" exchange before it is the library's own.
    // Both go over one connection, so address and time-out appear once.
    const std::string wire = kSetUp + "++addr 4\n*IDN?\n++read_tmo_ms 3000\n++read eoi\n*OPT?\n++read eoi\n";
    EXPECT_EQ(adapter.Bytes(0, wire.size()), wire);
}

// GpibConnect succeeds although nobody listens, so its result says nothing about the adapter. The
// first write that is asked of it is where a caller learns that the tester cannot be reached.
TEST_F(LanFace, TheLibraryCannotOpenTheTesterWhileTheAdapterRefuses)
{
    SetVariable("TALVANE_LAN_HOST", "127.0.0.1:" + std::to_string(FreePort()));
    TalvaneSetSleepHook(&NoSleep, nullptr);
    // ibdev needs no connection; the first transfer, the *IDN? of the open, finds none.
    EXPECT_TRUE(GpibConnect());
    EXPECT_FALSE(GpibWrite("*OPT?"));
    GpibDisConnect();
    TalvaneSetSleepHook(nullptr, nullptr);
}

// --- vxi11 ------------------------------------------------------------------------

class LanFaceVxi11 : public LanFace {
protected:
    void SetUp() override
    {
        // First, because the base sets the protocol to prologix; after the lines below it would
        // undo them.
        LanFace::SetUp();
        ASSERT_NE(gateway.Port(), 0);
        SetVariable("TALVANE_LAN_PROTOCOL", "vxi11");
        SetVariable("TALVANE_LAN_HOST", gateway.Address());
    }
    void TearDown() override
    {
        // First as well: it takes the descriptors off line. The gateway, a member here and not a
        // local of the test, is still running then and can take the requests that end the links.
        LanFace::TearDown();
        SetVariable("TALVANE_LAN_DEVICE", "");
    }

    FakeGateway gateway;
};

// Each address gets a link of its own, made at its first transfer. That is why opening a
// descriptor at 5 works and only its write fails with ENOL. The reply is cut into "ANSW" and "ER
// *IDN?\n", with END only on the second part.
TEST_F(LanFaceVxi11, EachDescriptorLinksToItsDeviceAndAReplyComesInPartsWithEndOnTheLast)
{
    const int ud = Open(4);
    EXPECT_EQ(Write(ud, "*IDN?") & (kErr | kCmpl | kEnd), kCmpl | kEnd);
    EXPECT_EQ(*face.ibcntl, 5);
    EXPECT_EQ(Read(ud, 4), "ANSW");
    EXPECT_FALSE(Failed());
    EXPECT_FALSE(Ended());
    EXPECT_EQ(Read(ud, 100), "ER *IDN?\n");
    EXPECT_TRUE(Ended());
    EXPECT_EQ(gateway.Device().Messages(), std::vector<std::string>{"*IDN?"});

    // The secondaries count from 96, so 98 is secondary 2 in the device name.
    const int secondary = Open(4, 98);  // gpib0,4,2
    EXPECT_EQ(Write(secondary, "*CLS") & kErr, 0);
    const int nobody = Open(5);
    EXPECT_TRUE(Write(nobody, "*CLS") & kErr);
    EXPECT_EQ(Error(), ENOL) << "gpib0,5: no device there";
    // Read by the descriptor opened next. The links made before it keep the devices they have.
    SetVariable("TALVANE_LAN_DEVICE", "inst0");
    const int instrument = Open(7);
    EXPECT_EQ(Write(instrument, "*CLS") & kErr, 0) << "inst0, whatever the descriptor's address";
    // Three links for four descriptors: address 5 had no device and so left none.
    EXPECT_EQ(gateway.Service().Links(), 3u);
}

// A way for the gateway to fail and what the read must report. error matters only in the Erring
// mode; the other modes leave it 0.
struct GatewayCase {
    const char* what;
    GatewayMode mode;
    std::int32_t error;
    int iberr;
    bool timo;
    bool told = false;  // a lost connection is said on standard error
};

// Each case sends a query in the normal mode, breaks the gateway for the read alone, then repairs
// it and repeats the exchange. This shows both that the failure is mapped to its iberr and that it
// leaves the descriptor usable.
TEST_F(LanFaceVxi11, EachFailureOfTheGatewayEndsWithinTheTimeOutWithItsIberrAndTheNextCallSucceeds)
{
    using namespace talvane_net::vxi11;
    const GatewayCase cases[] = {
        {"silent", GatewayMode::Silent, 0, EABO, true},
        {"closing mid-reply", GatewayMode::Closing, 0, ENOL, false, true},
        {"a record that never ends", GatewayMode::Endless, 0, EABO, true},
        {"I/O time-out", GatewayMode::Erring, kIoTimeout, EABO, true},
        {"I/O error", GatewayMode::Erring, kIoError, ENOL, false},
        {"device locked", GatewayMode::Erring, kDeviceLocked, EABO, false},
        {"aborted", GatewayMode::Erring, kAbort, EABO, false},
        {"parameter error", GatewayMode::Erring, kParameterError, EARG, false},
        {"operation not supported", GatewayMode::Erring, kOperationNotSupported, ECAP, false},
        {"out of resources", GatewayMode::Erring, kOutOfResources, EDVR, false},
        {"an unknown code", GatewayMode::Erring, 99, EDVR, false},
    };
    for (const GatewayCase& c : cases) {
        SCOPED_TRACE(c.what);
        gateway.SetMode(GatewayMode::Normal);
        const int ud = Open(4, 0, k300ms);
        ASSERT_EQ(Write(ud, "*IDN?") & kErr, 0);
        // Switched after the write, so that the read is the call that meets the failure and not
        // the making of the link.
        gateway.SetMode(c.mode, c.error);
        testing::internal::CaptureStderr();
        Read(ud, 100);
        const std::string said = testing::internal::GetCapturedStderr();
        // Only a connection that is lost is announced. A time-out or an error code sent by the
        // gateway leaves it standing, and must not produce the line.
        EXPECT_EQ(said.find("calls fail with ENOL until it answers") != std::string::npos, c.told) << said;
        EXPECT_TRUE(Failed());
        EXPECT_EQ(Error(), c.iberr);
        // EABO alone does not mean a time-out: a locked device and an abort give it too, and TIMO
        // is what tells them apart.
        EXPECT_EQ((*face.ibsta & kTimo) != 0, c.timo);
        gateway.SetMode(GatewayMode::Normal);
        ASSERT_EQ(Write(ud, "*IDN?") & kErr, 0) << Error();
        // The whole answer to the new query: nothing left of the broken one may come before it.
        EXPECT_EQ(Read(ud, 100), "ANSWER *IDN?\n");
        EXPECT_TRUE(Ended());
        face.ibonl(ud, 0);
    }
}

// The count of links goes from 1 to 0 at ibonl, so a gateway is not left with links nobody uses.
// The second half has a descriptor fail over a port where nobody listens and then work again.
TEST_F(LanFaceVxi11, ARefusedConnectionGivesEnolAndOffLineDestroysTheLink)
{
    const int ud = Open(4);
    ASSERT_EQ(Write(ud, "*CLS") & kErr, 0);
    EXPECT_EQ(gateway.Service().Links(), 1u);
    EXPECT_EQ(face.ibonl(ud, 0) & kErr, 0);
    EXPECT_EQ(gateway.Service().Links(), 0u) << "destroy_link at ibonl(ud, 0)";

    SetVariable("TALVANE_LAN_HOST", "127.0.0.1:" + std::to_string(FreePort()));
    const int refused = Open(4);
    EXPECT_TRUE(Write(refused, "*CLS") & kErr);
    EXPECT_EQ(Error(), ENOL);
    // Changed while the descriptor is open. It takes effect because no connection was ever made
    // for it, so the next call reads the settings again; an established connection would have kept
    // the old ones.
    SetVariable("TALVANE_LAN_HOST", gateway.Address());
    EXPECT_EQ(Write(refused, "*CLS") & kErr, 0) << "the next call links again";
}

}  // namespace

// InitGoogleMock sets up GoogleTest as well and takes the flags of both out of argv, so no second
// call is needed.
int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
