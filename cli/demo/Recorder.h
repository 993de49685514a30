#pragma once
// Records the checks and measurements of the demo plan as results: the step
// they belong to, the limit and its source, the verdict, and the bus time each
// took. While a section of the plan is not live (the tester could not be
// opened, or its call or packet transfer did not come up) every result is
// recorded as not run; the plan then makes no library call for it.

#include "DemoPlan.h"
#include "Limits.h"
#include "Progress.h"
#include "Results.h"

#include <string>
#include <vector>

namespace talvane_cli {

class Recorder {
public:
    Recorder(const PlanHooks& hooks, Progress& progress, std::vector<Result>& results);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts the next step of the plan, on the terminal too.
    void Step(const std::string& name);

    bool Live() const { return m_live; }
    void SetLive(bool live) { m_live = live; }

    // A check without a value: the library call reported success. True when
    // it passed.
    bool Check(const char* key, const char* name, bool ok);

    // A value against a limit: ok false means the library call failed, so
    // there is no result; a NaN value is none either.
    void Value(const std::string& key, const std::string& name, const Limit& limit, bool ok, double value);
    void Power(const std::string& key, const std::string& name, const PowerLimit& limit, bool ok, double value);
    // A frequency error in Hz against a limit in ppm of the carrier.
    void Frequency(const std::string& key, const std::string& name, const Limit& limit, double megahertz, bool ok,
                   double hertz);

private:
    // Ends the step: its rows go to the terminal.
    void EndStep();
    void Value(const std::string& key, const std::string& name, const char* unit, double low, double high,
               const std::string& source, bool ok, double value);
    Result Start(const std::string& key, const std::string& name);

    const PlanHooks& m_hooks;
    Progress& m_progress;
    std::vector<Result>& m_results;
    std::string m_step;
    std::size_t m_stepFirst = 0;  // the step's first result
    unsigned long long m_last = 0;
    bool m_live = true;
};

}  // namespace talvane_cli
