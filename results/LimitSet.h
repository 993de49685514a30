#pragma once
// A limit set as a file: the pass or fail limits of a station's test plan,
// each measurement's low and high (either side open), unit and the clause it
// comes from, under the set's name and version. The demo reads its limits
// from one (compiled in, or `--limits FILE`), and the line's rejudge judges
// stored values by another. Parsing names the first bad key, so that a line
// engineer's typo in a limit file is found before a shift runs on it.
//
//   {"name": "gsm-900-conformance", "version": "3",
//    "limits": [{"name": "phase_error_rms", "low": null, "high": 5.0,
//                "unit": "deg", "source": "3GPP TS 45.005 4.6.1"}]}

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talvane_results {

struct Limit {
    std::string name;             // the measurement it applies to
    std::optional<double> low;    // unset: no lower limit
    std::optional<double> high;   // unset: no upper limit
    std::string unit;
    std::string source;           // where the limit comes from, in words
};

// A value passes when low <= value <= high on each side that is set; a value
// that is not finite never passes.
bool Passes(const Limit& limit, double value);

struct LimitSet {
    std::string name;
    std::string version;
    std::vector<Limit> limits;    // in the file's order, names unique

    // The limit of that measurement, or null when the set has none.
    const Limit* Find(std::string_view measurement) const;
};

// What is wrong with a limit file, its first bad key named in the message
// ("limits[3].high: not a number or null").
class LimitSetError : public std::runtime_error {
public:
    // The message is whole: it begins with the key where there is one.
    LimitSetError(std::string key, const std::string& message);
    const std::string& Key() const { return key_; }

private:
    std::string key_;
};

// The set in a limit file's text. Refused: text that is not JSON, a key
// missing, a key of the wrong type, a key that is not one of the file's, a
// key twice in one object, a name empty or twice in the set, a low above its
// high, a limit with neither side set.
LimitSet ParseLimitSet(std::string_view text);

// Reads and parses the file; a file that cannot be read is refused with the
// path and the system's reason (key empty).
LimitSet ReadLimitSet(const std::string& path);

}  // namespace talvane_results
