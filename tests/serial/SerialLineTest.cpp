// The serial line of a USB-serial GPIB controller, over pseudo-terminals:
// the port as opened (raw, at the rate and flow asked, input flushed,
// exclusive, also against another user; without rights the dialout group
// named; an unplugged device gone), the first exchange (++ver until it is
// answered, the bytes before the answer dropped), and the LAN face over the
// line: each family's set-up and reads as a table of the lines the
// controller gets, and the bad days (a restart at open, a silent
// controller, a stall, an unplug in the middle of a read and the reconnect,
// noise), each call within its bound and with its documented iberr, and
// memory and descriptors flat over 10 000 exchanges. Pseudo-terminals have
// no modem lines and no baud rate: the settings are checked as applied,
// not their effect. The waits are real; the bounds are asserted with a
// margin (this program is not run under valgrind).

#include <tests/support/FaceLibrary.h>
#include "FakeController.h"

#include <serial/Controller.h>
#include <drivers/lan/LanSettings.h>
#include <common/Ni488Codes.h>
#include <serial/PseudoTerminal.h>
#include <serial/SerialPort.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <grp.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using talvane_common::EABO;
using talvane_common::ENOL;
using talvane_common::kEnd;
using talvane_common::kErr;
using talvane_common::kTimo;
using talvane_serial::LineSettings;
using talvane_serial::PseudoTerminal;
using talvane_serial::SerialPort;
using talvane_serial::SerialStatus;
using talvane_test::FakeController;
using testing::ElementsAreArray;
using testing::HasSubstr;

using Clock = std::chrono::steady_clock;

// Time-out codes as ibdev takes them, not durations: code 10 stands for 300 ms, 11 for 1 s and 13
// for 10 s.
constexpr int k300ms = 10;
constexpr int k1s = 11;
constexpr int k10s = 13;
// The usual number of the user nobody on Linux, used here as the group number too.
constexpr uid_t kNobody = 65534;
// What a bound in real time is allowed beyond itself.
constexpr double kMarginS = 0.5;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A folder of its own for the links of a test's controllers.
std::string LinkPath(const std::string& name)
{
    // Made once, at the first call, and shared by the tests of this process. mkdtemp writes the
    // unique name into its argument, so the template must be a writable array. If it fails, the
    // links go straight into /tmp.
    static const std::string folder = [] {
        char path[] = "/tmp/talvane-serial-XXXXXX";
        const char* made = ::mkdtemp(path);
        return std::string(made ? made : "/tmp");
    }();
    return folder + "/" + name;
}

// Runs body in a child process as the user nobody; its exit status.
template <typename Body>
int AsNobody(Body body)
{
    // The child gets a copy of the test's memory, so an EXPECT failing inside body would not count
    // in the parent. The exit status is the way back, so body returns small numbers.
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups and gid go before the uid, because after setuid the process no longer has the
        // right to change them. 100 means that the change of user failed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 101 means that the child did not exit by itself, for example because a signal ended it. It
    // differs from the codes 0 to 2 that the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// --- The port -------------------------------------------------------------

struct LineCase {
    unsigned long baud;
    talvane_serial::Flow flow;
    // The termios constant for baud. The kernel reports the rate in this form, so the table holds
    // both.
    speed_t speed;
    bool rtscts;
};

TEST(SerialPort, OpensRawAtTheRateAndFlowAsked)
{
    const LineCase cases[] = {
        {115200, talvane_serial::Flow::None, B115200, false},
        {9600, talvane_serial::Flow::RtsCts, B9600, true},
        {921600, talvane_serial::Flow::None, B921600, false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.baud) + (c.rtscts ? " rtscts" : " none"));
        PseudoTerminal pty;
        ASSERT_TRUE(pty.Open().Ok());
        SerialPort port;
        // The port stays open while the settings are read, so they are those in force during use.
        ASSERT_TRUE(port.Open(pty.PortName(), LineSettings{c.baud, c.flow}).Ok());
        // What the line was set to, read through a second descriptor of it
        // (root may open an exclusive terminal).
        const int look = ::open(pty.PortName().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(look, 0);
        termios line{};
        ASSERT_EQ(::tcgetattr(look, &line), 0);
        ::close(look);
        EXPECT_EQ(::cfgetospeed(&line), c.speed);
        EXPECT_EQ(::cfgetispeed(&line), c.speed);
        EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, c.rtscts);
        // Eight data bits, and below no parity and one stop bit.
        EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u);
        // With ICANON off, bytes arrive without waiting for a line end. With ISIG off, a 0x03 in
        // the data stays a byte instead of raising an interrupt.
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(line.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
        EXPECT_EQ(line.c_oflag & OPOST, 0u);
        // With VMIN at 0 the terminal's own read does not insist on a first byte, so a silent line
        // cannot hold it for ever.
        EXPECT_EQ(line.c_cc[VMIN], 0);
    }
}

TEST(SerialPort, RefusesARateNoLineHas)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open().Ok());
    SerialPort port;
    // The device exists and can be opened, so the rate alone is the cause of the refusal. The port
    // must not stay half open after it.
    const talvane_serial::SerialResult opened = port.Open(pty.PortName(), LineSettings{12345, talvane_serial::Flow::None});
    EXPECT_EQ(opened.status, SerialStatus::Failed);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(talvane_serial::KnownBaud(12345));
    EXPECT_TRUE(talvane_serial::KnownBaud(115200));
}

