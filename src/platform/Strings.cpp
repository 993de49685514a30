// CString and CStringArray: NUL-terminated text with its length, short text in
// the object itself and longer text on the heap, and a growable array of such
// strings.

#include <talvane/Strings.h>

#include "CLocale.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <utility>

namespace {
// Text that Format makes up to this size needs one formatting pass.
constexpr int kFormatBufferSize = 512;

// The length of a host's text; a null pointer stands for the empty string.
int LengthOrZero(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}
}  // namespace

// Every other constructor delegates here first, so SetString and move assignment start from a
// valid empty string with no heap block to free. From then on m_pchData points either at m_szSmall
// or at a block this object alone owns, with a NUL at m_nLength.
CString::CString() : m_pchData(m_szSmall), m_nLength(0) { m_szSmall[0] = '\0'; }

CString::CString(const char* text) : CString() { SetString(text, LengthOrZero(text)); }

CString::CString(const char* text, int length) : CString() { SetString(text, length); }

CString::CString(const CString& other) : CString() { SetString(other.m_pchData, other.m_nLength); }

CString::CString(CString&& other) noexcept : CString() { *this = std::move(other); }

CString::~CString() { Release(); }

CString& CString::operator=(const CString& other)
{
    if (this != &other)
        SetString(other.m_pchData, other.m_nLength);
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    if (this == &other)
        return *this;
    // Short text lives inside other, so its pointer can't be taken over; the characters are
    // copied, with the extra byte carrying the NUL.
    if (other.IsSmall()) {
        // Short text is copied; other keeps its own.
        std::memcpy(m_szSmall, other.m_szSmall, static_cast<size_t>(other.m_nLength) + 1);
        Release();
        m_pchData = m_szSmall;
    } else {
        Release();
        // The heap block changes owner here. Pointing other back at its own buffer keeps its
        // destructor from freeing the block a second time.
        m_pchData = other.m_pchData;
        other.m_pchData = other.m_szSmall;
    }
    // The length must be taken before it is zeroed. In both branches other ends as a valid empty
    // string that can be used again.
    m_nLength = other.m_nLength;
    other.m_nLength = 0;
    other.m_szSmall[0] = '\0';
    return *this;
}

CString& CString::operator=(const char* text)
{
    SetString(text, LengthOrZero(text));
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    if (other.m_nLength == 0)
        return *this;
    const int length = m_nLength + other.m_nLength;
    if (length <= kSmallLength && IsSmall()) {
        // Both parts are short, so other (even this string itself) is not
        // overwritten before it is read.
        std::memcpy(m_szSmall + m_nLength, other.m_pchData, static_cast<size_t>(other.m_nLength));
        m_szSmall[length] = '\0';
        m_nLength = length;
        return *this;
    }
    // The joined text is built before the old block is released, because other may be this string:
    // "ab" added to itself reads m_pchData twice and gives "abab". An allocation that throws
    // leaves the string as it was.
    char* data = new char[static_cast<size_t>(length) + 1];
    std::memcpy(data, m_pchData, static_cast<size_t>(m_nLength));
    std::memcpy(data + m_nLength, other.m_pchData, static_cast<size_t>(other.m_nLength));
    data[length] = '\0';
    Release();
    m_pchData = data;
    m_nLength = length;
    return *this;
}

// The temporary copy lets text point into this string's own characters. A null pointer becomes an
// empty string and adds nothing.
CString& CString::operator+=(const char* text) { return *this += CString(text); }

CString& CString::operator+=(char c)
{
    const char text[2] = {c, '\0'};
    return *this += CString(text);
}

