// The shell's line sources. libedit's readline interface edits the line and
// keeps the history; without it (the Windows build) a terminal gets the
// prompt and plain line reading.

#include "ShellInput.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <utility>

#if defined(TALVANE_SHELL_LINE_EDITING)
#include <editline/readline.h>
#endif

namespace talvane_cli {
namespace {

class PipeInput : public ShellInput {
public:
    bool Next(const char*, std::string& line) override { return static_cast<bool>(std::getline(std::cin, line)); }
};

#if defined(TALVANE_SHELL_LINE_EDITING)

class EditedInput : public ShellInput {
public:
    EditedInput(std::string historyFile, std::size_t historyLines)
        : m_historyFile(std::move(historyFile)), m_historyLines(static_cast<int>(historyLines))
    {
        using_history();
        stifle_history(m_historyLines);
        if (!m_historyFile.empty())
            read_history(m_historyFile.c_str());  // none yet on a first session
    }

    ~EditedInput() override
    {
        if (!m_historyFile.empty() && write_history(m_historyFile.c_str()) != 0)
            std::cerr << "talvane: cannot write the history file " << m_historyFile << "\n";
        clear_history();
    }

    EditedInput(const EditedInput&) = delete;
    EditedInput& operator=(const EditedInput&) = delete;

    bool Next(const char* prompt, std::string& line) override
    {
        char* text = readline(prompt);
        if (!text) {
            std::cout << std::endl;  // the end of the input leaves the prompt's line
            return false;
        }
        line = text;
        std::free(text);
        if (line.find_first_not_of(" \t") != std::string::npos)
            add_history(line.c_str());
        return true;
    }

private:
    std::string m_historyFile;
    int m_historyLines;
};

#else

class PromptedInput : public ShellInput {
public:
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

std::unique_ptr<ShellInput> MakeTerminalInput(const std::string& historyFile, std::size_t historyLines)
{
#if defined(TALVANE_SHELL_LINE_EDITING)
    return std::make_unique<EditedInput>(historyFile, historyLines);
#else
    (void)historyFile;
    (void)historyLines;
    return std::make_unique<PromptedInput>();
#endif
}

std::unique_ptr<ShellInput> MakePipeInput() { return std::make_unique<PipeInput>(); }

}  // namespace talvane_cli
