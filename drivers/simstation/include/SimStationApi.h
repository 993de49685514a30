#pragma once
/* The simulated station driver's entry points beyond the six NI-488.2 calls
   and the status words, for the talvane program: it points
   TALVANE_GPIB_LIBRARY at the driver for its library, like any host, and
   loads the same driver for these, which reach what no driver call can (the
   bus transcript, the bus clock, the handset's own test interface, the serial
   poll and the device clear that the six calls do not carry). Plain C,
   so that the program and the driver share no C++ run-time objects. */

#if defined(_WIN32)
#  define TALVANE_SIM_STATION_API __declspec(dllexport)
#else
#  define TALVANE_SIM_STATION_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*TalvaneSimLineSink)(const char* text, void* context);
typedef void (*TalvaneSimScenarioSink)(const char* name, const char* description, void* context);

/* Entry point names, looked up by the program. */
#define TALVANE_SIM_START "talvane_sim_start"
#define TALVANE_SIM_SCENARIOS "talvane_sim_scenarios"
#define TALVANE_SIM_TRANSCRIPT "talvane_sim_transcript"
#define TALVANE_SIM_TRANSCRIPT_LENGTH "talvane_sim_transcript_length"
#define TALVANE_SIM_HANDSET_LEVEL "talvane_sim_handset_level"
#define TALVANE_SIM_NOW "talvane_sim_now"
#define TALVANE_SIM_PASS "talvane_sim_pass"
#define TALVANE_SIM_SERIAL_POLL "talvane_sim_serial_poll"
#define TALVANE_SIM_DEVICE_CLEAR "talvane_sim_device_clear"
#define TALVANE_SIM_SLEEP "talvane_sim_sleep"
#define TALVANE_SIM_FAILED_CALLS "talvane_sim_failed_calls"

/* Starts the station from the TALVANE_SIM_* variables, as the first driver
   call does, if no call has yet. 1 when the tester is plugged in; 0 when the
   settings did not fit (the reason went to standard error, and every driver
   call fails). */
typedef int (*TalvaneSimStart)(void);
typedef void (*TalvaneSimScenarios)(TalvaneSimScenarioSink sink, void* context);
/* The bus transcript since the start, one line each. */
typedef void (*TalvaneSimTranscript)(TalvaneSimLineSink sink, void* context);
/* The transcript's lines since the start, those the station no longer keeps
   counted: the number of the next line, told without a copy of any. */
typedef unsigned long long (*TalvaneSimTranscriptLength)(void);
/* The handset's own test interface (not the tester's): in non-signalling test
   mode the handset transmits at this power control level. */
typedef void (*TalvaneSimHandsetLevel)(long powerControlLevel);
/* Milliseconds of bus time since the start. */
typedef unsigned long long (*TalvaneSimNow)(void);
/* Lets that many milliseconds pass: on the bus clock, or for real in real time. */
typedef void (*TalvaneSimPass)(unsigned long milliseconds);
/* Serial poll of the device at the GPIB address: its status byte (MAV, bit 4,
   while it holds a reply; EAV, bit 2, while its error queue holds an entry),
   or -1 when no device is there. Leaves nothing in the transcript. */
typedef int (*TalvaneSimSerialPoll)(int address);
/* Selected device clear of the device at the address: its pending replies are
   dropped. 1 when a device is there, else 0. */
typedef int (*TalvaneSimDeviceClear)(int address);
/* A sleep of the library, as the station's own sleep hook takes it in virtual
   time: "sleep N" or "sleepex N" in the transcript, and the bus clock moves on. */
typedef void (*TalvaneSimSleep)(unsigned long milliseconds, int alertable);
/* The driver calls since the start that ended in ERR; the status words the
   last of them ended with go to ibsta, iberr and ibcntl. A host that learns
   of a failure only after later calls (the library takes the device off line
   after a read that timed out) still finds the failed call's own words. */
typedef unsigned long (*TalvaneSimFailedCalls)(int* ibsta, int* iberr, long* ibcntl);

#ifdef __cplusplus
}
#endif
