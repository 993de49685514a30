// talvane serve's line framing and sessions, on the simulated bus with the
// simulated tester at address 4, in virtual time: what a client's lines put on
// the bus, and what the client gets back.

#include <cli/serve/AdapterSession.h>
#include <cli/serve/Framing.h>
#include <cli/serve/HandsetSession.h>
#include <cli/serve/RawSession.h>

#include <common/DriverBinding.h>

#include <sim/bus/SimBus.h>
#include <sim/tester/SimTester.h>

#include <tests/support/BusTest.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using talvane_cli::AdapterSession;
using talvane_cli::Answer;
using talvane_cli::BusPort;
using talvane_cli::Framing;
using talvane_cli::LineFramer;
using talvane_cli::RawSession;
using talvane_test::Read;
using talvane_test::Sent;

const std::string kIdentity = "TALVANE,SIMULATED TESTER,0,1.0\n";
const std::string kEsc = "\x1b";

// --- framing -------------------------------------------------------------------

struct FramingCase {
    const char* name;
    Framing framing;
    std::vector<std::string> chunks;  // as the bytes come off the socket
    std::vector<std::string> lines;
    std::size_t pending;  // bytes of an unended line left
    bool fits = true;     // what the last Feed says
};

const std::string kLongest(LineFramer::kMostLine, 'A');

TEST(ServeFraming, CutsLinesAsEachProtocolEndsThem)
{
    const FramingCase cases[] = {
        {"raw: LF ends, the CR before it goes", Framing::Raw, {"*IDN?\r\n:SYST:ERR?\n"}, {"*IDN?", ":SYST:ERR?"}, 0},
        {"raw: a CR elsewhere stays", Framing::Raw, {"A\rB\n"}, {"A\rB"}, 0},
        {"raw: a line over several receives", Framing::Raw, {"*ID", "N", "?\n*O"}, {"*IDN?"}, 2},
        {"raw: empty lines are no message", Framing::Raw, {"\n\r\n\nX\n"}, {"X"}, 0},
        {"raw: any byte but LF, NUL too", Framing::Raw, {std::string("\x01\0\xff\x1b\n", 5)}, {std::string("\x01\0\xff\x1b", 4)}, 0},
        {"raw: an unended line is held, not delivered", Framing::Raw, {"*RST"}, {}, 4},
        {"adapter: CR or LF ends", Framing::Adapter, {"++ver\r\n*IDN?\r++read eoi\n"}, {"++ver", "*IDN?", "++read eoi"}, 0},
        {"adapter: ESC keeps the byte it escapes", Framing::Adapter, {"A" + kEsc + "\nB" + kEsc + "\rC\n"},
         {"A" + kEsc + "\nB" + kEsc + "\rC"}, 0},
        {"adapter: an escaped ESC escapes nothing more", Framing::Adapter, {"A" + kEsc + kEsc + "\nB\n"},
         {"A" + kEsc + kEsc, "B"}, 0},
        {"adapter: ESC at the end of a receive escapes the next", Framing::Adapter, {"A" + kEsc, "\nB\n"},
         {"A" + kEsc + "\nB"}, 0},
        {"raw: a line of the whole bound and its CRLF is taken", Framing::Raw, {kLongest + "\r\n"}, {kLongest}, 0},
        {"raw: the CRLF after the bound in a receive of its own", Framing::Raw, {kLongest, "\r", "\n"}, {kLongest}, 0},
        {"raw: a line of the whole bound and its LF is taken", Framing::Raw, {kLongest + "\n"}, {kLongest}, 0},
        {"raw: a CR past the bound, then no LF, is too long", Framing::Raw, {kLongest + "\rA\n"}, {}, 0, false},
        {"raw: two CRs past the bound are too long", Framing::Raw, {kLongest + "\r\r\n"}, {}, 0, false},
        {"raw: any other byte past the bound is too long", Framing::Raw, {kLongest + "A\n"}, {}, 0, false},
        {"adapter: a line of the whole bound and its CRLF is taken", Framing::Adapter, {kLongest + "\r\n"}, {kLongest}, 0},
    };
    for (const FramingCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineFramer framer(c.framing);
        std::vector<std::string> lines;
        bool fits = true;
        for (const std::string& chunk : c.chunks)
            fits = framer.Feed(chunk.data(), chunk.size(), lines);
        EXPECT_EQ(fits, c.fits);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(framer.Pending(), c.pending);
    }
}