TEST(SerialPort, DropsWhatCameBeforeItOpenedAndTakesEveryByteAsItIs)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open().Ok());
    // Sent while no SerialPort is open, so it waits in the terminal's input. Unless Open flushes
    // it, it would come out ahead of the fresh bytes below.
    ASSERT_TRUE(pty.Write("stale answer\r\n", 1000).Ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.PortName(), LineSettings()).Ok());
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // 5 letters, CR LF, six special bytes and LF make 14. Among the six are 0x03, 0x11 and 0x13,
    // which a terminal that is not raw takes as interrupt, XON and XOFF.
    const std::string bytes("fresh\r\n\x03\x11\x13\x7f\x00\xff\n", 14);
    ASSERT_TRUE(pty.Write(bytes, 1000).Ok());
    std::string got;
    char buffer[64];
    // One read may give only part of the bytes, so the parts are joined until all 14 are there. A
    // read that times out fails the test.
    while (got.size() < bytes.size()) {
        std::size_t received = 0;
        ASSERT_TRUE(port.Read(buffer, sizeof buffer, 1000, received).Ok());
        got.append(buffer, received);
    }
    EXPECT_EQ(got, bytes);
    // And the other way, unchanged too.
    ASSERT_TRUE(port.Write(bytes, 1000).Ok());
    std::string back;
    while (back.size() < bytes.size()) {
        std::size_t received = 0;
        ASSERT_TRUE(pty.Read(buffer, sizeof buffer, 1000, received).Ok());
        back.append(buffer, received);
    }
    EXPECT_EQ(back, bytes);
}

TEST(SerialPort, ReadOfASilentPortEndsAtItsTimeOut)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open().Ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.PortName(), LineSettings()).Ok());
    char buffer[16];
    // Starts at 1 so that the 0 expected below proves that Read sets the count itself, even when
    // nothing came.
    std::size_t received = 1;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(port.Read(buffer, sizeof buffer, 200, received).status, SerialStatus::TimedOut);
    EXPECT_EQ(received, 0u);
    // A little under the 200 ms asked, so that rounding of the wait does not fail the test.
    EXPECT_GE(SecondsSince(start), 0.19);
    EXPECT_LT(SecondsSince(start), 0.2 + kMarginS);
}

TEST(SerialPort, PortHeldAlreadyIsRefusedNotShared)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open().Ok());
    SerialPort first;
    ASSERT_TRUE(first.Open(pty.PortName(), LineSettings()).Ok());
    SerialPort second;
    // Both ports live in one process, so the claim has to hold inside the process as well as
    // against others.
    const talvane_serial::SerialResult refused = second.Open(pty.PortName(), LineSettings());
    EXPECT_EQ(refused.status, SerialStatus::Busy);
    EXPECT_THAT(refused.text, HasSubstr("held by another program"));
    EXPECT_FALSE(second.IsOpen());
    // The second open works once the first is closed, which shows that only the first port's claim
    // stood in its way.
    first.Close();
    EXPECT_TRUE(second.Open(pty.PortName(), LineSettings()).Ok());
}

// Root ignores TIOCEXCL: the other process drops to nobody, who owns the
// port, so that only the exclusive claim can refuse it.
TEST(SerialPort, ExclusiveOpenRefusesAnotherUsersProcess)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test gives the port to nobody, which takes root";
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open().Ok());
    ASSERT_EQ(::chown(pty.PortName().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(pty.PortName().c_str(), 0600), 0);
    const std::string device = pty.PortName();
    // Opens the device without SerialPort, so it sees what the kernel alone does. 0 is opened, 1
    // is refused as busy and 2 is any other failure. portOpen below uses the same codes, so a
    // missing right cannot pass for a busy port.
    const auto plainOpen = [&device] {
        const int handle = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (handle >= 0) {
            ::close(handle);
            return 0;
        }
        return errno == EBUSY ? 1 : 2;
    };
    const auto portOpen = [&device] {
        SerialPort port;
        const talvane_serial::SerialResult opened = port.Open(device, LineSettings());
        return opened.Ok() ? 0 : opened.status == SerialStatus::Busy ? 1 : 2;
    };
    {
        // The claim lasts as long as this scope. The port's destructor ends it before the two
        // opens that must succeed.
        SerialPort held;
        ASSERT_TRUE(held.Open(device, LineSettings()).Ok());
        EXPECT_EQ(AsNobody(plainOpen), 1) << "the kernel's EBUSY of an exclusive terminal";
        EXPECT_EQ(AsNobody(portOpen), 1);
    }
    // Closed, the claim is given up.
    EXPECT_EQ(AsNobody(plainOpen), 0);
    // This also shows that the child before it left no claim behind.
    EXPECT_EQ(AsNobody(portOpen), 0);
}

TEST(SerialPort, PortWithoutRightsSaysSoAndNamesTheDialoutGroup)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test opens as nobody a port root keeps";
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open().Ok());
    ASSERT_EQ(::chmod(pty.PortName().c_str(), 0600), 0);
    const std::string device = pty.PortName();
    // Status and text are both judged in the child, and only the verdict crosses back: 0 when both
    // are right, 1 otherwise. Mode 0600 with root as the owner is what shuts nobody out.
    EXPECT_EQ(AsNobody([&device] {
                  SerialPort port;
                  const talvane_serial::SerialResult opened = port.Open(device, LineSettings());
                  return opened.status == SerialStatus::NoRights && opened.text.find("dialout") != std::string::npos ? 0
                                                                                                                     : 1;
              }),
              0);
}

