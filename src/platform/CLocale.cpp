// The C-locale number conversions. On POSIX the calling thread switches to a C
// locale object for the duration of the call (uselocale); on Windows the CRT's
// _l variants take the C locale explicitly.

#include "CLocale.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <locale.h>

namespace talvane {
namespace {

#if defined(_WIN32)
_locale_t CLocaleHandle()
{
    static _locale_t handle = _create_locale(LC_ALL, "C");
    return handle;
}
#else
locale_t CLocaleHandle()
{
    static locale_t handle = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return handle;
}

// Selects the C locale on this thread for the lifetime of the object.
class CLocaleScope {
public:
    CLocaleScope() : m_previous(uselocale(CLocaleHandle())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};
#endif

}  // namespace

int VFormatC(char* buffer, std::size_t size, const char* format, va_list args)
{
#if defined(_WIN32)
    va_list measure;
    va_copy(measure, args);
    const int length = _vscprintf_l(format, CLocaleHandle(), measure);
    va_end(measure);
    if (length < 0 || size == 0)
        return length;
    if (static_cast<std::size_t>(length) < size) {
        _vsnprintf_l(buffer, size, format, CLocaleHandle(), args);
    } else {
        std::vector<char> whole(static_cast<std::size_t>(length) + 1);
        _vsnprintf_l(whole.data(), whole.size(), format, CLocaleHandle(), args);
        std::memcpy(buffer, whole.data(), size - 1);
        buffer[size - 1] = '\0';
    }
    return length;
#else
    CLocaleScope scope;
    return std::vsnprintf(buffer, size, format, args);
#endif
}

bool FormatLine(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = VFormatC(nullptr, 0, format, measure);
    va_end(measure);
    const bool fits = length >= 0 && static_cast<std::size_t>(length) < size;
    if (fits)
        VFormatC(buffer, size, format, args);
    va_end(args);
    return fits;
}

double AtofC(const char* text)
{
    if (!text)
        return 0.0;
#if defined(_WIN32)
    return _strtod_l(text, nullptr, CLocaleHandle());
#else
    return strtod_l(text, nullptr, CLocaleHandle());
#endif
}

int AtoiC(const char* text)
{
    if (!text)
        return 0;
    // atoi's meaning without its undefined overflow: strtol, narrowed.
    const long value = std::strtol(text, nullptr, 10);
    if (value > 2147483647L)
        return 2147483647;
    if (value < -2147483647L - 1)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

}  // namespace talvane
