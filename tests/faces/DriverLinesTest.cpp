// What the driver faces share: the transcript line of a call written and read
// back (the quoting and its inverse), the trace line around it, and the replay
// of a recording: the recorded outcome for the same call, ENOL and a report
// naming the position and both lines for the first call that differs; and
// the one NI-488.2 rule for ibdev's arguments, on the simulated bus as well.

#include <tests/support/BusTest.h>

#include <common/CallShape.h>
#include <common/CallingConvention.h>
#include <common/Descriptors.h>
#include <common/AppendFile.h>
#include <common/DynamicLibrary.h>
#include <common/FaceSettings.h>
#include <common/Replayer.h>
#include <common/TraceFile.h>
#include <common/TimeoutCodes.h>
#include <common/TraceLine.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#endif

namespace talvane_common {
namespace {

using testing::HasSubstr;

struct QuoteCase {
    std::string bytes;
    std::string quoted;
};

TEST(CallQuoting, EscapesEveryByteThatIsNotPrintableAndReadsItBack)
{
    const QuoteCase cases[] = {
        {"", "\"\""},
        {"*IDN?", "\"*IDN?\""},
        {"TALVANE,SIM\n", "\"TALVANE,SIM\\n\""},
        {"a\r\tb", "\"a\\r\\tb\""},
        {"0,\"No error\"", "\"0,\\\"No error\\\"\""},
        {"C:\\cal", "\"C:\\\\cal\""},
        {std::string("\0\x01\x7f\xff", 4), "\"\\x00\\x01\\x7f\\xff\""},
        {" ERR EABO ", "\" ERR EABO \""},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(Quote(c.bytes), c.quoted);
        std::size_t position = 0;
        std::string bytes;
        ASSERT_TRUE(Unquote(c.quoted, position, bytes));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(position, c.quoted.size());
    }
}

TEST(CallQuoting, EveryByteValueSurvivesTheRoundTrip)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    const std::string quoted = Quote(all);
    std::size_t position = 0;
    std::string bytes;
    ASSERT_TRUE(Unquote(quoted, position, bytes));
    EXPECT_EQ(bytes, all);
}

TEST(CallQuoting, RefusesWhatQuoteCannotHaveWritten)
{
    const std::string texts[] = {"", "abc", "\"open", "\"bad \\q\"", "\"short \\x4\"", "\"hex \\xg0\"",
                                 "\"raw\ttab\"", "\"ends in \\"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::size_t position = 0;
        std::string bytes;
        EXPECT_FALSE(Unquote(text, position, bytes));
        EXPECT_EQ(position, 0u);
    }
}

CallLine Line(const char* function, std::vector<long> numbers, int error = -1)
{
    CallLine line;
    line.function = function;
    line.numbers = std::move(numbers);
    line.error = error;
    return line;
}

CallLine WithBytes(CallLine line, const std::string& bytes)
{
    line.hasBytes = true;
    line.bytes = bytes;
    return line;
}

struct LineCase {
    std::string text;
    CallLine line;
};

TEST(CallLines, ReadBackAsTheSimulatedBusWritesThem)
{
    CallLine injected = WithBytes(Line("ibwrt", {1}, EABO), "*RST");
    injected.injected = true;
    const LineCase cases[] = {
        {"ibdev 0 4 0 12 1 0", Line("ibdev", {0, 4, 0, 12, 1, 0})},
        {"ibonl -1 0", Line("ibonl", {-1, 0})},
        {"ibwrt 1 \"*IDN?\"", WithBytes(Line("ibwrt", {1}), "*IDN?")},
        {"ibwrt 1 \"\"", WithBytes(Line("ibwrt", {1}), "")},
        {"ibrd 1 1024 \"SIM,1\\n\"", WithBytes(Line("ibrd", {1, 1024}), "SIM,1\n")},
        {"ibrd 1 1024 \" ERR EABO\"", WithBytes(Line("ibrd", {1, 1024}), " ERR EABO")},
        {"ibrd 1 1024 ERR EABO", Line("ibrd", {1, 1024}, EABO)},
        {"ibwrt 1 \"x\" ERR ENOL", WithBytes(Line("ibwrt", {1}, ENOL), "x")},
        {"ibwrt 1 \"*RST\" ERR EABO (injected)", injected},
        {"ibtmo 1 12 ERR E9", Line("ibtmo", {1, 12}, 9)},
        {"ibwait 1 0 ERR E31", Line("ibwait", {1, 0}, 31)},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Format(c.line), c.text);
        CallLine parsed;
        ASSERT_TRUE(Parse(c.text, parsed));
        EXPECT_EQ(parsed, c.line);
    }
}

