// Watching the plan through the library's sleep hook.

#include "PlanWatch.h"

#include <talvane/Hooks.h>

#include <chrono>
#include <thread>
#include <utility>

namespace talvane_profile {
namespace {

// The hook once the watch is over: the sleep still takes its time, unrecorded.
void PassOn(unsigned long milliseconds, int alertable, void* context)
{
    (*static_cast<const TakeSleep*>(context))(milliseconds, alertable != 0);
}

// Where PassOn finds the taker: the library's sleep hook is process-wide, so
// is what it passes on to.
TakeSleep g_passOn = &SleepForReal;

}  // namespace

void SleepForReal(unsigned long milliseconds, bool /*alertable*/)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

PlanWatch::PlanWatch(PlanClock clock) : m_clock(std::move(clock)) {}

PlanWatch::~PlanWatch()
{
    if (!m_started)
        return;
    // The taker is set before the hook changes, since PassOn reads it at its next call. It is a
    // copied function pointer in static storage, so later sleeps touch nothing of the ended watch.
    g_passOn = m_clock.sleep;
    TalvaneSetSleepHook(&PassOn, &g_passOn);
    TalvaneSetWaitHook(nullptr, nullptr);
}

void PlanWatch::Start()
{
    m_started = true;
    // The hooks get this object's address as their context, so it must stay where it is until its
    // destructor has replaced them.
    TalvaneSetWaitHook(&WaitHook, this);
    TalvaneSetSleepHook(&SleepHook, this);
}

PlanEvent PlanWatch::Begin(PlanEvent::What what) const
{
    PlanEvent event;
    event.what = what;
    event.start = m_clock.now();
    // An empty std::function throws when called, hence the test; now is called without one and
    // must be set.
    event.linesAtStart = m_clock.transcriptLength ? m_clock.transcriptLength() : 0;
    return event;
}

void PlanWatch::Finish(PlanEvent& event)
{
    event.end = m_clock.now();
    event.linesAtEnd = m_clock.transcriptLength ? m_clock.transcriptLength() : 0;
    m_events.push_back(std::move(event));
}

void PlanWatch::Step(const std::string& name)
{
    PlanEvent event = Begin(PlanEvent::What::Step);
    event.step = name;
    Finish(event);
}

void PlanWatch::Hold(unsigned long milliseconds, const std::function<void(unsigned long)>& pass)
{
    PlanEvent event = Begin(PlanEvent::What::Hold);
    event.requested = milliseconds;
    // The hold is timed by the clock readings on either side of pass, so pass has to take the time
    // itself.
    pass(milliseconds);
    Finish(event);
}

void PlanWatch::SleepHook(unsigned long milliseconds, int alertable, void* context)
{
    PlanWatch& watch = *static_cast<PlanWatch*>(context);
    PlanEvent event = watch.Begin(PlanEvent::What::Sleep);
    event.requested = milliseconds;
    event.alertable = alertable != 0;
    // A name serves one sleep only: a second sleep with no wait hook call before it is recorded
    // with an empty member.
    if (watch.m_named) {
        event.named = std::move(watch.m_next);
        watch.m_named = false;
    }
    watch.m_clock.sleep(milliseconds, event.alertable);
    watch.Finish(event);
}

void PlanWatch::WaitHook(const char* member, const char* wait, unsigned long milliseconds, int /*alertable*/,
                         void* context)
{
    PlanWatch& watch = *static_cast<PlanWatch*>(context);
    // Null texts become empty strings, as std::string cannot be built from null. The texts are
    // copied, and a second call before a sleep replaces the first.
    watch.m_next = NamedWait{member ? member : "", wait ? wait : "", milliseconds};
    watch.m_named = true;
}

}  // namespace talvane_profile
