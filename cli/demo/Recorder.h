#pragma once
// Records the checks and measurements of the demo plan as results: the step
// they belong to, the limit and its source, the verdict, and the bus time each
// took. While a section of the plan is not live (the tester could not be
// opened, or its call or packet transfer did not come up) every result is
// recorded as not run; the plan then makes no library call for it. Once the
// run is asked to stop, no section is live any more and every entry left is
// recorded as not run, so that a stopped run lists the same entries as one
// that failed.

#include "DemoPlan.h"
#include "Progress.h"
#include "Results.h"

#include <results/LimitSet.h>

#include <string>
#include <vector>

namespace talvane_cli {

class Recorder {
public:
    // Each measurement is judged by the limit of its key in the set.
    Recorder(const PlanHooks& hooks, Progress& progress, std::vector<Result>& results,
             const talvane_results::LimitSet& limits);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts the next step of the plan, on the terminal too.
    void Step(const std::string& name);

    // Whether the plan makes its next library call: the section is live and
    // the run was not asked to stop.
    bool Live();
    void SetLive(bool live) { m_live = live; }
    bool Stopped() const { return m_stopped; }
    // The results made before the stop (all of them when not stopped).
    std::size_t Made() const;

    // A check without a value: the library call reported success. True when
    // it passed.
    bool Check(const char* key, const char* name, bool ok);

    // A value against the limit of its key: ok false means the library call
    // failed, so there is no result; a NaN value is none either. A key
    // without a limit in the set fails.
    void Value(const std::string& key, const std::string& name, bool ok, double value);
    // A frequency error in Hz against a limit in ppm of the carrier.
    void Frequency(const std::string& key, const std::string& name, double megahertz, bool ok, double hertz);
    // The middle of the key's limit: the power the analyser expects.
    double Nominal(const std::string& key) const;

private:
    // Ends the step: its rows go to the terminal.
    void EndStep();
    // Looks whether the run was asked to stop; once it was, it stays so.
    bool Stopping();
    void Value(const std::string& key, const std::string& name, double scale, const char* unit, bool ok,
               double value);
    Result Start(const std::string& key, const std::string& name);

    const PlanHooks& m_hooks;
    Progress& m_progress;
    std::vector<Result>& m_results;
    const talvane_results::LimitSet& m_limits;
    std::string m_step;
    std::size_t m_stepFirst = 0;  // the step's first result
    unsigned long long m_last = 0;
    bool m_live = true;
    bool m_stopped = false;  // asked to stop, as last looked at
    std::size_t m_made = 0;  // results made when the stop was seen
};

}  // namespace talvane_cli
