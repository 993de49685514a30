// The reply splitters. StringToken walks the source once, so a long reply with
// many fields costs time in proportion to its length.

#include "StringToken.h"

#include <cstring>

namespace talvane {

void StringToken(const CString& source, const CString& delimiter, CStringArray& pieces, int keepEmpty)
{
    const char* separator = delimiter.IsEmpty() ? "," : static_cast<const char*>(delimiter);
    const int separatorLength = static_cast<int>(std::strlen(separator));
    const int length = source.GetLength();
    int start = 0;
    for (int hit = source.Find(separator, start); hit >= 0; hit = source.Find(separator, start)) {
        if (hit > start || keepEmpty)
            pieces.SetAtGrow(pieces.GetSize(), source.Mid(start, hit - start));
        start = hit + separatorLength;
    }
    if (start < length)
        pieces.SetAtGrow(pieces.GetSize(), source.Mid(start));
}

void GetVal(const char* text, char (*rows)[20])
{
    constexpr int kRowCharacters = 19;
    int row = 0;
    int column = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == ',') {
            rows[row][column] = '\0';
            ++row;
            column = 0;
        } else if (column < kRowCharacters) {
            rows[row][column++] = *c;
        }
    }
    rows[row][column] = '\0';
}

}  // namespace talvane
