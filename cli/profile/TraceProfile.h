#pragma once
// The profile of a bus trace of any host program (the trace driver's lines):
// the time inside each driver call and the gaps between calls, where the host
// or the library waited, one lane per device session (from an ibdev to the
// next, named by its descriptor and device, "ud 1: gpib0,4"), and the gaps
// listed longest first. A trace line's start is stamped
// to the millisecond and its length to the microsecond, so the gaps are good
// to a millisecond; a call stamped before the end of the one before it is
// taken to start at that end. A trace line carries no mark of its clock: a
// trace of calls of no length whose stamps never advance was recorded in
// virtual time, and its profile says so and counts the calls per session.

#include "Timeline.h"

#include <common/TraceFile.h>

#include <string>

#include <cstddef>

namespace talvane_profile {

// Lanes beyond this go into one last lane, gaps beyond this are summed and
// not listed: a trace of hours of calls still makes a page of bounded size.
constexpr std::size_t kMostTraceLanes = 100;
constexpr std::size_t kMostGapsListed = 100;

// Reads the trace at path a call at a time. False with the reason when it
// cannot be read, or a line's time is not one the trace driver writes.
bool TraceTimeline(const std::string& path, Timeline& timeline, std::string& why);

}  // namespace talvane_profile
