// The module's global objects and its registration with the framework. They
// share this one file so that their order is fixed: the coupling-loss table
// name, then the flat functions' manager, then the registration; unload runs it
// backwards.

#include "Globals.h"

#include <src/gpib/Ni488.h>
#include <src/platform/ExtensionModule.h>

#include <new>

CString g_strCoupLossTable(talvane::kCoupLossTable);
CGpibManager g_GpibManager;

namespace {
talvane::AfxExtensionModule g_extensionModule;

bool AttachModule()
{
    if (!talvane::AfxInitExtensionModule(g_extensionModule, talvane::ModuleInstance()))
        return false;
    // The framework owns the link object. Without memory for it the module is
    // simply not in the search chain; the load still goes ahead.
    new (std::nothrow) talvane::CDynLinkLibrary(g_extensionModule);
    return true;
}

void DetachModule()
{
    talvane::AfxTermExtensionModule(g_extensionModule, false);
    // The manager's destruction closes the device; a driver that no call ever
    // needed is not loaded just for that.
    talvane::ni::StopBindingForUnload();
}

talvane::ModuleLifetime g_moduleLifetime(AttachModule, DetachModule);
}  // namespace
