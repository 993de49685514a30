// The reply splitters. StringToken walks the source twice: once to count the
// pieces, so that the list grows by one allocation, and once to store each
// piece straight from its place in the source. A one-character delimiter (the
// tester's ",") is found with memchr; a longer one with strstr, matched whole.

#include "StringToken.h"

#include <cstring>

namespace talvane {
namespace {

// Where the delimiter occurs next from text on, or null. Occurrences are
// looked for up to the first NUL only, as in CString::Find.
class DelimiterSearch {
public:
    DelimiterSearch(const char* delimiter, int length, const char* searchEnd)
        : m_delimiter(delimiter), m_length(length), m_searchEnd(searchEnd)
    {
    }
    int Length() const { return m_length; }
    const char* Next(const char* text) const
    {
        if (m_length == 1) {
            return static_cast<const char*>(
                std::memchr(text, m_delimiter[0], static_cast<size_t>(m_searchEnd - text)));
        }
        return std::strstr(text, m_delimiter);
    }

private:
    const char* m_delimiter;
    int m_length;
    const char* m_searchEnd;
};

// Calls take(first, length) for every piece that goes into the list, in order.
template <typename Take>
void ForEachPiece(const CString& source, const DelimiterSearch& search, int keepEmpty, Take take)
{
    const char* start = source.GetString();
    const char* end = start + source.GetLength();
    for (const char* hit = search.Next(start); hit; hit = search.Next(start)) {
        if (hit > start || keepEmpty)
            take(start, static_cast<int>(hit - start));
        start = hit + search.Length();
    }
    if (start < end)
        take(start, static_cast<int>(end - start));
}

}  // namespace

void StringToken(const CString& source, const CString& delimiter, CStringArray& pieces, int keepEmpty)
{
    const char* separator = delimiter.IsEmpty() ? "," : delimiter.GetString();
    const int separatorLength = static_cast<int>(std::strlen(separator));
    const char* text = source.GetString();
    const void* nul = std::memchr(text, '\0', static_cast<size_t>(source.GetLength()));
    const char* searchEnd = nul ? static_cast<const char*>(nul) : text + source.GetLength();
    const DelimiterSearch search(separator, separatorLength, searchEnd);

    int count = 0;
    ForEachPiece(source, search, keepEmpty, [&count](const char*, int) { ++count; });
    if (count == 0)
        return;
    int index = pieces.GetSize();
    pieces.SetSize(index + count);
    ForEachPiece(source, search, keepEmpty,
                 [&pieces, &index](const char* first, int length) { pieces.ElementAt(index++).SetString(first, length); });
}

void GetVal(const char* text, char (*rows)[20])
{
    constexpr size_t kRowCharacters = 19;
    const char* end = text + std::strlen(text);
    for (const char* field = text;; ++rows) {
        const void* comma = std::memchr(field, ',', static_cast<size_t>(end - field));
        const char* fieldEnd = comma ? static_cast<const char*>(comma) : end;
        size_t length = static_cast<size_t>(fieldEnd - field);
        if (length > kRowCharacters)
            length = kRowCharacters;
        std::memcpy(*rows, field, length);
        (*rows)[length] = '\0';
        if (!comma)
            return;
        field = fieldEnd + 1;
    }
}

}  // namespace talvane
