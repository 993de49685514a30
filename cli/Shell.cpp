// talvane shell: an interactive session with one open tester. A line that
// holds a query (a header ending in '?', with or without arguments after it)
// is written, then its reply read and printed; any other line is written as
// it stands; a few words are the shell's own (Shell::kBuiltins), among them
// pyvisa-shell's query LINE and write LINE, which say what to do with the
// line instead of leaving it to its header.
// On a terminal the line is edited and kept in a history file; from a pipe
// the shell reads one command a line and prints only replies and errors.

#include "Program.h"
#include <cli/demo/Progress.h>
#include "Session.h"
#include "ShellInput.h"
#include <cli/station/Simulation.h>
#include "StationBus.h"
#include "Words.h"

#include <common/TimeoutCodes.h>

#include <algorithm>
#include <iterator>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace talvane_cli {
namespace {

constexpr const char* kErrorQuery = ":SYST:ERR?";
constexpr int kMostErrorReads = 32;          // an error queue that never empties stops the drain here
const unsigned long kBusTimeoutMs = talvane_common::TimeoutCodeMs(talvane_common::kLibraryTimeoutCode);  // T3s
constexpr std::size_t kHistoryLines = 1000;

// The tester's command headers the library sends, in their short forms, for
// Tab on a terminal (the tester takes them in either case).
const char* const kTesterHeaders[] = {
    "*CLS", "*ESE", "*ESR?", "*IDN?", "*OPC", "*OPC?", "*OPT?", "*RST", "*SRE", "*STB?", "*TST?", "*WAI",
    ":CALC:MAV", ":CALC:MMAX", ":CALL:BSR", ":CALL:EGPR:MODE", ":CALL:LOOP", ":CALL:MSIN:RXL?", ":CONF:COUP:DATA",
    ":CONF:COUP:NAME", ":CONF:CSYS", ":CONF:EGPR:BS:ATT", ":CONF:EGPR:MSTA:PLEV", ":CONF:EGPR:MSTA:PSL",
    ":CONF:GSM:ASSALL", ":FETC:RFRX:BER:ALL?", ":FETC:RFRX:FBER?", ":FETC:RFRX:RBER:ALL?",
    ":MEAS:ARR:RFSP:ACPM:MOD?", ":MEAS:ARR:RFSP:ACPM:TRAN?", ":MEAS:ARR:RFTX:ALL?", ":MEAS:ARR:RFTX:FPOW?",
    ":MEAS:ARR:RFTX:POW?", ":MEAS:EGPR:ARR:RFSP:ACPM:MOD?", ":MEAS:EGPR:ARR:RFSP:ACPM:TRAN?",
    ":MEAS:EGPR:ARR:RFTX:ALL?", ":MEAS:EGPR:ARR:RFTX:POW?", ":MEAS:RFRX:BER:ALL?", ":MEAS:RFRX:FBER?",
    ":MEAS:RFRX:RBER:ALL?", ":MEAS:RFTX:FREQ?", ":MEAS:RFTX:PPEA?", ":STAT:OPER:SIGN:COND?",
    ":STAT:OPER:SIGN:EGPR:COND?", ":SYST:ERR?", ":SYST:ERR:NEXT?",
};

// A line asks for a reply when one of its message units (split at ';') has
// a header ending in '?': "*IDN?", ":MEAS:ARR:RFTX:ALL? 10".
bool IsQuery(const std::string& line)
{
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t end = std::min(line.find(';', at), line.size());
        const std::vector<std::string> words = Words(line.substr(at, end - at));
        if (!words.empty() && words.front().back() == '?')
            return true;
        at = end + 1;
    }
    return false;
}

struct ShellOptions {
    std::string historyFile;  // empty: ~/.talvane_history
};

class Shell {
public:
    // The session must be open already, since m_online starts true. With tracing on from the
    // start, m_traced is 0, so the first command also prints the lines the transcript held before
    // it.
    Shell(const ProgramOptions& options, Session& session)
        : m_options(options), m_session(session),
          m_where("the tester at GPIB address " + std::to_string(options.address)), m_trace(options.transcript)
    {
    }

