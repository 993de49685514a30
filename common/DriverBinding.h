#pragma once
// The one binding of an NI-488.2 driver library: its six calls with their
// types and its three status words, found under NI's names (user_ibsta,
// user_iberr, user_ibcntl) and, where those are absent, under linux-gpib's
// (ibsta, iberr, ibcntl). The library binds the station's driver with it, the
// trace face its target, the talvane program the simulated station's bus.
//
// An attempt that fails says why in its own result, with the system's code
// (on POSIX 126, library not found, or 127, symbol not found) and the status
// words a call ends with when it cannot reach the bus: ERR, EDVR and that
// code in ibcntl. A failed attempt leaves nothing loaded, so the next attempt
// loads again. A bound driver stays loaded to the end of the process (its
// calls and status words may be in use until then); Release() is for a driver
// the binder refuses after looking at it.

#include <common/CallingConvention.h>
#include <common/DynamicLibrary.h>
#include <common/Ni488Codes.h>

namespace talvane_common {

using IbdevCall = int(TALVANE_DRIVER_CALL*)(int board, int pad, int sad, int tmo, int eot, int eos);
using IbonlCall = int(TALVANE_DRIVER_CALL*)(int ud, int value);
using IbwrtCall = int(TALVANE_DRIVER_CALL*)(int ud, const void* buffer, long count);
using IbrdCall = int(TALVANE_DRIVER_CALL*)(int ud, void* buffer, long count);
using IbtmoCall = int(TALVANE_DRIVER_CALL*)(int ud, int value);
using IbwaitCall = int(TALVANE_DRIVER_CALL*)(int ud, int mask);

// The six calls, in the order of kDriverCallNames.
enum class Ni488Call { Ibdev, Ibonl, Ibwrt, Ibrd, Ibtmo, Ibwait };
constexpr int kNi488CallCount = 6;
constexpr const char* kDriverCallNames[kNi488CallCount] = {"ibdev", "ibonl", "ibwrt", "ibrd", "ibtmo", "ibwait"};

// A status word of the driver: its C type, NI's name for it and linux-gpib's,
// looked up in that order. src/capi/generate.py reads these rows into the
// Python package's table (python/talvane/_capi.py STATUS_WORDS).
struct StatusWordName {
    const char* type;
    const char* niName;
    const char* plainName;
};
constexpr int kStatusWordCount = 3;
constexpr StatusWordName kStatusWordNames[kStatusWordCount] = {
    {"int", "user_ibsta", "ibsta"},
    {"int", "user_iberr", "iberr"},
    {"long", "user_ibcntl", "ibcntl"},
};

// The calls and status words of a bound driver; a call not (yet) found is null.
struct DriverCalls {
    IbdevCall ibdev = nullptr;
    IbonlCall ibonl = nullptr;
    IbwrtCall ibwrt = nullptr;
    IbrdCall ibrd = nullptr;
    IbtmoCall ibtmo = nullptr;
    IbwaitCall ibwait = nullptr;
    volatile int* ibsta = nullptr;
    volatile int* iberr = nullptr;
    volatile long* ibcntl = nullptr;
};

enum class BindingFailure {
    None,           // bound
    NoLibrary,      // the library cannot be loaded
    NoStatusWords,  // it lacks a status word under both names
    NoCall,         // it lacks one of the calls asked for
};

// How an attempt ended, and what a call that cannot reach the bus then ends
// with (the failure results of the binding).
struct BindingResult {
    BindingFailure failure = BindingFailure::None;
    long systemError = 0;  // the system's code when not bound

    bool Bound() const { return failure == BindingFailure::None; }
    static constexpr int Status() { return ni488::kErr; }
    static constexpr int Error() { return ni488::EDVR; }
    long Count() const { return systemError; }
};

class DriverBinding {
public:
    DriverBinding() = default;
    DriverBinding(const DriverBinding&) = delete;
    DriverBinding& operator=(const DriverBinding&) = delete;

    // Loads the library at path and finds its status words; at once bound
    // when a library is held already. The calls are found by Find.
    BindingResult Hold(const char* path, DependencySearch search = DependencySearch::AsForTheHost);
    // The call in the held library, looked up on first use and kept.
    BindingResult Find(Ni488Call call);
    // Hold, then each of the six calls; when one is missing nothing is held.
    BindingResult HoldWithEveryCall(const char* path, DependencySearch search = DependencySearch::AsForTheHost);
    // Frees the held library and forgets its calls.
    void Release();

    bool Held() const { return m_library != nullptr; }
    bool Has(Ni488Call call) const;
    LibraryHandle Library() const { return m_library; }
    const DriverCalls& Calls() const { return m_calls; }

private:
    LibraryHandle m_library = nullptr;
    DriverCalls m_calls;
};

}  // namespace talvane_common