TEST(CallLines, RefuseTextThatIsNoCall)
{
    const std::string texts[] = {"",
                                 "sleep200",
                                 "IBWRT 1",
                                 "ibrd 1 x",
                                 "ibrd  1",
                                 "ibrd 1 1024 ERR EXYZ",
                                 "ibrd 1 1024 ERR E2",
                                 "ibwrt 1 \"a\" \"b\"",
                                 "ibwrt 1 \"a\" 5",
                                 "ibwrt 1 \"open",
                                 "ibrd 1 1024 ERR EABO trailing",
                                 "ibonl 99999999999999999999999 0"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        CallLine parsed;
        EXPECT_FALSE(Parse(text, parsed));
    }
}

TEST(CallLines, TheRequestOfAReadLeavesOutWhatItReceivedAndHowItEnded)
{
    EXPECT_EQ(Format(Request(WithBytes(Line("ibrd", {1, 400}, EABO), "part"))), "ibrd 1 400");
    EXPECT_EQ(Format(Request(WithBytes(Line("ibwrt", {1}, ENOL), "*IDN?"))), "ibwrt 1 \"*IDN?\"");
}

TraceLine Traced(CallLine call, int ibsta, long ibcntl, int iberr = -1)
{
    TraceLine line;
    line.call = std::move(call);
    line.ibsta = ibsta;
    line.iberr = iberr;
    line.ibcntl = ibcntl;
    line.micros = 41;
    line.time = "2026-12-23 19:20:01.123";
    return line;
}

