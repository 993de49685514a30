// talvane serve: the simulated tester on a TCP port, as a bench instrument
// with a LAN interface, or a GPIB instrument behind a Prologix-style
// GPIB-Ethernet adapter, is on the network. The station driver is loaded and
// started as for --sim (in real time), and the server stands on its bus as the
// controller, through the driver's NI-488.2 calls.
//
// Each client connection is a session of its own on a thread of its own, up
// to kMostSessions at once; one more is closed as soon as it is taken. A
// session waits for its client in short slices, so that Ctrl-C or SIGTERM
// ends every session and the server within a slice.

#include "Program.h"
#include "ServeFraming.h"
#include "ServeSession.h"
#include "ServeVxi11.h"
#include "Simulation.h"
#include "StopSignal.h"

#include <Socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace talvane_cli {
namespace {

using talvane_driver::Socket;
using talvane_driver::SocketResult;
using talvane_driver::SocketStatus;

// Registers the serve subcommand and runs it: the simulation is started, the ports are opened, and
// an accept loop hands clients to session threads. A session cuts the received bytes into lines,
// passes each line to the raw, adapter or handset handler and sends back the answer; VXI-11
// clients go to a front of their own instead. Tester sessions share one bus port, while framing
// state and adapter settings belong to a connection. Stopping works through flags that the accept
// and session loops poll, and the threads are joined before the port and the sockets they use are
// destroyed.
constexpr std::size_t kMostSessions = 64;
constexpr long kSliceMs = 100;       // how long a wait goes before the stop flag is looked at
constexpr long kSendTimeoutMs = 10000;  // a client that takes no reply for this long is closed
constexpr int kRawPort = 5025;
constexpr int kPrologixPort = 1234;
constexpr long kMostLevel = 31;

// What the command line sets for serve. The -1 of port and handsetPort means not given; it has to
// differ from 0, which asks the system to pick a port.
struct ServeOptions {
    int port = -1;  // the protocol's own
    std::string listen = "127.0.0.1";
    std::string protocol = "raw";
    int handsetPort = -1;  // none
    int portMapperPort = Vxi11Front::kPortMapperPort;  // vxi11; 0 none
    bool once = false;
};

// What a connection speaks, which selects its framing and its handler in Serve. Raw and Prologix
// are the tester connections that --once counts; VXI-11 has no value here because its front serves
// those clients.
enum class Client { Raw, Prologix, Handset };

// Status goes to standard error, so standard output carries just the listening lines. Each line is
// one fprintf call, which keeps lines from several session threads from mixing.
void Log(const std::string& text)
{
    std::fprintf(stderr, "talvane serve: %s\n", text.c_str());
    std::fflush(stderr);
}

// Owns the session threads. Run, Take, Reap and StopAll run on one thread at a time and alone
// touch the worker list and the counters, so those need no lock; the sessions share the bus port,
// which has its own mutex, and the atomic flags. An object serves one Run, since StopAll leaves
// the stop flag set.
class Server {
public:
    Server(BusPort& port, int address, bool once) : m_port(port), m_address(address), m_once(once) {}
    ~Server() { StopAll(); }

    // Serves until a stop signal, or with --once until the first tester
    // connection has closed.
    void Run(const Socket& listener, Client kind, const Socket* handset);

private:
    struct Worker {
        std::thread thread;
        // Set by the session as its last act and read by Reap. It is held by pointer because an
        // atomic cannot be moved, while the Worker is moved into the list.
        std::shared_ptr<std::atomic<bool>> done;
        Client kind;
    };

    bool Stopping() const { return m_stop.load() || StopAsked(); }
    void Take(const Socket& listener, Client kind);
    void Serve(Socket socket, Client kind, unsigned number, std::shared_ptr<std::atomic<bool>> done);
    // One line of a handset client: "PCL N".
    std::string HandsetRequest(const std::string& line);
    // Waits as the adapter stays busy with a read that timed out.
    void Busy(unsigned long milliseconds) const;
    // Joins the sessions that have ended; true when a tester session was among them.
    bool Reap();
    void StopAll();

