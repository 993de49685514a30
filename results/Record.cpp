// The record check. The text is parsed whole first (a parse error, text that
// is not UTF-8, is placed at the key it stands in by reading the text up to
// the fault again and following its keys), then every key is held to its
// type in the order docs/results-record.md lists them, so that the first bad key is the
// one named.

#include "Record.h"

#include "Store.h"
#include "Time.h"

#include <common/Sha256.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace talvane_results {
namespace {

using Json = nlohmann::json;

// The refusal is one line whatever the record holds: a control character
// of a key or a value (a newline written as \n in the JSON) is shown escaped.
[[noreturn]] void Refuse(const std::string& key, const std::string& why)
{
    std::string line;
    for (const char c : key + ": " + why) {
        // Bytes from 0x80 up would be negative in a signed char and pass the test below 0x20. The
        // cast keeps UTF-8 letters out of the escaping.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            // A newline comes out as the four characters \x0a, which fit the buffer with their
            // closing NUL.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    throw StoreError(StoreError::Kind::Refused, line);
}

// A value of the record as a refusal shows it: quoted, and cut short where
// it is long (at a character's start, the text being UTF-8 by then).
std::string Cut(const std::string& text, std::size_t most)
{
    if (text.size() <= most)
        return text;
    // The limit counts bytes, not characters. If a two-byte character fills bytes 59 and 60 and
    // most is 60, byte 60 is a continuation byte, so the cut moves back to 59 and the whole
    // character is left out.
    std::size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

std::string Shown(const std::string& text)
{
    return "\"" + Cut(text, 60) + "\"";
}

// The key path a SAX reading has reached when it stops at a fault.
class PathFollower : public nlohmann::json_sax<Json> {
public:
    // Both fields stay 0 unless parse_error is called.
    std::size_t faultAt = 0;
    int faultId = 0;

    // Joins the open frames from the outside in. An object frame at key results, an array frame at
    // index 2 and an object frame at key unit give results[2].unit. With no frame open, or none
    // that has reached a key or element, the record itself is named.
    std::string Path() const
    {
        std::string path;
        for (const Frame& frame : m_frames) {
            if (frame.array) {
                if (frame.index >= 0)
                    path += "[" + std::to_string(frame.index) + "]";
            } else if (!frame.key.empty()) {
                path += (path.empty() ? "" : ".") + Cut(frame.key, 60);
            }
        }
        return path.empty() ? "(the record)" : Cut(path, 200);
    }

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override
    {
        // The enclosing array has to count this object before the new frame is pushed, because
        // Value looks only at the innermost frame.
        Value();
        m_frames.push_back({false, -1, {}});
        return true;
    }
    bool key(string_t& key) override
    {
        // The key stays in the frame until the next one replaces it, so a fault inside its value
        // is still placed at this key.
        m_frames.back().key = key;
        return true;
    }
    bool end_object() override
    {
        m_frames.pop_back();
        return true;
    }
    bool start_array(std::size_t) override
    {
        Value();
        m_frames.push_back({true, -1, {}});
        return true;
    }
    bool end_array() override
    {
        m_frames.pop_back();
        return true;
    }
    bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& error) override
    {
        // Returning false ends the reading and leaves the open frames as they stood, which is what
        // Path reads afterwards.
        faultAt = at;
        faultId = error.id;
        return false;
    }

private:
    struct Frame {
        bool array;
        long index;
        std::string key;
    };
    bool Value()
    {
        // An array frame starts at index -1, so its first value makes it 0. Inside an object
        // nothing is counted, since the key already names the place.
        if (!m_frames.empty() && m_frames.back().array)
            ++m_frames.back().index;
        return true;
    }
    std::vector<Frame> m_frames;
};

// The offset of the first byte that is not part of well-formed UTF-8, or npos.
std::size_t BadUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        // The smallest code point that needs this many bytes. It catches overlong forms: 0xc0 0xaf
        // decodes to 0x2f, which is below 0x80 and so is refused.
        std::uint32_t least = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            length = 2, least = 0x80, code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3, least = 0x800, code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4, least = 0x10000, code = c & 0x07;
        } else {
            // A continuation byte with no lead before it, or a byte from 0xf8 up, cannot start a
            // character.
            return i;
        }
        // A sequence that runs past the end is reported at its lead byte, as are the faults found
        // below. This check also keeps the loop inside the text.
        if (i + length > text.size())
            return i;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return i;
            // Each continuation byte adds six bits: 0xc3 0xa9 gives 3 shifted left by six, plus
            // 0x29, which is 0xe9.
            code = (code << 6) | (next & 0x3f);
        }
        // Surrogate halves and codes above 0x10ffff are no characters in UTF-8, even where their
        // bytes are well shaped.
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return i;
        i += length;
    }
    return std::string_view::npos;
}