// The text needs no NUL of its own, but length characters must be readable. Null text or a length
// of zero or less empties the string, which is also how a negative result in Format ends.
void CString::SetString(const char* text, int length)
{
    if (!text || length <= 0) {
        Empty();
        return;
    }
    if (length <= kSmallLength) {
        // memmove: text may be this string's own buffer. A heap buffer it may
        // point into is freed only after the copy.
        std::memmove(m_szSmall, text, static_cast<size_t>(length));
        m_szSmall[length] = '\0';
        Release();
        m_pchData = m_szSmall;
        m_nLength = length;
        return;
    }
    char* data = new char[static_cast<size_t>(length) + 1];
    std::memcpy(data, text, static_cast<size_t>(length));
    data[length] = '\0';
    // Freed only now, since text may point into the old block.
    Release();
    m_pchData = data;
    m_nLength = length;
}

// Leaves m_pchData pointing at freed memory when the text was on the heap, so each caller must set
// the pointer right after, or be the destructor.
void CString::Release()
{
    if (!IsSmall())
        delete[] m_pchData;
}

int CString::GetLength() const { return m_nLength; }
bool CString::IsEmpty() const { return m_nLength == 0; }

void CString::Empty()
{
    Release();
    m_pchData = m_szSmall;
    m_szSmall[0] = '\0';
    m_nLength = 0;
}

CString::operator const char*() const { return m_pchData; }
const char* CString::GetString() const { return m_pchData; }

char CString::GetAt(int index) const
{
    // The index equal to the length gives NUL like those further out, so a loop may run until it
    // meets the terminator.
    return index >= 0 && index < m_nLength ? m_pchData[index] : '\0';
}

char CString::operator[](int index) const { return GetAt(index); }

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (format && std::strcmp(format, "%s") == 0) {
        // How every reply reaches a CString: the text as it is, with no
        // formatting pass to measure it and another to write it.
        const char* text = va_arg(args, const char*);
        va_end(args);
        if (text) {
            SetString(text, LengthOrZero(text));
            return;
        }
        // The null argument has already been consumed, so the list is started again for the
        // general path to see it from the beginning.
        va_start(args, format);
    }
    // Formatted apart first: an argument may be this string's own text.
    char text[kFormatBufferSize];
    va_list again;
    // The first pass uses up args; a second pass over long text needs its own copy.
    va_copy(again, args);
    const int length = talvane::VFormatC(text, sizeof text, format, args);
    va_end(args);
    // A length of 511 fits the 512-byte buffer with its NUL; 512 does not and takes the heap path
    // with 513 bytes.
    if (length <= 0 || length < static_cast<int>(sizeof text)) {
        va_end(again);
        SetString(text, length);
        return;
    }
    char* data = new char[static_cast<size_t>(length) + 1];
    talvane::VFormatC(data, static_cast<size_t>(length) + 1, format, again);
    va_end(again);
    // Comes after the second pass, which may still read this string's old text through an
    // argument.
    Release();
    m_pchData = data;
    m_nLength = length;
}

int CString::Find(const char* sub, int start) const
{
    // A start equal to the length is allowed: an empty sub is found there, and other text gives
    // -1.
    if (!sub || start < 0 || start > m_nLength)
        return -1;
    const char* hit = std::strstr(m_pchData + start, sub);
    return hit ? static_cast<int>(hit - m_pchData) : -1;
}

