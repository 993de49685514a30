// talvane results add, status and forward: records into the store, and the
// station's queue for the line's server.

#include "StoreCommands.h"

#include <results/Deliver.h>
#include <common/HostName.h>
#include <results/Store.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace talvane_cli {
namespace {

using talvane_results::Added;
using talvane_results::Store;
using talvane_results::StoreError;

// A file's bytes whole, or why it cannot be read.
bool ReadWhole(const std::string& path, std::string& bytes, std::string& why)
{
    // Returns false with why set, phrased to follow "FILE: " in the caller's line; bytes is
    // assigned only on success. An empty file succeeds with empty bytes and is left for the store
    // to judge.
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file is accepted. Any failure lands
    // here, a folder that may not be searched included, hence the question mark in the message.
    if (::stat(path.c_str(), &status) != 0) {
        why = "cannot be read (no such file?)";
        return false;
    }
    // This comes before the open because opening a FIFO that has no writer would block the
    // command.
    if (!S_ISREG(status.st_mode)) {
        why = "is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        why = "cannot be read";
        return false;
    }
    bytes = text.str();
    return true;
}

// Takes microseconds since the Unix epoch and drops the fraction of a second: 1500000 becomes 1
// and prints as 1970-01-01T00:00:01Z.
std::string IsoTime(std::int64_t us)
{
    const std::time_t seconds = std::time_t(us / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

ResultsRun SetUpAdd(CLI::App& command, const ResultsContext& context)
{
    struct Options {
        std::vector<std::string> files;
        std::string stationName;
    };
    // The option bindings point into this object until parsing is done and the run reads it
    // afterwards, so the returned lambda holds a share of it.
    const auto options = std::make_shared<Options>();
    command.add_option("FILE", options->files, "record files (schema 1 or 2), each checked whole before it is stored")
        ->required();
    command.add_option("--station-name", options->stationName,
                       "the bench that ran the schema-1 files among them (default: this host's name)");
    return [options, &context] {
        // The store is opened once, before any file is read. If that throws, no file is tried and
        // the frame reports the error.
        const auto store = Store::Open(context.StoreWhere());
        const std::string stationName = options->stationName.empty() ? talvane_common::HostName() : options->stationName;
        // One bad file does not stop the others, but its status sticks: later successes never set
        // it back. With one new file, one already stored and one unreadable, the summary says 1
        // stored, 1 already there, 1 refused, and the exit status is kResultsRefused.
        int status = kResultsDone;
        std::size_t stored = 0, already = 0, refused = 0;
        for (const std::string& file : options->files) {
            std::string bytes, why;
            if (!ReadWhole(file, bytes, why)) {
                SayResults(file + ": " + why + " (skipped)");
                status = kResultsRefused;
                ++refused;
                continue;
            }
            try {
                if (store->Add(bytes, stationName) == Added::Stored)
                    ++stored;
                else
                    ++already;
            } catch (const StoreError& error) {
                // Only a refusal concerns this file alone. Any other kind would meet the next
                // files too, so it goes up to the frame, which ends the command without the
                // summary line.
                if (error.kind() != StoreError::Kind::Refused)
                    throw;
                SayResults(file + ": " + error.what() + " (skipped, nothing of it stored)");
                status = kResultsRefused;
                ++refused;
            }
        }
        std::cout << "talvane results: " << stored << " stored, " << already << " already there, " << refused
                  << " refused, in " << store->Name() << "\n";
        return status;
    };
}

ResultsRun SetUpStatus(CLI::App& command, const ResultsContext& context)
{
    (void)command;
    // Reads the queue and never opens the store, so it can answer while the line's server is down.
    // The JSON switch is looked up inside the run because it is not yet parsed when the set-up is
    // called.
    return [&context] {
        const std::string where = context.StoreWhere();
        const bool server = talvane_results::IsServerStore(where);
        const talvane_results::QueueStatus queue = talvane_results::ReadQueueStatus(context.QueuePath());
        // The store's name as it may be printed (never a password).
        const std::string name = server ? talvane_results::PrintableWhere(where) : where;
        if (context.program && context.program->options.json) {
            // The keys are the same in every case: oldest_waiting stays null when nothing waits,
            // as there is then no time to format.
            nlohmann::json status = {{"store", name},
                                     {"engine", server ? "postgresql" : "sqlite"},
                                     {"queue", context.QueuePath()},
                                     {"waiting", queue.waiting},
                                     {"oldest_waiting", nullptr},
                                     {"forwarded_kept", queue.forwardedKept}};
            if (queue.waiting)
                status["oldest_waiting"] = IsoTime(queue.oldestWaitingUs);
            std::cout << status.dump() << "\n";
            return kResultsDone;
        }
        std::cout << "store: " << name << (server ? " (the line's server, through the queue)" : " (a SQLite file)")
                  << "\n";
        std::cout << "queue: " << context.QueuePath() << "\n";
        if (queue.waiting == 0)
            std::cout << "waiting: none\n";
        else
            std::cout << "waiting: " << queue.waiting << " record" << (queue.waiting == 1 ? "" : "s") << " since "
                      << IsoTime(queue.oldestWaitingUs) << "\n";
        std::cout << "forwarded, kept until --keep-days: " << queue.forwardedKept << "\n";
        return kResultsDone;
    };
}

ResultsRun SetUpForward(CLI::App& command, const ResultsContext& context)
{
    struct Options {
        int keepDays = 7;
        double timeoutS = 30.0;
    };
    const auto options = std::make_shared<Options>();
    command.add_option("--keep-days", options->keepDays, "forwarded records leave the queue after this many days")
        ->check(CLI::Range(0, 3650))
        ->capture_default_str();
    command.add_option("--timeout", options->timeoutS, "seconds the forwarding may take, connect included")
        ->check(CLI::Range(0.1, 86400.0))
        ->capture_default_str();
    // For a SQLite store there is nothing to forward, which counts as success: a line on standard
    // error and kResultsDone, with the queue left untouched.
    return [options, &context] {
        const std::string where = context.StoreWhere();
        if (!talvane_results::IsServerStore(where)) {
            SayResults("the store " + where + " is a SQLite file: nothing goes through a queue");
            return kResultsDone;
        }
        // The timeout is passed in whole milliseconds, so 2.5 seconds becomes 2500; the range
        // check on the option keeps it at 100 or more.
        const talvane_results::Forwarding forwarding = talvane_results::Forward(
            where, context.QueuePath(), std::int64_t(options->timeoutS * 1000), options->keepDays);
        // The counts are printed before the outcome is tested, so they appear even when the server
        // was not reached.
        std::cout << "talvane results: forwarded " << forwarding.forwarded << ", " << forwarding.waiting
                  << " waiting\n";
        if (!forwarding.reached) {
            SayResults(forwarding.message);
            return kResultsUnusable;
        }
        // Reaching the server is not enough for success. If 5 records went through and 2 still
        // wait, the status is kResultsUnusable, so a scheduled job can see that the queue is not
        // empty.
        return forwarding.waiting == 0 ? kResultsDone : kResultsUnusable;
    };
}

}  // namespace talvane_cli