// The prefix normally breaks off in the middle of the record, so the parse is expected to fail and
// its result is ignored. Only the frames left open at the cut matter.
std::string PathAt(std::string_view text, std::size_t offset)
{
    PathFollower follower;
    const std::string prefix(text.substr(0, offset));
    Json::sax_parse(prefix, &follower, nlohmann::detail::input_format_t::json, false);
    return follower.Path();
}

// Returns the parsed value or leaves by a StoreError. UTF-8 is checked first because Cut, used on
// keys and values in later refusals, relies on whole characters.
Json Parse(std::string_view text)
{
    const std::size_t bad = BadUtf8(text);
    if (bad != std::string_view::npos)
        Refuse(PathAt(text, bad), "not UTF-8 text (byte " + std::to_string(bad) + ")");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception&) {
        // Read again to the fault, following the keys, to name where it stands.
        PathFollower follower;
        Json::sax_parse(text.begin(), text.end(), &follower, nlohmann::detail::input_format_t::json, false);
        // A number too large for a double, such as 1e999, is correct JSON grammar but still stops
        // the parser, so it gets its own wording.
        if (follower.faultId == 406)
            Refuse(follower.Path(), "not a finite number");
        // The parser counts the bytes it has read, so a fault reported at 5 is byte 4 counted from
        // zero. The test for 0 keeps the unsigned subtraction from wrapping.
        const std::size_t at = follower.faultAt > 0 ? follower.faultAt - 1 : 0;
        Refuse(follower.Path(), "not valid JSON at byte " + std::to_string(at));
    }
}

// The path is a ready prefix, empty at the top level and otherwise ending in a dot, so
// "limit_set." and "name" join without further work. The reference returned points into the object
// and lasts only as long as the parsed record.
const Json& Member(const Json& object, const std::string& path, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        Refuse(path + key, "missing");
    return *found;
}

std::string Text(const Json& object, const std::string& path, const char* key, bool nonEmpty = false)
{
    const Json& value = Member(object, path, key);
    if (!value.is_string())
        Refuse(path + key, "not a text (a JSON string)");
    const std::string& text = value.get_ref<const std::string&>();
    if (text.find('\0') != std::string::npos)
        Refuse(path + key, "holds a NUL character");
    if (nonEmpty && text.empty())
        Refuse(path + key, "empty");
    return text;
}

