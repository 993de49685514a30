// Trimming and splitting words, and CSV fields.

#include "Words.h"

namespace talvane_cli {
namespace {

constexpr const char* kBlanks = " \t\r\n";
// CR and LF are not breaks here, so a line end left on untrimmed text stays in its last word.
constexpr const char* kWordBreaks = " \t";

}  // namespace

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return std::string();
    // A non-blank exists by now, so the last one is found too: " ab " gives 2 - 1 + 1 = 2 letters.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(kWordBreaks, at)) != std::string::npos) {
        const std::size_t end = text.find_first_of(kWordBreaks, at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // After the last word this is npos, from which the next search finds nothing and the loop
        // ends.
        at = end;
    }
    return words;
}

std::string CsvField(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    // So a"b becomes "a""b".
    for (char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace talvane_cli
