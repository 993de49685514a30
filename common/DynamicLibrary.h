#pragma once
// Run-time loading of a library and look-up of its symbols: the one place
// that knows whether the platform has dlopen or LoadLibraryA. The driver
// binding (DriverBinding.h) loads an NI-488.2 driver with it; the talvane
// program finds the simulated station's own entry points with it, and that
// driver the TalvaneDLL of its host.

#include <string>

namespace talvane_common {

using LibraryHandle = void*;

// Where a loaded library's own dependencies are looked for on Windows: as for
// the host program (the default), or first in the library's folder. POSIX
// always finds them through the library's own run path.
enum class DependencySearch { AsForTheHost, BesideTheLibrary };

// Null when the library cannot be loaded; LastLoadError() then says why.
LibraryHandle LoadDriverLibrary(const char* path, DependencySearch search = DependencySearch::AsForTheHost);
// Null when the symbol is absent.
void* FindDriverSymbol(LibraryHandle library, const char* name);
void FreeDriverLibrary(LibraryHandle library);
// The system's code for the last failed load or look-up: GetLastError on
// Windows; on POSIX 126 (library not found) or 127 (symbol not found), the
// codes a Windows host sees for the same failures.
long LastLoadError();
// The loader's own words for the last failed load or look-up (dlerror's text,
// or the system's message for GetLastError), for a person to read; empty when
// the system gave none.
std::string LastLoadErrorText();
// The driver a station has when nothing else is named.
const char* DefaultDriverName();

// The file a loaded library came from, as the system names it, so that
// another loader of the process (the library's driver binding) can be handed
// that very file; POSIX finds it through one of the library's symbols. False
// when the system cannot name it.
bool LoadedLibraryPath(LibraryHandle library, const char* symbol, std::string& path);

// A symbol of a library that the process has loaded already, without loading
// anything: on Windows the module of that file name; on POSIX the symbol in
// the global scope, else in a loaded object whose file name starts with the
// name (a host that loaded it with RTLD_LOCAL). Null when none has it.
void* FindLoadedSymbol(const char* windowsModule, const char* posixFileStart, const char* name);

}  // namespace talvane_common