TEST(SerialPort, DeviceThatGoesAwayIsGoneForReadsAndWrites)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open().Ok());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.PortName(), LineSettings()).Ok());
    EXPECT_FALSE(port.Gone());
    // Closing the controller's end hangs up the terminal, which is how a pulled USB plug looks to
    // the host.
    pty.Close();
    EXPECT_TRUE(port.Gone());
    char buffer[16];
    std::size_t received = 0;
    const Clock::time_point start = Clock::now();
    // The read is allowed 5 s but has to be back within 0.5 s. It must notice the hang-up itself
    // and not wait out its time.
    EXPECT_EQ(port.Read(buffer, sizeof buffer, 5000, received).status, SerialStatus::Gone);
    EXPECT_LT(SecondsSince(start), kMarginS);
    // Any failure will do here. Unlike the read, the write is not held to the status Gone.
    EXPECT_NE(port.Write("++ver\n", 5000).status, SerialStatus::Ok);
}

TEST(SerialPort, MissingDeviceIsNamed)
{
    SerialPort port;
    const talvane_serial::SerialResult opened = port.Open("/dev/no-such-controller", LineSettings());
    EXPECT_EQ(opened.status, SerialStatus::Failed);
    EXPECT_THAT(opened.text, HasSubstr("/dev/no-such-controller"));
}

TEST(SerialPort, ComPortsAreNamedAsWindowsKnowsThem)
{
    struct NameCase {
        const char* name;
        const char* system;
        bool com;
    };
    // COM1 to COM256 in either case get the device prefix and capitals, and a name that has the
    // prefix keeps it. Numbers just outside the range (0 and 257), a missing number and a trailing
    // colon leave the name as it was. Windows needs the prefix from COM10 on.
    const NameCase cases[] = {
        {"COM1", "\\\\.\\COM1", true},          {"COM5", "\\\\.\\COM5", true},
        {"com9", "\\\\.\\COM9", true},          {"COM10", "\\\\.\\COM10", true},
        {"COM256", "\\\\.\\COM256", true},      {"\\\\.\\COM12", "\\\\.\\COM12", true},
        {"COM0", "COM0", false},                {"COM257", "COM257", false},
        {"COM", "COM", false},                  {"COM5:", "COM5:", false},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", false}, {"LPT1", "LPT1", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(talvane_serial::SystemPortName(c.name), c.system);
        EXPECT_EQ(talvane_serial::IsComPortName(c.name), c.com);
    }
}

// --- The first exchange ---------------------------------------------------

struct ScanCase {
    const char* name;
    // Each chunk is one call of Feed, so a row can cut an answer at any byte.
    std::vector<std::string> chunks;
    bool found;
    // Stays empty, with the family Other, when no answer is found.
    std::string line;
    talvane_common::ControllerFamily family;
};

TEST(VersionScanner, TakesTheFirstVersionLineAndDropsWhatCameBefore)
{
    using talvane_common::ControllerFamily;
    const std::string ar488 = "AR488 GPIB controller, ver. 0.51.29";
    // The two long rows belong together. 5000 bytes of noise with a line end of their own are
    // dropped and the next line is taken, but 300 bytes of noise in the same line as the answer
    // spoil that line. The end of an overlong line must not pass for a version. Strings with a
    // zero byte carry their length.
    const ScanCase cases[] = {
        {"the answer alone", {ar488 + "\r\n"}, true, ar488, ControllerFamily::Ar488},
        {"in pieces", {"AR4", "88 GPIB controller, ver. 0.51.29\r", "\n"}, true, ar488, ControllerFamily::Ar488},
        {"after start-up noise", {std::string("\xff\x00\xfe\r\n", 5), ar488 + "\n"}, true, ar488, ControllerFamily::Ar488},
        {"after the end of a line cut short", {"88 GPIB contr\x01ller\r\nPrologix GPIB-USB Controller version 6.101\r\n"},
         true, "Prologix GPIB-USB Controller version 6.101", ControllerFamily::Prologix},
        {"after empty lines", {"\r\n\n", "GPIB-USB bridge v2\n"}, true, "GPIB-USB bridge v2", ControllerFamily::Other},
        {"after noise longer than any answer", {std::string(5000, 'x') + "\n" + ar488 + "\n"}, true, ar488,
         ControllerFamily::Ar488},
        {"a long line whose end looks like an answer", {std::string(300, 'x') + ar488 + "\n"}, false, "",
         ControllerFamily::Other},
        {"no line end yet", {ar488}, false, "", ControllerFamily::Other},
        {"only noise", {std::string("\x80\x81\n\x00\n", 5)}, false, "", ControllerFamily::Other},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        talvane_serial::VersionScanner scanner;
        talvane_common::VersionAnswer answer;
        bool found = false;
        // Only the last call's result is kept, so a row that expects an answer must complete it in
        // its last chunk.
        for (const std::string& chunk : c.chunks)
            found = scanner.Feed(chunk.data(), chunk.size(), answer);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(answer.line, c.line);
        EXPECT_EQ(answer.family, c.family);
    }
}

