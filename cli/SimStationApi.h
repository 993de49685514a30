#pragma once
// The simulated station as a plug-in of the talvane program: the simulated
// tester and the simulated bus live in a library of their own that the program
// loads only for --sim and the demo. A program linked with the simulated bus
// would carry a GPIB-32.dll that Windows hands to TalvaneDLL in place of the
// station's driver; loaded at run time from its own folder it never stands in
// for the real one. Plain C entry points, so that the program and the plug-in
// share no C++ run-time objects.

#if defined(_WIN32)
#  define TALVANE_SIM_STATION_API extern "C" __declspec(dllexport)
#else
#  define TALVANE_SIM_STATION_API extern "C" __attribute__((visibility("default")))
#endif

typedef void (*TalvaneSimLineSink)(const char* text, void* context);
typedef void (*TalvaneSimScenarioSink)(const char* name, const char* description, void* context);

// Entry point names, looked up by the program.
#define TALVANE_SIM_START "talvane_sim_start"
#define TALVANE_SIM_SCENARIOS "talvane_sim_scenarios"
#define TALVANE_SIM_TRANSCRIPT "talvane_sim_transcript"
#define TALVANE_SIM_HANDSET_LEVEL "talvane_sim_handset_level"
#define TALVANE_SIM_NOW "talvane_sim_now"
#define TALVANE_SIM_PASS "talvane_sim_pass"

// Plugs the tester with the named scenario in at the address and points the
// library at the simulated bus; virtual time unless realTime. 1 when done,
// 0 with the reason given to the sink.
typedef int (*TalvaneSimStart)(const char* scenario, unsigned seed, int address, int realTime,
                               TalvaneSimLineSink error, void* context);
typedef void (*TalvaneSimScenarios)(TalvaneSimScenarioSink sink, void* context);
typedef void (*TalvaneSimTranscript)(TalvaneSimLineSink sink, void* context);
// The handset's own test interface (not the tester's): in non-signalling test
// mode the handset transmits at this power control level.
typedef void (*TalvaneSimHandsetLevel)(long powerControlLevel);
// Milliseconds of bus time since the station started.
typedef unsigned long long (*TalvaneSimNow)(void);
// Lets that many milliseconds pass: on the bus clock, or for real in real time.
typedef void (*TalvaneSimPass)(unsigned long milliseconds);
