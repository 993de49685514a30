#pragma once
// Process-wide seams of TalvaneDLL: where its sleeps go, the pacing of its
// status waits and the clock they keep their budgets on, how its one message
// box is shown, and the way a host obtains a manager for a GSMWT4400. Every
// sleep of the library (200 ms around an open, status-poll waits, the waits
// before measurements) is reported to the sleep hook once, with its length;
// a host or a test that installs a hook decides whether time really passes;
// the wait hook hears before each sleep which member waits, for what.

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

/* Status pacing. Every status wait of the library (the wait before a status
   poll and the pause between its passes: 500 ms in call set-up, 1000 ms in
   the attach and transfer checks, 100 ms elsewhere) is one sleep while pacing
   is off, as it is at load. With an interval, each such wait becomes a budget
   on the clock (the clock hook below): sleeps of that interval, each followed
   by a status query, for as long as another slice and its query fit within
   the wait's length, then one sleep to its end. The queries' bus time is
   spent from the budget, so the wait, and the query that follows it, end no
   later on the clock than unpaced; it ends at the first status that ends it
   unpaced, with the same result; the tester sees more status queries. The
   wait after a transfer's mode line ends early only on the status the line
   brings about (the transfer running or stopped), since an attached handset
   is accepted before its transfer runs. A wait no longer than the interval
   stays one sleep. Settles (fixed waits not followed by a status poll, such
   as the 150 ms before a power reading) never change. 0: off.
   TALVANE_STATUS_PACING_DEFAULT: 20 ms. Process-wide, like the sleep hook;
   the sleeps still go through it. */
#define TALVANE_STATUS_PACING_DEFAULT ((unsigned long)-1)
TALVANE_API void TalvaneSetStatusPacing(unsigned long interval_ms);

/* The clock a paced status wait keeps its budget on, where a host's sleep
   hook makes time pass other than on the host's clock (the simulated station
   face installs it in virtual time, beside its sleep hook). Read only while
   status pacing is on; it changes no byte on the bus and no sleep's length. */
typedef unsigned long long (*TalvaneClockHook)(void* context); /* microseconds on the station's clock */
/* null: the host's steady clock */
TALVANE_API void TalvaneSetClockHook(TalvaneClockHook hook, void* context);

typedef int (*TalvaneMessageBoxHook)(const char* text, void* context); /* returns 1 (OK) */
/* null: the text and a line feed on standard error, result 1 */
TALVANE_API void TalvaneSetMessageBoxHook(TalvaneMessageBoxHook hook, void* context);

/* The wait hook: told before each sleep of the library which wait it is.
   member names the library's member that waits ("GSMWT4400::Func_CkAtt",
   "CGpibManager::OpenGpib"); wait names the wait as that member's row names
   it, its kind first: "status: <what>" for a wait of a status poll (its
   lead-in, the pause between its passes), "settle: <what>" for a member's
   fixed wait, such as "settle: power settling" before a power reading.
   milliseconds is the whole wait's length, and under status pacing the hook
   is told it again before each slice (the sleep hook gets the slice);
   alertable as the sleep hook's. Both texts last only for the call. It
   changes no byte on the bus and no sleep's length. */
typedef void (*TalvaneWaitHook)(const char* member, const char* wait,
                                unsigned long milliseconds, int alertable, void* context);
/* null: none */
TALVANE_API void TalvaneSetWaitHook(TalvaneWaitHook hook, void* context);

/* A manager of its own (GPIB address 4) that a host hands to GSMWT4400. Creating
   one resets the process-wide bus descriptor to 0 until the next open. */
TALVANE_API CGpibManager* TalvaneCreateGpibManager(void);
/* Takes the shared descriptor off line, as every manager's destruction does. */
TALVANE_API void TalvaneDestroyGpibManager(CGpibManager* manager);

#ifdef __cplusplus
}
#endif