    BusPort& m_port;
    int m_address;
    bool m_once;
    bool m_servedOne = false;
    unsigned m_connections = 0;
    std::atomic<bool> m_stop{false};
    std::list<Worker> m_workers;
};

void Server::Run(const Socket& listener, Client kind, const Socket* handset)
{
    // The position in this list tells the kind of client further down: index 0 is the caller's
    // listener, index 1 the handset's.
    std::vector<const Socket*> listeners{&listener};
    if (handset)
        listeners.push_back(handset);
    while (!Stopping()) {
        // Reap stands first in the condition so that it runs on every pass, with or without
        // --once; otherwise ended sessions would stay in the list, unjoined, and use up the
        // places.
        if (Reap() && m_once)
            break;
        std::vector<std::size_t> ready;
        const SocketResult waited = talvane_driver::WaitReadable(listeners, kSliceMs, ready);
        if (waited.status == SocketStatus::Failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));  // no spinning on a failing wait
        if (!waited.Ok())
            continue;
        for (std::size_t index : ready)
            Take(*listeners[index], index == 0 ? kind : Client::Handset);
    }
    StopAll();
}

// Accepts one client and starts its session. On the early returns after the accept the socket
// still belongs to this function and goes with it. Refused clients use up a connection number too,
// so the numbers in the log may have gaps among served sessions.
void Server::Take(const Socket& listener, Client kind)
{
    Socket accepted;
    if (!talvane_driver::Accept(listener, 0, accepted).Ok())
        return;
    const unsigned number = ++m_connections;
    // m_servedOne is set when a tester session starts, not when it ends, so a second tester client
    // is turned away even while the first is still being served. Handset clients are let in either
    // way.
    if (kind != Client::Handset && m_once && m_servedOne) {
        Log("connection " + std::to_string(number) + " closed: --once serves one connection");
        return;
    }
    // Handset sessions count here as well. With 64 workers in the list the next client is refused,
    // and a place comes free when Reap removes an ended one.
    if (m_workers.size() >= kMostSessions) {
        Log("connection " + std::to_string(number) + " closed: " + std::to_string(kMostSessions) +
            " sessions are open already");
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    Worker worker{std::thread(), done, kind};
    // std::thread throws when the system has no thread to give. Caught here, that costs one
    // connection and the server goes on; m_servedOne is not yet set, so --once still waits for a
    // client it can serve.
    try {
        worker.thread = std::thread(&Server::Serve, this, std::move(accepted), kind, number, done);
    } catch (const std::system_error& error) {
        Log("connection " + std::to_string(number) + " closed: no thread for its session (" + error.what() + ")");
        return;
    }
    if (kind != Client::Handset)
        m_servedOne = true;
    m_workers.push_back(std::move(worker));
}

bool Server::Reap()
{
    bool testerEnded = false;
    for (auto worker = m_workers.begin(); worker != m_workers.end();) {
        // Sessions still running are passed over, so the join below meets a thread that is already
        // at its end and does not hold up the accept loop.
        if (!worker->done->load()) {
            ++worker;
            continue;
        }
        worker->thread.join();
        testerEnded = testerEnded || worker->kind != Client::Handset;
        worker = m_workers.erase(worker);
    }
    return testerEnded;
}

void Server::StopAll()
{
    // The flag has to be set before the joins, or they would wait until the clients hang up by
    // themselves. The destructor calls this again after Run and then finds an empty list.
    m_stop.store(true);
    for (Worker& worker : m_workers)
        if (worker.thread.joinable())
            worker.thread.join();
    m_workers.clear();
}

// Measures against a fixed end time, so late wake-ups do not add up, and sleeps in slices, so a
// stop cuts the wait short. A wait of 250 ms sleeps about 100, 100 and 50 ms.
void Server::Busy(unsigned long milliseconds) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!Stopping()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(kSliceMs)));
    }
}

