#pragma once
// Helpers of the tests of caller input and tester replies at the edges: every
// surface of the library over one opened bus, a caller's buffer with sentinel
// bytes past its stated size, and the check that every line the tester
// received is one it can read.

#include <talvane/TalvaneDLL.h>

#include <tests/support/BusTest.h>

#include <src/gpib/GpibDevice.h>
#include <src/gpib/GpibManager.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace edge_test {

// A signalling driver whose protected drain a test can call, as a host's
// class derived from it can.
class DriverWithDrain : public GSMWT4400 {
public:
    explicit DriverWithDrain(CGpibManager* manager) : GSMWT4400(manager) {}
    using GSMWT4400::DrainErrorQueue;
};

// Every surface over the one shared descriptor: the objects are made first,
// then the bus is opened once, so that all of them, and the flat functions,
// talk through it to the scripted tester.
class Surfaces : public talvane_test::BusTest {
public:
    void SetUp() override
    {
        BusTest::SetUp();
        tester->Answer("*IDN?", "SIM\n");
        ASSERT_TRUE(manager.OpenGpib());
        Begin();
    }

    // Opens the bus again, for a case after one whose failed read took the
    // link off line, and starts the case.
    void Reopen()
    {
        ASSERT_TRUE(manager.OpenGpib());
        Begin();
    }

    // Starts a case: the transcript and the messages received are counted
    // from here, and the tool holds no fail code.
    void Begin()
    {
        Forget();
        m_received = tester->Received().size();
        tool.m_uiGpibFailCode = 0;
    }
    // The messages the tester received since Begin().
    std::vector<std::string> Received() const
    {
        const std::vector<std::string>& all = tester->Received();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(m_received), all.end());
    }

    CGpibDevice& Device() { return *manager.m_pGpibDevice; }
    sim::bus::ScriptedDevice& Tester() { return *tester; }

    CTalvaneTool tool;
    CGpibManager manager;
    DriverWithDrain driver{&manager};

private:
    std::size_t m_received = 0;
};

// A buffer of size bytes that the member may fill, followed by guard bytes
// that it must never touch; all of it starts out as the fill byte.
class GuardedBuffer {
public:
    static constexpr int kGuardBytes = 32;
    static constexpr char kFill = '#';

    explicit GuardedBuffer(int size) : m_size(size > 0 ? size : 0), m_bytes(m_size + kGuardBytes, kFill) {}

    char* Data() { return m_bytes.data(); }
    int Size() const { return m_size; }

    bool GuardIntact() const
    {
        for (int i = m_size; i < m_size + kGuardBytes; ++i)
            if (m_bytes[static_cast<std::size_t>(i)] != kFill)
                return false;
        return true;
    }
    bool Untouched() const
    {
        for (char c : m_bytes)
            if (c != kFill)
                return false;
        return true;
    }
    // The text up to the first NUL within the stated size; "(unterminated)"
    // when there is none.
    std::string Text() const
    {
        const void* end = std::memchr(m_bytes.data(), '\0', static_cast<std::size_t>(m_size));
        if (!end)
            return "(unterminated)";
        return std::string(m_bytes.data(), static_cast<const char*>(end));
    }

private:
    int m_size;
    std::vector<char> m_bytes;
};

// A tester that answers every query with one reply and keeps what it
// received; the error queue, when the case asks so, answers "No error"
// instead. Each case plugs in a fresh one: nothing is left queued from the
// case before.
class OneReplyTester {
public:
    enum class ErrorQueue { AnswersTheReply, Empty };
    void Plug(const std::string& reply, ErrorQueue errors = ErrorQueue::AnswersTheReply)
    {
        auto received = std::make_shared<std::vector<std::string>>();
        m_received = received;
        sim::bus::Attach(4, std::make_shared<sim::bus::ResponderDevice>(
                              [reply, received, errors](const std::string& message, std::string& text) {
                                  received->push_back(message);
                                  if (message.find('?') == std::string::npos)
                                      return false;
                                  if (message == "*IDN?")
                                      text = "SIM\n";
                                  else if (errors == ErrorQueue::Empty && message.find("ERR?") != std::string::npos)
                                      text = "0,\"No error\"\n";
                                  else
                                      text = reply;
                                  return true;
                              }));
    }
    const std::vector<std::string>& Received() const { return *m_received; }

private:
    std::shared_ptr<std::vector<std::string>> m_received;
};

// Why a line the tester received cannot be read as the command it stands for,
// or empty when it can: a NUL inside it, a number printed as "nan" or "inf",
// or a number field that is not a whole finite number (cut short or run into
// other text). Quoted text (a table name) is not looked into.
inline std::string Malformed(const std::string& line)
{
    if (line.find('\0') != std::string::npos)
        return "NUL inside the line";
    std::string lower;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos)
        return "a number that is not finite";
    // Fields after the header: separated by blanks and commas.
    const std::size_t header = lower.find(' ');
    if (header == std::string::npos)
        return {};
    std::size_t at = header;
    while (at < lower.size()) {
        while (at < lower.size() && (lower[at] == ' ' || lower[at] == ','))
            ++at;
        std::size_t end = at;
        while (end < lower.size() && lower[end] != ' ' && lower[end] != ',')
            ++end;
        const std::string field = lower.substr(at, end - at);
        at = end;
        if (field.empty())
            continue;
        const char first = field[0];
        if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' || first == '.'))
            continue;
        char* stop = nullptr;
        const double value = std::strtod(field.c_str(), &stop);
        if (*stop != '\0' || !std::isfinite(value))
            return "number field \"" + field + "\" is not a whole finite number";
    }
    return {};
}

// The first line of messages that is malformed, with the reason; empty when
// every one can be read.
inline std::string FirstMalformed(const std::vector<std::string>& messages)
{
    for (const std::string& message : messages) {
        const std::string why = Malformed(message);
        if (!why.empty())
            return "\"" + message + "\": " + why;
    }
    return {};
}

// True when one of the lines holds the text.
inline bool AnyLineCarries(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

}  // namespace edge_test
