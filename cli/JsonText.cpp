// Escaping the bytes of outside text that JSON cannot hold.

#include "JsonText.h"

#include <cstdio>

namespace talvane_cli {
namespace {

// The length of the valid UTF-8 sequence at text[at], 0 when none starts
// there: no overlong form, no surrogate, nothing above U+10FFFF (what the
// JSON writer itself refuses).
std::size_t SequenceAt(const std::string& text, std::size_t at)
{
    // Plain char may be signed; without the cast a byte such as 0xC3 could compare as negative and
    // pass for ASCII below.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would encode less than U+0800, which fits in two bytes;
        // after ED one above 9F would give a surrogate.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 with a second byte below 90 is overlong (under U+10000); F4 with one above 8F passes
        // U+10FFFF.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The size test must come first: it keeps the reads here and in the loop inside the text when
    // a sequence is cut off at its end.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

// Rebuilds the value recursively, since keys and strings may sit at any depth; the caller's value
// stays unchanged.
nlohmann::json Escaped(const nlohmann::json& value)
{
    if (value.is_string())
        return Utf8Escaped(value.get_ref<const std::string&>());
    if (value.is_array()) {
        nlohmann::json list = nlohmann::json::array();
        for (const nlohmann::json& item : value)
            list.push_back(Escaped(item));
        return list;
    }
    if (value.is_object()) {
        nlohmann::json object = nlohmann::json::object();
        for (auto item = value.begin(); item != value.end(); ++item)
            object[Utf8Escaped(item.key())] = Escaped(item.value());
        return object;
    }
    // Numbers, booleans and null carry no text to escape.
    return value;
}

}  // namespace

std::string Utf8Escaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // The loop has no step of its own: each pass moves on by a whole sequence or by one bad byte.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceAt(text, at);
        if (length) {
            escaped.append(text, at, length);
            at += length;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[at]));
        escaped += hex;
        // Only the lead byte is given up, so the bytes after it get their own chance: E2 41
        // becomes \xE2 followed by A.
        ++at;
    }
    return escaped;
}

// Escaping has to precede dump, which by default throws on invalid UTF-8. dump then doubles the
// backslash, so a reader of the JSON gets \xHH back as four characters.
std::string JsonText(const nlohmann::json& value, int indent) { return Escaped(value).dump(indent); }

}  // namespace talvane_cli