TEST(VersionScanner, CountsTheLinesAfterTheAnswer)
{
    talvane_serial::VersionScanner scanner;
    talvane_common::VersionAnswer answer;
    // The first line is the answer and the second is counted after it. The last three letters have
    // no line end, so they do not count, and the result is 1.
    const std::string bytes = "AR488\r\nAR488\r\nAR4";
    EXPECT_TRUE(scanner.Feed(bytes.data(), bytes.size(), answer));
    EXPECT_EQ(answer.line, "AR488");
    EXPECT_EQ(scanner.LinesAfter(), 1u);
}

TEST(SerialController, BoardThatRestartsAtOpenIsAskedAgainUntilItAnswers)
{
    FakeController controller("AR488 GPIB controller, ver. 0.51.29", LinkPath("restarting"));
    ASSERT_TRUE(controller.Serving());
    // Set before the port is opened, because the fake looks at it at the moment it sees the port
    // open. It then drops input for 2000 ms and sends the five bytes of noise.
    controller.RestartAtOpen(2000, std::string("\xff\x00\xfe\r\n", 5));
    SerialPort port;
    talvane_common::VersionAnswer answer;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(talvane_serial::OpenController(controller.Link(), LineSettings(), port, answer).Ok());
    const double took = SecondsSince(start);
    // An answer before 2 s would mean that the fake had not restarted at all. The upper bound is
    // the 3 s for the whole first exchange plus the margin.
    EXPECT_GE(took, 2.0);
    EXPECT_LT(took, 3.0 + kMarginS);
    EXPECT_EQ(answer.line, "AR488 GPIB controller, ver. 0.51.29");
    EXPECT_EQ(answer.family, talvane_common::ControllerFamily::Ar488);
    // The questions lost in its start were asked again every 250 ms; the one it heard, once.
    EXPECT_THAT(controller.Lines(), ElementsAreArray(std::vector<std::string>{"++ver"}));
}

TEST(SerialController, ControllerThatNeverAnswersIsGivenUpAfter3s)
{
    // An empty version makes the fake record each question without answering it.
    FakeController controller("", LinkPath("silent"));
    ASSERT_TRUE(controller.Serving());
    SerialPort port;
    talvane_common::VersionAnswer answer;
    const Clock::time_point start = Clock::now();
    const talvane_serial::SerialResult result = talvane_serial::OpenController(controller.Link(), LineSettings(), port, answer);
    const double took = SecondsSince(start);
    EXPECT_EQ(result.status, SerialStatus::TimedOut);
    EXPECT_THAT(result.text, HasSubstr("no answer to ++ver"));
    // A failed first exchange must not leave the port claimed, or a later try would find it busy.
    EXPECT_FALSE(port.IsOpen());
    // Asked until a quiet wait before the 3 s.
    EXPECT_GE(took, 2.85);
    EXPECT_LT(took, 3.0 + kMarginS);
    // Asked every 250 ms.
    const std::size_t asked = controller.Lines().size();
    // One question every 250 ms makes 12 in 3 s, at 0, 250 and so on up to 2750 ms. 11 is allowed
    // for a last one that no longer fits.
    EXPECT_GE(asked, 11u);
    EXPECT_LE(asked, 12u);
}

// --- The LAN face over the line -------------------------------------------

void SetVariable(const char* name, const std::string& value)
{
    // An empty value removes the variable, so the face finds it unset and not set to nothing.
    if (value.empty())
        ::unsetenv(name);
    else
        ::setenv(name, value.c_str(), 1);
}

const talvane_test::FaceLibrary& TheFace()
{
    // Loaded at the first use and kept for the whole process, so the tests share one face and
    // whatever state it keeps between calls.
    static const talvane_test::FaceLibrary face = talvane_test::LoadFace(std::getenv("TALVANE_GPIB_LIBRARY"));
    return face;
}

// Drives the loaded face through its C calls. The controller is chosen through environment
// variables, so a test calls Use before Open, and then Write and Read on the descriptor it got.
class SerialFace : public testing::Test {
protected:
    // A fatal failure here keeps the test's body from running, so no call goes through a face that
    // was not loaded.
    void SetUp() override { ASSERT_TRUE(face.Loaded()) << "TALVANE_GPIB_LIBRARY names no LAN face"; }

    // Runs after a failed assertion too. Without it, open descriptors and variables would reach
    // the next test, since the face and the environment outlive this one.
    void TearDown() override
    {
        for (int ud : m_opened)
            face.ibonl(ud, 0);
        SetVariable("TALVANE_LAN_SERIAL", "");
        SetVariable("TALVANE_LAN_DIALECT", "");
    }

    void Use(const FakeController& controller, const std::string& dialect = "")
    {
        // The link is given and not the port's own name, because after a replug the port may have
        // another name while the link still leads to it.
        SetVariable("TALVANE_LAN_SERIAL", controller.Link());
        SetVariable("TALVANE_LAN_DIALECT", dialect);
    }

    int Open(int pad, int tmo = k10s)
    {
        // Board 0, no secondary address, END sent with the last byte of a write, and no
        // end-of-string character.
        const int ud = face.ibdev(0, pad, 0, tmo, 1, 0);
        EXPECT_GT(ud, 0);
        m_opened.push_back(ud);
        return ud;
    }

    // Returns the status word of the call, so a caller can test it for kErr directly.
    int Write(int ud, const std::string& bytes) { return face.ibwrt(ud, bytes.data(), static_cast<long>(bytes.size())); }

