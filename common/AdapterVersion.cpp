// The "++ver" answer of a GPIB controller, and the family it names.

#include "AdapterVersion.h"

#include <cstring>

namespace talvane_common {
namespace {

// The families' table: the first row whose answerBegins starts the line
// names its family; Other, last, begins every line.
const char kSaveNothing[] = "++savecfg 0\n";
const char kCommercial[] = "Prologix GPIB-USB Controller version 6.101";
// Order matters here: a line takes the first row it begins with, and ControllerOf returns a
// family's first row, so Prologix lookups yield the "Prologix GPIB" row. Other must stay last,
// since its empty answerBegins matches any line and ControllerOf falls back to the last row.
const ControllerRow kControllers[] = {
    {ControllerFamily::Prologix, "prologix", "Prologix GPIB", kSaveNothing, 3000, false, false, false, true, kCommercial},
    {ControllerFamily::Prologix, "prologix", "talvane serve GPIB-Ethernet adapter (Prologix-style)", kSaveNothing, 3000,
     false, false, false, true, kCommercial},
    {ControllerFamily::Ar488, "ar488", "AR488", "", 32000, true, true, true, true,
     "AR488 GPIB controller, ver. 0.51.29, 18/03/2024"},
    {ControllerFamily::Other, "other", "", kSaveNothing, 3000, false, false, false, false, ""},
};

// Bytes from 0x80 up fail whether char is signed (negative, below 0x20) or unsigned (above 0x7E);
// a tab fails too.
bool Printable(char c) { return c >= 0x20 && c <= 0x7E; }

VersionAnswer NoAnswer(const std::string& why)
{
    VersionAnswer answer;
    answer.state = VersionState::NoAnswer;
    answer.why = why;
    return answer;
}

}  // namespace

VersionAnswer ParseVersionAnswer(const std::string& received)
{
    const std::size_t newline = received.find('\n');
    const std::size_t taken = newline == std::string::npos ? received.size() : newline + 1;
    // The limit counts the line end: 199 bytes without one may still become an answer, but at 200
    // the LF would be the 201st byte, so waiting is pointless.
    if (taken > kMostVersionAnswer || (newline == std::string::npos && taken == kMostVersionAnswer))
        return NoAnswer("more than " + std::to_string(kMostVersionAnswer) + " bytes without a line end");
    std::size_t text = newline == std::string::npos ? received.size() : newline;
    // A CR ends the text only right before the LF; the last byte of what
    // came so far may be that.
    if (text > 0 && received[text - 1] == '\r')
        --text;
    // Checked before the line end is required, so a binary stream is refused at its first bad byte
    // instead of staying Partial.
    for (std::size_t i = 0; i < text; ++i)
        if (!Printable(received[i]))
            return NoAnswer("a byte that is not printable text (" + std::to_string(static_cast<unsigned char>(received[i])) +
                            ")");
    if (newline == std::string::npos)
        return VersionAnswer();
    if (received.size() > taken)
        return NoAnswer("more than one line");
    // A line of blanks counts as empty: for two blanks and CR LF, text is 2 and the first
    // non-blank is the CR at 2.
    if (received.find_first_not_of(' ', 0) >= text)
        return NoAnswer("an empty line");
    VersionAnswer answer;
    answer.state = VersionState::Answered;
    answer.line = received.substr(0, text);
    for (const ControllerRow& row : kControllers) {
        // A line shorter than answerBegins compares unequal, so it falls through to a later row.
        if (answer.line.compare(0, std::strlen(row.answerBegins), row.answerBegins) == 0) {
            answer.family = row.family;
            break;
        }
    }
    return answer;
}

const ControllerRow* ControllerNamed(const std::string& name)
{
    // The modelled test keeps "other" from being accepted as a dialect name. The pointer refers to
    // the static table, so callers never free it.
    for (const ControllerRow& row : kControllers)
        if (row.modelled && name == row.name)
            return &row;
    return nullptr;
}

const ControllerRow& ControllerOf(ControllerFamily family)
{
    for (const ControllerRow& row : kControllers)
        if (row.family == family)
            return row;
    return kControllers[sizeof kControllers / sizeof kControllers[0] - 1];
}

}  // namespace talvane_common
