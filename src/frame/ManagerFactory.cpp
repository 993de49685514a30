// Managers that a host creates for its own GSMWT4400 objects.

#include <talvane/Hooks.h>

#include <src/gpib/GpibManager.h>

#include <new>

extern "C" CGpibManager* TalvaneCreateGpibManager(void)
{
    try {
        return new CGpibManager;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

extern "C" void TalvaneDestroyGpibManager(CGpibManager* manager) { delete manager; }
