#pragma once
// The averaged-array fetch, the one exchange behind every transmitter power,
// modulation and spectrum reading of the manager, the calibration tool and the
// signalling driver: the measurement line, the statistic of the array asked
// for, its reply read, split at commas and checked for its field count. What
// differs between the surfaces is a parameter of the fetch: how each line goes
// out, how the statistic is spelled, the pause before a plain read, where the
// replies land, and whether a failed step ends the fetch.

#include "Link.h"
#include "ReplyFields.h"

#include <src/platform/Sleep.h>

#include <functional>

namespace talvane {
namespace exchange {

// The statistics of the last array measurement as the calibration tool and
// the signalling driver ask for them. The manager's average goes out without
// the leading colon ("CALC:MAV?"), from a constant of its own.
constexpr char kAverageStatistic[] = ":CALC:MAV?";
constexpr char kMaximumStatistic[] = ":CALC:MMAX?";

// How a line goes out: written alone, or as a query whose reply is read.
enum class Send { Write, Query };

struct ArrayFetch {
    // The measurement line as the caller composed it; null when the caller
    // started the measurement itself.
    const char* measurement = nullptr;
    Send measurementSend = Send::Write;
    // Where the reply of a measurement query lands (not looked at here).
    char* measurementReply = nullptr;
    int measurementCount = 0;
    // The statistic, spelled as the surface sends it (":CALC:MAV?",
    // ":CALC:MMAX?", "CALC:MAV?"), or a measurement query read again.
    const char* statistic = nullptr;
    // Query, or Write and then a plain read after the pause (of 0 ms: none).
    Send statisticSend = Send::Query;
    FixedWait pause{{nullptr, nullptr}, 0, false};
    // Where the statistic's reply lands: count bytes for a query, size bytes
    // with the NUL for a plain read.
    char* reply = nullptr;
    int replyCount = 0;
    // The manager's fetch goes on after a failed step, its result being fixed;
    // every other fetch ends at the first failed step.
    bool goesOnAfterFailure = false;
};

// Sends the lines of the fetch and reads the statistic's reply. between, when
// given, runs after the measurement line; false from it ends the fetch before
// the statistic is asked for. True when every step went through (for a fetch
// that goes on after a failure, false when any step failed).
bool FetchStatistic(const Link& link, const ArrayFetch& fetch, const std::function<bool()>& between = {});

enum class FetchOutcome {
    Complete,  // the reply holds the fields asked for
    Short,     // every step went through, the reply holds too few fields
    Failed,    // a step failed, or between ended the fetch
};

// FetchStatistic, then the reply split into fields (emptied first) and
// checked to hold at least minimum fields.
FetchOutcome FetchFields(const Link& link, const ArrayFetch& fetch, long long minimum, ReplyFields& fields,
                         const std::function<bool()>& between = {});

}  // namespace exchange
}  // namespace talvane
