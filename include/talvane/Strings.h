#pragma once
// CString and CStringArray: the string and growable string-array classes that
// the exported signatures and reply handling use. They keep the meaning of the
// framework classes of the same name for the operations the library and its
// hosts use. All memory is allocated and freed inside TalvaneDLL, so a host may
// pass them across the library boundary freely.
//
// A CString of up to kSmallLength characters keeps them in a buffer of its own
// and needs no heap: a reply field such as "-1.2346E+01" is split, copied and
// dropped without an allocation. Longer text lives on the heap.

#include <talvane/Export.h>

class TALVANE_API CString {
public:
    CString();
    CString(const char* text);  // null is taken as the empty string
    // The first length characters of text (none when length is 0 or less).
    CString(const char* text, int length);
    CString(const CString& other);
    CString(CString&& other) noexcept;
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* text);
    // The first length characters of text, which may point into this string.
    void SetString(const char* text, int length);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char c);

    int GetLength() const;
    bool IsEmpty() const;
    void Empty();
    operator const char*() const;
    const char* GetString() const;
    char GetAt(int index) const;
    char operator[](int index) const;

    // printf-style formatting, always with the C locale's numbers.
    void Format(const char* format, ...) TALVANE_PRINTF_FORMAT(2, 3);

    // Index of the first occurrence of sub (or c) at or after start; -1 if none.
    int Find(const char* sub, int start = 0) const;
    int Find(char c, int start = 0) const;
    // The first count characters; all of them when count exceeds the length.
    CString Left(int count) const;
    CString Right(int count) const;
    // The characters from first on (up to count of them).
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    int Compare(const char* text) const;

    // The longest text kept without a heap allocation.
    static constexpr int kSmallLength = 19;

private:
    bool IsSmall() const { return m_pchData == m_szSmall; }
    void Release();

    char* m_pchData;  // m_szSmall, or a heap buffer of m_nLength + 1 bytes
    int m_nLength;
    char m_szSmall[kSmallLength + 1];
};

TALVANE_API bool operator==(const CString& a, const CString& b);
TALVANE_API bool operator==(const CString& a, const char* b);
TALVANE_API bool operator==(const char* a, const CString& b);
TALVANE_API bool operator!=(const CString& a, const CString& b);
TALVANE_API bool operator!=(const CString& a, const char* b);
TALVANE_API bool operator!=(const char* a, const CString& b);
TALVANE_API bool operator<(const CString& a, const CString& b);
TALVANE_API CString operator+(const CString& a, const CString& b);
TALVANE_API CString operator+(const CString& a, const char* b);
TALVANE_API CString operator+(const char* a, const CString& b);

class TALVANE_API CStringArray {
public:
    CStringArray();
    CStringArray(const CStringArray& other);
    CStringArray& operator=(const CStringArray& other);
    ~CStringArray();

    int GetSize() const;
    int GetCount() const;
    int GetUpperBound() const;
    bool IsEmpty() const;
    // Grows with empty strings or drops elements from the end.
    void SetSize(int size);
    void RemoveAll();

    const CString& GetAt(int index) const;
    void SetAt(int index, const CString& value);
    // Stores at index, first growing the array to index + 1 elements if needed.
    void SetAtGrow(int index, const CString& value);
    int Add(const CString& value);

    const CString& operator[](int index) const;
    CString& operator[](int index);
    CString& ElementAt(int index);

private:
    void Reserve(int capacity);

    CString* m_pData;
    int m_nSize;
    int m_nMaxSize;
};