TEST(TraceLines, HoldTheCallThenItsStatusWordsDurationAndTime)
{
    TraceLine open = Traced(Line("ibdev", {0, 4, 0, 12, 1, 0}), 0x0100, 0);
    open.hasDescriptor = true;
    open.descriptor = 1;
    const struct {
        TraceLine line;
        std::string text;
    } cases[] = {
        {open, "ibdev 0 4 0 12 1 0\tibsta 0x0100\tibcntl 0\tud 1\t41 us\t2026-12-23 19:20:01.123"},
        {Traced(WithBytes(Line("ibwrt", {1}), "*IDN?"), 0x2100, 5),
         "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl 5\t41 us\t2026-12-23 19:20:01.123"},
        {Traced(Line("ibrd", {1, 1024}, EABO), 0xc100, 0, EABO),
         "ibrd 1 1024 ERR EABO\tibsta 0xc100\tiberr EABO\tibcntl 0\t41 us\t2026-12-23 19:20:01.123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Format(c.line), c.text);
        TraceLine parsed;
        std::string why;
        ASSERT_TRUE(Parse(c.text, parsed, why)) << why;
        EXPECT_EQ(Format(parsed), c.text);
        EXPECT_EQ(parsed.call, c.line.call);
        EXPECT_EQ(parsed.iberr, c.line.iberr);
        EXPECT_EQ(parsed.descriptor, c.line.descriptor);
    }
}

TEST(TraceLines, RefuseLinesWithoutTheirFields)
{
    const std::string texts[] = {
        "ibwrt 1 \"*IDN?\"",
        "ibwrt 1 \"*IDN?\"\tibsta 2100\tibcntl 5\t41 us\t2026-12-23 19:20:01.123",
        "ibrd 1 1024 ERR EABO\tibsta 0xc100\tibcntl 0\t41 us\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl five\t41 us\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl 5\t41 ms\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl 5\t41 us",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl 5\t41 us\t2026-12-23 19:20:01.123\textra",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TraceLine parsed;
        std::string why;
        EXPECT_FALSE(Parse(text, parsed, why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(TraceLines, RefuseWhatTheWriterNeverWrites)
{
    const std::string ok = "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl 5\t41 us\t2026-12-23 19:20:01.123";
    TraceLine parsed;
    std::string why;
    ASSERT_TRUE(Parse(ok, parsed, why)) << why;
    const std::string texts[] = {
        "ibwrt 1 \"*IDN?\"\tibsta 0x0x100\tibcntl 5\t41 us\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x100\tibcntl 5\t41 us\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2A00\tibcntl 5\t41 us\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl  12\t41 us\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl +12\t41 us\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl 012\t41 us\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl -0\t41 us\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl 5\t 5 us\t2026-12-23 19:20:01.123",
        "ibwrt 1 \"*IDN?\"\tibsta 0x2100\tibcntl 5\t+5 us\t2026-12-23 19:20:01.123",
        "ibwrt +1 \"*IDN?\"\tibsta 0x2100\tibcntl 5\t41 us\t2026-12-23 19:20:01.123",
        "ibrd 1 1024 ERR E-5\tibsta 0xc100\tiberr E-5\tibcntl 0\t41 us\t2026-12-23 19:20:01.123",
        "ibrd 1 1024 ERR E021\tibsta 0xc100\tiberr E021\tibcntl 0\t41 us\t2026-12-23 19:20:01.123",
        "ibrd 1 1024 ERR EABO\tibsta 0xc100\tiberr ENOL\tibcntl 0\t41 us\t2026-12-23 19:20:01.123",
        "ibrd 1 1024\tibsta 0xc100\tiberr EABO\tibcntl 0\t41 us\t2026-12-23 19:20:01.123",
        ok + "\r",  // one CR is a Windows copy's line end; more is no line end of ours
        ok.substr(0, ok.size() - 1) + "\x1b",
        ok.substr(0, ok.size() - 4),
        ok + "0",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(Quote(text));
        EXPECT_FALSE(Parse(text + "\r", parsed, why));
        EXPECT_FALSE(why.empty());
    }
    EXPECT_TRUE(Parse(ok + "\r", parsed, why)) << why;
}

TEST(TraceLines, AMessageQuotesOnlyTheStartOfALongLine)
{
    TraceLine parsed;
    std::string why;
    EXPECT_FALSE(Parse(std::string(100000, '\0'), parsed, why));
    EXPECT_LT(why.size(), 400u) << why;
    EXPECT_THAT(why, HasSubstr("\\x00\\x00"));
}

struct ErrorCodeCase {
    int code;
    std::string mnemonic;
};

TEST(Ni488Codes, EveryErrorCodeHasItsMnemonicAndReadsBackInACallLine)
{
    const ErrorCodeCase cases[] = {
        {0, "EDVR"},  {1, "ECIC"},  {2, "ENOL"},  {3, "EADR"},  {4, "EARG"},  {5, "ESAC"},  {6, "EABO"},
        {7, "ENEB"},  {8, "EDMA"},  {9, "E9"},    {10, "EOIP"}, {11, "ECAP"}, {12, "EFSO"}, {13, "E13"},
        {14, "EBUS"}, {15, "ESTB"}, {16, "ESRQ"}, {17, "E17"},  {18, "E18"},  {19, "E19"},  {20, "ETAB"},
        {21, "E21"},  {2147483647, "E2147483647"},
    };
    for (const ErrorCodeCase& c : cases) {
        SCOPED_TRACE(c.mnemonic);
        EXPECT_EQ(Mnemonic(c.code), c.mnemonic);
        int code = -1;
        ASSERT_TRUE(ErrorOfMnemonic(c.mnemonic, code));
        EXPECT_EQ(code, c.code);
        const std::string text = "ibrd 1 10 ERR " + c.mnemonic;
        CallLine line;
        ASSERT_TRUE(Parse(text, line));
        EXPECT_EQ(line.error, c.code);
        EXPECT_EQ(Format(line), text);
    }
}

TEST(TimeoutCodes, EveryCodeWaitsItsTimeInWholeMilliseconds)
{
    const unsigned long expected[kMostTimeoutCode + 1] = {0,    1,     1,     1,      1,      1,
                                                          3,    10,    30,    100,    300,    1000,
                                                          3000, 10000, 30000, 100000, 300000, 1000000};
    for (int code = 0; code <= kMostTimeoutCode; ++code) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(IsTimeoutCode(code));
        EXPECT_EQ(TimeoutCodeMs(code), expected[code]);
    }
    EXPECT_FALSE(IsTimeoutCode(-1));
    EXPECT_FALSE(IsTimeoutCode(kMostTimeoutCode + 1));
    EXPECT_EQ(TimeoutCodeMs(kMostTimeoutCode + 1), 0u);
}

TEST(Printable, EscapesControlAndNonAsciiBytesAndKeepsTheRest)
{
    EXPECT_EQ(Printable("0,\"No error\""), "0,\"No error\"");
    EXPECT_EQ(Printable(std::string("\x1b[2J\rPASS\n\x7f\xff\\", 13)), "\\x1b[2J\\rPASS\\n\\x7f\\xff\\\\");
}

TEST(TraceReader, RefusesALineLongerThanAnyTheTraceDriverWritesWithoutReadingItWhole)
{
    TraceReader reader;
    reader.Take("ibonl 3 0\tibsta 0x0100\tibcntl 0\t5 us\t2026-12-23 19:20:04.004\n" +
                std::string(kMostTraceLine + 10, '\0') + "\nibonl 3 0\n");
    TraceLine line;
    std::string why;
    ASSERT_TRUE(reader.Next(line, why)) << why;
    EXPECT_FALSE(reader.Next(line, why));
    EXPECT_THAT(why, HasSubstr("line 2: longer than the "));
    EXPECT_LT(why.size(), 400u);
}

TEST(TraceReader, TakesTheLongestLineTheTraceDriverWrites)
{
    TraceLine longest;
    longest.call.function = "ibrd";
    longest.call.numbers = {1, static_cast<long>(kMostTracedRead)};
    longest.call.hasBytes = true;
    longest.call.bytes = std::string(kMostTracedRead, '\0');
    longest.ibsta = kCmpl | kEnd;
    longest.ibcntl = static_cast<long>(kMostTracedRead);
    longest.micros = 1234567890123LL;
    longest.time = "2026-12-23 19:20:01.123";
    TraceReader reader;
    reader.Take(Format(longest) + "\n");
    TraceLine line;
    std::string why;
    ASSERT_TRUE(reader.Next(line, why)) << why;
    EXPECT_EQ(line.call.bytes.size(), kMostTracedRead);
}

#if !defined(_WIN32)
TEST(AppendFileTest, SaysWhyAnAppendWasCutShort)
{
    const std::string path = testing::TempDir() + "append-cut-short.trace";
    std::remove(path.c_str());
    AppendFile file;
    std::string why;
    ASSERT_TRUE(file.Open(path, why)) << why;
    // A file size limit of 8 bytes: the system takes 8 of the line.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool appended = file.Append("ibonl 3 0 and more than eight bytes\n", why);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(appended);
    EXPECT_EQ(why, "the system took 8 of 36 bytes");
    std::remove(path.c_str());
}

TEST(AppendFileTest, RefusesWhatIsNoRegularFile)
{
    AppendFile file;
    std::string why;
    EXPECT_FALSE(file.Open("/dev/full", why));
    EXPECT_EQ(why, "not a regular file");
    EXPECT_FALSE(file.IsOpen());
}
#endif

TEST(FaceSettingsNumbers, AWholeNumberAboveItsBoundIsRefusedWhateverTheBound)
{
    const struct {
        const char* text;
        unsigned long long most;
        bool taken;
    } cases[] = {
        {"0", 0, true},          {"12", 0, false},   {"5", 5, true},
        {"9", 5, false},         {"65535", 65535, true}, {"65536", 65535, false},
        {"18446744073709551615", 18446744073709551615ULL, true},
        {"18446744073709551616", 18446744073709551615ULL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at most " + std::to_string(c.most));
        unsigned long long value = 0;
        EXPECT_EQ(WholeNumber(c.text, c.most, value), c.taken);
        if (c.taken) {
            EXPECT_EQ(std::to_string(value), c.text);
        }
    }
}

TEST(FaceSettingsNumbers, AWholeNumberInARangeIsTakenOnlyWithinItAndLeavesTheValueOtherwise)
{
    const struct {
        const char* text;
        int low;
        int high;
        int taken;  // -1: refused
    } cases[] = {
        {"0", 0, 30, 0},          {"30", 0, 30, 30},      {"31", 0, 30, -1},
        {"007", 0, 30, 7},        {"0", 1, 65535, -1},    {"65535", 1, 65535, 65535},
        {"1000000", 1, 1000000, 1000000},                 {"99999999999999999999", 1, 65535, -1},
        {"", 0, 30, -1},          {"-1", 0, 30, -1},      {"+1", 0, 30, -1},
        {" 1", 0, 30, -1},        {"1 ", 0, 30, -1},      {"1e1", 0, 30, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.low) + ".." + std::to_string(c.high));
        int value = -7;
        EXPECT_EQ(WholeNumber(c.text, c.low, c.high, value), c.taken >= 0);
        EXPECT_EQ(value, c.taken >= 0 ? c.taken : -7);
    }
}

// A recorded session: open, identity query, a read that timed out, close.
const char kSession[] =
    "ibdev 0 4 0 12 1 0\tibsta 0x0100\tibcntl 0\tud 3\t30 us\t2026-12-23 19:20:01.000\n"
    "ibwrt 3 \"*IDN?\"\tibsta 0x2100\tibcntl 5\t20 us\t2026-12-23 19:20:01.001\n"
    "# a comment and a blank line are not calls\n"
    "\n"
    "ibrd 3 1024 \"TALVANE,SIM\\n\"\tibsta 0x2100\tibcntl 12\t25 us\t2026-12-23 19:20:01.002\n"
    "ibrd 3 1024 ERR EABO\tibsta 0xc100\tiberr EABO\tibcntl 0\t3000000 us\t2026-12-23 19:20:01.003\n"
    "ibonl 3 0\tibsta 0x0100\tibcntl 0\t5 us\t2026-12-23 19:20:04.004\n";

Recording Session()
{
    Recording recording;
    recording.name = "session.log";
    std::string why;
    EXPECT_TRUE(ParseRecording(kSession, recording, why)) << why;
    return recording;
}

struct Played {
    int status;
    int error;
    long count;
    std::string received;
    long descriptor;
};

Played Play(Replayer& replayer, DriverCall call)
{
    Played played{};
    replayer.Play(call, played.received, played.descriptor);
    played.status = call.Status();
    played.error = call.Error();
    played.count = call.Count();
    return played;
}

TEST(Replay, TheRecordedCallsGetTheRecordedOutcomes)
{
    Replayer replayer(Session());
    ASSERT_EQ(replayer.Size(), 5u);
    EXPECT_EQ(Play(replayer, DriverCall("ibdev", {0, 4, 0, 12, 1, 0})).descriptor, 3);
    const Played write = Play(replayer, DriverCall("ibwrt", 3, "*IDN?"));
    EXPECT_EQ(write.status, 0x2100);
    EXPECT_EQ(write.count, 5);
    const Played read = Play(replayer, DriverCall("ibrd", {3, 1024}));
    EXPECT_EQ(read.status, 0x2100);
    EXPECT_EQ(read.received, "TALVANE,SIM\n");
    EXPECT_EQ(read.count, 12);
    const Played timeout = Play(replayer, DriverCall("ibrd", {3, 1024}));
    EXPECT_EQ(timeout.status, 0xc100);
    EXPECT_EQ(timeout.error, EABO);
    EXPECT_EQ(timeout.received, "");
    EXPECT_EQ(Play(replayer, DriverCall("ibonl", {3, 0})).status, 0x0100);
    EXPECT_FALSE(replayer.Diverged());
    EXPECT_EQ(replayer.Played(), 5u);
}

TEST(Replay, AChangedWriteFailsWithEnolAndTheReportNamesItsPositionAndBothLines)
{
    Replayer replayer(Session());
    Play(replayer, DriverCall("ibdev", {0, 4, 0, 12, 1, 0}));
    const Played changed = Play(replayer, DriverCall("ibwrt", 3, "*IDN"));
    EXPECT_EQ(changed.status, kErr | kCmpl);
    EXPECT_EQ(changed.error, ENOL);
    EXPECT_TRUE(replayer.Diverged());
    EXPECT_EQ(replayer.Report(),
              "replay diverged at call 2 (line 2 of session.log)\n"
              "  recorded: ibwrt 3 \"*IDN?\"\n"
              "  host:     ibwrt 3 \"*IDN\"\n");
    // The host has left the recording: what was recorded next fails as well.
    EXPECT_EQ(Play(replayer, DriverCall("ibrd", {3, 1024})).error, ENOL);
}

TEST(Replay, EachWayOfLeavingTheRecordingIsADivergence)
{
    const struct {
        const char* what;
        DriverCall call;
        std::string recorded;
        std::string host;
    } cases[] = {
        {"another function", DriverCall("ibwait", {3, 0}), "ibwrt 3 \"*IDN?\"", "ibwait 3 0"},
        {"another descriptor", DriverCall("ibwrt", 1, "*IDN?"), "ibwrt 3 \"*IDN?\"", "ibwrt 1 \"*IDN?\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Replayer replayer(Session());
        Play(replayer, DriverCall("ibdev", {0, 4, 0, 12, 1, 0}));
        EXPECT_EQ(Play(replayer, c.call).error, ENOL);
        EXPECT_THAT(replayer.Report(), HasSubstr("at call 2 "));
        EXPECT_THAT(replayer.Report(), HasSubstr("recorded: " + c.recorded + "\n"));
        EXPECT_THAT(replayer.Report(), HasSubstr("host:     " + c.host + "\n"));
    }
    Replayer replayer(Session());
    Play(replayer, DriverCall("ibdev", {0, 4, 0, 12, 1, 0}));
    Play(replayer, DriverCall("ibwrt", 3, "*IDN?"));
    EXPECT_EQ(Play(replayer, DriverCall("ibrd", {3, 100})).error, ENOL) << "a read of another count";
}

TEST(Replay, ARecordedFailureBeyondTheNamedCodesFailsAgainWithItsCode)
{
    Recording recording;
    std::string why;
    ASSERT_TRUE(ParseRecording(
        "ibwait 3 0 ERR E31\tibsta 0x8100\tiberr E31\tibcntl 0\t5 us\t2026-12-23 19:20:04.004\n", recording, why))
        << why;
    Replayer replayer(std::move(recording));
    const Played played = Play(replayer, DriverCall("ibwait", {3, 0}));
    EXPECT_EQ(played.status, kErr | kCmpl);
    EXPECT_EQ(played.error, 31);
}

TEST(Replay, AnEmptyRecordingIsRefused)
{
    Recording recording;
    std::string why;
    EXPECT_FALSE(ParseRecording("# a comment\n\n", recording, why));
    EXPECT_EQ(why, "it holds no driver call");
}

TEST(Replay, ACallPastTheEndOfTheRecordingFailsWithEnol)
{
    Recording recording;
    std::string why;
    ASSERT_TRUE(ParseRecording("ibonl 3 0\tibsta 0x0100\tibcntl 0\t5 us\t2026-12-23 19:20:04.004\n", recording, why));
    Replayer replayer(std::move(recording));
    Play(replayer, DriverCall("ibonl", {3, 0}));
    EXPECT_EQ(Play(replayer, DriverCall("ibonl", {0, 0})).error, ENOL);
    EXPECT_EQ(replayer.Report(),
              "replay diverged at call 2\n"
              "  recorded: (the recording ends after 1 call)\n"
              "  host:     ibonl 0 0\n");
}

TEST(Replay, ARecordingWithALineThatIsNoTraceLineIsRefusedWithItsLineNumber)
{
    const struct {
        std::string text;
        std::string why;
    } cases[] = {
        {"ibonl 3 0\tibsta 0x0100\tibcntl 0\t5 us\t2026-12-23 19:20:04.004\nsleep 200\n", "line 2: "},
        {"ibdev 0 4 0 12 1 0\tibsta 0x0100\tibcntl 0\t30 us\t2026-12-23 19:20:04.004\n",
         "line 1: an ibdev line without the descriptor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Recording recording;
        std::string why;
        EXPECT_FALSE(ParseRecording(c.text, recording, why));
        EXPECT_THAT(why, HasSubstr(c.why));
    }
}


struct OpenCase {
    const char* what;
    int board, pad, sad, tmo;
    int error;  // -1: the descriptor opens
};

TEST(DescriptorOpen, FollowsTheNi4882RuleForEveryArgument)
{
    const OpenCase cases[] = {
        {"the tester at 4", 0, 4, 0, kLibraryTimeoutCode, -1},
        {"board 1", 1, 4, 0, 12, ENEB},
        {"primary -1", 0, -1, 0, 12, EARG},
        {"primary 0", 0, 0, 0, 12, -1},
        {"primary 30", 0, 30, 0, 12, -1},
        {"primary 31", 0, 31, 0, 12, EARG},
        {"secondary 1", 0, 4, 1, 12, EARG},
        {"secondary 95", 0, 4, 95, 12, EARG},
        {"secondary 96", 0, 4, 96, 12, -1},
        {"secondary 126", 0, 4, 126, 12, -1},
        {"secondary 127", 0, 4, 127, 12, EARG},
        {"no time-out", 0, 4, 0, 0, -1},
        {"T1000s", 0, 4, 0, 17, -1},
        {"time-out 18", 0, 4, 0, 18, EARG},
        {"time-out -1", 0, 4, 0, -1, EARG},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IbdevArgumentError(c.board, c.pad, c.sad, c.tmo), c.error);
    }
}

class SimulatedBusOpen : public talvane_test::BusTest {};

TEST_F(SimulatedBusOpen, RefusesASecondaryAddressOutsideTheRuleAndTakesOneInIt)
{
    using Ibdev = int(TALVANE_DRIVER_CALL*)(int, int, int, int, int, int);
    const LibraryHandle bus = LoadDriverLibrary(TALVANE_SIMBUS_PATH);
    ASSERT_NE(bus, nullptr);
    const auto ibdev = reinterpret_cast<Ibdev>(FindDriverSymbol(bus, "ibdev"));
    ASSERT_NE(ibdev, nullptr);
    EXPECT_EQ(ibdev(0, 4, 95, 12, 1, 0), -1);
    EXPECT_EQ(ibdev(0, 4, 96, 12, 1, 0), 1);
    EXPECT_THAT(Transcript(), testing::ElementsAre("ibdev 0 4 95 12 1 0 ERR EARG", "ibdev 0 4 96 12 1 0"));
    FreeDriverLibrary(bus);
}

}  // namespace
}  // namespace talvane_common
