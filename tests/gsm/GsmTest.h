#pragma once
// The fixture of the GSMWT4400 tests: a driver over a manager of its own,
// connected to the scripted tester at address 4 with the transcript cleared,
// and a builder for the exchange a member is expected to have with the tester.

#include <tests/support/BusTest.h>

#include <talvane/TalvaneDLL.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gsm_test {

constexpr const char* kNoError = "0,\"No error\"\n";

// Expected transcript lines, in order.
class Expected {
public:
    Expected& Send(const std::string& line);
    // A query whose reply (terminator included) the tester gives.
    Expected& Ask(const std::string& line, const std::string& reply, long count = 400);
    // A query that the tester leaves unanswered: the read times out.
    Expected& Unanswered(const std::string& line, long count = 400);
    Expected& Wait(unsigned long milliseconds);   // alertable
    Expected& Sleep(unsigned long milliseconds);  // plain
    Expected& Repeat(int times, const std::function<void(Expected&)>& step);
    Expected& RepeatNumbered(int times, const std::function<void(Expected&, int pass)>& step);

    const std::vector<std::string>& Lines() const { return m_lines; }
    // Only the lines sent and the sleeps.
    std::vector<std::string> Steps() const;

private:
    std::vector<std::string> m_lines;
};

// Transcript lines that are writes or sleeps.
std::vector<std::string> StepsOf(const std::vector<std::string>& transcript);
// The lines written, as on descriptor 1 whatever the last open gave, and
// without the " ERR" suffix of a failed write.
std::vector<std::string> SentLines(const std::vector<std::string>& transcript);
std::vector<std::string> Sends(const std::vector<std::string>& lines);
int CountOf(const std::vector<std::string>& transcript, const std::string& line);

// A driver made with the protected constructor, to reach what hosts cannot.
class ProtectedDriver : public GSMWT4400 {
public:
    ProtectedDriver() = default;
    explicit ProtectedDriver(CGpibManager* manager) : GSMWT4400(manager) {}
    using GSMWT4400::DrainErrorQueue;
};

class GsmTest : public talvane_test::BusTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<std::string> Steps() const { return StepsOf(Transcript()); }
    // Replaces the scripted tester by one that answers through the function.
    void Respond(sim::bus::ResponderDevice::Responder responder)
    {
        sim::bus::Attach(4, std::make_shared<sim::bus::ResponderDevice>(std::move(responder)));
    }
    std::vector<std::string> Writes() const { return SentLines(Transcript()); }

    CGpibManager* manager = nullptr;
    std::unique_ptr<ProtectedDriver> driver;
};

// --- definitions ---------------------------------------------------------

inline Expected& Expected::Send(const std::string& line)
{
    m_lines.push_back(talvane_test::Sent(line));
    return *this;
}

inline Expected& Expected::Ask(const std::string& line, const std::string& reply, long count)
{
    Send(line);
    m_lines.push_back("ibwait 1 0");
    m_lines.push_back(talvane_test::Read(count, reply));
    return *this;
}

inline Expected& Expected::Unanswered(const std::string& line, long count)
{
    Send(line);
    m_lines.push_back("ibwait 1 0");
    m_lines.push_back("ibrd 1 " + std::to_string(count) + " ERR EABO");
    return *this;
}

inline Expected& Expected::Wait(unsigned long milliseconds)
{
    m_lines.push_back("sleepex " + std::to_string(milliseconds));
    return *this;
}

inline Expected& Expected::Sleep(unsigned long milliseconds)
{
    m_lines.push_back("sleep " + std::to_string(milliseconds));
    return *this;
}

inline Expected& Expected::Repeat(int times, const std::function<void(Expected&)>& step)
{
    for (int i = 0; i < times; ++i)
        step(*this);
    return *this;
}

inline Expected& Expected::RepeatNumbered(int times, const std::function<void(Expected&, int pass)>& step)
{
    for (int i = 1; i <= times; ++i)
        step(*this, i);
    return *this;
}

inline std::vector<std::string> Expected::Steps() const { return StepsOf(m_lines); }

inline std::vector<std::string> StepsOf(const std::vector<std::string>& transcript)
{
    std::vector<std::string> steps;
    for (const std::string& line : transcript)
        if (line.rfind("ibwrt ", 0) == 0 || line.rfind("sleep", 0) == 0)
            steps.push_back(line);
    return steps;
}

inline std::vector<std::string> SentLines(const std::vector<std::string>& transcript)
{
    std::vector<std::string> sent;
    for (const std::string& line : transcript) {
        if (line.rfind("ibwrt ", 0) != 0)
            continue;
        const std::size_t text = line.find(' ', 6) + 1;
        const std::size_t failed = line.rfind("\" ERR ");
        const std::size_t end = failed == std::string::npos ? line.size() : failed + 1;
        sent.push_back("ibwrt 1 " + line.substr(text, end - text));
    }
    return sent;
}

inline std::vector<std::string> Sends(const std::vector<std::string>& lines)
{
    std::vector<std::string> sent;
    for (const std::string& line : lines)
        sent.push_back(talvane_test::Sent(line));
    return sent;
}

inline int CountOf(const std::vector<std::string>& transcript, const std::string& line)
{
    return static_cast<int>(std::count(transcript.begin(), transcript.end(), line));
}

inline void GsmTest::SetUp()
{
    BusTest::SetUp();
    manager = TalvaneCreateGpibManager();
    ASSERT_NE(manager, nullptr);
    driver = std::make_unique<ProtectedDriver>(manager);
    tester->Answer("*IDN?", "SIM,4400,0,1.0\n");
    ASSERT_EQ(driver->Func_Connect(0), 1);
    Forget();
}

inline void GsmTest::TearDown()
{
    driver.reset();
    TalvaneDestroyGpibManager(manager);
    BusTest::TearDown();
}

}  // namespace gsm_test
