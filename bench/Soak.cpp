// talvane_soak: a host and talvane serve that run for days stay flat. It
// drives a host through the simulated station (the library's flat functions,
// the station driver loaded from TALVANE_GPIB_LIBRARY as a host loads it, in
// virtual time) and a client through talvane serve's raw socket, a query each
// ("*IDN?") that many times, and prints resident memory and open descriptors
// at the start and at every step; then the time of a query over loopback
// through the raw socket and through the adapter protocol, in turns.
//
//     talvane_soak [QUERIES [STEP [FULL]]]    (1000000 100000 200000)
//
// Exit status 1 when, from the row at FULL queries (by then the station's
// bounded records, its transcript and the messages its tester received, have
// reached twice their bound, where they are cut back), resident memory grows by more than 2 MB in a later row; when a
// descriptor is left open once the run has closed what it opened; when a
// query is not answered; or when the adapter's query takes more than 1.2
// times the raw socket's.

#include "SoakFigures.h"

#include <net/Resolver.h>
#include <net/Socket.h>

#include <talvane/Flat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using talvane_net::Socket;

constexpr double kMostGrowthMb = 2.0;
constexpr double kMostAdapterRatio = 1.2;
constexpr long kSocketTimeoutMs = 10000;
const char kIdentity[] = "TALVANE,SIMULATED TESTER,0,1.0";

struct Plan {
    long queries = 1000000;
    long step = 100000;
    long full = 200000;
};

struct Row {
    long queries;
    soak::Figures figures;
};

void Print(const char* way, const Row& row)
{
    std::printf("%-32s %8ld queries  resident %7.2f MB  descriptors %d\n", way, row.queries, row.figures.residentMb,
                row.figures.descriptors);
    std::fflush(stdout);
}

