// Run-time binding of the NI-488.2 driver.

#include "Ni488.h"

#include <common/CallingConvention.h>
#include <common/DynamicLibrary.h>

#include <cstdlib>

namespace talvane {
namespace ni {

int ibsta = 0;
int iberr = 0;
int ibcnt = 0;
long ibcntl = 0;

namespace {

using talvane_common::DefaultDriverName;
using talvane_common::FindDriverSymbol;
using talvane_common::FreeDriverLibrary;
using talvane_common::LastLoadError;
using talvane_common::LibraryHandle;
using talvane_common::LoadDriverLibrary;

using IbdevFn = int(TALVANE_DRIVER_CALL*)(int, int, int, int, int, int);
using IbonlFn = int(TALVANE_DRIVER_CALL*)(int, int);
using IbwrtFn = int(TALVANE_DRIVER_CALL*)(int, const void*, long);
using IbrdFn = int(TALVANE_DRIVER_CALL*)(int, void*, long);
using IbtmoFn = int(TALVANE_DRIVER_CALL*)(int, int);
using IbwaitFn = int(TALVANE_DRIVER_CALL*)(int, int);

enum Function { kIbdev, kIbonl, kIbwrt, kIbrd, kIbtmo, kIbwait, kFunctionCount };
const char* const kFunctionNames[kFunctionCount] = {"ibdev", "ibonl", "ibwrt", "ibrd", "ibtmo", "ibwait"};

struct Binding {
    LibraryHandle library = nullptr;
    const volatile int* status = nullptr;
    const volatile int* error = nullptr;
    const volatile long* count = nullptr;
    void* functions[kFunctionCount] = {};
    bool stopped = false;  // unloading: bind nothing new
};

Binding g_binding;

const char* DriverPath()
{
    const char* path = std::getenv("TALVANE_GPIB_LIBRARY");
    return path && *path ? path : DefaultDriverName();
}

// A status variable under its NI name, or where that is absent its linux-gpib name.
void* FindStatusVariable(LibraryHandle library, const char* userName, const char* plainName)
{
    void* variable = FindDriverSymbol(library, userName);
    return variable ? variable : FindDriverSymbol(library, plainName);
}

bool HoldDriver(long& errorCode)
{
    if (g_binding.library)
        return true;
    if (g_binding.stopped) {
        errorCode = 126;
        return false;
    }
    LibraryHandle library = LoadDriverLibrary(DriverPath());
    if (!library) {
        errorCode = LastLoadError();
        return false;
    }
    void* status = FindStatusVariable(library, "user_ibsta", "ibsta");
    void* error = status ? FindStatusVariable(library, "user_iberr", "iberr") : nullptr;
    void* count = error ? FindStatusVariable(library, "user_ibcntl", "ibcntl") : nullptr;
    if (!count) {
        errorCode = LastLoadError();
        FreeDriverLibrary(library);
        return false;
    }
    g_binding.library = library;
    g_binding.status = static_cast<const volatile int*>(status);
    g_binding.error = static_cast<const volatile int*>(error);
    g_binding.count = static_cast<const volatile long*>(count);
    return true;
}

// The function's address, binding the driver first when needed; null with the
// failure status set when the call cannot reach the bus.
template <typename Fn>
Fn Resolve(Function which)
{
    long errorCode = 0;
    if (!g_binding.functions[which]) {
        if (HoldDriver(errorCode)) {
            g_binding.functions[which] = FindDriverSymbol(g_binding.library, kFunctionNames[which]);
            if (!g_binding.functions[which])
                errorCode = LastLoadError();
        }
    }
    if (!g_binding.functions[which]) {
        ibsta = kErr;
        iberr = EDVR;
        ibcntl = errorCode;
        ibcnt = static_cast<int>(errorCode);
        return nullptr;
    }
    return reinterpret_cast<Fn>(g_binding.functions[which]);
}

int Finish(int result)
{
    ibsta = *g_binding.status;
    iberr = *g_binding.error;
    ibcntl = *g_binding.count;
    ibcnt = static_cast<int>(ibcntl);
    return result;
}

}  // namespace

int ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    auto fn = Resolve<IbdevFn>(kIbdev);
    return fn ? Finish(fn(board, pad, sad, tmo, eot, eos)) : -1;
}

int ibonl(int ud, int value)
{
    auto fn = Resolve<IbonlFn>(kIbonl);
    return fn ? Finish(fn(ud, value)) : ibsta;
}

int ibwrt(int ud, const void* buffer, long count)
{
    auto fn = Resolve<IbwrtFn>(kIbwrt);
    return fn ? Finish(fn(ud, buffer, count)) : ibsta;
}

int ibrd(int ud, void* buffer, long count)
{
    auto fn = Resolve<IbrdFn>(kIbrd);
    return fn ? Finish(fn(ud, buffer, count)) : ibsta;
}

int ibtmo(int ud, int value)
{
    auto fn = Resolve<IbtmoFn>(kIbtmo);
    return fn ? Finish(fn(ud, value)) : ibsta;
}

int ibwait(int ud, int mask)
{
    auto fn = Resolve<IbwaitFn>(kIbwait);
    return fn ? Finish(fn(ud, mask)) : ibsta;
}

bool DriverBound() { return g_binding.library != nullptr; }

void StopBindingForUnload() { g_binding.stopped = true; }

}  // namespace ni
}  // namespace talvane
