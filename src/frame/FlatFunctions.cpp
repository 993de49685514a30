// The flat functions: each a thin wrapper over one operation of g_GpibManager,
// its result turned into exactly 0 or 1.

#include <talvane/Flat.h>

#include "Globals.h"

extern "C" {

bool GpibConnect(void) { return g_GpibManager.OpenGpib(); }

bool GpibDisConnect(void)
{
    g_GpibManager.CloseGpib();
    return true;
}

bool GpibWrite(const char* command) { return g_GpibManager.SysWrite(command); }

bool GpibRead(char* destination, int size) { return g_GpibManager.SysRead(destination, size); }

bool GpibReset(void) { return g_GpibManager.ClearErrorQueue(); }

bool GpibClear(void) { return g_GpibManager.SysClear(); }

}  // extern "C"
