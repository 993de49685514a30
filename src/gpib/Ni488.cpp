// Run-time binding of the NI-488.2 driver.

#include "Ni488.h"

#include <common/DriverBinding.h>

#include <cstdlib>

namespace talvane {
namespace ni {

// These four are written by Finish after a driver call and by Resolve when the call cannot be
// made, so read them before the next call replaces them.
int ibsta = 0;
int iberr = 0;
int ibcnt = 0;
long ibcntl = 0;

namespace {

using talvane_common::BindingFailure;
using talvane_common::BindingResult;
using talvane_common::DriverBinding;
using talvane_common::Ni488Call;

DriverBinding g_binding;
bool g_stopped = false;  // unloading: bind nothing new

const char* DriverPath()
{
    const char* path = std::getenv("TALVANE_GPIB_LIBRARY");
    return path && *path ? path : talvane_common::DefaultDriverName();
}

// The call bound, holding the driver first when needed; false with the
// binding's failure results in the status words when it cannot reach the bus.
bool Bound(Ni488Call call)
{
    if (g_binding.Has(call))
        return true;
    BindingResult result;
    if (!g_binding.Held() && g_stopped)
        result = BindingResult{BindingFailure::NoLibrary, 126};
    else
        result = g_binding.Hold(DriverPath());
    if (result.Bound())
        result = g_binding.Find(call);
    if (result.Bound())
        return true;
    ibsta = result.Status();
    iberr = result.Error();
    ibcntl = result.Count();
    ibcnt = static_cast<int>(result.Count());
    return false;
}

int Finish(int result)
{
    const talvane_common::DriverCalls& driver = g_binding.Calls();
    ibsta = *driver.ibsta;
    iberr = *driver.iberr;
    ibcntl = *driver.ibcntl;
    ibcnt = static_cast<int>(ibcntl);
    return result;
}

const talvane_common::DriverCalls& Driver() { return g_binding.Calls(); }

}  // namespace

int ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    return Bound(Ni488Call::Ibdev) ? Finish(Driver().ibdev(board, pad, sad, tmo, eot, eos)) : -1;
}

int ibonl(int ud, int value)
{
    return Bound(Ni488Call::Ibonl) ? Finish(Driver().ibonl(ud, value)) : ibsta;
}

int ibwrt(int ud, const void* buffer, long count)
{
    return Bound(Ni488Call::Ibwrt) ? Finish(Driver().ibwrt(ud, buffer, count)) : ibsta;
}

int ibrd(int ud, void* buffer, long count)
{
    return Bound(Ni488Call::Ibrd) ? Finish(Driver().ibrd(ud, buffer, count)) : ibsta;
}

int ibtmo(int ud, int value)
{
    return Bound(Ni488Call::Ibtmo) ? Finish(Driver().ibtmo(ud, value)) : ibsta;
}

int ibwait(int ud, int mask)
{
    return Bound(Ni488Call::Ibwait) ? Finish(Driver().ibwait(ud, mask)) : ibsta;
}

bool DriverBound() { return g_binding.Held(); }

void StopBindingForUnload() { g_stopped = true; }

}  // namespace ni
}  // namespace talvane
