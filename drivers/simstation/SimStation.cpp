// The simulated station as an NI-488.2 driver: the simulated bus, whose six
// calls and status words this library exports, with the simulated tester
// plugged in. Loading the library only registers the bus's call gate; the
// first driver call (or talvane_sim_start) reads the settings from the
// environment and starts the station, under the bus lock. Settings that do
// not fit are told on standard error once, and every driver call then fails
// with EDVR, as from a driver that is installed but not configured.

#include "HostLibrary.h"
#include "Settings.h"
#include <SimStationApi.h>

#include <sim/bus/SimBus.h>
#include <sim/tester/SimTester.h>

#include <cstddef>
#include <memory>
#include <string>

namespace simstation {
namespace {

// Lines of the bus transcript the station keeps at least (and at most twice),
// and bytes of its text, where a quoted binary byte takes four.
constexpr std::size_t kTranscriptLines = 100000;
constexpr std::size_t kTranscriptBytes = 8u << 20;

struct Station {
    bool started = false;  // the settings were read, whatever came of them
    int refusal = -1;      // the error of every call after a failed start
    std::shared_ptr<sim::SimTester> tester;
    talvane_common::FaceWarning warning;
};

Station& TheStation()
{
    static Station station;
    return station;
}

void BusSleep(unsigned long milliseconds, int alertable, void* /*context*/)
{
    sim::bus::RecordSleep(milliseconds, alertable != 0);
}

unsigned long long BusClock(void* /*context*/) { return sim::bus::Now() * 1000ULL; }

bool Start(Station& station)
{
    Settings settings;
    std::string error;
    if (!ReadSettings(&talvane_common::EnvironmentSetting, settings, error)) {
        station.warning.Once("talvane simulated station: " + error + "; every driver call fails with EDVR");
        return false;
    }
    sim::bus::Reset();
    // A host may run against the station for hours: its transcript (what
    // --transcript and the demo's --trace show) keeps the most recent calls in
    // bounded memory. A whole demo run is some 400 lines.
    sim::bus::KeepTranscriptLines(kTranscriptLines);
    sim::bus::KeepTranscriptBytes(kTranscriptBytes);
    sim::bus::UseRealTime(!settings.virtualTime);
    // In virtual time the library's sleeps move the bus clock instead of
    // passing, and its paced status waits read that clock; this replaces a
    // sleep hook and a clock hook that the host set itself.
    if (settings.virtualTime) {
        if (const SleepHookSetter setter = FindSleepHookSetter())
            setter(&BusSleep, nullptr);
        if (const ClockHookSetter setter = FindClockHookSetter())
            setter(&BusClock, nullptr);
    }
    station.tester = sim::AttachTester(settings.scenario, settings.address);
    return true;
}

// Asked by every driver call under the bus lock.
int Gate()
{
    Station& station = TheStation();
    if (!station.started) {
        station.started = true;
        station.refusal = Start(station) ? -1 : sim::bus::EDVR;
    }
    return station.refusal;
}

struct GateAtLoad {
    GateAtLoad() { sim::bus::SetCallGate(&Gate); }
} g_gateAtLoad;

}  // namespace
}  // namespace simstation

extern "C" {

TALVANE_SIM_STATION_API int talvane_sim_start(void) { return sim::bus::AskCallGate() < 0 ? 1 : 0; }

TALVANE_SIM_STATION_API void talvane_sim_scenarios(TalvaneSimScenarioSink sink, void* context)
{
    for (const auto& entry : sim::ScenarioList())
        sink(entry.first.c_str(), entry.second.c_str(), context);
}

TALVANE_SIM_STATION_API void talvane_sim_transcript(TalvaneSimLineSink sink, void* context)
{
    for (const std::string& line : sim::bus::Transcript())
        sink(line.c_str(), context);
}

TALVANE_SIM_STATION_API unsigned long long talvane_sim_transcript_length(void)
{
    return sim::bus::TranscriptLength();
}

TALVANE_SIM_STATION_API void talvane_sim_handset_level(long powerControlLevel)
{
    // The tester too is looked at under the bus lock: the first driver call
    // of another thread may be plugging it in.
    sim::bus::UnderBusLock([&] {
        const auto& tester = simstation::TheStation().tester;
        if (tester)
            tester->Model().state.gsmPowerLevel = powerControlLevel;
    });
}

TALVANE_SIM_STATION_API unsigned long long talvane_sim_now(void) { return sim::bus::Now(); }

TALVANE_SIM_STATION_API void talvane_sim_pass(unsigned long milliseconds) { sim::bus::Advance(milliseconds); }

TALVANE_SIM_STATION_API int talvane_sim_serial_poll(int address) { return sim::bus::SerialPoll(address); }

TALVANE_SIM_STATION_API int talvane_sim_device_clear(int address) { return sim::bus::DeviceClear(address) ? 1 : 0; }

TALVANE_SIM_STATION_API unsigned long talvane_sim_failed_calls(int* ibsta, int* iberr, long* ibcntl)
{
    const sim::bus::FailedCalls failed = sim::bus::Failures();
    *ibsta = failed.ibsta;
    *iberr = failed.iberr;
    *ibcntl = failed.ibcntl;
    return failed.count;
}

TALVANE_SIM_STATION_API void talvane_sim_sleep(unsigned long milliseconds, int alertable)
{
    sim::bus::RecordSleep(milliseconds, alertable != 0);
}

}  // extern "C"