// Runs the queries, a row at the start and at every step; false when a query
// went unanswered.
bool Drive(const char* way, const Plan& plan, pid_t pid, const std::function<bool()>& query, std::vector<Row>& rows)
{
    rows.push_back(Row{0, soak::FiguresOf(pid)});
    Print(way, rows.back());
    const auto start = std::chrono::steady_clock::now();
    for (long done = 1; done <= plan.queries; ++done) {
        if (!query()) {
            std::printf("%s: query %ld was not answered\n", way, done);
            return false;
        }
        if (done % plan.step == 0 || done == plan.queries) {
            rows.push_back(Row{done, soak::FiguresOf(pid)});
            Print(way, rows.back());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %ld queries in %.1f s\n", way, plan.queries, seconds);
    return true;
}

// Flat once the records are full: no later row above the one at plan.full by
// more than the bound.
bool Flat(const char* way, const Plan& plan, const std::vector<Row>& rows)
{
    const auto full = std::find_if(rows.begin(), rows.end(), [&plan](const Row& row) { return row.queries >= plan.full; });
    if (full == rows.end() || full + 1 == rows.end()) {
        std::printf("%s: no row after %ld queries to hold the memory to\n", way, plan.full);
        return false;
    }
    double most = full->figures.residentMb;
    for (auto row = full + 1; row != rows.end(); ++row)
        most = std::max(most, row->figures.residentMb);
    const double growth = most - full->figures.residentMb;
    std::printf("%s: resident memory grew %.2f MB after %ld queries (at most %.1f MB)\n", way, growth, full->queries,
                kMostGrowthMb);
    return growth <= kMostGrowthMb;
}

bool NoneLeftOpen(const char* way, int before, int after)
{
    std::printf("%s: descriptors %d before the run, %d after it\n", way, before, after);
    return after <= before;
}

// --- the host through the simulated station ------------------------------------

bool HostQuery()
{
    char reply[101] = {0};
    return GpibWrite("*IDN?") && GpibRead(reply, sizeof reply) && std::strncmp(reply, kIdentity, sizeof kIdentity - 1) == 0;
}

bool SoakHost(const Plan& plan)
{
    const char* way = "host, simulated station";
    setenv("TALVANE_GPIB_LIBRARY", TALVANE_SIM_STATION_PATH, 1);
    setenv("TALVANE_SIM_TIME", "virtual", 1);
    const int before = soak::FiguresOf(0).descriptors;
    if (!GpibConnect()) {
        std::printf("%s: GpibConnect failed\n", way);
        return false;
    }
    std::vector<Row> rows;
    const bool answered = Drive(way, plan, 0, &HostQuery, rows);
    GpibDisConnect();
    const bool closed = NoneLeftOpen(way, before, soak::FiguresOf(0).descriptors);
    return answered && Flat(way, plan, rows) && closed;
}

// --- a client through talvane serve ----------------------------------------------

// One query on the connection: the request, then its reply line.
bool SocketQuery(const Socket& socket, const std::string& request)
{
    if (!talvane_net::SendAll(socket, request, kSocketTimeoutMs).Ok())
        return false;
    static char buffer[4096];
    std::string reply;
    while (reply.empty() || reply.back() != '\n') {
        std::size_t received = 0;
        if (!talvane_net::Receive(socket, buffer, sizeof buffer, kSocketTimeoutMs, received).Ok())
            return false;
        reply.append(buffer, received);
    }
    return reply.compare(0, sizeof kIdentity - 1, kIdentity) == 0;
}

bool Connected(const soak::ServeProcess& server, Socket& socket)
{
    const talvane_net::SocketResult connected = talvane_net::Connect("127.0.0.1", server.Port(), kSocketTimeoutMs, socket);
    if (!connected.Ok())
        std::printf("cannot connect to talvane serve: %s\n", connected.text.c_str());
    return connected.Ok();
}

// The server's descriptors once a closed connection's session has ended (it
// looks at its client every 100 ms).
int SettledDescriptors(pid_t pid, int before)
{
    int now = soak::FiguresOf(pid).descriptors;
    for (int tries = 0; now > before && tries < 300; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = soak::FiguresOf(pid).descriptors;
    }
    return now;
}

bool SoakServer(const Plan& plan)
{
    const char* way = "talvane serve, raw socket";
    soak::ServeProcess server;
    std::string error;
    if (!server.Start(TALVANE_PROGRAM_PATH, "raw", error)) {
        std::printf("%s: %s\n", way, error.c_str());
        return false;
    }
    const int before = soak::FiguresOf(server.Pid()).descriptors;
    std::vector<Row> rows;
    bool answered = false;
    {
        Socket socket;
        if (!Connected(server, socket))
            return false;
        answered = Drive(way, plan, server.Pid(), [&socket] { return SocketQuery(socket, "*IDN?\n"); }, rows);
    }
    const bool closed = NoneLeftOpen(way, before, SettledDescriptors(server.Pid(), before));
    const bool stopped = server.Stop() == 0;
    if (!stopped)
        std::printf("%s: the server did not stop with status 0\n", way);
    return answered && Flat(way, plan, rows) && closed && stopped;
}

// --- the adapter protocol's query against the raw socket's ------------------------

bool CompareQueryTimes()
{
    soak::ServeProcess raw;
    soak::ServeProcess adapter;
    std::string error;
    if (!raw.Start(TALVANE_PROGRAM_PATH, "raw", error) || !adapter.Start(TALVANE_PROGRAM_PATH, "prologix", error)) {
        std::printf("query times: %s\n", error.c_str());
        return false;
    }
    // The raw socket's, then the adapter's.
    Socket sockets[2];
    const std::string requests[2] = {"*IDN?\n", "*IDN?\n++read eoi\n"};
    if (!Connected(raw, sockets[0]) || !Connected(adapter, sockets[1]))
        return false;
    constexpr int kTurns = 21;
    constexpr int kPerTurn = 2000;
    using Clock = std::chrono::steady_clock;
    Clock::duration times[2] = {};
    std::vector<double> ratios;
    // Turns of each, in alternating order, and the median of the turns'
    // ratios: a busy spell of a shared machine falls on one turn, not on the
    // figure.
    for (int turn = 0; turn < kTurns; ++turn) {
        Clock::duration turnTimes[2] = {};
        for (int side = 0; side < 2; ++side) {
            const int which = (turn + side) % 2;
            const auto start = Clock::now();
            for (int i = 0; i < kPerTurn; ++i)
                if (!SocketQuery(sockets[which], requests[which]))
                    return false;
            turnTimes[which] = Clock::now() - start;
            times[which] += turnTimes[which];
        }
        ratios.push_back(std::chrono::duration<double>(turnTimes[1]).count() /
                         std::chrono::duration<double>(turnTimes[0]).count());
    }
    std::nth_element(ratios.begin(), ratios.begin() + kTurns / 2, ratios.end());
    const double queries = kTurns * kPerTurn;
    const double rawUs = std::chrono::duration<double, std::micro>(times[0]).count() / queries;
    const double adapterUs = std::chrono::duration<double, std::micro>(times[1]).count() / queries;
    const double ratio = ratios[kTurns / 2];
    std::printf("query over loopback: raw %.1f us, adapter %.1f us: %.2f times, the median of %d turns (at most %.1f)\n",
                rawUs, adapterUs, ratio, kTurns, kMostAdapterRatio);
    return ratio <= kMostAdapterRatio;
}

bool Count(const char* text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && value > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Plan plan;
    long* const fields[] = {&plan.queries, &plan.step, &plan.full};
    if (argc > 4) {
        std::fprintf(stderr, "usage: talvane_soak [QUERIES [STEP [FULL]]]\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        if (!Count(argv[i], *fields[i - 1])) {
            std::fprintf(stderr, "talvane_soak: \"%s\" is no count above 0\n", argv[i]);
            return 2;
        }
    }
    const bool host = SoakHost(plan);
    const bool server = SoakServer(plan);
    const bool times = CompareQueryTimes();
    std::printf("soak: %s\n", host && server && times ? "flat" : "FAILED");
    return host && server && times ? 0 : 1;
}
