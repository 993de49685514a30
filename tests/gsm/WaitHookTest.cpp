// The wait hook against the simulated tester, in virtual time: before each
// sleep of the library the hook hears which member waits, the wait's name as
// that member's row gives it, the whole wait's length and whether it is
// alertable. The hook's calls go into the bus transcript as lines of their
// own ("wait GSMWT4400::Func_CkAtt "status: attached" 1000 alertable"), just
// before the sleep they tell of. Under status pacing the hook hears the whole
// wait before each of its slices. With or without the hook, the bus and the
// sleeps are the same.

#include <talvane/TalvaneDLL.h>

#include <sim/tester/SimTester.h>

#include <tests/support/BusTest.h>
#include "MemberPlan.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using talvane_test::BusTest;
using talvane_test::MemberPlan;

namespace {

using Lines = std::vector<std::string>;

void RecordWait(const char* member, const char* wait, unsigned long milliseconds, int alertable, void* /*context*/)
{
    sim::bus::Note("wait " + std::string(member) + " \"" + wait + "\" " + std::to_string(milliseconds) +
                 (alertable ? " alertable" : ""));
}

bool IsWait(const std::string& line) { return line.rfind("wait ", 0) == 0; }
bool IsSleep(const std::string& line) { return line.rfind("sleep", 0) == 0; }

// The hook's lines and the sleeps, in order.
Lines WaitsAndSleeps(const Lines& lines)
{
    Lines kept;
    for (const std::string& line : lines)
        if (IsWait(line) || IsSleep(line))
            kept.push_back(line);
    return kept;
}

// A wait the hook is told of and the sleep that follows it.
Lines Waited(const std::string& member, const std::string& wait, unsigned long milliseconds, bool alertable,
             unsigned long slept = 0)
{
    const std::string kind = alertable ? " alertable" : "";
    return {"wait " + member + " \"" + wait + "\" " + std::to_string(milliseconds) + kind,
            (alertable ? "sleepex " : "sleep ") + std::to_string(slept ? slept : milliseconds)};
}

Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Lines Times(int count, const Lines& lines)
{
    Lines all;
    for (int i = 0; i < count; ++i)
        all = all + lines;
    return all;
}

class WaitHook : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        TalvaneSetWaitHook(&RecordWait, nullptr);
    }

    void TearDown() override
    {
        TalvaneSetWaitHook(nullptr, nullptr);
        TalvaneSetStatusPacing(0);
        BusTest::TearDown();
    }

    // The plan on a fresh simulated tester: each step's transcript.
    std::vector<Lines> RunPlan(const sim::Scenario& scenario, unsigned long pacing)
    {
        tester.reset();
        std::vector<Lines> steps;
        for (talvane_test::MemberRun& run : talvane_test::RunMemberPlan(scenario, pacing))
            steps.push_back(std::move(run.lines));
        return steps;
    }

    static std::size_t StepOf(const std::string& name)
    {
        for (std::size_t i = 0; i < MemberPlan().size(); ++i)
            if (MemberPlan()[i].name == name)
                return i;
        ADD_FAILURE() << "no step " << name;
        return 0;
    }
};

