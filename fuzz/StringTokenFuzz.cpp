// The reply splitters on arbitrary bytes: StringToken with the comma, with the
// empty delimiter and with one taken from the input, keeping and dropping empty
// pieces, and GetVal with a row table of one row per comma plus one.

#include <src/parse/StringToken.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The splitters take NUL-terminated text: the input up to its first NUL.
    const std::string text(std::string(reinterpret_cast<const char*>(data), size).c_str());

    for (int keepEmpty = 0; keepEmpty < 2; ++keepEmpty) {
        CStringArray pieces;
        talvane::StringToken(text.c_str(), ",", pieces, keepEmpty);
        talvane::StringToken(text.c_str(), "", pieces, keepEmpty);
        // One to three bytes after the first as the delimiter, the rest as the source.
        if (text.size() > 1) {
            const std::size_t length = std::min<std::size_t>(1 + static_cast<unsigned char>(text[0]) % 3, text.size() - 1);
            CStringArray own;
            talvane::StringToken(text.substr(1 + length).c_str(), text.substr(1, length).c_str(), own, keepEmpty);
        }
    }

    const std::size_t rowCount = std::count(text.begin(), text.end(), ',') + 1;
    std::unique_ptr<char[][20]> rows(new char[rowCount][20]);
    talvane::GetVal(text.c_str(), rows.get());
    return 0;
}