TEST(ServeFraming, LineOverTheBoundIsNeverDeliveredAndEndsTheStream)
{
    for (Framing framing : {Framing::Raw, Framing::Adapter}) {
        SCOPED_TRACE(framing == Framing::Raw ? "raw" : "adapter");
        LineFramer framer(framing, 8);
        std::vector<std::string> lines;
        const std::string fits = "12345678\n";
        EXPECT_TRUE(framer.Feed(fits.data(), fits.size(), lines));
        const std::string over = "ok\n123456789\nlater\n";
        EXPECT_FALSE(framer.Feed(over.data(), over.size(), lines));
        EXPECT_EQ(lines, (std::vector<std::string>{"12345678", "ok"}));
        EXPECT_EQ(framer.Pending(), 0u);
        EXPECT_FALSE(framer.Feed("x\n", 2, lines));
        EXPECT_EQ(lines.size(), 2u);
    }
}

TEST(ServeFraming, DefaultBoundIs64KiB)
{
    LineFramer framer(Framing::Raw);
    std::vector<std::string> lines;
    const std::string longest(64 * 1024, 'A');
    EXPECT_TRUE(framer.Feed(longest.data(), longest.size(), lines));
    EXPECT_TRUE(framer.Feed("\n", 1, lines));
    ASSERT_EQ(lines.size(), 1u);
    const std::string over(64 * 1024 + 1, 'A');
    EXPECT_FALSE(framer.Feed(over.data(), over.size(), lines));
}

// --- sessions on the simulated tester ------------------------------------------

class ServeSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::bus::Reset();  // virtual time: a bus time-out would take none
        tester = sim::AttachTester(sim::Scenario(), 4);
        // The calls of the simulated bus this program links, found as a
        // driver's are (the same library, already loaded).
        ASSERT_TRUE(driver.HoldWithEveryCall(TALVANE_SIMBUS_PATH).Bound());
        talvane_cli::StationBus bus(driver.Calls());
        bus.serialPoll = &sim::bus::SerialPoll;
        bus.deviceClear = [](int address) { return sim::bus::DeviceClear(address) ? 1 : 0; };
        port = std::make_unique<BusPort>(bus);
    }
    void TearDown() override
    {
        port.reset();
        tester.reset();
        driver.Release();
    }

    talvane_common::DriverBinding driver;

    std::shared_ptr<sim::SimTester> tester;
    std::unique_ptr<BusPort> port;
};

TEST_F(ServeSession, RawAnswersExactlyTheMessagesThatGiveAReply)
{
    RawSession session(*port, 4);
    EXPECT_EQ(session.Line("*IDN?").bytes, kIdentity);
    EXPECT_EQ(session.Line(":CONF:CSYS GSM").bytes, "");
    EXPECT_EQ(session.Line(":CONF:CSYS?").bytes, "GSM\n");
    EXPECT_EQ(session.Line(":SYST:ERR?").bytes, "0,\"No error\"\n");
    // The write that gives no reply is not followed by a read, which would
    // wait out the bus time-out.
    EXPECT_EQ(sim::bus::Transcript(), (std::vector<std::string>{
                                        "ibdev 0 4 0 12 1 0", Sent("*IDN?"), Read(65536, kIdentity),
                                        Sent(":CONF:CSYS GSM"), Sent(":CONF:CSYS?"), Read(65536, "GSM\n"),
                                        Sent(":SYST:ERR?"), Read(65536, "0,\"No error\"\n")}));
}

TEST_F(ServeSession, RawBytesThatAreNoCommandGoToTheErrorQueue)
{
    RawSession session(*port, 4);
    EXPECT_EQ(session.Line(std::string("\x01\x02\0\xff", 4)).bytes, "");
    EXPECT_NE(session.Line(":SYST:ERR?").bytes, "0,\"No error\"\n");
    EXPECT_EQ(session.Line("*IDN?").bytes, kIdentity);
}

TEST_F(ServeSession, RawToAnAddressWithoutDeviceGivesNothing)
{
    RawSession session(*port, 9);
    EXPECT_EQ(session.Line("*IDN?").bytes, "");
    EXPECT_EQ(sim::bus::Transcript(), (std::vector<std::string>{"ibdev 0 9 0 12 1 0", Sent("*IDN?") + " ERR ENOL"}));
}

