// The simulated tester reads its command lines as a SCPI instrument does, and
// keeps its error queue and output queue by IEEE 488.2.

#include <sim/tester/ErrorQueue.h>
#include <sim/tester/ScpiNumber.h>
#include <sim/tester/TesterProbe.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// What ":SYST:ERR?" answers once the queue is empty.
const char* const kNoError = "0,\"No error\"";

struct Exchange {
    const char* message;
    const char* reply;       // kNoReply when nothing answers
    const char* firstError;  // the first ":SYST:ERR?" entry afterwards
};

TEST(SimTesterScpi, ReadsHeadersAndArgumentsAsScpi)
{
    const char* const none = sim::kNoReply;
    // Keywords match in short or long form and nothing between: LEV and LEVEL pass, LEVE is an
    // undefined header. A decimal comma splits the argument, so "-70,5" is one parameter too many.
    // A malformed number is a type error (-104), a well-formed one outside the limits a range
    // error (-222), even 4294967295, which would turn into -1 if cut to 32 signed bits first. A
    // semicolon inside quotes does not end the command. An empty message is no error, a lone ";"
    // is.
    const Exchange cases[] = {
        {"*IDN?", "TALVANE,SIMULATED TESTER,0,1.0", kNoError},
        {"*idn?", "TALVANE,SIMULATED TESTER,0,1.0", kNoError},
        {"*IDN?\n", "TALVANE,SIMULATED TESTER,0,1.0", kNoError},
        {"*IDN?;*OPT?", "TALVANE,SIMULATED TESTER,0,1.0;GSM,GPRS,EDGE", kNoError},
        {":CONF:CSYS GSM;:CONF:CSYS?", "GSM", kNoError},
        {"conf:csys gsm;:conf:csys?", "GSM", kNoError},
        {"CONF:CSYS GSM;CSYS?", "GSM", kNoError},  // after ";" without ":" the path goes on
        {"CONFIGURE:CSYSTEM EGPRS;:CONFIGURE:CSYS?", "EGPR", kNoError},
        {"CONF:CSYS NON;CSYS?", "NONE", kNoError},
        {" STAT:OPER:SIGN:EGPR:COND?", "0", kNoError},
        {"STATUS:OPERATION:SIGNALLING:EGPRS:CONDITION?", "0", kNoError},
        {"CONF:GSM:BS:LEV -70.5;LEV?", "-70.50", kNoError},
        {"CONF:GSM:BS:LEVEL -70.5;:CONF:GSM:BS:LEVEL?", "-70.50", kNoError},
        {"CONF:GSM:BS:LEV -1e1;LEV?", "-10.00", kNoError},
        {"CONF:GSM:BS:LEV +-70", none, "-104,\"Data type error\""},
        {"CONF:GSM:BS:LEV -70,5", none, "-108,\"Parameter not allowed\""},
        {"CONF:GSM:BS:LEV abc", none, "-104,\"Data type error\""},
        {"CONF:GSM:BS:LEV inf", none, "-104,\"Data type error\""},
        {"CONF:GSM:BS:LEV 5", none, "-222,\"Data out of range\""},
        {"CONF:GSM:BS:LEV", none, "-109,\"Missing parameter\""},
        {"CONF:GSM:BS:LEV -70.5 dBm", none, "-102,\"Syntax error\""},
        {"CONF:GSM:BS:LEVE -70", none, "-113,\"Undefined header\""},
        {"CONF:GSM:BS:TCH:ARFC 1.5", none, "-104,\"Data type error\""},
        {"CONF:GSM:BS:TCH:ARFC 4294967295", none, "-222,\"Data out of range\""},
        {"CONF:CSYS WCDMA", none, "-224,\"Illegal parameter value\""},
        {"CONF:CSYS \"GSM\"", none, "-104,\"Data type error\""},
        {"CALL:BSR?", none, "-113,\"Undefined header\""},
        {"CONF:COUP:NAME \"a;b.cpl\";NAME?", "\"a;b.cpl\"", kNoError},
        {"CONF:COUP:NAME \"open", none, "-151,\"Invalid string data\""},
        {"CALC:MAV?", none, "-230,\"Data corrupt or stale\""},
        {"*OPC?", "1", kNoError},
        {";", none, "-102,\"Syntax error\""},
        {"", none, kNoError},
    };
    for (const Exchange& exchange : cases) {
        SCOPED_TRACE(exchange.message);
        // A new tester for each case, so that neither a setting nor a queued error carries over
        // into the next.
        sim::TesterProbe probe;
        EXPECT_EQ(probe.Query(exchange.message), exchange.reply);
        EXPECT_EQ(probe.NextError(), exchange.firstError);
    }
}

