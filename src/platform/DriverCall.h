#pragma once
// The calling convention of the NI-488.2 driver's functions: stdcall in the
// 32-bit Windows driver, the platform default elsewhere.

#if defined(_WIN32)
#define TALVANE_DRIVER_CALL __stdcall
#else
#define TALVANE_DRIVER_CALL
#endif
