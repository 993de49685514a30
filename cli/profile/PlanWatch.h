#pragma once
// What the demo sees of its plan while it runs, for its profile: each step as
// it starts, each sleep of the library (through the library's sleep hook,
// which the watch takes over and passes on, so that the sleep still takes its
// time on the station's clock) with the wait the library's wait hook named
// just before it (its member, its name and kind, the whole wait's length),
// and each hold of the plan, all on the clock that measures the plan, with
// the bus transcript's length at each (when the station keeps one), so that
// the time between them can be put against the bus transfers it held.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace talvane_profile {

// How a sleep of the library takes its time: on the station's clock in
// virtual time, for real otherwise. It stays the library's sleep hook after
// the watch, so it is a plain function.
using TakeSleep = void (*)(unsigned long milliseconds, bool alertable);

struct PlanClock {
    std::function<unsigned long long()> now;       // milliseconds of the plan's clock
    TakeSleep sleep = nullptr;
    std::function<unsigned long long()> transcriptLength;  // empty when the station keeps no transcript
};

// A sleep for real, as the library takes one without a hook.
void SleepForReal(unsigned long milliseconds, bool alertable);

// A wait of the library as its wait hook names it before the sleep.
struct NamedWait {
    std::string member;       // the library's member, "GSMWT4400::Func_CkAtt"
    std::string wait;         // "status: attached", "settle: slots set up"
    unsigned long whole = 0;  // the whole wait, ms: more than a slice of a paced wait sleeps
};

// Something that took the plan's time: a sleep of the library, a hold of the
// plan, or the start of a step (of no length).
struct PlanEvent {
    enum class What { Step, Sleep, Hold };
    What what = What::Step;
    std::string step;                 // a step's name
    unsigned long requested = 0;      // milliseconds asked for
    bool alertable = false;
    NamedWait named;                  // a sleep's wait; no member when none was named
    unsigned long long start = 0;     // on the plan's clock, milliseconds
    unsigned long long end = 0;
    unsigned long long linesAtStart = 0;  // the transcript's length then (0 without one)
    unsigned long long linesAtEnd = 0;
};

class PlanWatch {
public:
    explicit PlanWatch(PlanClock clock);
    ~PlanWatch();
    PlanWatch(const PlanWatch&) = delete;
    PlanWatch& operator=(const PlanWatch&) = delete;

    // The library's sleeps and the names of its waits come here from now on;
    // once the watch ends the sleeps are passed on unrecorded, and the names
    // go nowhere.
    void Start();
    void Step(const std::string& name);
    void Hold(unsigned long milliseconds, const std::function<void(unsigned long)>& pass);

    const std::vector<PlanEvent>& Events() const { return m_events; }

private:
    static void SleepHook(unsigned long milliseconds, int alertable, void* context);
    static void WaitHook(const char* member, const char* wait, unsigned long milliseconds, int alertable,
                         void* context);
    PlanEvent Begin(PlanEvent::What what) const;
    void Finish(PlanEvent& event);

    PlanClock m_clock;
    std::vector<PlanEvent> m_events;
    bool m_started = false;
    NamedWait m_next;  // the wait the library named for the sleep that comes next
    bool m_named = false;
};

}  // namespace talvane_profile
