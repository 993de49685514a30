// The shell's line sources. libedit's readline interface edits the line,
// completes the words of the shell and keeps the history; without it (the
// Windows build) a terminal gets the prompt and plain line reading.

#include "ShellInput.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

#if defined(TALVANE_SHELL_LINE_EDITING)
#include <editline/readline.h>
#include <histedit.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace talvane_cli {
namespace {

// Ctrl-C on a terminal: the one thing a signal handler may touch.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void NoteInterrupt(int) { g_interrupted = 1; }

class PipeInput : public ShellInput {
public:
    bool Next(const char*, std::string& line) override { return static_cast<bool>(std::getline(std::cin, line)); }
};

#if defined(TALVANE_SHELL_LINE_EDITING)

// Tab's candidates: readline asks for them one at a time, state 0 first.
std::vector<std::string> g_completions;

char* NextCompletion(const char* start, int state)
{
    static std::size_t next = 0;
    if (state == 0)
        next = 0;
    const std::size_t length = std::strlen(start);
    while (next < g_completions.size()) {
        const std::string& word = g_completions[next++];
        // The tester takes its headers in either case; the list holds them upper case.
        if (word.size() >= length &&
            std::equal(start, start + length, word.begin(), [](char typed, char listed) {
                return std::toupper(static_cast<unsigned char>(typed)) ==
                       std::toupper(static_cast<unsigned char>(listed));
            }))
            return strdup(word.c_str());
    }
    return nullptr;
}

// The history file, open and locked with flock for the time of one read or
// one merge; every shell of the user takes the same lock on it.
class LockedFile {
public:
    LockedFile(const std::string& path, int flags, int lock)
        : m_handle(::open(path.c_str(), flags | O_CLOEXEC, 0600))
    {
        if (m_handle < 0)
            return;
        // Ctrl-C (caught without restart) breaks the wait; the lock is still wanted.
        int locked;
        while ((locked = ::flock(m_handle, lock)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            ::close(m_handle);
            m_handle = -1;
        }
    }
    ~LockedFile()
    {
        if (m_handle >= 0)
            ::close(m_handle);  // drops the lock
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool Held() const { return m_handle >= 0; }
    int Handle() const { return m_handle; }

private:
    int m_handle;
};

// A history of libedit's own, apart from the one readline() recalls from.
struct HistoryEnd {
    void operator()(History* history) const { history_end(history); }
};
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

class EditedInput : public ShellInput {
public:
    EditedInput(std::string historyFile, std::size_t historyLines, std::vector<std::string> completions)
        : m_historyFile(std::move(historyFile)), m_historyLines(static_cast<int>(historyLines))
    {
        g_completions = std::move(completions);
        rl_completion_entry_function = &NextCompletion;
        // A header breaks at the blank before its arguments; its colons and
        // asterisks belong to it.
        rl_basic_word_break_characters = const_cast<char*>(" \t");
        using_history();
        stifle_history(m_historyLines);
        if (!m_historyFile.empty()) {
            // Under the lock, so as not to read another shell's merge half written.
            const LockedFile file(m_historyFile, O_RDONLY, LOCK_SH);
            if (file.Held())
                read_history(m_historyFile.c_str());
        }  // none yet on a first session
        // Ctrl-C reaches the shell as a note, not as the end of the program:
        // libedit restores the terminal and returns from its read.
        struct sigaction action {};
        action.sa_handler = &NoteInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previous);
    }

    ~EditedInput() override
    {
        sigaction(SIGINT, &m_previous, nullptr);
        clear_history();
    }

    EditedInput(const EditedInput&) = delete;
    EditedInput& operator=(const EditedInput&) = delete;

    bool Next(const char* prompt, std::string& line) override
    {
        g_interrupted = 0;
        char* text = readline(prompt);
        if (g_interrupted) {
            // The line being typed is dropped; a fresh prompt follows.
            std::free(text);
            g_interrupted = 0;
            std::cout << std::endl;
            line.clear();
            return true;
        }
        if (!text) {
            std::cout << std::endl;  // the end of the input leaves the prompt's line
            return false;
        }
        line = text;
        std::free(text);
        return true;
    }

    void Remember(const std::string& line) override
    {
        if (line.find_first_not_of(" \t") == std::string::npos)
            return;
        add_history(line.c_str());
        if (m_historyFile.empty())
            return;
        const char* failure = MergeIntoFile(line);
        if (failure && !m_told) {
            std::cerr << "talvane: the history file " << m_historyFile << ": " << failure
                      << "; lines are not kept in it\n";
            m_told = true;
        }
    }

private:
    // Adds the line to the history file as it stands now, lines of other
    // shells on the same file included: under an exclusive flock, the file is
    // read into a history of its own, the line entered (the oldest dropped
    // past historyLines), and the whole written back in place, in libedit's
    // format (its header line, its encoding of blanks and other characters),
    // by libedit. Writing this shell's history over the file would drop what
    // other shells added since; libedit's append of one line doubles the first
    // line of a new file, keeps no lock and no bound. Null, or what failed.
    const char* MergeIntoFile(const std::string& line) const
    {
        const LockedFile file(m_historyFile, O_RDWR | O_CREAT, LOCK_EX);
        struct stat status {};
        if (!file.Held() || ::fstat(file.Handle(), &status) != 0)
            return "cannot open it";
        const std::unique_ptr<History, HistoryEnd> merged(history_init());
        if (!merged)
            return "no memory to read it";
        HistEvent event;
        history(merged.get(), &event, H_SETSIZE, m_historyLines);
        // A file with something in it that libedit does not read as a history
        // is not one: it is left as it is.
        if (history(merged.get(), &event, H_LOAD, m_historyFile.c_str()) < 0 && status.st_size > 0)
            return "not a history file of libedit's";
        history(merged.get(), &event, H_ENTER, line.c_str());
        const int copy = ::dup(file.Handle());
        const std::unique_ptr<std::FILE, FileClose> out(copy < 0 ? nullptr : ::fdopen(copy, "w"));
        if (!out) {
            if (copy >= 0)
                ::close(copy);
            return "cannot write it";
        }
        if (::ftruncate(file.Handle(), 0) != 0 || history(merged.get(), &event, H_SAVE_FP, out.get()) < 0 ||
            std::fflush(out.get()) != 0)
            return "cannot write it";
        return nullptr;
    }

    std::string m_historyFile;
    int m_historyLines;
    struct sigaction m_previous {};
    bool m_told = false;
};

#else

class PromptedInput : public ShellInput {
public:
    PromptedInput() { std::signal(SIGINT, &NoteInterrupt); }
    ~PromptedInput() override { std::signal(SIGINT, SIG_DFL); }
    PromptedInput(const PromptedInput&) = delete;
    PromptedInput& operator=(const PromptedInput&) = delete;

    bool Next(const char* prompt, std::string& line) override
    {
        std::cout << prompt << std::flush;
        if (std::getline(std::cin, line))
            return true;
        std::cout << std::endl;
        return false;
    }
};

#endif

}  // namespace

std::unique_ptr<ShellInput> MakeTerminalInput(const std::string& historyFile, std::size_t historyLines,
                                              std::vector<std::string> completions)
{
#if defined(TALVANE_SHELL_LINE_EDITING)
    return std::make_unique<EditedInput>(historyFile, historyLines, std::move(completions));
#else
    (void)historyFile;
    (void)historyLines;
    (void)completions;
    return std::make_unique<PromptedInput>();
#endif
}

std::unique_ptr<ShellInput> MakePipeInput() { return std::make_unique<PipeInput>(); }

bool TakeInterrupt()
{
    const bool interrupted = g_interrupted != 0;
    g_interrupted = 0;
    return interrupted;
}

}  // namespace talvane_cli