// The query's answer must be the value a new tester starts with, given in `unchanged`.
struct Refused {
    const char* message;
    const char* query;
    const char* unchanged;
};

TEST(SimTesterScpi, RefusedCommandChangesNothing)
{
    // Arguments are checked as a whole before one of them is stored: with "3,3,3,99" the first
    // three levels are valid, and storing them one by one would leave 3,3,3,5 instead of 5,5,5,5.
    const Refused cases[] = {
        {"CONF:GSM:BS:LEV 1,5", "CONF:GSM:BS:LEV?", "-60.00"},
        {"CONF:GSM:BS:LEV -70,5", "CONF:GSM:BS:LEV?", "-60.00"},
        {"CONF:EGPR:MSTA:PSL 3,3,3,99", "CONF:EGPR:MSTA:PSL?", "5,5,5,5"},
        {"CONF:GSM:ASSALL 62,x", "CONF:GSM:ASSALL?", "62,5"},
        {"CONF:FOO 1;:CONF:CSYS GSM", "CONF:CSYS?", "NONE"},  // the rest of the message is discarded
        {"CONF:CSYS GSM X", "CONF:CSYS?", "NONE"},
        {"RFG:FREQ 1,5e9", "RFG:FREQ?", "935200000.00"},
        {"CONF:COUPLOSS:DATA \"t.cpl\",900,1.5,960", "CONF:COUP:NAME?", "\"\""},
    };
    for (const Refused& refused : cases) {
        SCOPED_TRACE(refused.message);
        sim::TesterProbe probe;
        probe.Write(refused.message);
        // Any error will do here; the test above checks the codes.
        EXPECT_NE(probe.NextError(), kNoError);
        EXPECT_EQ(probe.Query(refused.query), refused.unchanged);
    }
}

TEST(SimTesterScpi, ErrorQueueAnswersOldestFirstThenNoError)
{
    sim::TesterProbe probe;
    probe.Write("CONF:FOO");
    probe.Write("CONF:GSM:BS:LEV 5");
    EXPECT_EQ(probe.NextError(), "-113,\"Undefined header\"");
    EXPECT_EQ(probe.NextError(), "-222,\"Data out of range\"");
    EXPECT_EQ(probe.NextError(), kNoError);
    // Reading an empty queue is not itself an error, so the answer stays the same.
    EXPECT_EQ(probe.NextError(), kNoError);
}

TEST(SimTesterScpi, ClearStatusEmptiesTheErrorQueue)
{
    sim::TesterProbe probe;
    probe.Write("CONF:FOO");
    probe.Write("*CLS");
    EXPECT_EQ(probe.NextError(), kNoError);
}

TEST(SimTesterScpi, FullErrorQueueEndsInQueueOverflow)
{
    sim::TesterProbe probe;
    // Three errors more than the queue holds. The last place goes to the overflow entry, so one
    // less than the capacity survives, the oldest ones, and the four newest errors are lost.
    for (std::size_t i = 0; i < sim::ErrorQueue::kCapacity + 3; ++i)
        probe.Write("CONF:FOO");
    for (std::size_t i = 0; i + 1 < sim::ErrorQueue::kCapacity; ++i)
        EXPECT_EQ(probe.NextError(), "-113,\"Undefined header\"");
    EXPECT_EQ(probe.NextError(), "-350,\"Queue overflow\"");
    EXPECT_EQ(probe.NextError(), kNoError);
}

TEST(SimTesterScpi, UnreadReplyIsDroppedByTheNextMessage)
{
    sim::TesterProbe probe;
    probe.Write("*IDN?");
    probe.Write("*OPT?");
    std::string reply;
    ASSERT_TRUE(probe.Read(reply));
    EXPECT_EQ(reply, "GSM,GPRS,EDGE");
    probe.Write("*IDN?");
    // "*CLS" asks for nothing, yet its arrival drops the waiting identity, so the read below finds
    // no reply at all.
    probe.Write("*CLS");
    EXPECT_FALSE(probe.Read(reply));
}

TEST(SimTesterScpi, ReadWithNothingToSendGivesNothing)
{
    sim::TesterProbe probe;
    std::string reply;
    EXPECT_FALSE(probe.Read(reply));
    // An accepted command without a question mark leaves the output queue empty too.
    probe.Write("CONF:CSYS GSM");
    EXPECT_FALSE(probe.Read(reply));
}

