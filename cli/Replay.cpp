// talvane replay: a recording played against itself. Each recorded call is
// made again, in order, through the matching of the replay driver, and must
// get back what was recorded (status words, the bytes a read received, the
// descriptor of an open), and a read's ibcntl must be the count of the bytes
// it received; the program then says how many calls it holds. The file is
// streamed: a recording of any length takes the memory of one line.

#include "Program.h"

#include <common/Replayer.h>
#include <common/TraceFile.h>

#include <iostream>
#include <memory>
#include <string>

namespace talvane_cli {
namespace {

using talvane_common::TraceLine;

// Empty when the replayed call gave what the line records; else what differs.
std::string Difference(const TraceLine& recorded, const talvane_common::DriverCall& call, const std::string& received,
                       long descriptor)
{
    const bool failed = (recorded.ibsta & talvane_common::kErr) != 0;
    if (call.Status() != recorded.ibsta)
        return "ibsta " + std::to_string(call.Status()) + ", recorded " + std::to_string(recorded.ibsta);
    if (failed && call.Error() != recorded.iberr)
        return "iberr " + talvane_common::Mnemonic(call.Error()) + ", recorded " +
               talvane_common::Mnemonic(recorded.iberr);
    if (call.Count() != recorded.ibcntl)
        return "ibcntl " + std::to_string(call.Count()) + ", recorded " + std::to_string(recorded.ibcntl);
    if (recorded.call.function == "ibrd" && received != recorded.call.bytes)
        return "received " + talvane_common::Quote(received) + ", recorded " + talvane_common::Quote(recorded.call.bytes);
    if (recorded.hasDescriptor && descriptor != recorded.descriptor)
        return "descriptor " + std::to_string(descriptor) + ", recorded " + std::to_string(recorded.descriptor);
    return std::string();
}

// Empty when the line is whole; else how its ibcntl and the bytes a read
// received disagree.
std::string Inconsistency(const TraceLine& recorded)
{
    if (recorded.call.function != "ibrd" || !recorded.call.hasBytes ||
        recorded.ibcntl == static_cast<long>(recorded.call.bytes.size()))
        return std::string();
    return "ibcntl " + std::to_string(recorded.ibcntl) + " for the " + std::to_string(recorded.call.bytes.size()) +
           " bytes the read received";
}

int CheckRecording(const std::string& file)
{
    // The recording streamed twice at once: the calls a host would make, and
    // what the replayer matches them with.
    talvane_common::Recording recording;
    talvane_common::TraceReader calls;
    std::string why;
    if (!talvane_common::LoadRecording(file, recording, why) || !calls.Open(file, why)) {
        std::cerr << "talvane: " << why << "\n";
        return kReplayUnreadable;
    }
    talvane_common::Replayer replayer(std::move(recording));
    TraceLine recorded;
    std::size_t count = 0;
    while (calls.Next(recorded, why)) {
        ++count;
        talvane_common::DriverCall call(recorded.call);
        std::string received;
        long descriptor = -1;
        std::string difference = Inconsistency(recorded);
        if (difference.empty())
            difference = replayer.Play(call, received, descriptor) ? Difference(recorded, call, received, descriptor)
                                                                    : replayer.Report();
        if (!difference.empty()) {
            std::cerr << "talvane: " << file << " does not replay to itself at call " << count << " (line "
                      << calls.LineNumber() << "): " << difference << "\n";
            return kReplayDiffers;
        }
    }
    if (!why.empty()) {
        std::cerr << "talvane: " << file << ", " << why << "\n";
        return kReplayUnreadable;
    }
    std::cout << file << ": " << count << (count == 1 ? " call" : " calls") << ", each replays to its recorded result\n";
    return kReplayMatches;
}

}  // namespace

void AddReplayCommand(CLI::App& app, Program& program)
{
    auto file = std::make_shared<std::string>();
    CLI::App* replay = app.add_subcommand("replay", "check that a recorded bus trace replays to its own results");
    replay->add_option("FILE", *file, "the recording (a trace of the trace driver)")->required();
    replay->footer(
        "A host replays it with TALVANE_GPIB_LIBRARY naming the replay driver and TALVANE_REPLAY_FILE this file.\n" +
        ExitTable(ExitOf::Replay));
    replay->callback([&app, file, &program] {
        RefuseProgramOptions(app, {"--address", "--sim", "--scenario", "--seed", "--real-time", "--transcript", "--json"});
        program.status = CheckRecording(*file);
    });
}

}  // namespace talvane_cli
