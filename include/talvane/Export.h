#pragma once
// Export macro of TalvaneDLL. The library is built with hidden visibility; only
// what carries TALVANE_API is part of the surface that a host links against.
// TALVANE_BUILDING is set while the library itself is compiled; TALVANE_STATIC
// when its objects are linked straight into a program (the unit tests).

#if defined(_WIN32)
#  if defined(TALVANE_STATIC)
#    define TALVANE_API
#  elif defined(TALVANE_BUILDING)
#    define TALVANE_API __declspec(dllexport)
#  else
#    define TALVANE_API __declspec(dllimport)
#  endif
#else
#  define TALVANE_API __attribute__((visibility("default")))
#endif

// Lets the compiler check printf-style arguments against the format. The
// library's formatting is C99 printf on every platform (%zu, %lld, %hhu...),
// so on MinGW the GNU archetype is named rather than the Microsoft one.
#if defined(__GNUC__) && !defined(__clang__)
#  define TALVANE_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(gnu_printf, formatIndex, firstArgument)))
#elif defined(__clang__)
#  define TALVANE_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#  define TALVANE_PRINTF_FORMAT(formatIndex, firstArgument)
#endif
