#pragma once
// The pass or fail limits of the talvane demo, as a limit file. The library
// applies none: a station's test plan states its own. The demo's own file
// (cli/demo/limits.json, installed as share/talvane/demo-limits.json) holds
// the GSM conformance limits for a handset's transmitter and receiver under
// normal conditions, each with the clause it comes from, one row for each
// measurement of the plan; it is compiled in byte for byte, and --limits
// reads another in its place.

#include <results/LimitSet.h>

#include <string>
#include <string_view>

namespace talvane_cli {

// A frequency error is limited in ppm of the uplink carrier: a row in this
// unit is turned into Hz for the carrier the plan measures on.
constexpr char kPartsPerMillion[] = "ppm";

// The bytes of the limit file compiled in.
std::string_view BuiltInLimitText();
// The limit set of those bytes.
const talvane_results::LimitSet& BuiltInLimits();

// The limits a run goes by: the set, and where it came from.
struct DemoLimits {
    talvane_results::LimitSet set;
    std::string text;  // the file's bytes, for its SHA-256
    std::string path;  // empty: compiled in
};

// The limit file at path (empty: the one compiled in). Refused, with the
// reason in error: a file that cannot be read or parsed, and one that lacks
// a measurement of the plan or gives one in another unit than the plan
// measures it in (the rows of the file compiled in are the plan's).
bool LoadLimits(const std::string& path, DemoLimits& limits, std::string& error);

}  // namespace talvane_cli
