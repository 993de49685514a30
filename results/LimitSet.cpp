// The limit file's parser and the judging of a value by one limit.

#include "LimitSet.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace talvane_results {
namespace {

using nlohmann::json;

// Where the parser is, as the keys and indices that lead there, so that a
// key given twice in one object is named by its place in the file.
class KeyPath {
public:
    // The index starts at 0 and the key is empty until Key() sets it, so an array's first element
    // reads as [0].
    void Open(bool array) { frames_.push_back({array, 0, {}, {}}); }
    void Close()
    {
        // A closed object or array is itself an element of what encloses it, so the parent's index
        // moves on here; without that, everything after a nested object would be named one place
        // too low.
        frames_.pop_back();
        ElementDone();
    }
    // False when the object already has the key.
    bool Key(const std::string& key)
    {
        Frame& frame = frames_.back();
        frame.key = key;
        // The key is made the frame's current one even when it is a repeat, so Text() called
        // straight after names the repeated key itself.
        return frame.keys.insert(key).second;
    }
    void ElementDone()
    {
        // No frame is left once the outermost value closes. In an object nothing is counted, since
        // its place is given by the key.
        if (!frames_.empty() && frames_.back().array)
            ++frames_.back().index;
    }
    // Joins the frames from the outside in: an object at "limits", an array at index 3 and an
    // object at "low" give "limits[3].low". An object still without a key adds nothing.
    std::string Text() const
    {
        std::string text;
        for (const Frame& frame : frames_) {
            if (frame.array) {
                text += "[" + std::to_string(frame.index) + "]";
            } else if (!frame.key.empty()) {
                if (!text.empty())
                    text += ".";
                text += frame.key;
            }
        }
        return text;
    }

private:
    struct Frame {
        bool array;
        std::size_t index;
        std::string key;
        std::set<std::string> keys;
    };
    std::vector<Frame> frames_;
};

[[noreturn]] void Refuse(const std::string& key, const std::string& what)
{
    throw LimitSetError(key, key.empty() ? what : key + ": " + what);
}

// Unknown keys are looked for before missing ones, so a misspelt "hihg" is named itself rather
// than reported as "high" missing. Text() and Side() read with at() and rely on this having run
// first.
void OnlyKeys(const json& object, const std::string& where, std::initializer_list<const char*> keys)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* key : keys)
            known = known || it.key() == key;
        if (!known)
            Refuse(where + it.key(), "not a key of a limit file");
    }
    for (const char* key : keys)
        if (!object.contains(key))
            Refuse(where + key, "missing");
}

std::string Text(const json& object, const std::string& where, const char* key, bool mayBeEmpty)
{
    const json& value = object.at(key);
    if (!value.is_string())
        Refuse(where + key, "not a string");
    std::string text = value.get<std::string>();
    if (text.empty() && !mayBeEmpty)
        Refuse(where + key, "empty");
    return text;
}

// An unset result means the side is open. An absent key is a different case, refused earlier by
// OnlyKeys, so a side is left open only by writing null.
std::optional<double> Side(const json& object, const std::string& where, const char* key)
{
    const json& value = object.at(key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_number())
        Refuse(where + key, "not a number or null");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        Refuse(where + key, "not a finite number");
    return number;
}

}  // namespace

LimitSetError::LimitSetError(std::string key, const std::string& message)
    : std::runtime_error(message), key_(std::move(key))
{
}

bool Passes(const Limit& limit, double value)
{
    if (!std::isfinite(value))
        return false;
    // Both bounds are inclusive: with low 1 and high 5, the values 1 and 5 pass. An unset side is
    // true by itself.
    return (!limit.low || *limit.low <= value) && (!limit.high || value <= *limit.high);
}

const Limit* LimitSet::Find(std::string_view measurement) const
{
    for (const Limit& limit : limits)
        if (limit.name == measurement)
            return &limit;
    return nullptr;
}

LimitSet ParseLimitSet(std::string_view text)
{
    KeyPath path;
    std::string twice;
    // Watches the parse because the finished object holds one value for a key, so a repeat can no
    // longer be seen in it.
    const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start: path.Open(false); break;
        case json::parse_event_t::array_start: path.Open(true); break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end: path.Close(); break;
        case json::parse_event_t::key:
            // Only the first repeat is kept; later ones do not overwrite it.
            if (!path.Key(parsed.get<std::string>()) && twice.empty())
                twice = path.Text();
            break;
        case json::parse_event_t::value: path.ElementDone(); break;
        }
        // True keeps the parsed value; false would make the parser discard it.
        return true;
    };
    // The last argument turns the parser's exceptions off, so bad text comes back as a discarded
    // value and is refused as a LimitSetError like the other faults.
    json file = json::parse(text.begin(), text.end(), watch, false);
    if (file.is_discarded())
        Refuse("", "not JSON");
    if (!twice.empty())
        Refuse(twice, "given twice");
    if (!file.is_object())
        Refuse("", "not a JSON object");

    OnlyKeys(file, "", {"name", "version", "limits"});
    LimitSet set;
    set.name = Text(file, "", "name", false);
    set.version = Text(file, "", "version", false);
    const json& limits = file.at("limits");
    if (!limits.is_array())
        Refuse("limits", "not an array");
    std::set<std::string> names;
    for (std::size_t i = 0; i < limits.size(); ++i) {
        // The prefix ends in a dot so that a key can be appended, as in "limits[2].high"; the
        // message about the row itself cuts the dot off again.
        const std::string where = "limits[" + std::to_string(i) + "].";
        const json& row = limits[i];
        if (!row.is_object())
            Refuse(where.substr(0, where.size() - 1), "not an object");
        OnlyKeys(row, where, {"name", "low", "high", "unit", "source"});
        Limit limit;
        limit.name = Text(row, where, "name", false);
        if (!names.insert(limit.name).second)
            Refuse(where + "name", "'" + limit.name + "' is in the set twice");
        limit.low = Side(row, where, "low");
        limit.high = Side(row, where, "high");
        if (!limit.low && !limit.high)
            Refuse(where + "low", "low and high both null: the limit judges nothing");
        // Equal sides are allowed: low 5 and high 5 pass exactly 5.
        if (limit.low && limit.high && *limit.low > *limit.high)
            Refuse(where + "low", "above high");
        limit.unit = Text(row, where, "unit", true);
        limit.source = Text(row, where, "source", true);
        set.limits.push_back(std::move(limit));
    }
    return set;
}

LimitSet ReadLimitSet(const std::string& path)
{
    std::error_code ignored;
    // Opening a folder as a stream can succeed and fail only on reading, so it is refused
    // beforehand. With the error code, a path that does not exist yields false here and is
    // reported by the open below with the system's reason.
    if (std::filesystem::is_directory(path, ignored))
        Refuse("", path + ": a folder, not a limit file");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        Refuse("", path + ": " + std::strerror(errno));
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad())
        Refuse("", path + ": could not be read");
    try {
        return ParseLimitSet(bytes.str());
    } catch (const LimitSetError& error) {
        // The key is kept as it was and only the message gains the path, so callers of Key() see
        // the same key as from ParseLimitSet.
        throw LimitSetError(error.Key(), path + ": " + error.what());
    }
}

}  // namespace talvane_results
