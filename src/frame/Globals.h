#pragma once
// The two objects that live as long as the library is loaded.

#include <talvane/Strings.h>

#include "../gpib/GpibManager.h"

// Name of the coupling-loss table that the manager fills on the tester.
extern CString g_strCoupLossTable;
// The manager behind the flat functions; nothing else uses it.
extern CGpibManager g_GpibManager;
