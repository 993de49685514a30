// Running the demo plan and reporting it.

#include "Demo.h"

#include <cli/station/BusFaces.h>
#include <cli/demo/DemoPlan.h>
#include "DemoStore.h"
#include "JsonText.h"
#include <cli/demo/Limits.h>
#include "Program.h"
#include <cli/demo/Progress.h>
#include <cli/station/RemoteHandset.h>
#include <cli/demo/Results.h>
#include <cli/station/Simulation.h>
#include <cli/station/StationProbe.h>
#include <cli/serve/StopSignal.h>
#include "Words.h"

#include <talvane/Hooks.h>
#include <talvane/talvane_c.h>

#include <cli/profile/PlanProfile.h>
#include <cli/profile/ProfilePage.h>

#include <results/Deliver.h>

#include <net/HostPort.h>

#include <common/CallLine.h>
#include <common/HostName.h>
#include <common/OutputFile.h>
#include <common/TraceFile.h>
#include <common/WallClock.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

namespace talvane_cli {
namespace {

constexpr int kDemoAddress = 4;  // the flat functions talk to address 4 only

std::string TranscriptText()
{
    std::string text;
    for (const std::string& line : SimulationTranscript())
        text += line + "\n";
    return text;
}

std::string TesterLine(const std::string& identity) { return "tester: " + talvane_common::Printable(identity); }

// The files the run writes: tried before the run, so that a path that cannot
// be written costs no plan's time, and finished after it (OutputFile.h: a
// regular file written beside itself and renamed, anything else held open
// from the try). The recording is the trace driver's, in a file beside its
// name until the run is over.
struct RunOutputs {
    talvane_common::WriteStop stop{&StopAsked};
    talvane_common::OutputFile json, trace, profile, record;
};

bool OpenOutput(const std::string& path, talvane_common::OutputFile& output, RunOutputs& outputs, bool another)
{
    if (path.empty())
        return true;
    std::string why;
    if (another ? output.OpenForAnother(path, why) : output.Open(path, why, &outputs.stop))
        return true;
    std::cerr << "talvane: " << why << " (checked before the run)\n";
    return false;
}

bool OpenOutputs(const DemoOptions& options, RunOutputs& outputs)
{
    return OpenOutput(options.jsonFile, outputs.json, outputs, false) &&
           OpenOutput(options.traceFile, outputs.trace, outputs, false) &&
           OpenOutput(options.profileFile, outputs.profile, outputs, false) &&
           OpenOutput(options.recordFile, outputs.record, outputs, true);
}

// Writes an output whole and ends it; false, said on standard error, when it
// could not be (an earlier file of its name is then left as it was).
bool FinishOutput(talvane_common::OutputFile& output, const std::string& text)
{
    std::string why;
    if (output.Write(text, why) && output.Finish(why))
        return true;
    std::cerr << "talvane: " << why << "\n";
    return false;
}

// The recording is kept when the trace driver wrote it whole: every line a
// trace line, at least one call, the last line ended. A recording the trace
// driver could not write (it said why on standard error) makes the run not
// done, and an earlier file of its name is left as it was.
bool FinishRecording(talvane_common::OutputFile& record)
{
    talvane_common::TraceReader reader;
    talvane_common::TraceLine line;
    std::string why;
    std::size_t calls = 0;
    if (reader.Open(record.WritingPath(), why))
        while (reader.Next(line, why))
            ++calls;
    if (why.empty() && calls == 0)
        why = "it holds no driver call";
    if (why.empty()) {
        std::ifstream file(record.WritingPath(), std::ios::binary | std::ios::ate);
        const std::streamoff size = file.tellg();
        char last = 0;
        if (!file || size <= 0 || !file.seekg(size - 1).get(last) || last != '\n')
            why = "its last line is cut short";
    }
    if (why.empty() && record.Finish(why))
        return true;
    record.Abandon();
    std::cerr << "talvane: the recording " << record.Path() << " was not written whole: " << why << "\n";
    return false;
}

// The station the plan runs on: the simulated one, or one on the network
// reached through the LAN driver, with the hooks that go with it.
bool StartStation(const DemoOptions& options, const RunOutputs& outputs, RemoteHandset& handset, PlanHooks& hooks,
                  std::string& error)
{
    if (!options.station.empty()) {
        std::string host;
        unsigned short port = 0;
        std::string why;
        if (!IsSerialDevice(options.station) &&
            (!talvane_net::SplitHostPort(options.station, host, port, why) || port == 0)) {
            error = "--station " + options.station + ": " + (why.empty() ? "HOST:PORT with a port" : why);
            return false;
        }
        if (!StationOverLan(options.station, options.stationProtocol, error) ||
            (!options.handset.empty() && !handset.Connect(options.handset, error)))
            return false;
        hooks = PlanHooks{[&handset](long level) { handset.Level(level); }, &HostNow, &HostPass};
        HostNow();  // the clock starts with the run
    } else {
        SimulationOptions simulation;
        simulation.scenario = options.scenario;
        simulation.seed = options.seed;
        simulation.address = kDemoAddress;
        simulation.realTime = !options.fast;
        simulation.handsetSerial = options.handsetSerial;
        if (!StartSimulation(simulation, error))
            return false;
        hooks = PlanHooks{&SimulationHandsetLevel, &SimulationNow, &SimulationPass};
    }
    return (!outputs.record.IsOpen() || RecordBusTo(outputs.record.WritingPath(), error)) &&
           (options.replayFile.empty() || ReplayBusFrom(options.replayFile, error));
}

// --pace status or status:MS: the library's status pacing at its own interval
// or at MS (1 to 60000); false for any other text.
bool PaceInterval(const std::string& text, unsigned long& paceMs)
{
    const std::string word = "status";
    int interval = 0;
    if (text == word) {
        paceMs = TALVANE_STATUS_PACING_DEFAULT;
        return true;
    }
    if (text.compare(0, word.size() + 1, word + ":") != 0 ||
        !WholeNumber(text.substr(word.size() + 1), 1, 60000, interval))
        return false;
    paceMs = static_cast<unsigned long>(interval);
    return true;
}

// --station's check: a serial controller's port, or HOST:PORT.
CLI::Validator StationAddress()
{
    return CLI::Validator(
        [](std::string& value) {
            std::string host;
            unsigned short port = 0;
            std::string why;
            if (IsSerialDevice(value) || (talvane_net::SplitHostPort(value, host, port, why) && port != 0))
                return std::string();
            return value + ": wants HOST:PORT with its port, or a serial controller's port (/dev/ttyUSB0, COM5)" +
                   (why.empty() ? std::string() : " (" + why + ")");
        },
        "HOST:PORT|DEVICE");
}

// A HOST:PORT option's check: a usage error for a value without its port.
CLI::Validator HostAndPort()
{
    return CLI::Validator(
        [](std::string& value) {
            std::string host;
            unsigned short port = 0;
            std::string why;
            if (talvane_net::SplitHostPort(value, host, port, why) && port != 0)
                return std::string();
            return value + ": " + (why.empty() ? "wants HOST:PORT, with its port" : why);
        },
        "HOST:PORT");
}

// Before the plan: the files it writes, its limits, when it began, the
// station it runs on and the library's pacing. False, said on standard
// error, when the run cannot be made.
bool Prepare(const DemoOptions& options, RunOutputs& outputs, DemoLimits& limits, RunFacts& record,
             RemoteHandset& handset, PlanHooks& hooks)
{
    if (!OpenOutputs(options, outputs))
        return false;
    std::string error;
    if (!LoadLimits(options.limitsFile, limits, error)) {
        std::cerr << "talvane: " << error << "\n";
        return false;
    }
    record.timestamp = options.startedAt.empty() ? talvane_common::UtcTimestampText(std::chrono::system_clock::now())
                                                 : options.startedAt;
    if (!StartStation(options, outputs, handset, hooks, error)) {
        std::cerr << "talvane: " << error << "\n";
        return false;
    }
    if (options.paceMs != 0)
        TalvaneSetStatusPacing(options.paceMs);
    return true;
}

// The banner: what is tested, where, and on which clock.
void Announce(const DemoOptions& options)
{
    if (!options.station.empty()) {
        std::printf("talvane demo: production test of the handset at the station %s\n", options.station.c_str());
        // Only its own test interface sets the level a handset transmits at in
        // non-signalling mode.
        if (options.handset.empty())
            std::printf("talvane demo: without --handset the handset's power control levels are not set: the "
                        "calibration measures it at whatever level it was left at\n");
    } else if (!options.replayFile.empty()) {
        std::printf("talvane demo: production test played back from the recording %s%s\n",
                    options.replayFile.c_str(), options.fast ? ", virtual time" : "");
    } else {
        std::printf("talvane demo: production test of a simulated handset (scenario %s, seed %u%s)\n",
                    options.scenario.c_str(), options.seed, options.fast ? ", virtual time" : "");
    }
    std::fflush(stdout);
}

// A station that speaks another protocol is named now, not after every
// check of the plan has waited out its time-out. False, said on standard
// error, when the station does not answer.
bool StationAnswersFirst(const DemoOptions& options)
{
    if (options.station.empty())
        return true;
    std::string error;
    if (IsSerialDevice(options.station)) {
        std::string named;
        if (!ControllerAnswers(options.station, named, error)) {
            std::cerr << "talvane: " << error << "\n";
            return false;
        }
        std::printf("talvane demo: the station's controller: %s\n", named.c_str());
        std::fflush(stdout);
    } else if (!StationAnswers(options.station, options.stationProtocol, error)) {
        std::cerr << "talvane: " << error << "\n";
        return false;
    }
    return true;
}

// The steps after the watch is made, below RunDemo.
void Watch(talvane_profile::PlanWatch& watch, PlanHooks& hooks);
PlanOutcome RunShown(PlanHooks& hooks, const DemoLimits& limits, bool terminal);
void Report(const PlanOutcome& outcome, const RunSummary& summary, unsigned long long busMs, bool remote,
            bool terminal);
bool KeepRecord(const DemoOptions& options, RunOutputs& outputs, RunFacts& record, const DemoLimits& limits,
                const PlanOutcome& outcome, unsigned long long busMs);
bool KeepProfile(const DemoOptions& options, talvane_common::OutputFile& page, const talvane_profile::PlanWatch& watch,
                 const PlanOutcome& outcome, const RunSummary& summary, unsigned long long busMs);
int ExitStatus(const PlanOutcome& outcome, const RunSummary& summary, bool written);

}  // namespace

int RunDemo(const DemoOptions& options)
{
    RunOutputs outputs;
    DemoLimits limits;
    RunFacts record;  // the results record's: when the run began
    RemoteHandset handset;
    PlanHooks hooks;
    if (!Prepare(options, outputs, limits, record, handset, hooks))
        return kDemoNotDone;
    Announce(options);
    if (!StationAnswersFirst(options))
        return kDemoNotDone;

    const bool remote = !options.station.empty();
    // The plan's hold of the call gives way to a stop; the watch below sees it whole.
    hooks.pass = GivingWayToStop(hooks.pass, &StopAsked);
    // With --profile the plan runs watched: its steps, the library's sleeps
    // and its holds go to the watch on the way.
    talvane_profile::PlanWatch watch(talvane_profile::PlanClock{
        hooks.now, remote || !options.fast ? &talvane_profile::SleepForReal : &SimulationSleep,
        remote ? std::function<unsigned long long()>() : &SimulationTranscriptLength});
    const bool profiled = !options.profileFile.empty();
    if (profiled)
        Watch(watch, hooks);
    const bool terminal = IsTerminal(stdout);
    const PlanOutcome outcome = RunShown(hooks, limits, terminal);
    const unsigned long long busMs = hooks.now();
    const RunSummary summary = Summarise(outcome.results);
    Report(outcome, summary, busMs, remote, terminal);

    bool written = KeepRecord(options, outputs, record, limits, outcome, busMs);
    if (!options.traceFile.empty())
        written = FinishOutput(outputs.trace, TranscriptText()) && written;
    if (profiled)
        written = KeepProfile(options, outputs.profile, watch, outcome, summary, busMs) && written;
    if (outputs.record.IsOpen())
        written = FinishRecording(outputs.record) && written;
    return ExitStatus(outcome, summary, written);
}

namespace {

// The plan's steps, the library's sleeps and its holds, to the watch.
void Watch(talvane_profile::PlanWatch& watch, PlanHooks& hooks)
{
    watch.Start();
    hooks.step = [&watch](const std::string& name) { watch.Step(name); };
    hooks.pass = [&watch, pass = hooks.pass](unsigned long milliseconds) { watch.Hold(milliseconds, pass); };
}

// The plan itself. On a terminal the tester's identity and each step's rows
// appear as the plan goes; elsewhere they are printed whole once it is over
// (Report).
PlanOutcome RunShown(PlanHooks& hooks, const DemoLimits& limits, bool terminal)
{
    Progress progress(terminal);
    hooks.identified = [&progress](const std::string& identity) {
        if (!identity.empty())
            progress.Line(TesterLine(identity));
    };
    // Ctrl-C or SIGTERM stops the plan after its bus call in progress;
    // what was measured is still printed and written.
    CatchStopSignals();
    hooks.stopAsked = &StopAsked;
    return RunPlan(hooks, progress, limits.set);
}

// The table (unless it was shown as the plan went) and the verdict.
void Report(const PlanOutcome& outcome, const RunSummary& summary, unsigned long long busMs, bool remote,
            bool terminal)
{
    if (!terminal) {
        if (!outcome.identity.empty())
            std::printf("%s\n", TesterLine(outcome.identity).c_str());
        std::printf("\n%s", FormatTable(outcome.results).c_str());
    }
    std::printf("\n");
    if (outcome.stopped)
        std::printf("STOPPED (Ctrl-C or SIGTERM): %d of %zu checks and measurements made passed; the rest of the "
                    "plan was not run\n", summary.passed, outcome.made);
    else if (!outcome.done)
        std::printf("NOT DONE: the tester did not answer the connection\n");
    else
        std::printf("%s", FormatSummary(summary, busMs, !remote).c_str());
    std::fflush(stdout);
}

// The results record, to --json and to the station's store; true when each
// of them was written (or none was asked for).
bool KeepRecord(const DemoOptions& options, RunOutputs& outputs, RunFacts& record, const DemoLimits& limits,
                const PlanOutcome& outcome, unsigned long long busMs)
{
    const std::string store = StoreOf(options);
    if (options.jsonFile.empty() && store.empty())
        return true;
    const bool remote = !options.station.empty();
    record.library = talvane_version();
    record.station = remote ? options.station
                     : !options.replayFile.empty()
                         ? "recording " + options.replayFile
                         : "simulated (scenario " + options.scenario + ", seed " + std::to_string(options.seed) + ")";
    record.tester = outcome.identity;
    record.clock = remote ? "wall" : "bus clock of the simulated station";
    record.done = outcome.done;
    record.stopped = outcome.stopped;
    record.onBusClock = !remote;
    record.busMs = busMs;
    record.stationName = options.stationName.empty() ? talvane_common::HostName() : options.stationName;
    record.product = options.product;
    record.handsetSerial = options.handsetSerial;
    record.hasLimitSet = true;
    record.limitSet = LimitSetFactsOf(limits);
    record.id = NewRecordId();
    const std::string text = JsonText(RecordJson(record, outcome.results), 2) + "\n";
    bool written = true;
    if (!options.jsonFile.empty())
        written = FinishOutput(outputs.json, text) && written;
    // A record that could not be kept on the station leaves the run not done.
    if (!store.empty())
        written = StoreRecord(store, options.queueFile, record.stationName, text) && written;
    return written;
}

// The --profile page: the watch's events over the plan's results (and, on
// the simulated station, its transcript).
bool KeepProfile(const DemoOptions& options, talvane_common::OutputFile& page, const talvane_profile::PlanWatch& watch,
                 const PlanOutcome& outcome, const RunSummary& summary, unsigned long long busMs)
{
    const bool remote = !options.station.empty();
    talvane_profile::PlanRun run;
    run.what = "talvane demo " +
               (remote ? "at the station " + options.station
                       : "on the simulated station, scenario " + options.scenario + ", seed " +
                             std::to_string(options.seed) + (options.fast ? ", virtual time" : ", real time")) +
               ": " + std::to_string(summary.passed) + " of " + std::to_string(outcome.results.size()) + " passed";
    run.events = watch.Events();
    run.results = outcome.results;
    if (!remote) {
        run.transcript = SimulationTranscript();
        run.transcriptLength = SimulationTranscriptLength();
    }
    run.end = busMs;
    run.clock = remote ? "the host's steady clock" : options.fast ? "the bus clock" : "the bus clock, in real time";
    return FinishOutput(page, talvane_profile::ProfilePage(talvane_profile::PlanTimeline(run)));
}

// Not done when the plan did not run whole or a file was not written; else
// passed or failed by the verdicts.
int ExitStatus(const PlanOutcome& outcome, const RunSummary& summary, bool written)
{
    if (!outcome.done || outcome.stopped || !written)
        return kDemoNotDone;
    return summary.failed == 0 ? kDemoPassed : kDemoFailed;
}

}  // namespace

void AddDemoCommand(CLI::App& app, Program& program)
{
    CLI::App* demo =
        app.add_subcommand("demo", "run a production-test plan of a simulated handset and print its results");
    demo->footer(
        "On the simulated tester at GPIB address 4, through the flat functions, CTalvaneTool and GSMWT4400:\n"
        "connect and identify; non-signalling calibration (generator, analyser, coupling-loss table, transmit\n"
        "power over GSM 900 PCL 5-19, phase error); a GSM call (phase and frequency error, power versus time\n"
        "and level, ORFS, BER, RX level); an EGPRS packet connection (attach, transfer, EMA, power versus\n"
        "level and time, handover to PCS 1900); release and disconnect. Each result is checked against the\n"
        "GSM conformance limit the program states (3GPP TS 45.005 and TS 45.008). The simulated station\n"
        "takes the program's --scenario and --seed. With --station the plan runs on a station on the network\n"
        "(talvane serve --protocol prologix, with --handset at its --handset-port), in real time, or through a\n"
        "USB-serial GPIB controller at a port (--station /dev/ttyUSB0 or COM5; talvane serve --pty).\n" +
        ExitTable(ExitOf::Demo));
    const auto options = std::make_shared<DemoOptions>();
    CLI::Option* fast =
        demo->add_flag("--fast", options->fast, "run in virtual time: the tester's waits take no real time");
    demo->add_option("--json", options->jsonFile, "write the results to this file as JSON");
    CLI::Option* trace = demo->add_option("--trace", options->traceFile, "write the bus transcript to this file");
    demo->add_option("--profile", options->profileFile,
                     "write where the plan's time went to this file: one HTML page, a timeline per step and its sums");
    demo->add_option("--pace", options->pace,
                     "status: the library's status waits become polls of the tester's status every 20 ms (status:MS "
                     "every MS ms) within the same ceilings, their queries' time included: the same verdicts, "
                     "sooner and never later on the tester's clock; settles stay")
        ->check(CLI::Validator(
            [](std::string& value) {
                unsigned long interval = 0;
                return PaceInterval(value, interval) ? std::string()
                                                     : value + ": wants status, or status:MS with MS from 1 to 60000";
            },
            "status[:MS]"));
    CLI::Option* record = demo->add_option(
        "--record", options->recordFile, "record the run's driver calls to this file through the trace driver");
    CLI::Option* replay = demo->add_option(
        "--replay", options->replayFile,
        "play a recording back through the replay driver in place of the simulated station");
    replay->excludes(record);
    CLI::Option* station = demo->add_option(
        "--station", options->station,
        "HOST:PORT: run on a station on the network, a GPIB-Ethernet adapter of the Prologix kind (such as talvane "
        "serve --protocol prologix), through the LAN driver, in real time; or DEVICE, a USB-serial GPIB controller's "
        "port (/dev/ttyUSB0, COM5; such as talvane serve --protocol prologix --pty), named from its ++ver answer")
        ->check(StationAddress());
    station->excludes(fast)->excludes(trace)->excludes(replay);
    demo->add_option("--station-protocol", options->stationProtocol,
                     "with --station: prologix, or vxi11 (a VXI-11 gateway's core port, such as talvane serve --protocol vxi11); "
                     "a station that gives no answer in it within 3 s (++ver, the RPC null call) ends the run, not done")
        ->check(CLI::IsMember({"prologix", "vxi11"}))
        ->needs(station)
        ->capture_default_str();
    demo->add_option("--handset", options->handset,
                     "HOST:PORT: with --station, the handset's test interface (talvane serve --handset-port) that sets its "
                     "power control levels for the calibration; without it they are not set (said before the plan)")
        ->check(HostAndPort())
        ->needs(station);
    // The results record's and the store's.
    demo->add_option("--station-name", options->stationName,
                     "which bench runs the plan, as the results record and the store name it (default: the host's name)");
    demo->add_option("--product", options->product, "the handset model, for the results record (default: null)");
    demo->add_option("--handset-serial", options->handsetSerial,
                     "the handset's serial, for the results record; on the simulated station it chooses the handset too "
                     "(its own offsets: TALVANE_SIM_HANDSET_SERIAL)");
    demo->add_option("--limits", options->limitsFile,
                     "judge by this limit file in place of the demo's own (installed as share/talvane/demo-limits.json); "
                     "it must give every measurement of the plan in the plan's unit");
    CLI::Option* storeOption = demo->add_option(
        "--store", options->store,
        "store the results record: in a SQLite file (alone: talvane-results.db in the working folder), or at "
        "postgresql://USER@HOST:PORT/DB through the queue (default: TALVANE_RESULTS, else nowhere)")
        ->expected(0, 1);
    demo->add_option("--queue", options->queueFile,
                     "with a PostgreSQL store: the station's queue in front of it (default talvane-queue.db)");
    // The line's shift clock (talvane line): not for a station's own use.
    demo->add_option("--started-at", options->startedAt, "when the record says the run began, UTC ISO 8601")
        ->group("")
        ->check(CLI::Validator(
            [](std::string& value) {
                return RecordTimestamp(value) ? std::string() : value + ": wants 2027-01-04T06:00:00+00:00";
            },
            "TIME"));
    // The demo's tester is the simulated one at address 4, in virtual time with
    // --fast; its results go to the --json file.
    demo->callback([&app, &program, options, storeOption] {
        RefuseProgramOptions(app, {"--address", "--sim", "--real-time", "--transcript", "--json"});
        // A station on the network is whatever it is, and a recording is what
        // it recorded: neither has a scenario of ours to choose.
        if (!options->station.empty() || !options->replayFile.empty())
            RefuseProgramOptions(app, {"--scenario", "--seed"});
        options->scenario = program.options.scenario;
        options->seed = program.options.seed;
        if (!options->pace.empty())
            PaceInterval(options->pace, options->paceMs);
        if (storeOption->count() > 0 && options->store.empty())
            options->store = talvane_results::kDefaultStore;
        if (IsSerialDevice(options->station) && options->stationProtocol != "prologix")
            throw CLI::ValidationError("--station-protocol",
                                       "a serial controller speaks prologix, not " + options->stationProtocol);
        program.status = RunDemo(*options);
    });
}

}  // namespace talvane_cli