// On a normal handset each member's waits, as its rows name them: the
// manager's settles around the open, the status polls of call control and
// the bit error test, and the fixed waits of the attach and the release.
TEST_F(WaitHook, TellsTheMemberAndTheWaitBeforeEachSleep)
{
    const std::string ckAtt = "GSMWT4400::Func_CkAtt";
    struct Case {
        const char* step;
        Lines expected;
    };
    const Case cases[] = {
        {"Func_Connect", Waited("CGpibManager::OpenGpib", "settle: device opened", 200, false) +
                             Waited("CGpibManager::OpenGpib", "settle: time-out set", 200, false)},
        {"Func_GSM_Connect",
         Times(7, Waited("GSMWT4400::Func_GSM_Connect", "status: call connected", 500, true))},
        {"Func_GetGsmBer", Waited("GSMWT4400::Func_GetGsmBer", "status: test loop closed", 100, false)},
        {"Func_RelaseCall", Waited("GSMWT4400::Func_RelaseCall", "settle: the release", 500, true)},
        {"Func_CkAtt", Times(4, Waited(ckAtt, "status: attached", 1000, true) +
                                    Waited(ckAtt, "settle: attach asked again", 100, true)) +
                           Waited(ckAtt, "status: attached", 1000, true) +
                           Waited(ckAtt, "settle: before the slots", 100, true) +
                           Waited(ckAtt, "settle: slots set up", 500, false)},
        {"Func_CheckEDGECondition",
         Waited("GSMWT4400::Func_CheckEDGECondition", "status: transfer running", 100, false)},
        {"Func_PdataStop", Times(5, Waited("GSMWT4400::Func_PdataStop", "status: transfer stopped", 100, false))},
        {"Func_EDGE_Detach", Waited("GSMWT4400::Func_EDGE_Detach", "status: detached", 1000, false)},
    };
    const std::vector<Lines> steps = RunPlan(sim::Scenario(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(WaitsAndSleeps(steps[StepOf(c.step)]), c.expected);
    }
}

// The calibration tool's own settles, and the manager's around its open and
// close.
TEST_F(WaitHook, TellsTheToolsSettles)
{
    sim::bus::Reset();
    tester.reset();
    auto device = sim::AttachTester(sim::Scenario());
    CTalvaneTool tool;
    ASSERT_TRUE(tool.SysOpenGpib());
    float power = 0.0f;
    EXPECT_TRUE(tool.GSM_TxPwrMeasure(30.0f, &power));
    EXPECT_TRUE(tool.SYS_CHECK_Firmware(true));
    EXPECT_TRUE(tool.SysCloseGpib());
    EXPECT_EQ(WaitsAndSleeps(Transcript()),
              Waited("CGpibManager::OpenGpib", "settle: device opened", 200, false) +
                  Waited("CGpibManager::OpenGpib", "settle: time-out set", 200, false) +
                  Waited("CTalvaneTool::GSM_TxPwrMeasure", "settle: power settling", 150, false) +
                  Waited("CTalvaneTool::SYS_CHECK_Firmware", "settle: before the options are read", 10, false) +
                  Waited("CGpibManager::CloseGpib", "settle: before the close", 200, false));
}

// A handset that never sets up the call, paced at 20 ms: each of the call
// set-up's 500 ms waits comes as 19 slices of 20 ms and one of 25 ms (a
// status query of 5 ms after each slice), the last wait whole, and before
// every slice the hook hears of the whole 500 ms wait.
TEST_F(WaitHook, UnderPacingTellsTheWholeWaitBeforeEachSlice)
{
    sim::Scenario scenario;
    ASSERT_TRUE(sim::ScenarioByName("no-call", scenario));
    const std::vector<Lines> steps = RunPlan(scenario, 20);
    const std::string member = "GSMWT4400::Func_GSM_Connect";
    const Lines pacedWait = Times(19, Waited(member, "status: call connected", 500, true, 20)) +
                            Waited(member, "status: call connected", 500, true, 25);
    EXPECT_EQ(WaitsAndSleeps(steps[StepOf("Func_GSM_Connect")]),
              Times(10, pacedWait) + Waited(member, "status: call connected", 500, true));
}

// Every sleep of the plan, on every scenario, paced and not: told to the hook
// just before it, by a member and a wait of one of the two kinds, the whole
// wait no shorter than the sleep, alertable as the sleep is; and the run's
// bus and sleeps are those of the run without the hook.
TEST_F(WaitHook, NamesEverySleepAndChangesNothingElse)
{
    for (const auto& entry : sim::ScenarioList()) {
        sim::Scenario scenario;
        ASSERT_TRUE(sim::ScenarioByName(entry.first, scenario));
        for (unsigned long pacing : {0UL, 20UL}) {
            SCOPED_TRACE(entry.first + (pacing ? ", paced" : ""));
            TalvaneSetWaitHook(nullptr, nullptr);
            const std::vector<Lines> unheard = RunPlan(scenario, pacing);
            TalvaneSetWaitHook(&RecordWait, nullptr);
            const std::vector<Lines> heard = RunPlan(scenario, pacing);
            ASSERT_EQ(heard.size(), unheard.size());
            for (std::size_t step = 0; step < heard.size(); ++step) {
                SCOPED_TRACE(MemberPlan()[step].name);
                Lines withoutWaits;
                const Lines& lines = heard[step];
                for (std::size_t i = 0; i < lines.size(); ++i) {
                    if (!IsWait(lines[i])) {
                        withoutWaits.push_back(lines[i]);
                        EXPECT_TRUE(!IsSleep(lines[i]) || (i > 0 && IsWait(lines[i - 1])))
                            << "a sleep the hook did not hear of: " << lines[i];
                        continue;
                    }
                    ASSERT_TRUE(i + 1 < lines.size() && IsSleep(lines[i + 1])) << "no sleep after " << lines[i];
                    const std::string& wait = lines[i];
                    const std::string& sleep = lines[i + 1];
                    const std::size_t quote = wait.find(" \"");
                    const std::size_t close = wait.rfind("\" ");
                    ASSERT_TRUE(quote != std::string::npos && close > quote) << wait;
                    const std::string member = wait.substr(5, quote - 5);
                    const std::string name = wait.substr(quote + 2, close - quote - 2);
                    EXPECT_TRUE(member.rfind("GSMWT4400::Func_", 0) == 0 || member.rfind("CGpibManager::", 0) == 0)
                        << wait;
                    EXPECT_TRUE((name.rfind("status: ", 0) == 0 || name.rfind("settle: ", 0) == 0) &&
                                name.size() > 8)
                        << wait;
                    const unsigned long whole = std::strtoul(wait.c_str() + close + 2, nullptr, 10);
                    const unsigned long slept = std::strtoul(sleep.c_str() + sleep.find(' ') + 1, nullptr, 10);
                    EXPECT_GE(whole, slept) << wait << ", then " << sleep;
                    EXPECT_EQ(wait.size() > 10 && wait.compare(wait.size() - 10, 10, " alertable") == 0,
                              sleep.rfind("sleepex", 0) == 0)
                        << wait << ", then " << sleep;
                }
                EXPECT_EQ(withoutWaits, unheard[step]);
            }
        }
    }
}

}  // namespace