std::string Server::HandsetRequest(const std::string& line)
{
    std::istringstream words(line);
    std::string word;
    std::string level;
    std::string more;
    words >> word >> level;
    // The order matters: the length and digit tests come before std::stol, which would throw on a
    // word without digits or on a number too large. "PCL 5" and "PCL 05" fit; "PCL 32", "PCL 005",
    // "PCL -1" and "PCL 5 x" get the error.
    const bool fits = word == "PCL" && !(words >> more) && !level.empty() && level.size() <= 2 &&
                      level.find_first_not_of("0123456789") == std::string::npos && std::stol(level) <= kMostLevel;
    if (!fits)
        return "ERR the handset takes PCL N, a power control level from 0 to 31\n";
    SimulationHandsetLevel(std::stol(level));  // under the bus lock, as a driver call
    return "OK\n";
}

// The body of a session thread, which owns the socket and the state of the connection. Both
// session objects are built whatever the kind, and the loop uses the one that fits. It ends on a
// stop, a receive that fails or finds the connection closed, a failed send or an overlong line.
void Server::Serve(Socket socket, Client kind, unsigned number, std::shared_ptr<std::atomic<bool>> done)
{
    const std::string name = "connection " + std::to_string(number);
    LineFramer framer(kind == Client::Prologix ? Framing::Adapter : Framing::Raw);
    RawSession raw(m_port, m_address);
    PrologixSession adapter(m_port, m_address);
    std::vector<char> buffer(4096);
    std::vector<std::string> lines;
    bool open = true;
    while (open && !Stopping()) {
        std::size_t received = 0;
        const SocketResult got = talvane_driver::Receive(socket, buffer.data(), buffer.size(), kSliceMs, received);
        // Nothing came within the slice, so the loop goes round to look at the stop flag; the
        // start of a line already received stays in the framer.
        if (got.status == SocketStatus::TimedOut)
            continue;
        if (!got.Ok()) {
            if (framer.Pending() > 0)
                Log(name + ": " + std::to_string(framer.Pending()) + " bytes of an unended line dropped");
            break;
        }
        lines.clear();
        const bool fits = framer.Feed(buffer.data(), received, lines);
        for (const std::string& line : lines) {
            // One receive can complete many lines, so the flag is looked at between them too.
            if (Stopping())
                break;
            AdapterAnswer answer;
            if (kind == Client::Raw)
                answer.bytes = raw.Exchange(line);
            else if (kind == Client::Prologix)
                answer = adapter.Line(line);
            else
                answer.bytes = HandsetRequest(line);
            // An empty answer sends nothing: a message without a reply is normal and no error.
            if (!answer.bytes.empty() && !talvane_driver::SendAll(socket, answer.bytes, kSendTimeoutMs).Ok()) {
                open = false;
                break;
            }
            // The answer has been sent and the bus lock released by now, so the wait holds up this
            // client's next lines but not the other sessions.
            if (answer.busyMs)
                Busy(answer.busyMs);
        }
        // Tested after the loop, so that complete lines handed back by the same Feed are still
        // answered before the connection closes.
        if (!fits) {
            Log(name + ": closed, a line longer than " + std::to_string(LineFramer::kMostLine) + " bytes");
            open = false;
        }
    }
    socket.Close();
    // Has to come last, since Reap joins this thread on the accept loop as soon as it sees the
    // flag.
    done->store(true);
}

