#pragma once
// A test-time profile as one self-contained HTML page: the total and each
// kind's share of it at the top, the timeline drawn in
// inline SVG with inline CSS, a legend, the table of sums per lane and per
// kind, and the profile's own tables. The page holds no script and refers to
// nothing outside itself (its content security policy forbids every fetch),
// so that a station engineer can mail it or open it on a machine without a
// network. Every text from a trace or a tester is escaped. The sums table
// carries each time in microseconds as well (data-us), for a program that
// reads the page.

#include "Timeline.h"

#include <string>

namespace talvane_profile {

std::string ProfilePage(const Timeline& timeline);
// Text made safe for HTML content and attribute values.
std::string Escaped(const std::string& text);

}  // namespace talvane_profile
