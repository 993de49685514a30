// The message box goes to the host's hook, or else to standard error: the
// library runs inside test programs that often have no desktop to show it on.

#include "MessageBox.h"

#include <talvane/Hooks.h>

#include <cstdio>

namespace {
TalvaneMessageBoxHook g_messageBoxHook = nullptr;
void* g_messageBoxContext = nullptr;
}  // namespace

extern "C" void TalvaneSetMessageBoxHook(TalvaneMessageBoxHook hook, void* context)
{
    g_messageBoxHook = hook;
    g_messageBoxContext = context;
}

namespace talvane {

int AfxMessageBox(const char* text)
{
    if (g_messageBoxHook)
        return g_messageBoxHook(text, g_messageBoxContext);
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

}  // namespace talvane
