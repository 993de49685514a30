#pragma once
// Run-time loading of a driver library and look-up of its symbols. This is the
// only place that knows whether the platform has dlopen or LoadLibraryA.

namespace talvane {

using LibraryHandle = void*;

// Null when the library cannot be loaded; LastLoadError() then says why.
LibraryHandle LoadDriverLibrary(const char* path);
// Null when the symbol is absent.
void* FindDriverSymbol(LibraryHandle library, const char* name);
void FreeDriverLibrary(LibraryHandle library);
// The system's code for the last failed load or look-up: GetLastError on
// Windows; on POSIX 126 (library not found) or 127 (symbol not found).
long LastLoadError();
// The driver a station has when nothing else is named.
const char* DefaultDriverName();

}  // namespace talvane
