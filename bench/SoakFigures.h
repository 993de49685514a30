#pragma once
// What the soak program reads of a process that runs for days: its resident
// memory and its open descriptors, from /proc, and talvane serve started for
// a run and stopped at its end. Linux only, as the soak is.

#include <sys/types.h>

#include <string>

namespace soak {

struct Figures {
    double residentMb = 0;  // /proc/PID/statm, resident pages
    int descriptors = 0;    // entries of /proc/PID/fd
};

// The figures of the process; pid 0 is this one.
Figures FiguresOf(pid_t pid);

// talvane serve --fast --port 0 with the arguments, running until Stop.
class ServeProcess {
public:
    // Starts the program and reads the port from its listening line; false
    // with the reason when it does not listen.
    bool Start(const std::string& program, const std::string& protocol, std::string& error);
    ~ServeProcess() { Stop(); }
    // SIGTERM, then its exit status (-1 when it was not running).
    int Stop();
    pid_t Pid() const { return m_pid; }
    unsigned short Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    unsigned short m_port = 0;
};

}  // namespace soak
