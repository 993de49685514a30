// The serial code of the LAN face as a Windows station runs it, under wine
// with a COM port that wine's dosdevices folder maps to a pseudo-terminal;
// the far end is the test script (tests/serve/serial_under_wine.py), which
// plays the controller and reads what this prints, one line a step:
//   open ok|<status> <text>
//   second open <status>          a port held already: 4 (Busy) when refused
//   silent read <status> <ms>     nothing comes: 1 (TimedOut) at 300 ms
//   answer <status> <ms> <line>   the controller answers ++ver after 200 ms
//   gone <0|1>                    what the port says of itself after the far end closed
//   after close <status> <ms>     a read once the far end has closed
//   ended

#include <serial/SerialPort.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using talvane_serial::SerialPort;
using talvane_serial::SerialResult;

long Since(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: serial_probe COMn\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SerialPort port;
    const SerialResult opened = port.Open(argv[1], talvane_serial::LineSettings());
    if (!opened.Ok()) {
        std::printf("open %d %s\n", static_cast<int>(opened.status), opened.text.c_str());
        return 1;
    }
    std::printf("open ok\n");
    SerialPort second;
    std::printf("second open %d\n", static_cast<int>(second.Open(argv[1], talvane_serial::LineSettings()).status));
    second.Close();

    char buffer[256];
    std::size_t received = 0;
    auto start = std::chrono::steady_clock::now();
    SerialResult result = port.Read(buffer, sizeof buffer, 300, received);
    std::printf("silent read %d %ld\n", static_cast<int>(result.status), Since(start));

    start = std::chrono::steady_clock::now();
    port.Write("++ver\n", 5000);
    std::string line;
    while (line.find('\n') == std::string::npos && Since(start) < 5000) {
        result = port.Read(buffer, sizeof buffer, 5000, received);
        if (!result.Ok())
            break;
        line.append(buffer, received);
    }
    const long answered = Since(start);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::printf("answer %d %ld %s\n", static_cast<int>(result.status), answered, line.c_str());

    // The far end closes when it reads this line.
    port.Write("close\n", 5000);
    start = std::chrono::steady_clock::now();
    while (Since(start) < 500)
        port.Read(buffer, sizeof buffer, 50, received);
    std::printf("gone %d\n", port.Gone() ? 1 : 0);
    start = std::chrono::steady_clock::now();
    result = port.Read(buffer, sizeof buffer, 1000, received);
    std::printf("after close %d %ld\n", static_cast<int>(result.status), Since(start));
    std::printf("ended\n");
    return 0;
}