    // Runs one line; false when the command failed. exit is set by "exit".
    bool Run(const std::string& line, bool& exit);
    // What Tab completes: the shell's own words and the tester's headers.
    static std::vector<std::string> Completions();
    // Whether the line goes into the history ("exit" and "quit" do not).
    static bool Remembered(const std::string& line);

private:
    using Builtin = bool (Shell::*)(const std::string& argument);
    struct BuiltinRow {
        const char* name;
        const char* usage;
        // Null marks the row that ends the session; Run tests for it before calling.
        Builtin run;
    };
    static const BuiltinRow kBuiltins[];

    bool Query(const std::string& line);
    bool Write(const std::string& line);
    bool ReadReply(const std::string& what, std::string& reply);
    // Ctrl-C came: the rest of the command is not done.
    bool Stopped();
    // A failed write or read takes the tester off line in the library; the
    // next command opens it again, so that the session goes on.
    bool Opened();
    bool Fail(const std::string& what);
    void PrintTrace();

    bool Read(const std::string& argument);
    // query LINE, write LINE: the line after the word, whatever its header.
    bool QueryLine(const std::string& argument);
    bool WriteLine(const std::string& argument);
    bool Errors(const std::string& argument);
    bool Timeout(const std::string& argument);
    bool Trace(const std::string& argument);
    bool StationBusFor(const std::string& what, const std::string& argument, StationBus& bus);
    bool Poll(const std::string& argument);
    bool Clear(const std::string& argument);
    bool Help(const std::string& argument);

    const ProgramOptions& m_options;
    Session& m_session;
    std::string m_where;
    bool m_online = true;
    bool m_trace = false;
    unsigned long long m_traced = 0;  // the transcript's length when its lines were last printed
};

const Shell::BuiltinRow Shell::kBuiltins[] = {
    {"query", "query LINE      write LINE and print the tester's reply (as pyvisa-shell's query)", &Shell::QueryLine},
    {"write", "write LINE      write LINE and read nothing (a query's reply waits for read)", &Shell::WriteLine},
    {"read", "read            read and print the reply the tester holds", &Shell::Read},
    {"errors", "errors          read the error queue until it is empty, printing each entry", &Shell::Errors},
    {"timeout", "timeout         how long a read waits for the reply: the bus time-out the library sets",
     &Shell::Timeout},
    {"trace", "trace on|off    with --sim: print each command's bus transcript (to standard error)", &Shell::Trace},
    {"poll", "poll            with --sim: serial poll the tester and print its status byte", &Shell::Poll},
    {"clear", "clear           with --sim: send the tester a device clear", &Shell::Clear},
    {"help", "help            this list", &Shell::Help},
    {"exit", "exit            end the session (so does the end of the input)", nullptr},
    {"quit", "quit            the same as exit", nullptr},
};

std::vector<std::string> Shell::Completions()
{
    std::vector<std::string> words;
    for (const BuiltinRow& row : kBuiltins)
        words.push_back(row.name);
    words.insert(words.end(), std::begin(kTesterHeaders), std::end(kTesterHeaders));
    return words;
}

bool Shell::Remembered(const std::string& line)
{
    const std::vector<std::string> words = Words(line);
    return !words.empty() && words.front() != "exit" && words.front() != "quit";
}

bool Shell::Run(const std::string& text, bool& exit)
{
    const std::string line = Trimmed(text);
    if (line.empty())
        return true;
    const std::size_t cut = line.find_first_of(" \t");
    const std::string word = line.substr(0, cut);
    const std::string argument = cut == std::string::npos ? std::string() : Trimmed(line.substr(cut));
    for (const BuiltinRow& row : kBuiltins) {
        if (word != row.name)
            continue;
        if (!row.run) {
            exit = true;
            return true;
        }
        const bool ok = (this->*row.run)(argument);
        PrintTrace();
        return ok;
    }
    const bool ok = IsQuery(line) ? Query(line) : Write(line);
    PrintTrace();
    return ok;
}