int CString::Find(char c, int start) const
{
    if (start < 0 || start >= m_nLength)
        return -1;
    // The search is bounded by the length, so the closing NUL is never reported as a hit.
    const void* hit = std::memchr(m_pchData + start, c, static_cast<size_t>(m_nLength - start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - m_pchData) : -1;
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const
{
    if (count < 0)
        count = 0;
    // Clamped before the subtraction so that the start cannot go negative: Right(5) of "abc"
    // becomes Mid(0, 3).
    if (count > m_nLength)
        count = m_nLength;
    return Mid(m_nLength - count, count);
}

CString CString::Mid(int first) const { return Mid(first, m_nLength); }

CString CString::Mid(int first, int count) const
{
    // A negative first moves to 0 without shortening count, so Mid(-2, 3) of "hello" gives "hel".
    if (first < 0)
        first = 0;
    if (first > m_nLength)
        first = m_nLength;
    if (count < 0)
        count = 0;
    // Comparing with the remainder avoids adding first and count, which could overflow. For length
    // 5, first 3 and count 10, two characters are left.
    if (count > m_nLength - first)
        count = m_nLength - first;
    return CString(m_pchData + first, count);
}

int CString::Compare(const char* text) const { return std::strcmp(m_pchData, text ? text : ""); }

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const char* b) { return !(a == b); }
bool operator!=(const char* a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

CString operator+(const CString& a, const CString& b)
{
    CString sum(a);
    sum += b;
    return sum;
}
CString operator+(const CString& a, const char* b) { return a + CString(b); }
CString operator+(const char* a, const CString& b) { return CString(a) + b; }

// --- CStringArray -------------------------------------------------------------

namespace {
// What an access outside the array gets instead of a stray reference.
CString& OutOfRange()
{
    // One object serves every miss. It is emptied each time, so a value written through an earlier
    // stray index does not show up in a later one.
    static CString scratch;
    scratch.Empty();
    return scratch;
}
}  // namespace

CStringArray::CStringArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0) {}

CStringArray::CStringArray(const CStringArray& other) : CStringArray() { *this = other; }

CStringArray& CStringArray::operator=(const CStringArray& other)
{
    if (this == &other)
        return *this;
    SetSize(other.m_nSize);
    for (int i = 0; i < m_nSize; ++i)
        m_pData[i] = other.m_pData[i];
    return *this;
}

CStringArray::~CStringArray() { delete[] m_pData; }

int CStringArray::GetSize() const { return m_nSize; }
int CStringArray::GetCount() const { return m_nSize; }
int CStringArray::GetUpperBound() const { return m_nSize - 1; }
bool CStringArray::IsEmpty() const { return m_nSize == 0; }

// Capacity at least doubles, from a minimum of 4: with room for 8, a request for 9 gives 16 and a
// request for 20 gives 20. The size stays as it is, but references to elements no longer hold once
// the block is replaced.
void CStringArray::Reserve(int capacity)
{
    if (capacity <= m_nMaxSize)
        return;
    int grown = m_nMaxSize < 4 ? 4 : m_nMaxSize * 2;
    if (grown < capacity)
        grown = capacity;
    CString* data = new CString[static_cast<size_t>(grown)];
    for (int i = 0; i < m_nSize; ++i)
        data[i] = std::move(m_pData[i]);
    delete[] m_pData;
    m_pData = data;
    m_nMaxSize = grown;
}

void CStringArray::SetSize(int size)
{
    if (size < 0)
        size = 0;
    Reserve(size);
    // Slots past the size are kept empty, so growing again within the capacity exposes empty
    // strings and not old text.
    for (int i = size; i < m_nSize; ++i)
        m_pData[i].Empty();
    m_nSize = size;
}

void CStringArray::RemoveAll() { SetSize(0); }

const CString& CStringArray::GetAt(int index) const
{
    return index >= 0 && index < m_nSize ? m_pData[index] : OutOfRange();
}

void CStringArray::SetAt(int index, const CString& value)
{
    if (index >= 0 && index < m_nSize)
        m_pData[index] = value;
}

// Skipped positions become empty strings: index 5 in an array of 2 makes the size 6, with 2 to 4
// empty. A negative index is ignored.
void CStringArray::SetAtGrow(int index, const CString& value)
{
    if (index < 0)
        return;
    if (index >= m_nSize) {
        CString copy(value);  // value may live in this array
        SetSize(index + 1);
        m_pData[index] = std::move(copy);
        return;
    }
    m_pData[index] = value;
}

int CStringArray::Add(const CString& value)
{
    const int index = m_nSize;
    SetAtGrow(index, value);
    return index;
}

const CString& CStringArray::operator[](int index) const { return GetAt(index); }

CString& CStringArray::operator[](int index) { return ElementAt(index); }

CString& CStringArray::ElementAt(int index)
{
    return index >= 0 && index < m_nSize ? m_pData[index] : OutOfRange();
}