TEST_F(ServeSession, AdapterReadsTheReplyInPartsAsTheRawSocketDoes)
{
    // A read asks for one part at a time, not for the most a reply may hold.
    for (const char* read : {"++read eoi", "++read"}) {
        SCOPED_TRACE(read);
        AdapterSession session(*port, 4);
        session.Line("*IDN?");
        sim::bus::ClearTranscript();
        EXPECT_EQ(session.Line(read).bytes, kIdentity);
        EXPECT_EQ(sim::bus::Transcript(), (std::vector<std::string>{Read(65536, kIdentity)}));
    }
}

TEST(ServeHandset, TakesPclAndALevelFrom0To31AndNothingElse)
{
    const std::string refused = "ERR the handset takes PCL N, a power control level from 0 to 31\n";
    const struct {
        const char* line;
        std::string answer;
        long level;  // as set; -1: none
    } cases[] = {
        {"PCL 7", "OK\n", 7},     {"PCL 0", "OK\n", 0},    {"PCL 31", "OK\n", 31},  {" PCL\t19 ", "OK\n", 19},
        {"PCL 32", refused, -1},  {"PCL 031", refused, -1}, {"PCL -1", refused, -1}, {"PCL +5", refused, -1},
        {"PCL", refused, -1},     {"PCL 7 8", refused, -1}, {"pcl 7", refused, -1},  {"PCL x", refused, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        long level = -1;
        talvane_cli::HandsetSession session([&level](long set) { level = set; });
        const Answer answer = session.Line(c.line);
        EXPECT_EQ(answer.bytes, c.answer);
        EXPECT_EQ(answer.busyMs, 0u);
        EXPECT_EQ(level, c.level);
    }
}

// talvane serve --pty --dialect: the session answers as the family's row
// says; null is the GPIB-Ethernet adapter of --protocol prologix.
struct FamilyCase {
    const char* name;
    const char* family;  // null: the LAN adapter
    std::vector<std::string> lines;
    std::string received;
    unsigned memoryWrites;
};

TEST_F(ServeSession, AdapterSessionOfEachControllerFamilyAnswersAsItsRowSays)
{
    const std::string commercial = "Prologix GPIB-USB Controller version 6.101\n";
    const std::string board = "AR488 GPIB controller, ver. 0.51.29, 18/03/2024\n";
    const FamilyCase cases[] = {
        {"commercial version", "prologix", {"++ver"}, commercial, 0},
        {"open-hardware version", "ar488", {"++ver"}, board, 0},
        {"commercial read time-out to 3000 (written: savecfg is on)", "prologix",
         {"++read_tmo_ms 3000", "++read_tmo_ms 3001", "++read_tmo_ms"}, "3000\n", 1},
        {"open-hardware read time-out to 32000", "ar488", {"++read_tmo_ms 32000", "++read_tmo_ms 32001", "++read_tmo_ms"},
         "32000\n", 0},
        {"commercial: each change written while savecfg is on", "prologix", {"++auto 1", "++eos 3", "++addr 5"}, "", 3},
        {"commercial: savecfg 0 first, nothing written", "prologix",
         {"++savecfg 0", "++mode 1", "++auto 0", "++eoi 1", "++eos 3", "++eot_enable 0", "++addr 4", "++savecfg"}, "0\n", 0},
        {"open-hardware: every savecfg writes its memory", "ar488", {"++savecfg 0", "++savecfg"}, "", 2},
        {"open-hardware: changes alone write nothing", "ar488", {"++auto 1", "++eos 3", "++addr 5"}, "", 0},
        {"open-hardware: spoll without an address polls the current one", "ar488", {"*IDN?", "++spoll"}, "16\n", 0},
        {"LAN adapter: savecfg kept, nothing written", nullptr, {"++auto 1", "++savecfg 0", "++savecfg"}, "0\n", 0},
        {"LAN adapter: read time-out to 3000", nullptr, {"++read_tmo_ms 32000", "++read_tmo_ms"}, "500\n", 0},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::bus::DeviceClear(4);
        const talvane_common::ControllerRow* row = c.family ? talvane_common::ControllerNamed(c.family) : nullptr;
        ASSERT_EQ(row == nullptr, c.family == nullptr);
        AdapterSession session(*port, 4, row);
        std::string received;
        for (const std::string& line : c.lines)
            received += session.Line(line).bytes;
        EXPECT_EQ(received, c.received);
        EXPECT_EQ(session.MemoryWrites(), c.memoryWrites);
    }
}

struct AdapterCase {
    const char* name;
    std::vector<std::string> lines;  // as framed, escapes in them
    std::string received;            // everything the client gets
    unsigned long busyMs;            // of the last line
};

TEST_F(ServeSession, AdapterCommandsAndMessagesGiveWhatTheClientReads)
{
    const std::string version = std::string(AdapterSession::kVersion) + "\n";
    const AdapterCase cases[] = {
        {"version", {"++ver"}, version, 0},
        {"a message, then a read to EOI", {"*IDN?", "++read eoi"}, kIdentity, 0},
        {"auto 1 reads after each message", {"++auto 1", "*IDN?", ":SYST:ERR?"}, kIdentity + "0,\"No error\"\n", 0},
        {"auto 1 after a write: the read times out", {"++auto 1", "*RST"}, "", 500},
        {"auto 0 reads nothing by itself", {"*IDN?"}, "", 0},
        {"nothing to read: the read times out", {"++read_tmo_ms 120", "++read eoi"}, "", 120},
        {"an empty address: nothing is read", {"++addr 9", "*IDN?", "++read eoi"}, "", 500},
        {"back at the tester's address", {"++addr 9", "*IDN?", "++addr 4", "*IDN?", "++read eoi"}, kIdentity, 0},
        {"address asked", {"++addr"}, "4\n", 0},
        {"address with a secondary", {"++addr 7 96", "++addr"}, "7 96\n", 0},
        {"address out of range is ignored", {"++addr 31", "++addr 5 95", "++addr x", "++addr"}, "4\n", 0},
        {"settings asked", {"++auto", "++eoi", "++eos", "++eot_enable", "++eot_char", "++read_tmo_ms", "++mode"},
         "0\n1\n0\n0\n10\n500\n1\n", 0},
        {"settings set", {"++auto 1", "++eos 3", "++eot_char 42", "++read_tmo_ms 3000", "++auto", "++eos", "++eot_char", "++read_tmo_ms"},
         "1\n3\n42\n3000\n", 0},
        {"settings out of range are ignored", {"++eos 4", "++read_tmo_ms 0", "++read_tmo_ms 3001", "++eot_char 256", "++eos", "++read_tmo_ms", "++eot_char"},
         "0\n500\n10\n", 0},
        {"rst brings the defaults back", {"++auto 1", "++addr 9", "++rst", "++auto", "++addr"}, "0\n4\n", 0},
        {"EOT character where EOI came", {"++eot_enable 1", "++eot_char 42", "*IDN?", "++read eoi"}, kIdentity + "*", 0},
        {"EOT character only where EOI came", {"++eot_enable 1", "++eot_char 42", "*IDN?", "++read 44", "++read eoi"},
         kIdentity + "*", 0},
        {"serial poll: nothing waiting", {"++spoll"}, "0\n", 0},
        {"serial poll: MAV with a reply waiting", {"*IDN?", "++spoll"}, "16\n", 0},
        {"serial poll: EAV with an error queued", {"NO:SUCH:COMMAND", "++spoll 4"}, "4\n", 0},
        {"serial poll of an empty address times out", {"++spoll 9"}, "", 500},
        {"serial poll of the highest address", {"++read_tmo_ms 70", "++spoll 30"}, "", 70},
        {"serial poll of an address out of range is ignored", {"++spoll x", "++spoll 31"}, "", 0},
        {"device clear drops the reply", {"*IDN?", "++clr", "++read eoi"}, "", 500},
        {"read to a byte, then the rest", {"*IDN?", "++read 44", "++read eoi"}, kIdentity, 0},
        {"read to a byte stops there", {"*IDN?", "++read 44"}, "TALVANE,", 0},
        {"spaces around the argument", {"*IDN?", "++read \t eoi  "}, kIdentity, 0},
        {"spaces around a setting's value", {"++eos  3 ", "++eos"}, "3\n", 0},
        {"read to a byte that never comes stops at EOI", {"*IDN?", "++read 200"}, kIdentity, 0},
        {"read to the highest byte", {"*IDN?", "++read 255"}, kIdentity, 0},
        {"read to a byte out of range is ignored", {"*IDN?", "++read 256"}, "", 0},
        {"read to the time-out takes the whole reply", {"*IDN?", "++read"}, kIdentity, 500},
        {"an escaped '+' starts a message, not a command", {kEsc + "+" + kEsc + "+ver"}, "", 0},
        {"unknown and unused commands give nothing", {"++bogus", "++ifc", "++loc", "++mode 1", "++mode 0", "++read bad"}, "", 0},
    };
    for (const AdapterCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::bus::DeviceClear(4);
        tester->Model().errors.Clear();
        AdapterSession session(*port, 4);
        std::string received;
        Answer answer;
        for (const std::string& line : c.lines) {
            answer = session.Line(line);
            received += answer.bytes;
        }
        EXPECT_EQ(received, c.received);
        EXPECT_EQ(answer.busyMs, c.busyMs);
    }
}

TEST_F(ServeSession, AdapterSettingTakesBothEndsOfItsRangeAndRefusesOneBeyondEach)
{
    // Each setting set to each end of its range, then one beyond each end,
    // read back after every step: what was refused leaves the last value.
    const struct {
        const char* command;
        int low;
        int high;
    } cases[] = {
        {"auto", 0, 1},      {"eoi", 0, 1},         {"eos", 0, 3},  {"eot_enable", 0, 1},
        {"eot_char", 0, 255}, {"read_tmo_ms", 1, 3000}, {"addr", 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        AdapterSession session(*port, 4);
        const std::string set = std::string("++") + c.command + " ";
        const std::string asked = std::string("++") + c.command;
        const auto value = [&]() { return session.Line(asked).bytes; };
        session.Line(set + std::to_string(c.low));
        EXPECT_EQ(value(), std::to_string(c.low) + "\n");
        session.Line(set + std::to_string(c.low - 1));
        EXPECT_EQ(value(), std::to_string(c.low) + "\n") << "below the range";
        session.Line(set + std::to_string(c.high));
        EXPECT_EQ(value(), std::to_string(c.high) + "\n");
        session.Line(set + std::to_string(c.high + 1));
        EXPECT_EQ(value(), std::to_string(c.high) + "\n") << "above the range";
    }
}

TEST_F(ServeSession, AdapterAddrTakesASecondaryFrom96To126AndRefusesTheRest)
{
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string address;  // ++addr's answer after them
    } cases[] = {
        {"the lowest secondary", {"++addr 7 96"}, "7 96\n"},
        {"the highest secondary", {"++addr 7 126"}, "7 126\n"},
        {"the highest primary with a secondary", {"++addr 30 110"}, "30 110\n"},
        {"the lowest primary with a secondary", {"++addr 0 96"}, "0 96\n"},
        {"a secondary below the range", {"++addr 7 96", "++addr 5 95"}, "7 96\n"},
        {"a secondary above the range", {"++addr 7 126", "++addr 5 127"}, "7 126\n"},
        {"a secondary of 0 is none of them", {"++addr 5 0"}, "4\n"},
        {"a primary out of range with a good secondary", {"++addr 31 96"}, "4\n"},
        {"three numbers", {"++addr 5 96 97"}, "4\n"},
        {"a secondary that is no number", {"++addr 5 x"}, "4\n"},
        {"a primary alone drops the secondary", {"++addr 7 100", "++addr 9"}, "9\n"},
        {"spaces and tabs between", {"++addr \t7   100 "}, "7 100\n"},
        {"a tab after the command", {"++addr\t9\t100"}, "9 100\n"},
        {"the defaults have none", {"++addr 7 100", "++rst"}, "4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterSession session(*port, 4);
        for (const std::string& line : c.lines)
            EXPECT_EQ(session.Line(line).bytes, "") << line;
        EXPECT_EQ(session.Line("++addr").bytes, c.address);
    }
}

TEST_F(ServeSession, AdapterMessageGoesWithItsEscapesReadAndItsTerminator)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string onBus;
    };
    const Case cases[] = {
        {"CR LF by default", {"*RST"}, "*RST\r\n"},
        {"CR", {"++eos 1", "*RST"}, "*RST\r"},
        {"LF", {"++eos 2", "*RST"}, "*RST\n"},
        {"nothing appended", {"++eos 3", "*RST"}, "*RST"},
        {"escaped CR, LF, ESC and '+'", {"++eos 3", "A" + kEsc + "\r" + kEsc + "\n" + kEsc + kEsc + kEsc + "+B"},
         "A\r\n\x1b+B"},
        {"an ESC at the very end escapes nothing", {"++eos 3", "A" + kEsc}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterSession session(*port, 4);
        sim::bus::ClearTranscript();
        for (const std::string& line : c.lines)
            session.Line(line);
        const std::vector<std::string> transcript = sim::bus::Transcript();
        ASSERT_FALSE(transcript.empty());
        EXPECT_EQ(transcript.back(), Sent(c.onBus));
    }
}

}  // namespace