// Returns false so that callers can report and fail in one expression, as in "m_online ||
// Fail(...)".
bool Shell::Fail(const std::string& what)
{
    std::cerr << "talvane: " << what << "\n";
    return false;
}

bool Shell::Opened()
{
    // Does nothing while the session is online. If opening fails, m_online stays false and the
    // next command tries again.
    if (!m_online)
        m_online = m_session.Open(m_options.address);
    return m_online || Fail("cannot open " + m_where + " again");
}

bool Shell::Write(const std::string& line)
{
    if (!Opened())
        return false;
    // The result doubles as the online state: a refused line makes the next Opened call reopen the
    // tester.
    m_online = m_session.Write(line);
    return m_online || Fail(line + ": " + m_where + " did not take the line (not listening, or no device there)");
}

bool Shell::ReadReply(const std::string& what, std::string& reply)
{
    if (!Opened())
        return false;
    m_online = m_session.Read(reply);
    return m_online || Fail(what + ": no reply from " + m_where + " within the bus time-out");
}

bool Shell::Stopped()
{
    return TakeInterrupt() && !Fail("stopped (Ctrl-C): the rest of the command is not done");
}

bool Shell::Query(const std::string& line)
{
    std::string reply;
    if (!Write(line) || Stopped() || !ReadReply(line, reply))
        return false;
    std::cout << reply << std::endl;
    return true;
}

bool Shell::Read(const std::string& argument)
{
    if (!argument.empty())
        return Fail("read takes nothing after it");
    std::string reply;
    if (!ReadReply("read", reply))
        return false;
    std::cout << reply << std::endl;
    return true;
}

bool Shell::QueryLine(const std::string& argument)
{
    return argument.empty() ? Fail("query takes the line to send, as query *IDN?") : Query(argument);
}

bool Shell::WriteLine(const std::string& argument)
{
    return argument.empty() ? Fail("write takes the line to send, as write *RST") : Write(argument);
}

bool Shell::Errors(const std::string& argument)
{
    if (!argument.empty())
        return Fail("errors takes nothing after it");
    for (int read = 0; read < kMostErrorReads; ++read) {
        std::string entry;
        if (Stopped() || !Write(kErrorQuery) || Stopped() || !ReadReply(kErrorQuery, entry))
            return false;
        std::cout << entry << std::endl;
        // An entry is "<code>,<text>"; code 0 is the empty queue's.
        if (std::strtol(entry.c_str(), nullptr, 10) == 0)
            return true;
    }
    return Fail("the error queue still held entries after " + std::to_string(kMostErrorReads) + " reads");
}

bool Shell::Timeout(const std::string& argument)
{
    if (!argument.empty())
        return Fail("timeout: the library sets the bus time-out at each open; the shell cannot change it");
    std::cout << kBusTimeoutMs << " ms" << std::endl;
    return true;
}

bool Shell::Trace(const std::string& argument)
{
    if (argument != "on" && argument != "off")
        return Fail("trace on, or trace off");
    if (!m_options.sim)
        return Fail("trace: only the simulated bus keeps a transcript (--sim)");
    m_trace = argument == "on";
    m_traced = SimulationTranscriptLength();
    return true;
}

// The serial poll and the device clear are not among the six driver calls
// the library makes; the simulated station adds them (as talvane serve's
// adapter uses them). False, said, when the command cannot have them.
bool Shell::StationBusFor(const std::string& what, const std::string& argument, StationBus& bus)
{
    if (!argument.empty())
        return Fail(what + " takes nothing after it");
    if (!m_options.sim || !SimulationBus(bus))
        return Fail(what + ": not among the driver calls the library makes; only the simulated station (--sim) "
                           "offers it here");
    return true;
}

bool Shell::Poll(const std::string& argument)
{
    StationBus bus;
    if (!StationBusFor("poll", argument, bus))
        return false;
    const int status = bus.serialPoll(m_options.address);
    if (status < 0)
        return Fail("poll: no device at GPIB address " + std::to_string(m_options.address));
    std::cout << status << std::endl;
    return true;
}

