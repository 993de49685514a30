// Extension-module stand-ins and the module entry.

#include "ExtensionModule.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace talvane {
namespace {
CDynLinkLibrary* g_dynLinkLibrary = nullptr;
ModuleLifetime::Attach g_attach = nullptr;
ModuleLifetime::Detach g_detach = nullptr;
void* g_instance = nullptr;
}  // namespace

bool AfxInitExtensionModule(AfxExtensionModule& module, void* instance)
{
    module.initialized = true;
    module.instance = instance;
    return true;
}

void AfxTermExtensionModule(AfxExtensionModule& module, bool /*all*/)
{
    delete g_dynLinkLibrary;
    g_dynLinkLibrary = nullptr;
    module.initialized = false;
}

CDynLinkLibrary::CDynLinkLibrary(AfxExtensionModule& module) : m_module(module)
{
    g_dynLinkLibrary = this;
}

void* ModuleInstance() { return g_instance; }

#if defined(_WIN32)

namespace {
bool g_detachDelivered = false;
}  // namespace

// Static construction has run when the system delivers process attach, and
// static destruction runs after process detach returns.
ModuleLifetime::ModuleLifetime(Attach attach, Detach detach)
{
    g_attach = attach;
    g_detach = detach;
}

// Linked into a program rather than loaded as a DLL (the unit tests), the
// module gets no notifications; detach then runs here, before the other
// global objects are destroyed, as it does on POSIX.
ModuleLifetime::~ModuleLifetime()
{
    if (!g_detachDelivered && g_detach)
        g_detach();
}

}  // namespace talvane

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    using namespace talvane;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_instance = instance;
        return g_attach && !g_attach() ? FALSE : TRUE;
    case DLL_PROCESS_DETACH:
        g_detachDelivered = true;
        if (g_detach)
            g_detach();
        return TRUE;
    default:  // thread attach and detach: nothing to do
        return TRUE;
    }
}

#else

ModuleLifetime::ModuleLifetime(Attach attach, Detach detach)
{
    g_attach = attach;
    g_detach = detach;
    // A shared object cannot refuse its load from a constructor; registration
    // never fails here, so the result has nothing to stop.
    if (g_attach)
        g_attach();
}

ModuleLifetime::~ModuleLifetime()
{
    if (g_detach)
        g_detach();
}

}  // namespace talvane

#endif
