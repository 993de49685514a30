// talvane shell: an interactive session with one open tester. A line that
// ends in '?' is a query (written, then its reply read and printed); any other
// line is written as it stands; a few words are the shell's own (Shell::kBuiltins).
// On a terminal the line is edited and kept in a history file; from a pipe
// the shell reads one command a line and prints only replies and errors.

#include "Program.h"
#include "Progress.h"
#include "Session.h"
#include "ShellInput.h"
#include "Simulation.h"
#include "Words.h"

#include <TimeoutCodes.h>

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
const unsigned long kBusTimeoutMs = talvane_driver::TimeoutCodeMs(talvane_driver::kLibraryTimeoutCode);  // T3s
constexpr std::size_t kHistoryLines = 1000;

struct ShellOptions {
    std::string historyFile;  // empty: ~/.talvane_history
};

// Carries what must last from one command to the next: whether the session is still open, and how
// much of the transcript has been printed. It keeps references to the options and the session, so
// both must outlive it.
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
    // A failed write or read takes the tester off line in the library; the
    // next command opens it again, so that the session goes on.
    bool Opened();
    bool Fail(const std::string& what);
    void PrintTrace();

    bool Read(const std::string& argument);
    bool Errors(const std::string& argument);
    bool Timeout(const std::string& argument);
    bool Trace(const std::string& argument);
    bool Help(const std::string& argument);

    const ProgramOptions& m_options;
    Session& m_session;
    std::string m_where;
    bool m_online = true;
    bool m_trace = false;
    std::size_t m_traced = 0;  // transcript lines already printed
};

// Help prints the rows in this order. Names match exactly, in lower case: "READ" is not found here
// and goes to the tester.
const Shell::BuiltinRow Shell::kBuiltins[] = {
    {"read", "read            read and print the reply the tester holds", &Shell::Read},
    {"errors", "errors          read the error queue until it is empty, printing each entry", &Shell::Errors},
    {"timeout", "timeout         how long a read waits for the reply: the bus time-out the library sets",
     &Shell::Timeout},
    {"trace", "trace on|off    with --sim: print each command's bus transcript (to standard error)", &Shell::Trace},
    {"help", "help            this list", &Shell::Help},
    {"exit", "exit            end the session (so does the end of the input)", nullptr},
};

bool Shell::Run(const std::string& text, bool& exit)
{
    const std::string line = Trimmed(text);
    // An empty line succeeds without touching the tester; the edited terminal input also hands one
    // back after Ctrl-C.
    if (line.empty())
        return true;
    // "trace  on" gives the word "trace" and the argument "on". With no blank, cut is npos, so the
    // word is the whole line and the argument is empty.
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
    // Only the last character decides. A line with something after its '?', such as "X? 1", is
    // merely written, and its reply has to be fetched with "read". The line is not empty here, so
    // back() is defined.
    const bool ok = line.back() == '?' ? Query(line) : Write(line);
    // Runs after a failure too, so the transcript of a failed exchange is still shown.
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

bool Shell::Query(const std::string& line)
{
    std::string reply;
    // The read is skipped when the write failed, so no time-out is spent waiting for a reply to a
    // line that was not taken.
    if (!Write(line) || !ReadReply(line, reply))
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

bool Shell::Errors(const std::string& argument)
{
    if (!argument.empty())
        return Fail("errors takes nothing after it");
    // Stops at the first entry with code 0, which is printed as well, so an empty queue prints one
    // line. The bound leaves room for 31 errors and that closing entry.
    for (int read = 0; read < kMostErrorReads; ++read) {
        std::string entry;
        if (!Write(kErrorQuery) || !ReadReply(kErrorQuery, entry))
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
    // Counting starts at the transcript's present end, so commands run while tracing was off are
    // not printed later.
    m_traced = SimulationTranscript().size();
    return true;
}

bool Shell::Help(const std::string&)
{
    std::cout << "A line ending in '?' is a query: it is written and its reply printed. Any other line is\n"
                 "written as it stands. The shell's own:\n";
    for (const BuiltinRow& row : kBuiltins)
        std::cout << "  " << row.usage << "\n";
    std::cout << std::flush;
    return true;
}

void Shell::PrintTrace()
{
    // The --sim test is needed besides m_trace, which the program's options can set without going
    // through the check in Trace.
    if (!m_trace || !m_options.sim)
        return;
    const std::vector<std::string> lines = SimulationTranscript();
    for (std::size_t i = m_traced; i < lines.size(); ++i)
        std::cerr << lines[i] << "\n";
    m_traced = lines.size();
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
    Session session;
    const int opened = OpenTester(options, session);
    if (opened != kDone)
        return opened;

    // Standard input alone decides; redirecting the output does not turn off the prompt or the
    // greeting.
    const bool terminal = IsTerminal(stdin);
    std::unique_ptr<ShellInput> input =
        terminal ? MakeTerminalInput(HistoryFile(shellOptions), kHistoryLines) : MakePipeInput();
    if (terminal)
        std::cout << "talvane shell: the tester at GPIB address " << options.address
                  << (options.sim ? " (simulated)" : "") << "; help lists the shell's own commands" << std::endl;

    Shell shell(options, session);
    bool failed = false;
    bool exit = false;
    std::string line;
    while (!exit && input->Next("talvane> ", line))
        failed = !shell.Run(line, exit) || failed;
    return failed ? kFailed : kDone;
}

}  // namespace

void AddShellCommand(CLI::App& app, Program& program)
{
    CLI::App* shell = app.add_subcommand("shell", "an interactive session with the tester");
    shell->footer("A line ending in '?' is a query: it is written and its reply printed; any other line is written\n"
                  "as it stands. The shell's own: read, errors, timeout, trace on|off, help, exit. On a\n"
                  "terminal the line can be edited and is kept in the history file; from a pipe one command is\n"
                  "read a line, only replies and errors are printed, and the exit status is 1 when a command\n"
                  "failed.");
    // The callback runs after this function has returned, so it holds a shared copy of the pointer
    // to keep the options alive. The app and the program are captured by reference and must
    // outlive the parse.
    const auto options = std::make_shared<ShellOptions>();
    shell->add_option("--history", options->historyFile, "on a terminal: the history file (default ~/.talvane_history)");
    shell->callback([&app, &program, options] {
        RefuseProgramOptions(app, {"--json"});  // replies are printed as they come
        program.status = RunShell(program.options, *options);
    });
}

}  // namespace talvane_cli
