// Turning the plan's library results into verdicts.

#include "Recorder.h"

#include "Limits.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace talvane_cli {

Recorder::Recorder(const PlanHooks& hooks, Progress& progress, std::vector<Result>& results,
                   const talvane_results::LimitSet& limits)
    : m_hooks(hooks), m_progress(progress), m_results(results), m_limits(limits)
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
    if (!m_stopped && m_hooks.stopAsked && m_hooks.stopAsked()) {
        m_stopped = true;
        m_made = m_results.size();
    }
    return m_stopped;
}

std::size_t Recorder::Made() const { return m_stopped ? m_made : m_results.size(); }

bool Recorder::Live() { return !Stopping() && m_live; }

void Recorder::Step(const std::string& name)
{
    EndStep();
    // A step after the stop still lists its entries, as not run.
    m_step = name;
    m_last = m_hooks.now();
    if (Stopping())
        return;
    if (m_hooks.step)
        m_hooks.step(name);
    m_progress.Begin(name);
}

bool Recorder::Check(const char* key, const char* name, bool ok)
{
    Result r = Start(key, name);
    r.state = !m_live || m_stopped ? Result::State::NotRun : ok ? Result::State::Pass : Result::State::Fail;
    m_results.push_back(r);
    return m_live && !m_stopped && ok;
}

void Recorder::Value(const std::string& key, const std::string& name, bool ok, double value)
{
    Value(key, name, 1.0, nullptr, ok, value);
}

void Recorder::Frequency(const std::string& key, const std::string& name, double megahertz, bool ok, double hertz)
{
    Value(key, name, megahertz, "Hz", ok, hertz);
}

double Recorder::Nominal(const std::string& key) const
{
    const talvane_results::Limit* limit = m_limits.Find(key);
    return limit && limit->low && limit->high ? (*limit->low + *limit->high) / 2.0 : 0.0;
}

// A limit in ppm of the carrier is scaled by its megahertz to the unit
// given; any other is taken as it is.
void Recorder::Value(const std::string& key, const std::string& name, double scale, const char* unit, bool ok,
                     double value)
{
    Result r = Start(key, name);
    r.hasValue = true;
    r.value = value;
    const talvane_results::Limit* limit = m_limits.Find(key);
    if (limit) {
        const bool ppm = limit->unit == kPartsPerMillion;
        const double by = ppm ? scale : 1.0;
        r.unit = ppm && unit ? unit : limit->unit;
        r.low = limit->low ? *limit->low * by : -std::numeric_limits<double>::infinity();
        r.high = limit->high ? *limit->high * by : std::numeric_limits<double>::infinity();
        r.source = limit->source;
    }
    if (!m_live || m_stopped)
        r.state = Result::State::NotRun;
    else if (!ok || std::isnan(value))
        r.state = Result::State::NoResult;
    else
        r.state = limit && value >= r.low && value <= r.high ? Result::State::Pass : Result::State::Fail;
    m_results.push_back(r);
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
