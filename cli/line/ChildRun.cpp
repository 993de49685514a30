// Running the program again as a child: posix_spawn on POSIX. The Windows
// program has no results store, and with it no simulated line.

#include "ChildRun.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;
#endif

namespace talvane_cli {

#ifdef _WIN32

std::string ThisProgram(std::string& error)
{
    error = "the Windows program has no simulated line (it has no results store)";
    return "";
}

int RunChild(const std::vector<std::string>&, const std::vector<std::pair<std::string, std::string>>&,
             const std::string&, std::string& error)
{
    error = "the Windows program has no simulated line (it has no results store)";
    return -1;
}

#else

std::string ThisProgram(std::string& error)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        error = std::string("cannot find the running program (/proc/self/exe): ") + std::strerror(errno);
        return "";
    }
    return std::string(path, static_cast<std::size_t>(length));
}

namespace {

// posix_spawn's file actions and attributes, released whatever happens.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

}  // namespace

int RunChild(const std::vector<std::string>& arguments, const std::vector<std::pair<std::string, std::string>>& settings,
             const std::string& errorFile, std::string& error)
{
    // The environment as it is, less the variables given, then those.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        bool replaced = false;
        for (const auto& setting : settings)
            replaced = replaced || text.compare(0, setting.first.size() + 1, setting.first + "=") == 0;
        if (!replaced)
            environment.push_back(text);
    }
    for (const auto& setting : settings)
        environment.push_back(setting.first + "=" + setting.second);

    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &spawn.actions, nullptr, argv.data(), envp.data());
    if (started != 0) {
        error = "cannot start " + arguments[0] + ": " + std::strerror(started);
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("cannot wait for a run: ") + std::strerror(errno);
            return -1;
        }
    }
    if (!WIFEXITED(status)) {
        error = "a run ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return -1;
    }
    return WEXITSTATUS(status);
}

#endif

}  // namespace talvane_cli
