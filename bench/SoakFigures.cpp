// Resident memory and descriptors from /proc, and the server's process.

#include "SoakFigures.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace soak {
namespace {

std::string ProcPath(pid_t pid, const char* entry)
{
    return (pid == 0 ? std::string("/proc/self/") : "/proc/" + std::to_string(pid) + "/") + entry;
}

}  // namespace

Figures FiguresOf(pid_t pid)
{
    Figures figures;
    if (FILE* statm = std::fopen(ProcPath(pid, "statm").c_str(), "r")) {
        unsigned long size = 0;
        unsigned long resident = 0;
        // The kernel counts statm in pages: 2560 resident pages of 4096 bytes give 10 MB. If the
        // read fails, the figure stays 0.
        if (std::fscanf(statm, "%lu %lu", &size, &resident) == 2)
            figures.residentMb = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
        std::fclose(statm);
    }
    // statm is closed by now, so for pid 0 the count holds just one descriptor of this function's
    // own.
    if (DIR* folder = opendir(ProcPath(pid, "fd").c_str())) {
        while (const dirent* entry = readdir(folder))
            if (entry->d_name[0] != '.')
                ++figures.descriptors;
        closedir(folder);
        if (pid == 0)
            --figures.descriptors;  // the listing's own
    }
    return figures;
}

bool ServeProcess::Start(const std::string& program, const std::string& protocol, std::string& error)
{
    int out[2];
    if (pipe(out) != 0) {
        error = "no pipe for talvane serve";
        return false;
    }
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(program.c_str(), program.c_str(), "serve", "--fast", "--port", "0", "--protocol", protocol.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit skips the stdio flush, which would print the
        // parent's buffered output a second time.
        _exit(127);
    }
    // While the parent held this end, the read below would never see end of file from a server
    // that exits without a line.
    close(out[1]);
    if (m_pid < 0) {
        close(out[0]);
        error = "cannot start talvane serve";
        return false;
    }
    // The listening line: "talvane serve: listening on 127.0.0.1:PORT (raw)".
    std::string line;
    char c = 0;
    while (line.size() < 200 && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    const std::size_t colon = line.rfind(':');
    const long port = colon == std::string::npos ? 0 : std::strtol(line.c_str() + colon + 1, nullptr, 10);
    if (port <= 0 || port > 65535) {
        error = "talvane serve printed no listening line: \"" + line + "\"";
        Stop();
        return false;
    }
    m_port = static_cast<unsigned short>(port);
    return true;
}

int ServeProcess::Stop()
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    // A signal can interrupt the wait; giving up then would leave the child unreaped and status at
    // 0.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A second Stop, such as the destructor's, now returns early instead of signalling a pid that
    // may be reused.
    m_pid = -1;
    // A server ended by a signal also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace soak
