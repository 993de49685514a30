// The reply splitters. StringToken walks the source once, noting where each
// piece starts and ends, and stores the pieces a batch at a time straight from
// their place in the source; the list is sized once for the pieces that the
// first batch and the length of the source promise. A one-character delimiter (the tester's ",") is found
// with memchr; a longer one with strstr, matched whole.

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

// The pieces of source that go into the list, in order, found a batch at a
// time; put(firsts, lengths, count, more) stores each batch. After a full
// batch, more estimates the pieces still to come from the length left.
template <typename Put>
void ForEachBatch(const char* text, const char* end, const DelimiterSearch& search, int keepEmpty, Put put)
{
    constexpr int kBatch = 256;
    constexpr long long kMaxEstimate = 1 << 24;
    const char* firsts[kBatch];
    int lengths[kBatch];
    int count = 0;
    const char* start = text;
    for (const char* hit = search.Next(start); hit; hit = search.Next(start)) {
        if (hit > start || keepEmpty) {
            firsts[count] = start;
            lengths[count++] = static_cast<int>(hit - start);
            if (count == kBatch) {
                const long long done = start - text;
                const long long left = end - start;
                const long long more = done > 0 ? count * left / done + count / 16 : count;
                put(firsts, lengths, count, static_cast<int>(more < kMaxEstimate ? more : kMaxEstimate));
                count = 0;
            }
        }
        start = hit + search.Length();
    }
    if (start < end) {
        firsts[count] = start;
        lengths[count++] = static_cast<int>(end - start);
    }
    if (count > 0)
        put(firsts, lengths, count, 0);
}

// Appends the pieces of the text from text to end (a NUL at end) to pieces;
// delimiters are looked for up to searchEnd.
void Split(const char* text, const char* end, const char* searchEnd, const char* separator, CStringArray& pieces,
           int keepEmpty)
{
    const DelimiterSearch search(separator, static_cast<int>(std::strlen(separator)), searchEnd);
    // Filled from the first new element on; the list is made long enough for
    // the pieces expected, then cut to those there were.
    int filled = pieces.GetSize();
    ForEachBatch(text, end, search, keepEmpty,
                 [&pieces, &filled](const char* const* firsts, const int* lengths, int count, int more) {
                     if (filled + count > pieces.GetSize())
                         pieces.SetSize(filled + count + more);
                     for (int i = 0; i < count; ++i)
                         pieces.ElementAt(filled++).SetString(firsts[i], lengths[i]);
                 });
    pieces.SetSize(filled);
}

}  // namespace

void StringToken(const CString& source, const CString& delimiter, CStringArray& pieces, int keepEmpty)
{
    const char* text = source.GetString();
    const char* end = text + source.GetLength();
    const void* nul = std::memchr(text, '\0', static_cast<size_t>(source.GetLength()));
    Split(text, end, nul ? static_cast<const char*>(nul) : end, delimiter.IsEmpty() ? "," : delimiter.GetString(),
          pieces, keepEmpty);
}

void SplitReply(const char* reply, CStringArray& pieces)
{
    pieces.RemoveAll();
    const char* end = reply + std::strlen(reply);
    Split(reply, end, end, ",", pieces, 1);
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
