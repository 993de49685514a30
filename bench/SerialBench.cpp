// A query through the LAN face over a USB-serial controller's line, against
// a bare round trip of the same bytes over the same pseudo-terminal pair,
// side by side in one run: the face's share of a query on a serial station.
// The controller is a thread on the pair's controller end that answers
// "++ver" and, at each "++read eoi", the tester's identity. The face goes
// "*IDN?" then "++read eoi" as two writes and reads the reply; the bare side
// writes the same two lines on a port of its own and reads to the line feed.
// Each side opens the port for its repetitions and closes it after, since a
// port is held by one at a time. Bound: the face at most 1.3 times the bare
// round trip (the median of the interleaved repetitions); a missed bound
// fails the program, except in the smoke run (--benchmark_min_time=0).

#include <common/CallingConvention.h>
#include <common/DynamicLibrary.h>
#include <serial/PseudoTerminal.h>
#include <serial/SerialPort.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const char kReply[] = "TALVANE,SIMULATED TESTER,0,1.0\n";
constexpr double kBound = 1.3;
constexpr int k10s = 13;

// The controller: its answers, line by line, until the run ends.
class Controller {
public:
    Controller()
    {
        m_ready = m_pty.Open().Ok();
        if (m_ready)
            m_thread = std::thread([this] { Serve(); });
    }
    ~Controller()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Ready() const { return m_ready; }
    const std::string& Port() const { return m_pty.PortName(); }

private:
    void Serve()
    {
        std::string line;
        char buffer[4096];
        while (!m_stop) {
            std::size_t received = 0;
            m_pty.Read(buffer, sizeof buffer, 50, received);
            for (std::size_t i = 0; i < received; ++i) {
                if (buffer[i] != '\n') {
                    line += buffer[i];
                    continue;
                }
                if (line == "++ver")
                    m_pty.Write("Prologix GPIB-USB Controller version 6.101\r\n", 1000);
                else if (line == "++read eoi")
                    m_pty.Write(kReply, sizeof kReply - 1, 1000);
                line.clear();
            }
        }
    }

    talvane_serial::PseudoTerminal m_pty;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

Controller& TheController()
{
    static Controller controller;
    return controller;
}

struct Face {
    int(TALVANE_DRIVER_CALL* ibdev)(int, int, int, int, int, int) = nullptr;
    int(TALVANE_DRIVER_CALL* ibonl)(int, int) = nullptr;
    int(TALVANE_DRIVER_CALL* ibwrt)(int, const void*, long) = nullptr;
    int(TALVANE_DRIVER_CALL* ibrd)(int, void*, long) = nullptr;
    volatile long* ibcntl = nullptr;
};

const Face& TheFace()
{
    static const Face face = [] {
        Face loaded;
        talvane_common::LibraryHandle library = talvane_common::LoadDriverLibrary(TALVANE_LAN_PATH);
        if (!library)
            return loaded;
        loaded.ibdev = reinterpret_cast<decltype(loaded.ibdev)>(talvane_common::FindDriverSymbol(library, "ibdev"));
        loaded.ibonl = reinterpret_cast<decltype(loaded.ibonl)>(talvane_common::FindDriverSymbol(library, "ibonl"));
        loaded.ibwrt = reinterpret_cast<decltype(loaded.ibwrt)>(talvane_common::FindDriverSymbol(library, "ibwrt"));
        loaded.ibrd = reinterpret_cast<decltype(loaded.ibrd)>(talvane_common::FindDriverSymbol(library, "ibrd"));
        loaded.ibcntl = reinterpret_cast<volatile long*>(talvane_common::FindDriverSymbol(library, "user_ibcntl"));
        return loaded;
    }();
    return face;
}

void ThroughTheFace(benchmark::State& state)
{
    const Face& face = TheFace();
    if (!TheController().Ready() || !face.ibdev || !face.ibcntl) {
        state.SkipWithError("no pseudo-terminal or no LAN face");
        return;
    }
    ::setenv("TALVANE_LAN_SERIAL", TheController().Port().c_str(), 1);
    const int ud = face.ibdev(0, 4, 0, k10s, 1, 0);
    char reply[100];
    face.ibwrt(ud, "*IDN?", 5);  // the port opened, set up and addressed before the timing
    face.ibrd(ud, reply, sizeof reply);
    for (auto _ : state) {
        face.ibwrt(ud, "*IDN?", 5);
        face.ibrd(ud, reply, sizeof reply);
        if (*face.ibcntl != static_cast<long>(sizeof kReply - 1)) {
            state.SkipWithError("the face's reply is not the controller's");
            break;
        }
    }
    face.ibonl(ud, 0);  // the port closes with its last descriptor
}

void BareRoundTrip(benchmark::State& state)
{
    talvane_serial::SerialPort port;
    if (!TheController().Ready() || !port.Open(TheController().Port(), talvane_serial::LineSettings()).Ok()) {
        state.SkipWithError("the port cannot be opened");
        return;
    }
    char reply[100];
    for (auto _ : state) {
        port.Write("*IDN?\n", 6, 10000);
        port.Write("++read eoi\n", 11, 10000);
        std::size_t got = 0;
        while (got == 0 || reply[got - 1] != '\n') {
            std::size_t received = 0;
            if (!port.Read(reply + got, sizeof reply - got, 10000, received).Ok()) {
                state.SkipWithError("no reply on the bare port");
                return;
            }
            got += received;
        }
        if (got != sizeof kReply - 1) {
            state.SkipWithError("the bare reply is not the controller's");
            return;
        }
    }
}

// The medians of the two sides, as the run reports them; in colour on a
// terminal only, so that a log holds no escape codes.
class Medians : public benchmark::ConsoleReporter {
public:
    Medians() : ConsoleReporter(::isatty(::fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_ns[run.run_name.function_name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
                m_ns[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double Ns(const std::string& name) const
    {
        const auto found = m_ns.find(name);
        return found == m_ns.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> m_ns;
};

}  // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    for (int i = 1; i < argc; ++i)
        smoke = smoke || std::strcmp(argv[i], "--benchmark_min_time=0") == 0;
    benchmark::RegisterBenchmark("serial query/face", &ThroughTheFace);
    benchmark::RegisterBenchmark("serial query/bare", &BareRoundTrip);
    benchmark::Initialize(&argc, argv);
    Medians reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double face = reporter.Ns("serial query/face");
    const double bare = reporter.Ns("serial query/bare");
    const double ratio = bare > 0 ? face / bare : 0;
    const bool met = face > 0 && bare > 0 && ratio <= kBound;
    std::printf("\n| case | talvane | floor | ratio | target | |\n|---|---|---|---|---|---|\n");
    std::printf("| a query through the LAN face over a pseudo-terminal | %.1f us | %.1f us | %.2f | <= %.1f | %s |\n",
                face / 1000, bare / 1000, ratio, kBound, met ? "met" : "MISSED");
    return met || smoke ? 0 : 1;
}
