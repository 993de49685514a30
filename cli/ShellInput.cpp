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
        if (!m_historyFile.empty())
            read_history(m_historyFile.c_str());  // none yet on a first session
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
        // The whole history (at most historyLines lines) is written each time:
        // libedit's append of one line doubles the first line of a new file.
        if (!m_historyFile.empty() && write_history(m_historyFile.c_str()) != 0 && !m_told) {
            std::cerr << "talvane: cannot write the history file " << m_historyFile << "\n";
            m_told = true;
        }
    }

private:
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