// Null is an answer but absence is not: a missing key is refused by Member. An empty string passes
// and stays distinct from null.
std::optional<std::string> TextOrNull(const Json& object, const std::string& path, const char* key)
{
    const Json& value = Member(object, path, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        Refuse(path + key, "not a text or null");
    return Text(object, path, key);
}

// Integers are accepted as well as fractions and become doubles, so an integer beyond 2^53 may be
// rounded.
double NumberOf(const Json& value, const std::string& name)
{
    if (!value.is_number())
        Refuse(name, "not a number");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        Refuse(name, "not a finite number");
    return number;
}

double Number(const Json& object, const std::string& path, const char* key)
{
    return NumberOf(Member(object, path, key), path + key);
}

std::optional<double> NumberOrNull(const Json& object, const std::string& path, const char* key)
{
    const Json& value = Member(object, path, key);
    if (value.is_null())
        return std::nullopt;
    // Tested here although NumberOf tests it too, so that the refusal tells the writer null is
    // also allowed.
    if (!value.is_number())
        Refuse(path + key, "not a number or null");
    return NumberOf(value, path + key);
}

// The match is exact, case included. The list is built while searching and is complete only when
// no word matched: "Pass" is refused as not one of pass, fail.
std::string OneOf(const Json& object, const std::string& path, const char* key, std::initializer_list<const char*> words)
{
    const std::string text = Text(object, path, key);
    std::string list;
    for (const char* word : words) {
        if (text == word)
            return text;
        list += (list.empty() ? "" : ", ") + std::string(word);
    }
    Refuse(path + key, Shown(text) + " is not one of " + list);
}

bool IsLowerHex(const std::string& text, std::size_t length)
{
    if (text.size() != length)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Checks the shape only: 32 lowercase hex digits with dashes at positions 8, 13, 18 and 23. The
// digits that carry a UUID's version and variant are not looked at.
bool IsUuid(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The path comes in with its closing dot, as in "results[2].", ready to be put before a key. The
// refusal of the entry itself cuts that dot off.
CheckedEntry CheckEntry(const Json& entry, const std::string& path)
{
    if (!entry.is_object())
        Refuse(path.substr(0, path.size() - 1), "not an object");
    CheckedEntry checked;
    checked.name = Text(entry, path, "name", true);
    checked.result = OneOf(entry, path, "result", {"pass", "fail"});
    checked.value = NumberOrNull(entry, path, "value");
    checked.unit = TextOrNull(entry, path, "unit");
    const Json& limits = Member(entry, path, "limits");
    // An object must hold both low and high, though either may be null, so a one-sided limit is
    // written with an explicit null.
    if (limits.is_object()) {
        checked.low = NumberOrNull(limits, path + "limits.", "low");
        checked.high = NumberOrNull(limits, path + "limits.", "high");
    } else if (!limits.is_null()) {
        Refuse(path + "limits", "not an object of low and high, or null");
    }
    checked.limitSource = TextOrNull(entry, path, "limit_source");
    checked.timeS = NumberOrNull(entry, path, "time_s");
    checked.error = TextOrNull(entry, path, "error");
    return checked;
}

}  // namespace

// Returns a record only when every check has passed, since the first failure throws. Keys not
// asked for here are passed over without complaint. The station name argument is used for schema 1
// alone.
CheckedRecord CheckRecord(std::string_view text, const std::string& stationNameOfSchema1)
{
    const Json record = Parse(text);
    if (!record.is_object())
        Refuse("(the record)", "not a JSON object");
    CheckedRecord checked;
    const Json& schema = Member(record, "", "schema");
    // The type test comes first so that get is reached only for integers; 1.0 is refused.
    // Comparing as long long matters too: 4294967297 narrowed to a 32-bit int would become 1 and
    // pass.
    if (!schema.is_number_integer() || (schema.get<long long>() != 1 && schema.get<long long>() != 2))
        Refuse("schema", "not 1 or 2, the layouts this program reads");
    checked.schema = schema.get<int>();
    const bool two = checked.schema == 2;
    if (two) {
        checked.id = Text(record, "", "id");
        if (!IsUuid(checked.id))
            Refuse("id", "not a UUID in lowercase hex (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx)");
    } else {
        // Schema 1 takes its id from the exact bytes. The same text gives the same id again, while
        // a changed space or key order gives another.
        checked.id = talvane_common::Sha256Hex(text);
    }
    checked.timestamp = Text(record, "", "timestamp");
    const auto time = ParseIsoTimeUs(checked.timestamp);
    if (!time)
        Refuse("timestamp", Shown(checked.timestamp) + " is not an ISO 8601 time");
    checked.timeUs = *time;
    checked.library = Text(record, "", "library");
    checked.station = Text(record, "", "station");
    checked.handsetSerial = TextOrNull(record, "", "handset_serial");
    checked.tester = TextOrNull(record, "", "tester");
    checked.clock = Text(record, "", "clock");
    checked.result = OneOf(record, "", "result", {"pass", "fail", "stopped"});
    checked.testerS = NumberOrNull(record, "", "tester_s");
    // Unlike tester_s just above, wall_s may not be null.
    checked.wallS = Number(record, "", "wall_s");
    if (two) {
        const Json& done = Member(record, "", "done");
        if (!done.is_boolean())
            Refuse("done", "not true or false");
        checked.done = done.get<bool>();
        checked.stationName = Text(record, "", "station_name", true);
        checked.product = TextOrNull(record, "", "product");
        const Json& limitSet = Member(record, "", "limit_set");
        if (limitSet.is_object()) {
            checked.hasLimitSet = true;
            checked.limitSetName = Text(limitSet, "limit_set.", "name", true);
            // The version must be a text but may be empty, while the name may not.
            checked.limitSetVersion = Text(limitSet, "limit_set.", "version");
            checked.limitSetSha256 = Text(limitSet, "limit_set.", "sha256");
            if (!IsLowerHex(checked.limitSetSha256, 64))
                Refuse("limit_set.sha256", "not 64 lowercase hex digits");
        } else if (!limitSet.is_null()) {
            Refuse("limit_set", "not an object of name, version and sha256, or null");
        }
    } else {
        // Tested here, where schema 2 reads its own station name, so a fault in an earlier key is
        // named first.
        if (stationNameOfSchema1.empty())
            Refuse("station_name", "a schema-1 record names no station: give --station-name");
        checked.stationName = stationNameOfSchema1;
    }
    const Json& results = Member(record, "", "results");
    if (!results.is_array())
        Refuse("results", "not an array of entries");
    // Entry names must be unique within a record, compared byte for byte. If entries 0 and 3 share
    // a name, the refusal points at results[3].name, the later one. An empty array passes.
    std::unordered_set<std::string> names;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const std::string path = "results[" + std::to_string(i) + "].";
        checked.entries.push_back(CheckEntry(results[i], path));
        if (!names.insert(checked.entries.back().name).second)
            Refuse(path + "name", Shown(checked.entries.back().name) + " stands twice in the record");
    }
    // The text is kept as it was given, not written out again from the parsed value, so for schema
    // 1 the id remains the hash of exactly these bytes.
    checked.json = std::string(text);
    return checked;
}

}  // namespace talvane_results
