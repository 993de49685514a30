// Turning the plan's library results into verdicts.

#include "Recorder.h"

#include <cmath>
#include <cstddef>

namespace talvane_cli {

// Rows are appended straight to the caller's results; m_stepFirst marks where those of the current
// step begin.
Recorder::Recorder(const PlanHooks& hooks, Progress& progress, std::vector<Result>& results)
    : m_hooks(hooks), m_progress(progress), m_results(results)
{
}

// No further Step call follows the last step, so its rows are shown from here.
Recorder::~Recorder() { EndStep(); }

void Recorder::EndStep()
{
    // The running line goes before the rows are printed. With 3 rows before the step and 5 now,
    // rows 3 and 4 are passed on.
    m_progress.End();
    m_progress.Rows(std::vector<Result>(m_results.begin() + static_cast<std::ptrdiff_t>(m_stepFirst), m_results.end()));
    m_stepFirst = m_results.size();
}

bool Recorder::Stopping()
{
    // Once a stop is seen it holds for good and the hook is not asked again. With no hook the plan
    // never stops.
    if (!m_stopped && m_hooks.stopAsked)
        m_stopped = m_hooks.stopAsked();
    return m_stopped;
}

bool Recorder::Live() { return !Stopping() && m_live; }

void Recorder::Step(const std::string& name)
{
    // Comes before the stop test, so that the rows of the step just ended are shown even when no
    // new step begins.
    EndStep();
    if (Stopping())
        return;
    m_step = name;
    // Keeps bus time spent before the step out of its first result.
    m_last = m_hooks.now();
    if (m_hooks.step)
        m_hooks.step(name);
    m_progress.Begin(name);
}

bool Recorder::Check(const char* key, const char* name, bool ok)
{
    // Tests the stop already seen without asking again: a stop that arrives during the library
    // call still lets that call's result be recorded, and the next Live() picks it up.
    if (m_stopped)
        return false;
    Result r = Start(key, name);
    r.state = !m_live ? Result::State::NotRun : ok ? Result::State::Pass : Result::State::Fail;
    m_results.push_back(r);
    // False for "not run" too, so that the plan can hand it directly to SetLive.
    return m_live && ok;
}

void Recorder::Value(const std::string& key, const std::string& name, const Limit& limit, bool ok, double value)
{
    Value(key, name, limit.unit, limit.low, limit.high, limit.source, ok, value);
}

void Recorder::Value(const std::string& key, const std::string& name, const char* unit, double low, double high,
                     const std::string& source, bool ok, double value)
{
    if (m_stopped)
        return;
    Result r = Start(key, name);
    r.hasValue = true;
    r.unit = unit;
    r.low = low;
    r.high = high;
    r.source = source;
    r.value = value;
    // "Not run" goes first, as the value is then just the caller's initial one. NaN needs its own
    // test because it fails both comparisons and would otherwise count as a failed limit.
    if (!m_live)
        r.state = Result::State::NotRun;
    else if (!ok || std::isnan(value))
        r.state = Result::State::NoResult;
    else
        r.state = value >= low && value <= high ? Result::State::Pass : Result::State::Fail;
    m_results.push_back(r);
}

void Recorder::Power(const std::string& key, const std::string& name, const PowerLimit& limit, bool ok, double value)
{
    Value(key, name, "dBm", limit.nominal - limit.tolerance, limit.nominal + limit.tolerance, limit.source, ok, value);
}

void Recorder::Frequency(const std::string& key, const std::string& name, const Limit& limit, double megahertz, bool ok,
                         double hertz)
{
    // ppm times MHz is Hz. A NaN carrier makes both bounds NaN, so no reading passes.
    Value(key, name, "Hz", limit.low * megahertz, limit.high * megahertz, limit.source, ok, hertz);
}

// Each result takes the bus time since the one before it in the step.
Result Recorder::Start(const std::string& key, const std::string& name)
{
    Result r;
    r.step = m_step;
    r.key = key;
    r.name = name;
    const unsigned long long now = m_hooks.now();
    r.busMs = now - m_last;
    m_last = now;
    return r;
}

}  // namespace talvane_cli