// Brings up the simulation, its bus and the sockets before it announces a port, so a failed start
// returns its own exit code with no listening line. The locals are destroyed in reverse order: the
// server, which joins its sessions, goes before the sockets and the station port.
int RunServe(const ProgramOptions& program, const ServeOptions& options)
{
    SimulationOptions simulation;
    simulation.scenario = program.scenario;
    simulation.seed = program.seed;
    simulation.address = program.address;
    simulation.realTime = true;
    std::string error;
    StationBus bus;
    // The bus is asked for only once the simulation has started. If the bus is what is missing,
    // error may be empty, hence the fallback text.
    if (!StartSimulation(simulation, error) || !SimulationBus(bus)) {
        std::cerr << "talvane: " << (error.empty() ? "the simulated station has no bus" : error) << "\n";
        return kServeNoSimulation;
    }
    const Client kind = options.protocol == "prologix" ? Client::Prologix : Client::Raw;
    const bool vxi11 = options.protocol == "vxi11";
    // Only -1 falls through to a default; --port 0 is kept as 0. Without --port, prologix gets
    // 1234 and raw 5025.
    const int port = options.port >= 0           ? options.port
                     : vxi11                     ? Vxi11Front::kCorePort
                     : kind == Client::Prologix ? kPrologixPort
                                                 : kRawPort;
    BusPort station(bus);
    Vxi11Front front(station, program.address);
    Socket listener;
    Socket handset;
    std::string refused;
    SocketResult listening;
    // When the VXI-11 front listens, neither branch assigns, so listening keeps its default value,
    // which the checks below have to read as success.
    if (vxi11 && !front.Listen(options.listen, port, options.portMapperPort, refused))
        listening = SocketResult{SocketStatus::Failed, refused};
    else if (!vxi11)
        listening = talvane_driver::Listen(options.listen, static_cast<unsigned short>(port), listener);
    if (listening.Ok() && options.handsetPort >= 0)
        listening = talvane_driver::Listen(options.listen, static_cast<unsigned short>(options.handsetPort), handset);
    if (!listening.Ok()) {
        std::cerr << "talvane: cannot listen on " << options.listen << ": " << listening.text << "\n";
        return kServeCannotListen;
    }
    // Set up before the listening line is printed, so that a caller who waits for that line can
    // stop the server from then on.
    CatchStopSignals();
    std::printf("talvane serve: listening on %s:%u (%s)\n", options.listen.c_str(),
                static_cast<unsigned>(vxi11 ? front.CorePort() : talvane_driver::LocalPort(listener)),
                options.protocol.c_str());
    if (vxi11 && front.PortMapperPort() != 0)
        std::printf("talvane serve: port mapper on %s:%u\n", options.listen.c_str(),
                    static_cast<unsigned>(front.PortMapperPort()));
    if (handset.IsOpen())
        std::printf("talvane serve: handset test interface on %s:%u\n", options.listen.c_str(),
                    static_cast<unsigned>(talvane_driver::LocalPort(handset)));
    // Output to a pipe is buffered in full, so without the flush a waiting parent process would
    // not see the ports while the server runs.
    std::fflush(stdout);

    Server server(station, program.address, options.once);
    if (vxi11) {
        // The handset's interface on a thread of its own beside the VXI-11 server.
        std::thread handsetServer;
        if (handset.IsOpen())
            handsetServer = std::thread([&server, &handset] { server.Run(handset, Client::Handset, nullptr); });
        // Blocks until a stop is asked for. The handset thread ends on the same signal through
        // Stopping, and it must be joined here because it uses server and handset by reference.
        front.Run(StopAsked);
        if (handsetServer.joinable())
            handsetServer.join();
    } else {
        server.Run(listener, kind, handset.IsOpen() ? &handset : nullptr);
    }
    Log("stopped");
    return kServeStopped;
}

}  // namespace

