#pragma once
// The coupling-loss tables that the library fills on the tester, by name. The
// manager and the signalling driver fill "Deruzu.cpl"; the calibration tool
// fills its own table, spelled in lower case. Each name goes out as it is
// written here.

#include <talvane/Strings.h>

namespace talvane {

// The table of the manager (flat functions) and of GSMWT4400.
constexpr char kCoupLossTable[] = "Deruzu.cpl";
// The table of CTalvaneTool's SYS_RfOffsetSet.
constexpr char kToolCoupLossTable[] = "deruzu.cpl";

}  // namespace talvane

// The manager's table name as the process holds it, for SetRfOffset: made from
// kCoupLossTable when the library loads, before the flat functions' manager
// (frame/Globals.cpp), and never changed.
extern CString g_strCoupLossTable;