bool Shell::Clear(const std::string& argument)
{
    StationBus bus;
    if (!StationBusFor("clear", argument, bus))
        return false;
    return bus.deviceClear(m_options.address) == 1 ||
           Fail("clear: no device at GPIB address " + std::to_string(m_options.address));
}

bool Shell::Help(const std::string&)
{
    std::cout << "A line holding a query (a header ending in '?', arguments after it or not) is written and its\n"
                 "reply printed. Any other line is written as it stands. The shell's own:\n";
    for (const BuiltinRow& row : kBuiltins)
        std::cout << "  " << row.usage << "\n";
    std::cout << std::flush;
    return true;
}

void Shell::PrintTrace()
{
    if (!m_trace || !m_options.sim)
        return;
    const unsigned long long length = SimulationTranscriptLength();
    if (length == m_traced)
        return;
    // The lines since the last print, of those the station still keeps.
    const std::vector<std::string> lines = SimulationTranscript();
    const unsigned long long since = length > m_traced ? length - m_traced : length;
    const unsigned long long fresh = std::min<unsigned long long>(since, lines.size());
    for (std::size_t i = lines.size() - static_cast<std::size_t>(fresh); i < lines.size(); ++i)
        std::cerr << lines[i] << "\n";
    m_traced = length;
}

std::string HistoryFile(const ShellOptions& options)
{
    if (!options.historyFile.empty())
        return options.historyFile;
    const char* home = std::getenv("HOME");
    // Without a usable HOME the name is empty, which the line editor takes as no history file to
    // read or write.
    return home && *home ? std::string(home) + "/.talvane_history" : std::string();
}

int RunShell(const ProgramOptions& options, const ShellOptions& shellOptions)
{
    // The input first: on a terminal Ctrl-C keeps the shell from the open on.
    const bool terminal = IsTerminal(stdin);
    std::unique_ptr<ShellInput> input =
        terminal ? MakeTerminalInput(HistoryFile(shellOptions), kHistoryLines, Shell::Completions()) : MakePipeInput();
    Session session;
    const int opened = OpenTester(options, session);
    if (opened != kDone)
        return opened;
    if (terminal)
        std::cout << "talvane shell: the tester at GPIB address " << options.address
                  << (options.sim ? " (simulated)" : "") << "; help lists the shell's own commands" << std::endl;

    Shell shell(options, session);
    bool failed = false;
    bool exit = false;
    std::string line;
    while (!exit && input->Next("talvane> ", line)) {
        if (Shell::Remembered(line))
            input->Remember(line);
        failed = !shell.Run(line, exit) || failed;
    }
    return failed ? kFailed : kDone;
}

}  // namespace

void AddShellCommand(CLI::App& app, Program& program)
{
    CLI::App* shell = app.add_subcommand("shell", "an interactive session with the tester");
    shell->footer("A line holding a query (a header ending in '?', arguments after it or not) is written and its\n"
                  "reply printed; any other line is written as it stands. The shell's own: query LINE (write the\n"
                  "line and print the reply, whatever its header), write LINE (write it only), read, errors,\n"
                  "timeout, trace on|off, poll, clear, help, exit, quit. On a terminal the line can be edited,\n"
                  "Tab completes the shell's words and the tester's headers, each line is added to the history\n"
                  "file as it is entered (not exit or quit; shells open at once all keep theirs), and Ctrl-C\n"
                  "cancels the line being typed, or stops a command after the bus call in progress; from a pipe\n"
                  "one command is read a line, only replies and errors are printed, and the exit status is 1 when\n"
                  "a command failed.");
    const auto options = std::make_shared<ShellOptions>();
    shell->add_option("--history", options->historyFile, "on a terminal: the history file (default ~/.talvane_history)");
    shell->callback([&app, &program, options] {
        RefuseProgramOptions(app, {"--json"});  // replies are printed as they come
        program.status = RunShell(program.options, *options);
    });
}

}  // namespace talvane_cli