void AddServeCommand(CLI::App& app, Program& program)
{
    CLI::App* serve = app.add_subcommand("serve", "offer the simulated tester on a TCP port (SCPI raw socket or GPIB-Ethernet adapter)");
    serve->footer(
        "The simulated tester (the program's --scenario and --seed, --address its GPIB address, always in\n"
        "real time) on TCP, on 127.0.0.1 unless --listen names another address. At start one line on standard\n"
        "output gives the address and port (\"talvane serve: listening on 127.0.0.1:5025 (raw)\"), and with\n"
        "--handset-port a second line the handset's.\n"
        "\n"
        "raw: a SCPI raw socket. Each line (ended by LF, a CR before it dropped) is one message to the tester\n"
        "with EOI; when the tester then holds a reply it is sent back ending in LF.\n"
        "prologix: the socket protocol of Prologix-style GPIB-Ethernet adapters: ++addr, ++auto, ++read\n"
        "[eoi|N], ++read_tmo_ms, ++eoi, ++eos, ++eot_enable, ++eot_char, ++ver, ++clr, ++ifc, ++loc, ++rst,\n"
        "++spoll, ++mode 1; every other line is a message (ESC escapes the byte after it) to the device at\n"
        "++addr. Each connection keeps its own adapter settings, from the defaults (address of the tester,\n"
        "auto 0, eoi 1, eos 0, eot_enable 0, eot_char 10, read_tmo_ms 500); other addresses have no device.\n"
        "An adapter command it does not know, or one with a bad argument, is ignored.\n"
        "vxi11: the VXI-11 instrument protocol (ONC RPC) of LAN instruments and LAN/GPIB gateways: the core\n"
        "channel on --port, the abort channel on a port the system picks, the port mapper on\n"
        "--portmapper-port (111, printed on a second line; 0: none). Devices inst0 (the tester) and gpib0,N\n"
        "or gpib0,N,M; END travels with the last byte of each message. No interrupt channel, no SRQ.\n"
        "\n"
        "Every connection is a session of its own with the one tester: its state is shared, as with one\n"
        "instrument on a bench. A raw message and its reply are one exchange, never mixed with another\n"
        "client's. At most 64 sessions at once; one more is closed as soon as it connects. A line longer\n"
        "than 64 KiB closes its connection; a line that a client leaves unended when it disconnects is\n"
        "never delivered. Ctrl-C or SIGTERM closes every session and stops the server.\n"
        "\n"
        "--handset-port: the simulated handset's own test interface, one request a line: \"PCL N\" sets the\n"
        "power control level it transmits at in non-signalling test mode, answered \"OK\" (else \"ERR ...\").\n" +
        ExitTable(ExitOf::Serve));
    // The options are bound by reference and read when the command line is parsed, after this
    // function has returned; the copy of the pointer in the callback keeps them alive.
    const auto options = std::make_shared<ServeOptions>();
    // The range check is what makes the later casts to unsigned short lossless. It applies to
    // values given on the command line, so the default of -1 stays possible.
    serve->add_option("--port", options->port,
                      "TCP port (default 5025 raw, 1234 prologix, 1024 the vxi11 core channel; 0: the system picks)")
        ->check(CLI::Range(0, 65535));
    serve->add_option("--listen", options->listen, "the address to listen on")->capture_default_str();
    serve->add_option("--protocol", options->protocol, "raw, prologix or vxi11")
        ->check(CLI::IsMember({"raw", "prologix", "vxi11"}))
        ->capture_default_str();
    serve->add_option("--handset-port", options->handsetPort,
                      "also offer the handset's test interface on this TCP port (0: the system picks)")
        ->check(CLI::Range(0, 65535));
    serve->add_option("--portmapper-port", options->portMapperPort,
                      "vxi11: the port mapper's TCP port (0: none, clients name the core port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    serve->add_flag("--once", options->once, "serve one connection (others are closed as they come) and stop when it closes");
    serve->callback([&app, &program, options] {
        RefuseProgramOptions(app, {"--sim", "--real-time", "--transcript", "--json"});
        // Depends on two options together, so it can only be tested here, after both are parsed.
        if (options->once && options->protocol == "vxi11")
            throw CLI::ValidationError("--once", "serves raw and prologix connections, not vxi11");
        program.status = RunServe(program.options, *options);
    });
}

}  // namespace talvane_cli
