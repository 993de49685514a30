#pragma once
// How a driver face exports the six NI-488.2 functions and the status words:
// on Windows stdcall, named undecorated by the face's GPIB-32.def; elsewhere
// the platform's convention with default visibility.

#if defined(_WIN32)
#define TALVANE_FACE_CALL __stdcall
#define TALVANE_FACE_EXPORT
#else
#define TALVANE_FACE_CALL
#define TALVANE_FACE_EXPORT __attribute__((visibility("default")))
#endif
