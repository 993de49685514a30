// Finding TalvaneDLL in the host process, through the one loader of common/.

#include "HostLibrary.h"

#include <DynamicLibrary.h>

namespace simstation {

SleepHookSetter FindSleepHookSetter()
{
    void* symbol = talvane_driver::FindLoadedSymbol("TalvaneDLL.dll", "libTalvaneDLL.so", "TalvaneSetSleepHook");
    return reinterpret_cast<SleepHookSetter>(symbol);
}

}  // namespace simstation
