#pragma once
// The calling convention of the NI-488.2 driver's functions, for the library
// that calls a driver and for the driver faces that are one: stdcall in the
// 32-bit Windows driver, the platform default elsewhere. A face exports its
// six functions and its status words with TALVANE_DRIVER_EXPORT: on Windows
// they are named, undecorated, by the face's GPIB-32.def; elsewhere they have
// default visibility.

#if defined(_WIN32)
#define TALVANE_DRIVER_CALL __stdcall
#define TALVANE_DRIVER_EXPORT
#else
#define TALVANE_DRIVER_CALL
#define TALVANE_DRIVER_EXPORT __attribute__((visibility("default")))
#endif
