// talvane serve: the simulated tester on a TCP port, as a bench instrument
// with a LAN interface, a GPIB instrument behind a Prologix-style
// GPIB-Ethernet adapter, or a VXI-11 instrument or gateway, is on the
// network. The station driver is loaded and started as for --sim (in real
// time, or in virtual time with --fast), and the server stands on its bus as
// the controller, through the driver's NI-488.2 calls.

#include "Program.h"
#include <cli/station/Simulation.h>

#include <cli/serve/Protocols.h>
#if !defined(_WIN32)
#include <cli/serve/PtyFront.h>
#endif
#include <cli/serve/Server.h>
#include <cli/serve/StopSignal.h>
#include <cli/serve/Vxi11Front.h>

#include <net/HostPort.h>
#include <net/Socket.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace talvane_cli {
namespace {

using talvane_net::Socket;
using talvane_net::SocketResult;

// Runs the simulated tester as a network or pseudo-terminal server until it is stopped.
// AddServeCommand registers the options and checks the combinations CLI11 cannot express by
// itself, then its callback hands them to RunServe. That starts the simulation, takes its bus,
// picks a front (the pseudo-terminal's or the protocol's own), opens the listening sockets, prints
// where they are and gives control to the front's Run. The protocol table behind TesterProtocols
// supplies the accepted names, default ports and help wording, so these follow the table.
struct ServeOptions {
    // Negative means not given, since 0 is a real request: the system picks a port. RunServe puts
    // the protocol's default in its place.
    int port = -1;  // the protocol's own
    std::string listen = "127.0.0.1";
    std::string protocol = "raw";
    // As with port, 0 asks for a port the system picks; only a negative value leaves the handset
    // interface out.
    int handsetPort = -1;  // none
    int portMapperPort = Vxi11Front::kPortMapperPort;  // vxi11; 0 none
    bool once = false;
    bool fast = false;  // virtual time, for load and soak runs
    // --pty: a USB-serial controller on a pseudo-terminal, with its bad days.
    bool pty = false;
    std::string ptyLink;
    std::string dialect = "prologix";
    bool rebootOnOpen = false;
    // Zero here and in the two counts below can only mean not given, because their options accept
    // values from 1 up.
    unsigned noise = 0;
    unsigned stallAfter = 0;
    unsigned unplugAfter = 0;
};

// Also the list --protocol is checked against, which is why a name that passed the check can be
// looked up without testing for null.
std::vector<std::string> ProtocolNames()
{
    std::vector<std::string> names;
    for (const Protocol& protocol : TesterProtocols())
        names.push_back(protocol.name);
    return names;
}

// "raw or prologix", as many as there are.
std::string ProtocolChoice()
{
    const std::vector<std::string> names = ProtocolNames();
    std::string text;
    // With raw, prologix and vxi11 this gives "raw, prologix or vxi11": nothing goes before the
    // first name, " or " before the last and a comma before those between. A single name stands
    // alone.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// "raw and prologix": the protocols --once takes.
std::string OnceChoice()
{
    std::string text;
    for (const Protocol& protocol : TesterProtocols())
        if (protocol.once)
            text += (text.empty() ? "" : " and ") + std::string(protocol.name);
    return text;
}

// "5025 raw, 1234 prologix".
std::string DefaultPorts()
{
    std::string text;
    for (const Protocol& protocol : TesterProtocols())
        text += (text.empty() ? "" : ", ") + std::to_string(protocol.defaultPort) + " " + protocol.name;
    return text;
}

// The address as --listen takes it: an IPv6 address bare or in brackets.
std::string Unbracketed(const std::string& address)
{
    // The length test comes first because front and back need a non-empty string. "[::1]" has 5
    // characters, so 3 are kept from index 1: "::1". An address with only one of the brackets is
    // returned unchanged.
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        return address.substr(1, address.size() - 2);
    return address;
}

// Returns the exit status, with failures told on standard error. The locals go in reverse order of
// declaration: the server first, then the handset socket, the front, and last the station and its
// bus. Keep that order when adding one.
int RunServe(const ProgramOptions& program, const ServeOptions& options)
{
    SimulationOptions simulation;
    simulation.scenario = program.scenario;
    simulation.seed = program.seed;
    simulation.address = program.address;
    // Real time is the default here and only --fast turns it off; the program's own realTime is
    // not read, so the callback refuses --real-time.
    simulation.realTime = !options.fast;
    std::string error;
    StationBus bus;
    // The bus is asked for only after a successful start. SimulationBus is given no error string,
    // so an empty one selects the message about the bus.
    if (!StartSimulation(simulation, error) || !SimulationBus(bus)) {
        std::cerr << "talvane: " << (error.empty() ? "the simulated station has no bus" : error) << "\n";
        return kServeNoSimulation;
    }
    const Protocol& protocol = *FindProtocol(options.protocol);  // the option takes no other name
    BusPort station(bus);
    const SessionContext context{station, program.address, &SimulationHandsetLevel};
    std::unique_ptr<Front> front;
#if !defined(_WIN32)
    if (options.pty) {
        PtyOptions pty;
        pty.link = options.ptyLink;
        pty.dialect = talvane_common::ControllerNamed(options.dialect);  // the option takes no other name
        pty.rebootOnOpen = options.rebootOnOpen;
        pty.noise = options.noise;
        pty.stallAfter = options.stallAfter;
        pty.unplugAfter = options.unplugAfter;
        pty.seed = program.seed;
        front = std::make_unique<PtyFront>(context, pty);
    }
#endif
    // Still empty without --pty, and in a Windows build at this point in every case, so the
    // protocol's own factory makes the front.
    if (!front)
        front = protocol.front(protocol, context);
    const std::string listen = Unbracketed(options.listen);
    // The test is >= 0 and not > 0, so that an explicit 0 reaches the front instead of turning
    // into the default port.
    const FrontAddress address{listen, options.port >= 0 ? options.port : protocol.defaultPort,
                               options.portMapperPort};
    Socket handset;
    bool listening = front->Listen(address, error);
    // The handset's socket is tried only once the front listens; otherwise its result would
    // overwrite the front's error text. The cast below loses nothing, as the option's range ends
    // at 65535.
    if (listening && options.handsetPort >= 0) {
        const SocketResult opened =
            talvane_net::Listen(listen, static_cast<unsigned short>(options.handsetPort), handset);
        listening = opened.Ok();
        error = opened.text;
    }
    if (!listening) {
        // The sockets' own words say what failed and where.
        std::cerr << "talvane: " << error << "\n";
        return kServeCannotListen;
    }
    // Comes before the lines are printed, so that a script may send its stop signal as soon as it
    // has read them.
    CatchStopSignals();
    for (const std::string& line : front->Listening(listen))
        std::printf("talvane serve: %s\n", line.c_str());
    // The port is asked of the open socket, not taken from the option, so that --handset-port 0
    // prints the port actually picked.
    if (handset.IsOpen())
        std::printf("talvane serve: handset test interface on %s\n",
                    talvane_net::JoinHostPort(listen, talvane_net::LocalPort(handset)).c_str());
    // Standard output to a pipe or file is normally buffered in full; without the flush, a script
    // waiting for these lines would not see them while the server runs.
    std::fflush(stdout);

    Server server(context, options.once);
    // Blocks for as long as the server serves. A null handset tells the front that there is no
    // such interface.
    front->Run(server, handset.IsOpen() ? &handset : nullptr);
    return kServeStopped;
}

}  // namespace

void AddServeCommand(CLI::App& app, Program& program)
{
    CLI::App* serve = app.add_subcommand("serve", "offer the simulated tester on a TCP port (SCPI raw socket, GPIB-Ethernet adapter or VXI-11 instrument)");
    serve->footer(
        "The simulated tester (the program's --scenario and --seed, --address its GPIB address, in real time\n"
        "unless --fast) on TCP, on 127.0.0.1 unless --listen names another address. At start one line on standard\n"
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
        "--portmapper-port (111, printed on a second line; 0: none); where the system's port mapper (rpcbind)\n"
        "holds that port, the core channel is registered with it until the server stops. Devices inst0 (the\n"
        "tester) and gpib0,N or gpib0,N,M; END travels with the last byte of each message. No interrupt\n"
        "channel, no SRQ. At most 16 links a connection; when 128 connections are open, the one with no call\n"
        "for 30 s or longer makes room for a new one.\n"
        "\n"
        "Every connection is a session of its own with the one tester: its state is shared, as with one\n"
        "instrument on a bench. A raw message and its reply are one exchange, never mixed with another\n"
        "client's. At most 64 sessions at once; one more is closed as soon as it connects. A line longer\n"
        "than 64 KiB (the CR of a CR LF not counted) closes its connection; a line that a client leaves\n"
        "unended when it disconnects is never delivered. Ctrl-C or SIGTERM closes every session and stops\n"
        "the server.\n"
        "\n"
        "--handset-port: the simulated handset's own test interface, one request a line: \"PCL N\" sets the\n"
        "power control level it transmits at in non-signalling test mode, answered \"OK\" (else \"ERR ...\").\n"
        "\n"
        "--pty (the prologix protocol, not on Windows): a USB-serial GPIB controller on a pseudo-terminal in\n"
        "place of TCP, printed as \"talvane serve: serial controller on /dev/pts/N\" (again after an unplug);\n"
        "--dialect prologix answers as the commercial controller, ar488 as the open-hardware board (its memory\n"
        "written at every ++savecfg, read_tmo_ms up to 32000). --handset-port still serves on TCP. The bad days:\n"
        "--reboot-on-open, --noise N, --stall-after N, --unplug-after N (with --pty-link).\n" +
        ExitTable(ExitOf::Serve));
    // CLI11 keeps references to these fields and writes them while parsing, after this function
    // has returned. The callback's copy of the pointer keeps them alive until then.
    const auto options = std::make_shared<ServeOptions>();
    // The range is checked on values given on the command line only, so the default of -1 passes
    // although it lies outside.
    serve->add_option("--port", options->port, "TCP port (default " + DefaultPorts() + "; 0: the system picks)")
        ->check(CLI::Range(0, 65535));
    serve->add_option("--listen", options->listen, "the address to listen on (an IPv6 one bare or in brackets)")
        ->capture_default_str();
    serve->add_option("--protocol", options->protocol, ProtocolChoice())
        ->check(CLI::IsMember(ProtocolNames()))
        ->capture_default_str();
    serve->add_option("--handset-port", options->handsetPort,
                      "also offer the handset's test interface on this TCP port (0: the system picks)")
        ->check(CLI::Range(0, 65535));
    serve->add_option("--portmapper-port", options->portMapperPort,
                      "vxi11: the port mapper's TCP port (0: none, clients name the core port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    serve->add_flag("--fast", options->fast,
                    "virtual time: the tester's delays take no real time, its clock moves with the bus only (for load "
                    "and soak runs)");
    serve->add_flag("--once", options->once, "serve one connection (others are closed as they come) and stop when it closes");
#if !defined(_WIN32)
    CLI::Option* pty = serve->add_flag(
        "--pty", options->pty,
        "prologix: serve the adapter protocol as a USB-serial GPIB controller on a pseudo-terminal, printed as "
        "\"talvane serve: serial controller on /dev/pts/N\"");
    // A pseudo-terminal takes the place of the TCP port, so giving either option together with
    // --pty is a usage error.
    pty->excludes("--port")->excludes("--once");
    serve->add_option("--pty-link", options->ptyLink,
                      "with --pty: a symbolic link at this path to the port, which follows it when it is unplugged")
        ->needs(pty);
    // The need for --pty applies only when the option is given; its default does not call for it.
    serve->add_option("--dialect", options->dialect, "with --pty: answer as this family of USB-serial controller")
        ->check(CLI::IsMember({"prologix", "ar488"}))
        ->needs(pty)
        ->capture_default_str();
    serve->add_flag("--reboot-on-open", options->rebootOnOpen,
                    "with --pty: the board restarts when its port opens, the bytes of its first 2 s lost")
        ->needs(pty);
    serve->add_option("--noise", options->noise, "with --pty: one byte in N, either way, lost or flipped in one bit")
        ->check(CLI::Range(1u, 1000000000u))
        ->needs(pty);
    serve->add_option("--stall-after", options->stallAfter, "with --pty: no answer to anything after N lines of the host")
        ->check(CLI::Range(1u, 1000000000u))
        ->needs(pty);
    // Looked up by name because needs takes the option itself. It must stay after --pty-link is
    // added, as get_option throws for an unknown name.
    CLI::Option* link = serve->get_option("--pty-link");
    serve->add_option("--unplug-after", options->unplugAfter,
                      "with --pty and --pty-link: after N lines of the host the port goes away, and a new one opens "
                      "at the link 1 s later")
        ->check(CLI::Range(1u, 1000000000u))
        ->needs(pty)
        ->needs(link);
#endif
    // Runs once the command line is parsed, when the options can be judged together. A
    // ValidationError thrown here leaves through CLI11's parse like its own usage errors, before
    // any simulation starts.
    serve->callback([&app, &program, options, serve] {
        // RunServe reads only the scenario, seed and address of the program's options; the others
        // are refused so that they are not silently ignored.
        RefuseProgramOptions(app, {"--sim", "--real-time", "--transcript", "--json"});
        // --pty alone serves the one protocol it can.
        if (options->pty && serve->count("--protocol") == 0)
            options->protocol = "prologix";
        // Fails only when --protocol was typed: --pty alone has just been switched from raw to
        // prologix, while --pty --protocol raw ends here.
        if (options->pty && options->protocol != "prologix")
            throw CLI::ValidationError("--pty", "serves the adapter protocol (--protocol prologix), not " + options->protocol);
        // Whether one connection can be served is the protocol's own property, so it is read from
        // the table and not compared by name.
        if (options->once && !FindProtocol(options->protocol)->once)
            throw CLI::ValidationError("--once", "serves " + OnceChoice() + " connections, not " + options->protocol);
        program.status = RunServe(program.options, *options);
    });
}

}  // namespace talvane_cli