    std::string Read(int ud, long count)
    {
        // The 16 spare bytes are filled with a mark. If the face wrote past count, the mark right
        // behind it would be gone and the check below would say so.
        std::vector<char> buffer(static_cast<std::size_t>(count) + 16, '#');
        face.ibrd(ud, buffer.data(), count);
        // Taken right after ibrd, because the count is a global of the face that the next call
        // overwrites.
        const long got = *face.ibcntl;
        EXPECT_LE(got, count);
        EXPECT_EQ(buffer[static_cast<std::size_t>(count)], '#') << "a byte past the count";
        // A count outside 0 to count gives an empty string, so a wrong count fails the comparison
        // and does not read past the buffer.
        return std::string(buffer.data(), got > 0 && got <= count ? static_cast<std::size_t>(got) : 0);
    }

    // These four look at the globals of the latest call, so they have to be asked before another
    // call is made.
    bool Failed() const { return (*face.ibsta & kErr) != 0; }
    bool Ended() const { return (*face.ibsta & kEnd) != 0; }
    bool TimedOut() const { return (*face.ibsta & kTimo) != 0; }
    int Error() const { return *face.iberr; }

    const talvane_test::FaceLibrary& face = TheFace();

private:
    std::vector<int> m_opened;
};

// Sent once after the port opens, in this order. ++auto 0 keeps the adapter from reading after
// each write, so a read happens only when ++read asks for it.
const std::vector<std::string> kAdapterSettings = {"++mode 1", "++auto 0", "++eoi 1", "++eos 3", "++eot_enable 0"};

struct FamilyCase {
    const char* name;
    const char* version;
    const char* dialect;
    // Whether ++savecfg 0 goes ahead of the settings. It has to come first, since it keeps the
    // adapter from storing the settings that follow.
    bool saveCfgFirst;
    // The device is opened with a 10 s time-out. The commercial rows expect it cut to 3000 ms, the
    // open-hardware rows expect the full 10000.
    const char* readTimeout;  // what a read at 10 s asks
};

TEST_F(SerialFace, EachFamilyGetsWhatItsRowSaysAtOpenAndAtEachRead)
{
    const FamilyCase cases[] = {
        {"commercial", "Prologix GPIB-USB Controller version 6.101", "", true, "++read_tmo_ms 3000"},
        {"open-hardware", "AR488 GPIB controller, ver. 0.51.29", "", false, "++read_tmo_ms 10000"},
        {"no family: as commercial", "GPIB-USB bridge v2", "auto", true, "++read_tmo_ms 3000"},
        {"the dialect over the guess: commercial", "AR488 GPIB controller, ver. 0.51.29", "prologix", true,
         "++read_tmo_ms 3000"},
        {"the dialect over the guess: open-hardware", "Prologix GPIB-USB Controller version 6.101", "ar488", false,
         "++read_tmo_ms 10000"},
    };
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row has its own controller at the same link. The previous one removed the link
        // when it was destroyed.
        FakeController controller(c.version, LinkPath("family"));
        ASSERT_TRUE(controller.Serving());
        controller.Queue("TALVANE,SIM\n");
        Use(controller, c.dialect);
        const int ud = Open(4);
        EXPECT_FALSE(Write(ud, "*IDN?") & kErr);
        EXPECT_EQ(Read(ud, 100), "TALVANE,SIM\n");
        EXPECT_TRUE(Ended());
        // Expected traffic, built in the order of sending: the question, perhaps ++savecfg 0, five
        // settings, then address, data, time-out and read. That is 11 lines for a commercial row
        // and 10 for an open-hardware one.
        std::vector<std::string> wire = {"++ver"};
        if (c.saveCfgFirst)
            wire.push_back("++savecfg 0");
        wire.insert(wire.end(), kAdapterSettings.begin(), kAdapterSettings.end());
        for (const char* line : {"++addr 4", "*IDN?", c.readTimeout, "++read eoi"})
            wire.push_back(line);
        // The fake records on its own thread, so the test waits for the expected number. The whole
        // list is compared, so a line too many that has arrived by then fails as well.
        EXPECT_THAT(controller.Lines(wire.size()), ElementsAreArray(wire));
        face.ibonl(ud, 0);  // the port closes with its last descriptor
    }
}

TEST_F(SerialFace, BoardThatRestartsAtOpenTakesTheFirstCallUpTo3sBeyondItsTimeOut)
{
    FakeController controller("AR488 GPIB controller, ver. 0.51.29", LinkPath("reboot"));
    ASSERT_TRUE(controller.Serving());
    controller.RestartAtOpen(2000, std::string("\xff\x00\xfe\r\n", 5));
    controller.Queue("-12.34\n");
    Use(controller);
    const int ud = Open(4, k1s);
    // Taken after ibdev, because the wait for the board is expected in the first write.
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(Write(ud, ":MEAS?") & kErr) << Error();
    // Up to 3 s for the first exchange, the call's own 1 s and the margin: 4.5 s in all.
    EXPECT_LT(SecondsSince(start), 3.0 + 1.0 + kMarginS);
    const Clock::time_point read = Clock::now();
    EXPECT_EQ(Read(ud, 100), "-12.34\n");
    // The board is up by now, so the read gets no extra time for the restart.
    EXPECT_LT(SecondsSince(read), 1.0 + kMarginS);
    // The questions during the restart went over one open port. Closing and opening it again would
    // restart the board each time.
    EXPECT_EQ(controller.Opens(), 1u);
}