TEST(SimTesterScpi, ReplyEndsWithLineFeedAndIsSentInParts)
{
    sim::TesterProbe probe;
    probe.Write("*OPT?");
    std::string first;
    std::string second;
    // Starts as true, so the first Talk has to clear it for the check to pass.
    bool end = true;
    // Talk is called directly because the probe's Read takes the line feed off. The reply is 13
    // characters and a line feed: 4 bytes go out now, the other 10 with the second call, which
    // alone reports the end.
    ASSERT_TRUE(probe.Tester().Talk(4, first, end));
    EXPECT_EQ(first, "GSM,");
    EXPECT_FALSE(end);
    ASSERT_TRUE(probe.Tester().Talk(100, second, end));
    EXPECT_EQ(second, "GPRS,EDGE\n");
    EXPECT_TRUE(end);
}

// `value` is compared only where `valid` is true; the 0 of the refused texts means nothing.
struct NumberCase {
    const char* text;
    bool valid;
    double value;
};

// The IEEE 488.2 common commands a client sends any instrument, in one
// session: "*ESR?" reads and clears the events (power-on at first; command
// errors CME 32, execution errors EXE 16, "*OPC" OPC 1), the enable masks
// read back ("*SRE" never enables bit 6), and "*STB?" answers what a serial
// poll reads just before it: EAV 4, MAV 16, ESB 32, MSS 64.
TEST(SimTesterScpi, CommonCommandsKeepTheStatusByteOfTheSerialPoll)
{
    const char* const none = sim::kNoReply;
    struct Step {
        const char* message;
        const char* reply;
        int polled;  // the serial poll once the reply is read
    };
    // Worked values: an undefined header (32) and a level out of range (16) give the 48 of
    // "*ESR?". "*IDN?;*STB?" answers 20, the queued error (4) plus the identity already waiting
    // (16). With "*ESE 16" the next range error gives 4 + 32 = 36, and "*SRE 255", kept as 191,
    // adds 64 to make 100. "*CLS" clears the events but not the masks. The bare "*SRE" is a
    // command error, which the mask 16 leaves out, so the poll is 4 + 64 = 68 without ESB.
    const Step steps[] = {
        {"*TST?", "0", 0},
        {"*STB?", "0", 0},
        {"*ESR?", "128", 0},
        {"*ESR?", "0", 0},
        {"CONF:FOO", none, 4},
        {"*STB?", "4", 4},
        {"CONF:GSM:BS:LEV 5", none, 4},
        {"*ESR?", "48", 4},
        {"*IDN?;*STB?", "TALVANE,SIMULATED TESTER,0,1.0;20", 4},
        {"*ESE 16;*ESE?", "16", 4},
        {"CONF:GSM:BS:LEV 5", none, 36},
        {"*STB?", "36", 36},
        {"*SRE 255;*SRE?", "191", 100},
        {"*STB?", "100", 100},
        {"*RST", none, 100},
        {"*CLS", none, 0},
        {"*ESE?;*SRE?", "16;191", 0},
        {"*WAI", none, 0},
        {"*OPC", none, 0},
        {"*ESR?", "1", 0},
        {"*OPC?", "1", 0},
        {"*ESE 256", none, 100},
        {":SYST:ERR?", "-222,\"Data out of range\"", 96},
        {"*ESR?", "16", 0},
        {"*SRE", none, 68},
        {"*STB?", "68", 68},
        {":SYST:ERR?", "-109,\"Missing parameter\"", 0},
        {"*ESE 0;*SRE 0;*CLS", none, 0},
    };
    // One tester for the whole list: each step starts from the events, errors and masks the
    // earlier ones left, so a step added or moved changes the figures after it.
    sim::TesterProbe probe;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.message);
        // Polled before the query, as "*STB?" must not count its own reply as a message waiting.
        // Polling does not clear bit 6 here: 100 is read again at the next step.
        const int before = sim::bus::SerialPoll(4);
        const std::string reply = probe.Query(step.message);
        EXPECT_EQ(reply, step.reply);
        if (std::string(step.message) == "*STB?") {
            EXPECT_EQ(reply, std::to_string(before));
        }
        // Query has read the reply by now, so MAV (16) is not part of any `polled` value.
        EXPECT_EQ(sim::bus::SerialPoll(4), step.polled);
    }
}

