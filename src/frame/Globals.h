#pragma once
// The two objects that live as long as the library is loaded: the manager's
// coupling-loss table name, declared with the table names in the bus layer
// that reads it, and the flat functions' manager.

#include <talvane/Strings.h>

#include <src/gpib/CouplingLoss.h>
#include <src/gpib/GpibManager.h>

// The manager behind the flat functions; nothing else uses it.
extern CGpibManager g_GpibManager;
