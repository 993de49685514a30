#pragma once
// Process-wide seams of TalvaneDLL: where its sleeps go and how its one message
// box is shown, and the way a host obtains a manager for a GSMWT4400. Every
// sleep of the library (200 ms around an open, status-poll waits, the waits
// before measurements) is reported to the sleep hook once, with its length;
// a host or a test that installs a hook decides whether time really passes.

#include <talvane/Export.h>

#ifdef __cplusplus
class CGpibManager;
extern "C" {
#else
typedef struct CGpibManager CGpibManager;
#endif

typedef void (*TalvaneSleepHook)(unsigned long milliseconds, int alertable, void* context);
/* null: sleep for real */
TALVANE_API void TalvaneSetSleepHook(TalvaneSleepHook hook, void* context);

typedef int (*TalvaneMessageBoxHook)(const char* text, void* context); /* returns 1 (OK) */
/* null: the text and a line feed on standard error, result 1 */
TALVANE_API void TalvaneSetMessageBoxHook(TalvaneMessageBoxHook hook, void* context);

/* A manager of its own (GPIB address 4) that a host hands to GSMWT4400. Creating
   one resets the process-wide bus descriptor to 0 until the next open. */
TALVANE_API CGpibManager* TalvaneCreateGpibManager(void);
/* Takes the shared descriptor off line, as every manager's destruction does. */
TALVANE_API void TalvaneDestroyGpibManager(CGpibManager* manager);

#ifdef __cplusplus
}
#endif
