#pragma once
/* TalvaneDLL: drives a GSM/GPRS/EGPRS phone tester over GPIB. This is the one
   header a host includes: the flat functions, the calibration tool CTalvaneTool,
   the signalling driver GSMWT4400, the string classes and the process-wide hooks.
   It also compiles as C (C99): a C host gets the flat functions and the hooks;
   the classes are C++ only. */

#include <talvane/Export.h>
#include <talvane/Hooks.h>
#include <talvane/Flat.h>

#ifdef __cplusplus
#include <talvane/Strings.h>
#include <talvane/TalvaneTool.h>
#include <talvane/GSMWT4400.h>
#endif
