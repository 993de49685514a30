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