TEST_F(SerialFace, ControllerThatNeverAnswersGivesEnolAfter3sAndTheNextCallTriesAgain)
{
    FakeController controller("", LinkPath("never"));
    ASSERT_TRUE(controller.Serving());
    Use(controller);
    // A time-out far below 3 s, to show that the first exchange has its own bound and is not cut
    // off by the call's.
    const int ud = Open(4, k300ms);
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(Write(ud, "*IDN?") & kErr);
        EXPECT_EQ(Error(), ENOL);
        // Each call opens the port again and asks for (almost) 3 s.
        EXPECT_GE(SecondsSince(start), 2.85);
        EXPECT_LT(SecondsSince(start), 3.0 + 0.3 + kMarginS);
    }
    // Two calls with at least 11 questions each.
    EXPECT_GE(controller.Lines().size(), 22u) << "++ver every 250 ms, at each call";
}

TEST_F(SerialFace, StalledControllerGivesEaboAtTheReadsTimeOut)
{
    FakeController controller("Prologix GPIB-USB Controller version 6.101", LinkPath("stall"));
    ASSERT_TRUE(controller.Serving());
    // One good exchange comes first, so the port is open and set up. The stall then hits the read
    // alone and not the first exchange.
    controller.Queue("1\n");
    Use(controller);
    const int ud = Open(4, k300ms);
    Write(ud, "*OPC?");
    EXPECT_EQ(Read(ud, 10), "1\n");
    controller.Stall();
    // The write succeeds because no answer is expected to it. The stall shows only when a reply is
    // due.
    EXPECT_FALSE(Write(ud, "*OPC?") & kErr);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Read(ud, 10), "");
    EXPECT_TRUE(Failed());
    EXPECT_TRUE(TimedOut());
    EXPECT_EQ(Error(), EABO);
    EXPECT_GE(SecondsSince(start), 0.29);
    EXPECT_LT(SecondsSince(start), 0.3 + kMarginS);
}

TEST_F(SerialFace, UnplugInTheMiddleOfAReadGivesEnolAndTheNextCallOpensThePortAgain)
{
    FakeController controller("Prologix GPIB-USB Controller version 6.101", LinkPath("unplug"));
    ASSERT_TRUE(controller.Serving());
    Use(controller);
    const int ud = Open(4, k10s);
    // Takes effect at the next ++read eoi, so the write below still goes through. The new port
    // appears 200 ms after the old one has gone.
    controller.UnplugAtNextRead(200);
    Write(ud, "*IDN?");
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Read(ud, 100), "");
    EXPECT_TRUE(Failed());
    EXPECT_EQ(Error(), ENOL);
    // The read may take 10 s, so an end within 0.5 s shows that the lost port was noticed at once.
    EXPECT_LT(SecondsSince(start), kMarginS);
    // Plugged in again, a new port at the link.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The sleep of 400 ms is longer than the 200 ms of the replug, so the link leads to the new
    // port by now.
    controller.Queue("TALVANE,SIM\n");
    EXPECT_FALSE(Write(ud, "*IDN?") & kErr) << Error();
    EXPECT_EQ(Read(ud, 100), "TALVANE,SIM\n");
    // One open before the unplug and one after it.
    EXPECT_EQ(controller.Opens(), 2u);
}

TEST_F(SerialFace, NoiseIsWhatTheLineGivesAFlippedDigitUnseenALostEndATimeOut)
{
    FakeController controller("Prologix GPIB-USB Controller version 6.101", LinkPath("noise"));
    ASSERT_TRUE(controller.Serving());
    Use(controller);
    const int ud = Open(4, k300ms);
    // A digit flipped on the line (the tester said -12.34): a wrong value,
    // and nothing the host can see.
    controller.Queue("-12.35\n");
    Write(ud, ":MEAS?");
    EXPECT_EQ(Read(ud, 100), "-12.35\n");
    EXPECT_FALSE(Failed());
    // END goes with the line feed that closes the reply. The next reply lacks it, so there the
    // read waits out its time and fails, but still hands over the bytes that came.
    EXPECT_TRUE(Ended());
    // The reply's end lost: what came, at the time-out, without END.
    controller.Queue("-12.34");
    Write(ud, ":MEAS?");
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Read(ud, 100), "-12.34");
    EXPECT_TRUE(Failed());
    EXPECT_EQ(Error(), EABO);
    EXPECT_FALSE(Ended());
    EXPECT_LT(SecondsSince(start), 0.3 + kMarginS);
}

TEST_F(SerialFace, ReplyLongerThanTheCountComesInPartsNeverMoreThanAsked)
{
    FakeController controller("Prologix GPIB-USB Controller version 6.101", LinkPath("parts"));
    ASSERT_TRUE(controller.Serving());
    controller.Queue("ABCDEFGHI\n");
    Use(controller);
    const int ud = Open(4);
    Write(ud, ":DATA?");
    // Ten bytes read four at a time come as 4, 4 and 2, with END only on the part that holds the
    // line feed. One reply is queued and the fake has nothing for a second request, so the later
    // parts must be what was left of the first.
    EXPECT_EQ(Read(ud, 4), "ABCD");
    EXPECT_FALSE(Ended());
    EXPECT_EQ(Read(ud, 4), "EFGH");
    EXPECT_FALSE(Ended());
    EXPECT_EQ(Read(ud, 4), "I\n");
    EXPECT_TRUE(Ended());
}