// The tester's coupling-loss memory is finite: a name of more than 64
// characters is "Too much data", and once the tables fill 64 KiB (each its
// name and 16 bytes a point) a new one is "Out of memory"; what it holds
// stays in force, and a table held may still be replaced.
TEST(SimTesterScpi, CouplingTablesStayWithinTheTableMemory)
{
    std::string points;
    for (int i = 0; i < 100; ++i)
        points += ",900,1.5";
    // Exactly the longest name allowed; one more character is refused, in the table command and in
    // the name command alike.
    const std::string name64(64, 'N');
    struct Case {
        std::string message;
        const char* error;
    };
    const Case cases[] = {
        {"CONF:COUPLOSS:DATA \"" + name64 + "\",900,1.5", kNoError},
        {"CONF:COUPLOSS:DATA \"" + name64 + "X\",900,1.5", "-223,\"Too much data\""},
        {"CONF:COUPLOSS:DATA \"" + std::string(60000, 'N') + "\",900,1.5", "-223,\"Too much data\""},
        {"CONF:COUP:NAME \"" + name64 + "X\"", "-223,\"Too much data\""},
        {"CONF:COUP:NAME \"" + name64 + "\"", kNoError},
    };
    // Shared by all cases, since the last one selects the table that the first one stored.
    sim::TesterProbe probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 40));
        probe.Write(c.message);
        EXPECT_EQ(probe.NextError(), c.error);
    }
    EXPECT_EQ(probe.Query("CONF:COUP:NAME?"), "\"" + name64 + "\"");
    // The refused tables left nothing behind, not even a shortened name.
    EXPECT_EQ(probe.Model().state.tables.size(), 1u);

    // 100 points and a name of 4 take 1604 bytes: 40 such tables fit beside
    // the first one, the 41st does not.
    int held = 0;
    // The first table takes 64 + 16 = 80 bytes and forty more take 64160, together 64240 of 65536.
    // The 1296 left are too few for another 1604. Counting from 100 keeps each name at 4
    // characters, and with it the size.
    for (; held < 100; ++held) {
        probe.Write("CONF:COUPLOSS:DATA \"T" + std::to_string(100 + held) + "\"" + points);
        // This read takes the refusal out of the queue, which is why the queue is empty right
        // after the loop.
        if (probe.NextError() != kNoError)
            break;
    }
    EXPECT_EQ(held, 40);
    EXPECT_EQ(probe.NextError(), kNoError);
    probe.Write("CONF:COUPLOSS:DATA \"T141\"" + points);
    EXPECT_EQ(probe.NextError(), "-225,\"Out of memory\"");
    // Names are matched without regard to case, so this replaces T100. It fits only because the
    // space of the old table counts as free; as an addition it would need 1604 bytes where 1296
    // are left.
    probe.Write("CONF:COUPLOSS:DATA \"t100\"" + points);
    EXPECT_EQ(probe.NextError(), kNoError);
    // The 80-byte table and the forty others; the replacement added none.
    EXPECT_EQ(probe.Model().state.tables.size(), 41u);
}

TEST(SimTesterScpi, NumbersAreReadStrictlyInTheCLocale)
{
    const NumberCase cases[] = {
        {"-70.5", true, -70.5}, {"+3", true, 3.0},      {".5", true, 0.5},      {"5.", true, 5.0},
        {"1e3", true, 1000.0},  {"1.5E-1", true, 0.15}, {"1,5", false, 0},     {"1.5x", false, 0},
        {"", false, 0},         {"-", false, 0},        {".", false, 0},       {"1e", false, 0},
        {"inf", false, 0},      {"nan", false, 0},      {" 1", false, 0},      {"0x10", false, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0.0;
        // The whole text has to be a number: a leading blank, a trailing letter or an exponent
        // without digits refuses it, and so do the "inf", "nan" and hexadecimal forms that strtod
        // would accept.
        EXPECT_EQ(sim::ParseReal(c.text, value), c.valid);
        if (c.valid) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
    long long integer = 0;
    EXPECT_TRUE(sim::ParseInteger("-12", integer));
    EXPECT_EQ(integer, -12);
    // A decimal point is refused even where the value is whole.
    EXPECT_FALSE(sim::ParseInteger("12.0", integer));
    // Beyond the range of long long the answer is false, not the nearest limit.
    EXPECT_FALSE(sim::ParseInteger("99999999999999999999", integer));
    EXPECT_EQ(sim::FormatFixed(-70.5, 2), "-70.50");
    // A small negative value that rounds to zero loses its sign, so no reply reads "-0.00".
    EXPECT_EQ(sim::FormatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(sim::FormatFixed(942400024.4140625, 2), "942400024.41");
}

}  // namespace
