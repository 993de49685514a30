#pragma once
// The demo plan's profile: the watch's steps, library sleeps and holds laid
// out on the plan's clock, one lane per step, every wait named as the library
// named it to its wait hook (the member that made it, what it waits for, and
// its kind: a settle or a status wait), the time between them the tester's
// and the bus's, with the number of bus transfers it held when the station
// keeps a transcript. The lanes cover the plan's time from 0 to its end with
// no gap, so their sums are the plan's measured time.

#include "PlanWatch.h"
#include "Timeline.h"

#include <cli/demo/Results.h>

#include <string>
#include <vector>

namespace talvane_profile {

struct PlanRun {
    std::string what;                         // the run, for the page's heading
    std::vector<PlanEvent> events;            // the watch's, in order
    std::vector<talvane_cli::Result> results; // the plan's, in order
    std::vector<std::string> transcript;      // the bus transcript as the station keeps it (empty without one)
    unsigned long long transcriptLength = 0;  // its lines since the start, those it no longer keeps counted
    unsigned long long end = 0;               // the plan's time, milliseconds
    std::string clock;                        // the clock that measured it
};

Timeline PlanTimeline(const PlanRun& run);

}  // namespace talvane_profile