// Standard error says it once for each outage, as over TCP.
TEST_F(SerialFace, PortHeldOrMissingGivesEnolAtOnceSaidOnceAndTheNextCallTriesAgain)
{
    FakeController controller("Prologix GPIB-USB Controller version 6.101", LinkPath("held"));
    ASSERT_TRUE(controller.Serving());
    Use(controller);
    const int ud = Open(4, k10s);
    {
        SerialPort held;  // another host has the port
        ASSERT_TRUE(held.Open(controller.Link(), LineSettings()).Ok());
        // Capture starts right before the call and ends when the text is fetched, so it holds what
        // this one call said.
        testing::internal::CaptureStderr();
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(Write(ud, "*IDN?") & kErr);
        EXPECT_EQ(Error(), ENOL);
        // A port that is held is reported at once. The 3 s of the first exchange are for a port
        // that opened but stays silent.
        EXPECT_LT(SecondsSince(start), kMarginS);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_THAT(told, HasSubstr(controller.Link() + " is held by another program (TALVANE_LAN_SERIAL=" +
                                    controller.Link() + "); calls fail with ENOL"));
    }
    // The wait covers several of the fake's 10 ms slices, so the next open counts as a new one and
    // starts with an empty line.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the controller sees the other host go
    controller.Queue("TALVANE,SIM\n");
    EXPECT_FALSE(Write(ud, "*IDN?") & kErr) << Error();
    EXPECT_EQ(Read(ud, 100), "TALVANE,SIM\n");
    // The last descriptor on the old port is closed before the variable points elsewhere.
    face.ibonl(ud, 0);

    SetVariable("TALVANE_LAN_SERIAL", "/dev/no-such-controller");
    const int missing = Open(4, k10s);
    testing::internal::CaptureStderr();
    for (int call = 0; call < 2; ++call) {
        const Clock::time_point start = Clock::now();
        EXPECT_TRUE(Write(missing, "*IDN?") & kErr);
        EXPECT_EQ(Error(), ENOL);
        EXPECT_LT(SecondsSince(start), kMarginS);
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_THAT(told, HasSubstr("(TALVANE_LAN_SERIAL=/dev/no-such-controller); calls fail with ENOL"));
    // Both calls fail but only one line is written, since they belong to the same outage.
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
}

TEST_F(SerialFace, PortWithoutRightsGivesEnolAndNamesTheDialoutGroup)
{
    ASSERT_EQ(::geteuid(), 0u) << "the test calls the face as nobody on a port root keeps";
    {
        // A call that works first: an outage of an earlier test is over.
        FakeController controller("Prologix GPIB-USB Controller version 6.101", LinkPath("rights"));
        ASSERT_TRUE(controller.Serving());
        controller.Queue("1\n");
        Use(controller);
        // Opened without the fixture's Open, so TearDown does not know this descriptor and it is
        // closed here.
        const int ud = face.ibdev(0, 4, 0, k1s, 1, 0);
        EXPECT_FALSE(Write(ud, "*OPC?") & kErr);
        face.ibonl(ud, 0);
    }
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open().Ok());
    ASSERT_EQ(::chmod(pty.PortName().c_str(), 0600), 0);
    SetVariable("TALVANE_LAN_SERIAL", pty.PortName());
    // Carries the child's standard error to the parent, since the parent's own capture is not used
    // across the fork. It is read only after the child has ended, so the text must fit into the
    // pipe's buffer.
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const talvane_test::FaceLibrary& loaded = face;
    const int status = AsNobody([&] {
        ::dup2(told[1], 2);
        const int ud = loaded.ibdev(0, 4, 0, k1s, 1, 0);
        const int sta = loaded.ibwrt(ud, "*IDN?", 5);
        // Both the error bit and the code are checked in the child, because its copy of the face's
        // globals is lost when it exits.
        return (sta & kErr) && *loaded.iberr == ENOL ? 0 : 1;
    });
    ::close(told[1]);
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    // Ends at end of file, which comes only when every write end is closed: the child's by its
    // exit, the parent's by the close above.
    while ((got = ::read(told[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(told[0]);
    EXPECT_EQ(status, 0) << text;
    EXPECT_THAT(text, HasSubstr("no rights to open " + pty.PortName()));
    EXPECT_THAT(text, HasSubstr("dialout"));
}

std::size_t OpenDescriptors()
{
    // Also counts the entries for the folder itself and its parent, and the descriptor opendir
    // uses. They are the same each time, so only the difference between two calls has a meaning.
    std::size_t count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (::readdir(folder))
            ++count;
        ::closedir(folder);
    }
    return count;
}

long ResidentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        // The second number is the resident part, in pages. With pages of 4096 bytes, 2500 pages
        // give 10000 KiB. If the file cannot be read the result is 0.
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(SerialFace, MemoryAndDescriptorsStayFlatOver10000Exchanges)
{
    FakeController controller("Prologix GPIB-USB Controller version 6.101", LinkPath("soak"));
    ASSERT_TRUE(controller.Serving());
    Use(controller);
    const int ud = Open(4);
    const auto exchange = [&](int i) {
        // Each reply carries its own number, so a lost, doubled or late reply shows as a mismatch
        // in the exchange where it happens.
        controller.Queue(std::to_string(i) + "\n");
        Write(ud, ":MEAS?");
        return Read(ud, 64) == std::to_string(i) + "\n";
    };
    // Warm-up: buffers and the allocator reach their working size before the first measurement, so
    // their growth is not taken for a leak.
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(exchange(i));
    controller.Forget();
    const std::size_t descriptors = OpenDescriptors();
    // The growth allowed later is 1024 KiB over 10000 exchanges, so a leak of about 105 bytes in
    // each would be enough to fail.
    const long resident = ResidentKiB();
    int good = 0;
    for (int i = 0; i < 10000; ++i) {
        good += exchange(i) ? 1 : 0;
        // The fake lives in the same process, so its growing list of lines would count as the
        // face's memory.
        if (i % 1000 == 0)
            controller.Forget();  // the fake's own record, not the face's
    }
    EXPECT_EQ(good, 10000);
    EXPECT_EQ(OpenDescriptors(), descriptors);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer's allocator holds freed memory back on purpose.
    EXPECT_LT(ResidentKiB() - resident, 1024) << "KiB grown";
#else
    (void)resident;
#endif
}

// --- The settings ---------------------------------------------------------

struct SettingsCase {
    // The variables as the face would find them. One that is not in the map is unset.
    std::map<std::string, const char*> set;
    bool ok;
    // A part of the message, looked at only in rows that are refused. The fields after it count
    // only in rows that are accepted.
    const char* error;
    unsigned long baud;
    talvane_serial::Flow flow;
    const char* dialect;  // null: auto
};

TEST(SerialSettings, TheLineAndTheDialectAreReadAndWhatDoesNotFitIsNamed)
{
    using talvane_serial::Flow;
    // The first row shows the defaults, 115200 baud and no flow control. The refused rows show
    // that values are taken exactly: a space after the rate or capitals in the dialect are enough
    // to refuse them.
    const SettingsCase cases[] = {
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyUSB0"}}, true, "", 115200, Flow::None, nullptr},
        {{{"TALVANE_LAN_SERIAL", "COM5"}, {"TALVANE_LAN_BAUD", "9600"}, {"TALVANE_LAN_FLOW", "rtscts"}},
         true, "", 9600, Flow::RtsCts, nullptr},
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyACM0"}, {"TALVANE_LAN_DIALECT", "ar488"}}, true, "", 115200, Flow::None, "ar488"},
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyACM0"}, {"TALVANE_LAN_DIALECT", "prologix"}, {"TALVANE_LAN_PROTOCOL", "prologix"}},
         true, "", 115200, Flow::None, "prologix"},
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyACM0"}, {"TALVANE_LAN_DIALECT", "auto"}}, true, "", 115200, Flow::None, nullptr},
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyUSB0"}, {"TALVANE_LAN_HOST", "adapter.lab"}}, false, "both set", 0, Flow::None,
         nullptr},
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyUSB0"}, {"TALVANE_LAN_PROTOCOL", "raw"}}, false, "speaks prologix", 0,
         Flow::None, nullptr},
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyUSB0"}, {"TALVANE_LAN_BAUD", "12345"}}, false, "TALVANE_LAN_BAUD=\"12345\"", 0,
         Flow::None, nullptr},
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyUSB0"}, {"TALVANE_LAN_BAUD", "115200 "}}, false, "TALVANE_LAN_BAUD", 0,
         Flow::None, nullptr},
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyUSB0"}, {"TALVANE_LAN_FLOW", "xonxoff"}}, false, "neither none nor rtscts", 0,
         Flow::None, nullptr},
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyUSB0"}, {"TALVANE_LAN_DIALECT", "other"}}, false,
         "none of auto, prologix and ar488", 0, Flow::None, nullptr},
        {{{"TALVANE_LAN_SERIAL", "/dev/ttyUSB0"}, {"TALVANE_LAN_DIALECT", "AR488"}}, false, "TALVANE_LAN_DIALECT", 0,
         Flow::None, nullptr},
        {{}, false, "nor TALVANE_LAN_SERIAL", 0, Flow::None, nullptr},
    };
    for (const SettingsCase& c : cases) {
        std::string name;
        for (const auto& entry : c.set)
            name += entry.first + "=" + entry.second + " ";
        SCOPED_TRACE(name);
        talvane_lan::Settings settings;
        std::string error;
        // The reader is given a lookup in the row's map in place of the environment, so the result
        // does not depend on the variables this process was started with.
        const bool ok = talvane_lan::ReadSettings(
            [&c](const char* variable) {
                const auto found = c.set.find(variable);
                return found == c.set.end() ? nullptr : found->second;
            },
            settings, error);
        EXPECT_EQ(ok, c.ok) << error;
        // After a refusal only the message counts, so the settings are not looked at.
        if (!c.ok) {
            EXPECT_THAT(error, HasSubstr(c.error));
            continue;
        }
        // at cannot throw here, because every accepted row sets this variable.
        EXPECT_EQ(settings.serial, c.set.at("TALVANE_LAN_SERIAL"));
        EXPECT_EQ(settings.line.baud, c.baud);
        EXPECT_EQ(settings.line.flow, c.flow);
        // No dialect is a null pointer on both sides. Both become an empty string, so they can be
        // compared and printed.
        EXPECT_EQ(settings.dialect ? std::string(settings.dialect->name) : std::string(), c.dialect ? c.dialect : "");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    // InitGoogleMock has set up GoogleTest as well, so flags such as a test filter are in force by
    // now.
    return RUN_ALL_TESTS();
}
