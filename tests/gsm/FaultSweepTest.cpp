// The fault sweep: every public operation that reaches the bus (the flat
// functions, the members of CTalvaneTool and of GSMWT4400, the protected
// error-queue drain that a host's derived class reaches, and the release of a
// manager that a host made), each set up on the simulated bus with the
// simulated tester answering it. Each operation runs first on its happy path,
// which counts the driver calls it makes; then for each k twice with the k-th
// of those calls failing (with EABO, then ENOL), once against a tester that
// has stopped answering (every read times out with EABO after the 3 s bus
// time-out) and once with no tester at the address (every call finds no
// listener, ENOL).
//
// A run is judged by the first driver call that failed in it. When that call
// is a step whose failure ends the operation, the operation must give its
// failure value (or its fixed result), send nothing more, leave the
// out-parameters and members that a failure keeps as they were, and in the
// tool record its fail code. When the step is one the operation goes on
// after (an error-queue drain, a write whose result is not tested), its row
// says so and what it may still send. An ibwait that fails changes nothing:
// that run must end as the happy path did. Every run, the happy one included,
// must end within the operation's row of the blocking tables (docs/blocking.md).

#include <talvane/TalvaneDLL.h>

#include <sim/tester/SimTester.h>

#include "GsmTest.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using gsm_test::ProtectedDriver;

// --- what a run holds -------------------------------------------------------

constexpr float kFloatMark = -12345.5f;
// Like the float mark, this value has an exact binary form (.25 is a power of two), so an
// untouched slot compares equal with plain == and no tolerance is needed.
constexpr double kDoubleMark = -12345.25;
constexpr int kIntMark = -12345;
// A printable byte rather than zero, so that an operation that merely ends the text with a zero
// byte is seen as having written to it.
constexpr char kCharMark = 'Z';
// Serves both as the buffer size handed to the read operations and as the number of bytes the rows
// for those reads check, so the whole buffer is covered.
constexpr int kTextSize = 128;

// Out-parameters, filled with marks before the operation runs.
struct Outs {
    // Eight are needed by the Func_GetOrfs rows, which pass f[0] and f[4] as the starts of two
    // groups of four.
    float f[8];
    // The widest row, Func_RfTxMeasurements, uses d[0] to d[17]. A row that needs more has to
    // enlarge this array first, because Touched trusts the counts it is given.
    double d[19];
    int i[2];
    char text[kTextSize];

    // Runs after the set-up and before the operation, so whatever a set-up stored here is
    // overwritten and a changed mark can come from the operation alone.
    void Mark()
    {
        for (float& value : f)
            value = kFloatMark;
        for (double& value : d)
            value = kDoubleMark;
        for (int& value : i)
            value = kIntMark;
        // The marks fill the buffer to its last byte and leave no terminating zero, so the text
        // has to be compared byte by byte and not handled as a C string.
        std::memset(text, kCharMark, sizeof text);
    }
};

// How many of each kind of out-parameter a failure must leave untouched.
struct Kept {
    // Each count runs from index 0: floats = 3 checks f[0], f[1] and f[2]. A row must therefore
    // hand its operation the leading slots, without gaps. A count of 0 checks nothing of that
    // kind.
    int floats = 0;
    int doubles = 0;
    int ints = 0;
    int chars = 0;
};

// Lists the kept slots that no longer hold their mark, for instance " float 0 int 0", and gives an
// empty string when all are intact. A value written that happens to equal the mark can't be told
// from an untouched slot, which is why the marks are such unlikely readings. The counts must not
// exceed the arrays in Outs.
std::string Touched(const Outs& out, const Kept& kept)
{
    std::string touched;
    for (int n = 0; n < kept.floats; ++n)
        if (out.f[n] != kFloatMark)
            touched += " float " + std::to_string(n);
    for (int n = 0; n < kept.doubles; ++n)
        if (out.d[n] != kDoubleMark)
            touched += " double " + std::to_string(n);
    for (int n = 0; n < kept.ints; ++n)
        if (out.i[n] != kIntMark)
            touched += " int " + std::to_string(n);
    for (int n = 0; n < kept.chars; ++n)
        if (out.text[n] != kCharMark) {
            // One changed byte proves the point. Without the break a reply copied into the buffer
            // would add an entry for each of its bytes.
            touched += " text byte " + std::to_string(n);
            break;
        }
    return touched;
}

// The surfaces of one run. The flat functions use the library's global
// manager; a tool and a driver are made fresh for each run.
struct Run {
    // Has to be spelled out: declaring the deleted copy constructor below keeps the compiler from
    // supplying a default constructor.
    Run() = default;
    // The order matters: the driver was built on the manager's pointer, so it goes before the
    // manager is destroyed. The body runs before the members are destroyed, so the tester object
    // is still held while the tool, driver and manager shut down.
    ~Run()
    {
        tool.reset();
        gsm.reset();
        if (manager)
            TalvaneDestroyGpibManager(manager);
    }
    // The raw manager pointer is owned by this object; a copy would release the same manager a
    // second time.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Set by RunOnce before the set-up runs, and replaced when the set-up asks for a scenario of
    // its own.
    std::shared_ptr<sim::SimTester> tester;
    // Stays null in the flat-function and GSMWT4400 rows. RunOnce tests it to decide whether there
    // is a fail code to clear and to read.
    std::unique_ptr<CTalvaneTool> tool;
    // Owned, although it is a plain pointer: it comes from TalvaneCreateGpibManager and has to go
    // back through TalvaneDestroyGpibManager, not delete.
    CGpibManager* manager = nullptr;
    std::unique_ptr<ProtectedDriver> gsm;
    // A fresh Run brings fresh values, so the signs changed by one run can't leak into the next
    // and alter the lines it sends.
    float losses[4] = {-1.5f, 2.0f, -3.0f, 0.25f};  // made positive in place
    const float points[8] = {880.0f, 890.0f, 900.0f, 915.0f, 925.0f, 935.0f, 945.0f, 960.0f};
    // Paired by index with cableDb: 1.5 dB at 900 MHz and 2.0 dB at 1800 MHz. The rows pass 2 as
    // the count, which must follow the length of both arrays.
    const float cableMhz[2] = {900.0f, 1800.0f};
    const float cableDb[2] = {1.5f, 2.0f};
    Outs out;
};

// --- set-ups ------------------------------------------------------------------

using SetUp = std::function<bool(Run&)>;

// Leaves the Run unused, since the flat functions work on the global manager. As in the other
// set-ups, && stops at the first step that fails and the false result makes RunOnce report a
// failed set-up.
bool FlatConnected(Run&) { return GpibConnect() && GpibBandSet(0); }

// Makes the tool without opening the bus, for the SysOpenGpib row: the driver calls of the open
// must fall inside the judged operation, not in its set-up.
bool ToolMade(Run& run)
{
    run.tool = std::make_unique<CTalvaneTool>();
    return true;
}

bool ToolOpen(Run& run) { return ToolMade(run) && run.tool->SysOpenGpib(); }

// Together with ToolSignalling this gives the two starting points of GSM_SetCellPower and
// GSM_SetRfCh, which have one row for each mode. The difference lies in the GSM_SetModeTest(2)
// call at the end.
bool ToolGenerator(Run& run)
{
    return ToolOpen(run) && run.tool->GSM_BandSet(0) && run.tool->GSM_SetModeTest(2);
}

// Makes no GSM_SetModeTest call, so the tool stays in the mode it has after opening.
bool ToolSignalling(Run& run) { return ToolOpen(run) && run.tool->GSM_BandSet(0); }

// Brings the tool to the point where EGPRS_FetcEtxp can run. The EGPRS_TxPwrMeasure row adds that
// fetch to its set-up, so the fetch's driver calls are neither counted nor failed as part of the
// measurement.
bool ToolEgprs(Run& run)
{
    return ToolOpen(run) && run.tool->EGPRS_PdtchBand(0) && run.tool->EGPRS_BCH(62) && run.tool->EGPRS_TCH(62) &&
           run.tool->EGPRS_PdtchMSlotConfig(CString("D1U1")) && run.tool->EGPRS_PdtchMsTxLevelBurst(0, 5) &&
           run.tool->EGPRS_PdtchMSlotMeasBurst(0) && run.tool->EGPRS_SetEtxpCount(10);
}

// The manager is stored in the Run before anything else can fail, so the destructor releases it
// even when a later set-up step gives up.
bool GsmMade(Run& run)
{
    run.manager = TalvaneCreateGpibManager();
    run.gsm = std::make_unique<ProtectedDriver>(run.manager);
    return run.manager != nullptr;
}

// The driver's functions return a number, not a bool, so the set-ups compare with 1 and take any
// other value as a failed step.
bool GsmOpen(Run& run) { return GsmMade(run) && run.gsm->Func_Connect(0) == 1; }

// The GSM set-ups build on one another: open, cell, call, then loop or weak call. A change here
// alters the starting state of every row that begins from a later stage.
bool GsmCell(Run& run) { return GsmOpen(run) && run.gsm->Func_Set_Instrument_Sys(SYST_GSM_9001800, 62, -60.0f) == 1; }

bool GsmCall(Run& run) { return GsmCell(run) && run.gsm->Func_GSM_Connect() == 1; }

// The test loop closed: the bit error measurement sees status 8 at once.
bool GsmLoop(Run& run)
{
    // Received in a local because the reading is of no interest; what counts is the state the
    // measurement leaves behind for the rows that start from here.
    float ber = 0.0f;
    return GsmCall(run) && run.gsm->Func_GetGsmBer(&ber) == 1;
}

// A cell at -104 dBm, where the mobile's first level report is already
// settled (RXLEV 7 or less), so that the report is read once.
bool GsmWeakCall(Run& run) { return GsmCall(run) && run.gsm->Func_SetCp(-104.0f) == 1; }

// First stage of the EGPRS chain: cell, attached, transfer. Each row starts from the earliest
// stage its operation needs, so the driver calls of the stages before it stay out of its fault
// cases.
bool EgprsCell(Run& run)
{
    return GsmOpen(run) && run.gsm->Func_Set_Instrument_Sys(SYST_EGPRS_9001800, 62, -70.0f) == 1 &&
           run.gsm->Func_MsTxl1(5) == 1;
}

bool EgprsAttached(Run& run) { return EgprsCell(run) && run.gsm->Func_CkAtt() == 1; }

// Starts the transfer with Func_EDGE_CkTran, which has a row of its own that begins one stage
// earlier, at EgprsAttached.
bool EgprsTransfer(Run& run) { return EgprsAttached(run) && run.gsm->Func_EDGE_CkTran() == 1; }

// The set-up on a station that plays one of the simulated tester's faults.
SetUp InScenario(const char* name, SetUp then)
{
    // The closure keeps the name as a bare pointer and a copy of the inner set-up. The pointer
    // must outlive the table, which holds for the string literals that the rows pass.
    return [name, then](Run& run) {
        sim::Scenario scenario;
        // An unknown scenario name ends as "set-up failed" in the sweep, so a mistyped name can't
        // quietly run against a normal tester.
        if (!sim::ScenarioByName(name, scenario))
            return false;
        scenario.latency = 0;    // answered at once, or left to time out:
        scenario.fetchWait = 0;  // the bounds count no time on the tester's side
        // Takes the place of the tester that RunOnce attached, which is why the zero latency has
        // to be set again above. It comes before the inner set-up, so that the set-up too talks to
        // the station with the fault.
        run.tester = sim::AttachTester(scenario);
        return then(run);
    };
}

// A GSM call that has fallen back to idle: the error queue reports IDLE mode.
bool GsmCallDropped(Run& run)
{
    if (!GsmCall(run))
        return false;
    // Moves the simulated clock on by three seconds for the call-drop scenario. This happens in
    // the set-up, before RunOnce notes its start time, so it does not count against the row's
    // bound.
    sim::bus::Advance(3000);
    return true;
}

// A generator on which the first power reading sees no burst, so that the
// tool reads once more: the average says -200 dBm, the second array 30.5.
bool ToolNoFirstBurst(Run& run)
{
    // The normal tester has to answer the generator set-up, so the limited responder below takes
    // over the address afterwards.
    if (!ToolGenerator(run))
        return false;
    // Copied into the responder, which counts in its own copy. Each set-up builds a new responder,
    // so each run starts again from zero.
    int arrays = 0;
    // From here on the device at address 4 knows two queries. For any other message, and for the
    // first array query, the function returns false and gives no reply text.
    sim::bus::Attach(4, std::make_shared<sim::bus::ResponderDevice>(
                          [arrays](const std::string& message, std::string& reply) mutable {
                              // On the first array query ++arrays gives 1, the test > 1 fails and
                              // no reply is given; on the second it gives 2 and the reply is
                              // 30.50. The message is compared first, so && leaves the count alone
                              // for other messages.
                              if (message == ":CALC:MAV?")
                                  reply = "-200.00\n";
                              else if (message == "MEAS:ARR:RFTX:POW? 10" && ++arrays > 1)
                                  reply = "30.50\n";
                              else
                                  return false;
                              return true;
                          }));
    return true;
}

// Gives the second SYS_ChangeAppForm(false) row its start: the same call as in the row before it,
// made when GSM_SetModeTest(0) has already run.
bool ToolInGsm(Run& run) { return ToolOpen(run) && run.tool->GSM_SetModeTest(0); }

// --- the table ------------------------------------------------------------------

// What a failed step does to the operation.
enum class After {
    Stops,   // the operation ends with its failure value and sends nothing more
    GoesOn,  // the operation goes on; its row says what it may still send
};

// A result that may be either the happy path's or the failure value.
constexpr long kEither = -999999;
// A result that the lost reply decides, not the library: any.
constexpr long kAny = -999998;

// A step whose failure acts otherwise than the row's default: the line it
// writes (or queries), or the driver function for ibdev, ibtmo and ibonl.
struct Step {
    // Matched by StepOf in two ways: against the whole name of the failed driver function, or as a
    // prefix of the command that was last written. A prefix must be long enough not to catch a
    // different command of the same row.
    const char* command;
    // Takes the place of the row's own setting for this step, in either direction: a step that
    // goes on in a row that stops, or one that stops in a row that goes on.
    After after;
    long result;  // kEither, kAny, or the operation's result when this step fails
    // Whether the row's out-parameters stay untouched when the operation then
    // reports its failure (false: it goes on to results it may write).
    bool keepsOuts = true;
};

// Whether the tool records a fail code on failure.
enum class Code { NotTool, None, OnFailure };

// The table fills this struct by position, so the order of the members is part of every row. A new
// member belongs at the end or has to be added to all rows at the same place.
struct Row {
    // Text from the first parenthesis on marks a variant of the same operation: it shows in the
    // failure messages but is cut off when operations are counted.
    const char* name;
    // Runs with the bus healthy, before the fault is armed and before the clock is read, so
    // neither its driver calls nor its waits are judged.
    SetUp setUp;
    // Makes the one call under test and turns its result into a long. An operation without a
    // result returns a constant 0, with fixed set.
    std::function<long(Run&)> call;
    // With a fixed result nothing in it tells failure from success, so Judge then skips the checks
    // of kept out-parameters and members.
    bool fixed;      // the result is `result` whatever the tester did
    long result;     // the fixed result, or the failure value
    After after;     // what a failed step does, unless listed in steps
    // Wording for the failure message. The check itself compares with the lines of the happy path,
    // so this text doesn't widen or narrow what is allowed.
    const char* stillSends;  // for After::GoesOn: what may still go out
    // Searched from the front, and the first match decides; a longer prefix has to stand before a
    // shorter one that would also match.
    std::vector<Step> steps;
    Kept kept;
    // NotTool skips the check; None demands that the code stays 0 in a run with a failed step;
    // OnFailure demands the documented code when the failure value came back.
    Code code;
    // Members that a failure leaves as they were, as text.
    std::function<std::string(Run&)> state;
    // Compared with simulated time. A bound of 0 means that the operation may not let the clock
    // move at all, whatever fault is injected.
    unsigned long long mostMs;  // its row in docs/blocking.md
};

// Puts bool results on the same scale as the driver's 1 and 0, so that a single long column serves
// for every row.
long B(bool value) { return value ? 1 : 0; }

// --- judging one run ---------------------------------------------------------------

struct FirstFailure {
    // Stays false when no driver call in the transcript reported an error; the other members then
    // keep their defaults and carry no meaning.
    bool found = false;
    std::size_t index = 0;  // in the transcript
    std::string function;   // "ibwrt", "ibrd", ...
    std::string writeLine;  // the ibwrt line of the failed step, empty if none
};

// Searching backwards from position 0 can match at the very start and nowhere else, so this is a
// "begins with" test that doesn't scan the rest of the line.
bool IsDriverCall(const std::string& line) { return line.rfind("ib", 0) == 0; }

// Walks the transcript in order, remembering the latest ibwrt, and stops at the first driver line
// with an error. Later errors are left out on purpose: once a step has failed, what follows is
// judged as the reaction to it.
FirstFailure FindFirstFailure(const std::vector<std::string>& transcript)
{
    FirstFailure first;
    std::string lastWrite;
    for (std::size_t n = 0; n < transcript.size(); ++n) {
        const std::string& line = transcript[n];
        if (!IsDriverCall(line))
            continue;
        // The name ends at the first space. For a line without a space find gives npos, and substr
        // then returns the whole line.
        const std::string function = line.substr(0, line.find(' '));
        // Comes before the error test, so that an ibwrt that itself fails is named by its own line
        // and not by the write before it.
        if (function == "ibwrt")
            lastWrite = line;
        // The spaces on both sides keep a longer word that contains these letters from counting as
        // an error.
        if (line.find(" ERR ") == std::string::npos)
            continue;
        first.found = true;
        first.index = n;
        first.function = function;
        // A lost read or wait is charged to the command written last, the query it was serving.
        // For the other functions, such as ibdev or ibonl, the line stays empty and a step can
        // match by function name alone.
        if (function == "ibwrt" || function == "ibwait" || function == "ibrd")
            first.writeLine = lastWrite;
        return first;
    }
    return first;
}

// Whether an ibwrt transcript line carries a command that begins with text.
bool Carries(const std::string& writeLine, const char* text)
{
    // Empty when the failed function belongs to no command; there is then nothing to match.
    if (writeLine.empty())
        return false;
    // "ibwrt " fills positions 0 to 5, so the search starts at the second field and finds the
    // space that ends it. If that field is one character long, the space is at 7 and the quoted
    // command starts at 8.
    const std::size_t bytes = writeLine.find(' ', 6);
    if (bytes == std::string::npos)
        return false;
    // Compared in quoted form because that is how the transcript holds it. The opening quote stays
    // in the prefix, so the text must match from the command's first character and not somewhere
    // in its middle.
    std::string quoted = sim::bus::Quote(text);
    quoted.pop_back();  // a prefix: without the closing quote
    // The start position is at most the length of the line, since a space was found just before
    // it, so compare can't throw. A line shorter than the prefix simply compares unequal.
    return writeLine.compare(bytes + 1, quoted.size(), quoted) == 0;
}

// Finds the row's exception for the failed call, or null when the row's default applies. The
// pointer leads into row.steps and is good for as long as the row is.
const Step* StepOf(const Row& row, const FirstFailure& failure)
{
    for (const Step& step : row.steps) {
        if (failure.function == step.command)
            return &step;
        // Covers the write of a command and the wait and read of its reply alike: "*IDN?" matches
        // whether the query failed to go out or its answer was lost.
        if (Carries(failure.writeLine, step.command))
            return &step;
    }
    return nullptr;
}

// The yardstick for a row, taken from its run without a fault. The number of calls also decides
// how many fault cases the row gets.
struct Happy {
    long result = 0;
    int calls = 0;
    unsigned int failCode = 0;
    std::vector<std::string> sent;
};

// Filled in completely when RunOnce returns true. After a failed set-up the numbers in it have no
// value yet and must not be read.
struct Outcome {
    long result;
    std::vector<std::string> transcript;
    unsigned long long elapsedMs;
    // Recorded for successful runs too, where written slots are expected; Judge looks at it when
    // the failure value came back.
    std::string touched;
    std::string stateBefore;
    std::string stateAfter;
    unsigned int failCode;
    int calls;
};

// The first two strike a single driver call, the k-th, and leave the tester in place. The last two
// change what is at the address for the rest of the run and take no k.
enum class Fault { None, CallTimesOut, CallFindsNoListener, Silent, NoListener };

std::string Describe(Fault fault, int k)
{
    switch (fault) {
    case Fault::None: return "happy path";
    case Fault::CallTimesOut: return "driver call " + std::to_string(k) + " fails (EABO)";
    case Fault::CallFindsNoListener: return "driver call " + std::to_string(k) + " fails (ENOL)";
    case Fault::Silent: return "tester stopped answering (EABO after the time-out)";
    case Fault::NoListener: return "no tester at the address (ENOL)";
    }
    // Every enumerator returns inside the switch; this gives the function a value on the path the
    // compiler can't rule out.
    return "";
}

// Runs the row once under the fault; false when its set-up failed.
bool RunOnce(const Row& row, Fault fault, int k, Outcome& outcome)
{
    // Comes first, so that no device, pending fault or clock reading of the previous run is
    // carried into this one.
    sim::bus::Reset();
    // The library's waits go to the test's recorder, and message boxes likewise, so that a run
    // doesn't depend on real time or on somebody closing a window.
    TalvaneSetSleepHook(&talvane_test::RecordSleep, nullptr);
    TalvaneSetMessageBoxHook(&talvane_test::RecordMessageBox, nullptr);
    sim::Scenario scenario;
    scenario.latency = 0;  // the bounds count the library's waits and the bus time-outs
    // Destroyed when this function returns, after the outcome has been filled in, so the bus calls
    // made while closing the tool or driver are not judged with the operation.
    Run run;
    run.tester = sim::AttachTester(scenario);
    if (!row.setUp(run))
        return false;
    // A code left by the set-up would otherwise be read as the operation's own.
    if (run.tool)
        run.tool->SYS_Set_m_uiGpibFailCode(false);
    // The marks, the state text and the fault follow the set-up in that sequence: marked earlier,
    // the slots could be written by the set-up; armed earlier, the fault could hit one of its
    // calls.
    run.out.Mark();
    outcome.stateBefore = row.state ? row.state(run) : std::string();
    switch (fault) {
    case Fault::None: break;
    // Armed right before the operation, so that k = 1 means its first driver call. The call count
    // of the happy path is taken over the same stretch, which makes 1 to that count the full range
    // of k.
    case Fault::CallTimesOut: sim::bus::FailCall(k, sim::bus::EABO); break;
    case Fault::CallFindsNoListener: sim::bus::FailCall(k, sim::bus::ENOL); break;
    // Puts a scripted device without any script in the tester's place: there is still something at
    // address 4, but it has no answers to give.
    case Fault::Silent: sim::bus::AttachScripted(4); break;
    case Fault::NoListener: sim::bus::Detach(4); break;
    }
    // Drops the lines of the set-up. Otherwise its commands would show up among the lines the
    // operation sent, and an error in it could be taken for the first failure.
    sim::bus::ClearTranscript();
    const unsigned long long start = sim::bus::Now();
    const int callsBefore = sim::bus::CallCount();
    outcome.result = row.call(run);
    // Read straight after the call, from the simulated clock, so it holds the library's waits and
    // the bus time-outs, not the speed of the machine.
    outcome.elapsedMs = sim::bus::Now() - start;
    // A copy, taken while the tool and driver are still open; their release would otherwise add
    // its own lines.
    outcome.transcript = sim::bus::Transcript();
    outcome.touched = Touched(run.out, row.kept);
    outcome.stateAfter = row.state ? row.state(run) : std::string();
    // The tool is tested again here because the ~CTalvaneTool row destroys it in its call; such a
    // run reports 0.
    outcome.failCode = run.tool ? run.tool->m_uiGpibFailCode : 0;
    outcome.calls = sim::bus::CallCount() - callsBefore;
    return true;
}

// Indents each line and ends it with a newline, so that problems and transcript stand apart from
// the headings in a failure message.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

// Every way the run went against the row; empty when it went as documented.
std::vector<std::string> Judge(const Row& row, const Happy& happy, const Outcome& outcome)
{
    // Problems are collected, not returned at the first one, so a single message shows everything
    // that went wrong with the run.
    std::vector<std::string> problems;
    // Applies to every run before anything else is looked at. The bound itself is allowed: a row
    // with 3000 accepts 3000 ms and rejects 3001.
    if (outcome.elapsedMs > row.mostMs)
        problems.push_back("blocked " + std::to_string(outcome.elapsedMs) + " ms, more than its " +
                           std::to_string(row.mostMs) + " ms");
    if (row.fixed && outcome.result != row.result)
        problems.push_back("result " + std::to_string(outcome.result) + ", not its fixed " +
                           std::to_string(row.result));

    const FirstFailure failure = FindFirstFailure(outcome.transcript);
    // Decides which half of the judgement applies: comparison with the happy path, or the
    // documented reaction to a failed step.
    const bool harmless = !failure.found || failure.function == "ibwait";
    if (harmless) {
        // Nothing failed, or only the status refresh that is never tested.
        if (outcome.result != happy.result)
            problems.push_back("result " + std::to_string(outcome.result) + ", the happy path gave " +
                               std::to_string(happy.result));
        // Compares the whole sequence, so order and repeats count. After a real failure the test
        // further down is looser and asks just whether a line belongs to the happy path.
        if (gsm_test::SentLines(outcome.transcript) != happy.sent)
            problems.push_back("sent other lines than the happy path");
        if (outcome.failCode != happy.failCode)
            problems.push_back("fail code " + std::to_string(outcome.failCode) + ", the happy path left " +
                               std::to_string(happy.failCode));
        // Leaves before the checks of out-parameters and members, because an operation that went
        // through is expected to write them.
        return problems;
    }

    const Step* step = StepOf(row, failure);
    const After after = step ? step->after : row.after;
    // Three sources in order: the result listed for the step; for a step that ends the operation,
    // the row's failure value; for one it goes on after, either that value or the happy one.
    long expected = step ? step->result : (after == After::Stops ? row.result : kEither);
    // Overrides the choice above. GpibDisConnect goes on after a failure, which alone would give
    // kEither, but its result is fixed at 1, so 1 is demanded.
    if (row.fixed)
        expected = row.result;
    if (expected == kAny) {
        // judged by what the tester did with the lost reply
    } else if (expected == kEither) {
        // An operation that goes on may recover or may report the failure. Any third value is a
        // problem, for example a 2 where the happy path gives 1 and the failure is 0.
        if (outcome.result != happy.result && outcome.result != row.result)
            problems.push_back("result " + std::to_string(outcome.result) + ", neither the happy " +
                               std::to_string(happy.result) + " nor the failure " + std::to_string(row.result));
    } else if (outcome.result != expected) {
        problems.push_back("result " + std::to_string(outcome.result) + " after the failed step, documented " +
                           std::to_string(expected));
    }
    // After a failure that ends it, nothing; after one it goes on from, only
    // lines of its own exchange (what the row names), none that its happy path
    // never sends.
    const std::vector<std::string> sent = gsm_test::SentLines(
        std::vector<std::string>(outcome.transcript.begin() + static_cast<long>(failure.index) + 1,
                                 outcome.transcript.end()));
    // A set drops order and repeats: a drain may send ":SYST:ERR?" more often than the happy path
    // did, while a line that is foreign to the operation is still caught.
    const std::set<std::string> ownLines(happy.sent.begin(), happy.sent.end());
    for (const std::string& line : sent) {
        if (after == After::Stops) {
            // One line is enough to show that the operation did not stop; the full transcript is
            // printed with the problem anyway.
            problems.push_back("sent after the failure that ended it: " + line);
            break;
        }
        if (ownLines.count(line) == 0) {
            problems.push_back("sent after the failure a line not of its exchange (" + std::string(row.stillSends) +
                               "): " + line);
            break;
        }
    }
    // The operation reported the failure of a step: what a failure keeps must
    // be as it was.
    const bool failed = !row.fixed && outcome.result == row.result;
    // Without a step entry the marks must be intact. An entry with keepsOuts false lifts this, as
    // in the Func_GetEDGE_TxAll(FETCH Timeout) row.
    if (failed && (!step || step->keepsOuts) && !outcome.touched.empty())
        problems.push_back("out-parameters written on failure:" + outcome.touched);
    // Rows without a state function have two empty strings here and pass.
    if (failed && outcome.stateBefore != outcome.stateAfter)
        problems.push_back("members changed on failure: " + outcome.stateBefore + " -> " + outcome.stateAfter);
    // Doesn't depend on the result: a member documented as recording no code must leave it at 0
    // even when it reports success after a failed step.
    if (row.code == Code::None && outcome.failCode != 0)
        problems.push_back("fail code " + std::to_string(outcome.failCode) + " from a member that records none");
    if (row.code == Code::OnFailure && failed) {
        // Code 3 stands for a lost read at a step that ends the operation, code 2 for all else. In
        // EGPRS_TxPwrMeasure a failed ibrd must leave 3 and a failed ibwrt 2; in a row that goes
        // on, even a failed ibrd must leave 2.
        const unsigned int documented = failure.function == "ibrd" && after == After::Stops ? 3u : 2u;
        if (outcome.failCode != documented)
            problems.push_back("fail code " + std::to_string(outcome.failCode) + ", documented " +
                               std::to_string(documented));
    }
    return problems;
}

// --- the rows -------------------------------------------------------------------

std::string Type(Run& run) { return "m_eSystType " + std::to_string(run.gsm->m_eSystType); }

// Builds the table. Rows for the same operation differ in set-up or arguments and each get a sweep
// of their own, so a branch that the plain row doesn't reach, such as a stuck queue, has its
// driver calls failed as well.
std::vector<Row> Rows()
{
    const Kept none;
    Kept text;
    // The full buffer and not just the length of a reply, so a stray byte far behind the text is
    // noticed too.
    text.chars = kTextSize;
    // For rows whose out-parameters are floats alone: floats(3) checks f[0] to f[2], the slots the
    // call must pass.
    const auto floats = [](int n) {
        Kept kept;
        kept.floats = n;
        return kept;
    };
    // For Func_GetGSMTx_All, which takes i[0] and f[0] to f[2].
    Kept pvtAndThree;
    pvtAndThree.ints = 1;
    pvtAndThree.floats = 3;
    // For Func_GetEDGE_TxAll, in the normal and the time-out row: i[0] and f[0] to f[5].
    Kept pvtAndSix;
    pvtAndSix.ints = 1;
    pvtAndSix.floats = 6;
    Kept oneInt;
    oneInt.ints = 1;
    // Matches the argument list of Func_RfTxMeasurements, one int and d[0] to d[17]. The count and
    // the call have to change together, or slots go unchecked.
    Kept gsmRuns;
    gsmRuns.ints = 1;
    gsmRuns.doubles = 18;
    // The EGPRS counterpart takes two doubles fewer, d[0] to d[15], besides its one int.
    Kept edgeRuns;
    edgeRuns.ints = 1;
    edgeRuns.doubles = 16;

    // Short local names, so that the rows below stay readable as columns.
    const After Stops = After::Stops;
    const After GoesOn = After::GoesOn;
    const Code NotTool = Code::NotTool;
    const Code NoCode = Code::None;
    const Code Records = Code::OnFailure;
    // An empty function: RunOnce tests for it and then records empty text before and after, which
    // Judge finds equal.
    const std::function<std::string(Run&)> noState;

    // Steps of the open that go on: the identity query is not tested.
    const std::vector<Step> open = {{"ibdev", Stops, 0}, {"ibtmo", Stops, 0}, {"*IDN?", GoesOn, 1}};
    // For a measurement that ends on a failed step but drains the error queue on the way: losing a
    // drain's query doesn't end it, and its result may be either value.
    const std::vector<Step> drains = {{":SYST:ERR?", GoesOn, kEither}};
    // Func_HO: the steps of stop, band selection, attach and transfer start.
    const std::vector<Step> handover = {
        {"CONF:CSYS?", GoesOn, kEither},
        {":CONF:GSM:BS:LAI:LAC 1", GoesOn, kEither},
        {"CONF:EGPR:BS:ATT ON", GoesOn, kEither},
        {":SYST:ERR?", GoesOn, kEither},
        {"CONF:EGPR:MSTA:MSL 1", GoesOn, kEither},
        {"*OPC?", GoesOn, kEither},
        {":CONF:EGPR:BS:MSL 1", GoesOn, kEither},
    };

    // The last column is the bound in milliseconds, and some bounds depend on others. The one of
    // Func_HO is the sum of those of Func_PdataStop, Func_CkAtt and Func_EDGE_CkTran: 9900 +
    // 394900 + 15000 = 419800. When one of these changes, the sum has to follow.
    return {
        // --- the flat functions ---------------------------------------------------
        {"GpibConnect", [](Run&) { return true; }, [](Run&) { return B(GpibConnect()); }, false, 0, Stops, "",
         open, none, NotTool, noState, 3400},
        {"GpibDisConnect", FlatConnected, [](Run&) { return B(GpibDisConnect()); }, true, 1, GoesOn,
         "the second ibonl", {}, none, NotTool, noState, 200},
        {"GpibClear", FlatConnected, [](Run&) { return B(GpibClear()); }, false, 0, Stops, "", {}, none, NotTool,
         noState, 0},
        {"GpibWrite", FlatConnected, [](Run&) { return B(GpibWrite("*CLS")); }, false, 0, Stops, "", {}, none,
         NotTool, noState, 0},
        {"GpibRead", [](Run& run) { return FlatConnected(run) && GpibWrite("*IDN?"); },
         [](Run& run) { return B(GpibRead(run.out.text, kTextSize)); }, false, 0, Stops, "", {}, text, NotTool,
         noState, 3000},
        {"GpibReset", FlatConnected, [](Run&) { return B(GpibReset()); }, false, 0, GoesOn,
         "further \":SYST:ERR?\" queries, then \"*CLS\"", {}, none, NotTool, noState, 72400},
        {"GpibReset(stuck queue)", InScenario("stuck-error-queue", FlatConnected), [](Run&) { return B(GpibReset()); },
         false, 0, GoesOn, "further \":SYST:ERR?\" queries, then \"*CLS\"", {}, none, NotTool, noState, 72400},
        {"GpibBandSet", FlatConnected, [](Run&) { return B(GpibBandSet(1)); }, true, 1, GoesOn,
         "the analyser line after the generator line", {}, none, NotTool, noState, 0},
        {"GpibRfAnalFreq", FlatConnected, [](Run&) { return B(GpibRfAnalFreq(37)); }, true, 1, Stops, "", {}, none,
         NotTool, noState, 0},
        {"GpibRfGenFreq", FlatConnected, [](Run&) { return B(GpibRfGenFreq(37, true, false)); }, true, 1, Stops, "",
         {}, none, NotTool, noState, 0},
        {"GpibRfOffset", FlatConnected, [](Run&) { return B(GpibRfOffset(900.0f, -1.5f, 960.0f, 2.25f)); }, false, 0,
         GoesOn, "the table-name and switch-on lines", {}, none, NotTool, noState, 0},
        {"GpibTchSetting", FlatConnected, [](Run&) { return B(GpibTchSetting(37)); }, true, 1, GoesOn,
         "the analyser line a second time", {}, none, NotTool, noState, 0},
        {"GpibTestFunction", FlatConnected, [](Run&) { return B(GpibTestFunction(1)); }, true, 1, GoesOn,
         "the other generator-mode lines and the signal type", {}, none, NotTool, noState, 0},
        {"GpibCellPower", FlatConnected, [](Run&) { return B(GpibCellPower(-60)); }, true, 0, Stops, "", {}, none,
         NotTool, noState, 0},
        {"GpibTxPhaseMeasure", FlatConnected, [](Run& run) { return B(GpibTxPhaseMeasure(&run.out.f[0])); }, true, 0,
         Stops, "", {}, none, NotTool, noState, 3000},
        {"GpibTxPwrMeasure", FlatConnected, [](Run& run) { return static_cast<long>(GpibTxPwrMeasure(5, &run.out.f[0])); },
         true, 0, GoesOn, "the array and average lines", {}, none, NotTool, noState, 3010},

        // --- CTalvaneTool: pass-through to its manager ----------------------------------
        {"SysOpenGpib", ToolMade, [](Run& run) { return B(run.tool->SysOpenGpib()); }, false, 0, Stops, "", open,
         none, NoCode, noState, 3400},
        {"SysCloseGpib", ToolOpen, [](Run& run) { return B(run.tool->SysCloseGpib()); }, true, 1, GoesOn,
         "the second ibonl", {}, none, NoCode, noState, 200},
        {"~CTalvaneTool", ToolOpen,
         [](Run& run) {
             // The destruction is the operation under test, so it happens here, inside the counted
             // and timed stretch, and not in ~Run.
             run.tool.reset();
             return 0L;
         },
         true, 0, GoesOn, "the second ibonl", {}, none, NotTool, noState, 0},
        {"SysClear", ToolOpen, [](Run& run) { return B(run.tool->SysClear()); }, false, 0, Stops, "", {}, none, NoCode,
         noState, 0},
        {"SysWrite", ToolOpen, [](Run& run) { return B(run.tool->SysWrite("*CLS")); }, false, 0, Stops, "", {}, none,
         NoCode, noState, 0},
        {"SysRead", [](Run& run) { return ToolOpen(run) && run.tool->SysWrite("*IDN?"); },
         [](Run& run) { return B(run.tool->SysRead(run.out.text, kTextSize)); }, false, 0, Stops, "", {}, text,
         NoCode, noState, 3000},
        {"SetModeTest", ToolOpen, [](Run& run) { return B(run.tool->SetModeTest()); }, false, 0, GoesOn,
         "the other generator-mode lines", {}, none, NoCode, noState, 0},
        {"SetRfBand", ToolOpen, [](Run& run) { return B(run.tool->SetRfBand(0)); }, true, 1, GoesOn,
         "the analyser line after the generator line", {}, none, NoCode, noState, 0},
        {"SetTestFunction", ToolOpen, [](Run& run) { return B(run.tool->SetTestFunction(0)); }, true, 1, GoesOn,
         "the other generator-mode lines and the signal type", {}, none, NoCode, noState, 0},
        {"SetCellPower", ToolOpen, [](Run& run) { return B(run.tool->SetCellPower(-60)); }, true, 0, Stops, "", {},
         none, NoCode, noState, 0},
        {"SetRfAnalFreq", ToolOpen, [](Run& run) { return B(run.tool->SetRfAnalFreq(37)); }, true, 1, Stops, "", {},
         none, NoCode, noState, 0},
        {"SetRfGenFreq", ToolOpen, [](Run& run) { return B(run.tool->SetRfGenFreq(37, true, true, false)); }, true, 1,
         Stops, "", {}, none, NoCode, noState, 0},
        {"SetRfOffset", ToolOpen, [](Run& run) { return B(run.tool->SetRfOffset(900.0f, -1.5f, 960.0f, 2.25f)); },
         false, 0, GoesOn, "the table-name and switch-on lines", {}, none, NoCode, noState, 0},
        {"MeasureTxPwr", ToolOpen, [](Run& run) { return B(run.tool->MeasureTxPwr(5, &run.out.f[0])); }, true, 0,
         GoesOn, "the array and average lines", {}, none, NoCode, noState, 3010},
        {"MeasurePhase", ToolOpen, [](Run& run) { return B(run.tool->MeasurePhase(&run.out.f[0])); }, true, 0, Stops,
         "", {}, none, NoCode, noState, 3000},
        {"SET_GpibWrite", ToolOpen, [](Run& run) { return B(run.tool->SET_GpibWrite("*CLS")); }, false, 0, Stops, "",
         {}, none, NoCode, noState, 0},

        // --- CTalvaneTool: GSM calibration ------------------------------------------------
        {"GSM_SetModeTest(0)", ToolOpen, [](Run& run) { return B(run.tool->GSM_SetModeTest(0)); }, false, 0, GoesOn,
         "the other mode line", {}, none, Records, noState, 0},
        {"GSM_SetModeTest(2)", ToolOpen, [](Run& run) { return B(run.tool->GSM_SetModeTest(2)); }, false, 0, GoesOn,
         "the other generator lines", {}, none, Records, noState, 0},
        {"GSM_SetModeTest(3)", ToolOpen, [](Run& run) { return B(run.tool->GSM_SetModeTest(3)); }, false, 0, GoesOn,
         "the other generator lines", {}, none, Records, noState, 0},
        {"GSM_BandSet", ToolOpen, [](Run& run) { return B(run.tool->GSM_BandSet(3)); }, true, 1, Stops, "", {}, none,
         NoCode, noState, 0},
        {"GSM_SetCellPower", ToolSignalling, [](Run& run) { return B(run.tool->GSM_SetCellPower(-60)); }, false, 0,
         Stops, "", {}, none, NoCode, noState, 0},
        {"GSM_SetCellPower(generator)", ToolGenerator, [](Run& run) { return B(run.tool->GSM_SetCellPower(-60)); },
         false, 0, Stops, "", {}, none, NoCode, noState, 0},
        {"GSM_SetRfCh", ToolSignalling, [](Run& run) { return B(run.tool->GSM_SetRfCh(62)); }, false, 0, Stops, "",
         {}, none, Records, noState, 0},
        {"GSM_SetRfCh(generator)", ToolGenerator, [](Run& run) { return B(run.tool->GSM_SetRfCh(62)); }, true, 1,
         GoesOn, "the frequency line after \":RFG:MOD NO\"", {}, none, NoCode, noState, 0},
        {"GSM_RfFreq", ToolGenerator, [](Run& run) { return B(run.tool->GSM_RfFreq(62, true, true, true, 0.5f)); },
         true, 1, GoesOn, "the frequency line after \":RFG:MOD NO\"", {}, none, NoCode, noState, 0},
        {"GSM_RfAnalFreq", ToolSignalling, [](Run& run) { return B(run.tool->GSM_RfAnalFreq(62)); }, true, 1, Stops,
         "", {}, none, NoCode, noState, 0},
        {"GSM_TxPwrMeasure", ToolGenerator, [](Run& run) { return B(run.tool->GSM_TxPwrMeasure(33.0f, &run.out.f[0])); },
         false, 0, Stops, "", {}, floats(1), Records, noState, 3150},
        {"GSM_TxPwrMeasure(no first burst)", ToolNoFirstBurst,
         [](Run& run) { return B(run.tool->GSM_TxPwrMeasure(33.0f, &run.out.f[0])); }, false, 0, Stops, "", {},
         floats(1), Records, noState, 3150},
        {"GSM_MeasurePhase", ToolGenerator, [](Run& run) { return B(run.tool->GSM_MeasurePhase(&run.out.f[0])); },
         true, 0, Stops, "", {}, none, NoCode, noState, 3000},
        {"SYS_Clear", ToolOpen, [](Run& run) { return B(run.tool->SYS_Clear()); }, false, 0, Stops, "", {}, none,
         Records, noState, 0},
        {"SYS_RfOffsetSet(on)", ToolOpen,
         [](Run& run) { return B(run.tool->SYS_RfOffsetSet(true, run.cableMhz, run.cableDb, 2)); }, false, 0, GoesOn,
         "the table line after a failed switch-on line", {}, none, Records, noState, 0},
        {"SYS_RfOffsetSet(off)", ToolOpen,
         [](Run& run) { return B(run.tool->SYS_RfOffsetSet(false, run.cableMhz, run.cableDb, 2)); }, false, 0, Stops,
         "", {}, none, Records, noState, 0},
        {"SYS_ChangeAppForm", ToolOpen, [](Run& run) { return B(run.tool->SYS_ChangeAppForm(false)); }, false, 0, Stops,
         "", {}, none, Records, noState, 3000},
        {"SYS_ChangeAppForm(GSM already)", ToolInGsm, [](Run& run) { return B(run.tool->SYS_ChangeAppForm(false)); },
         false, 0, Stops, "", {}, none, Records, noState, 3000},
        {"SYS_CHECK_Firmware", ToolOpen, [](Run& run) { return B(run.tool->SYS_CHECK_Firmware(true)); }, false, 0,
         Stops, "", {}, none, Records, noState, 3010},
        {"SYS_CHECK_Firmware(no EDGE)", InScenario("no-edge", ToolOpen),
         [](Run& run) { return B(run.tool->SYS_CHECK_Firmware(true)); }, false, 0, Stops, "", {}, none, Records,
         noState, 3010},

        // --- CTalvaneTool: EGPRS calibration ----------------------------------------------
        {"EGPRS_PdtchBand", ToolOpen, [](Run& run) { return B(run.tool->EGPRS_PdtchBand(3)); }, true, 1, Stops, "", {},
         none, NoCode, noState, 0},
        {"EGPRS_BCH", ToolOpen, [](Run& run) { return B(run.tool->EGPRS_BCH(62)); }, false, 0, Stops, "", {}, none,
         Records, noState, 0},
        {"EGPRS_TCH", ToolOpen, [](Run& run) { return B(run.tool->EGPRS_TCH(62)); }, false, 0, Stops, "", {}, none,
         Records, noState, 0},
        {"EGPRS_PdtchTch", ToolOpen, [](Run& run) { return B(run.tool->EGPRS_PdtchTch(62)); }, false, 0, Stops, "", {},
         none, Records, noState, 0},
        {"EGPRS_MsTxLev", ToolOpen, [](Run& run) { return B(run.tool->EGPRS_MsTxLev(5)); }, false, 0, Stops, "", {},
         none, Records, noState, 0},
        {"EGPRS_PdtchMSlotConfig", ToolOpen,
         [](Run& run) { return B(run.tool->EGPRS_PdtchMSlotConfig(CString("D2U2"))); }, false, 0, Stops, "", {}, none,
         NoCode, [](Run& run) { return "m_nMSlotConfig " + std::to_string(run.tool->m_nMSlotConfig); }, 0},
        {"EGPRS_PdtchMsTxLevelBurst", ToolOpen,
         [](Run& run) { return B(run.tool->EGPRS_PdtchMsTxLevelBurst(2, 7)); }, false, 0, Stops, "", {}, none, Records,
         [](Run& run) {
             // Both members go into one text, so a failed call that changed just one of them is
             // still noticed. The set-up doesn't touch them; the call asks for 2 and 7.
             return "m_nMsTxLevel " + std::to_string(run.tool->m_nMsTxLevel) + " m_nTxLevelBurst " +
                    std::to_string(run.tool->m_nTxLevelBurst);
         },
         0},
        {"EGPRS_FetcEtxp", ToolEgprs, [](Run& run) { return B(run.tool->EGPRS_FetcEtxp()); }, false, 0, Stops, "", {},
         none, NoCode, noState, 0},
        {"EGPRS_TxPwrMeasure", [](Run& run) { return ToolEgprs(run) && run.tool->EGPRS_FetcEtxp(); },
         [](Run& run) { return B(run.tool->EGPRS_TxPwrMeasure(0, &run.out.f[0])); }, false, 0, Stops, "", {},
         floats(1), Records, noState, 3010},

        // --- GSMWT4400: connection, set-up and configuration --------------------------------
        {"Func_Connect", GsmMade, [](Run& run) { return static_cast<long>(run.gsm->Func_Connect(0)); }, false, 0,
         Stops, "", open, none, NotTool, noState, 3400},
        {"Func_Disconnect", GsmOpen, [](Run& run) { return static_cast<long>(run.gsm->Func_Disconnect()); }, true, 1,
         GoesOn, "the second ibonl", {}, none, NotTool, noState, 200},
        {"Func_Reset", GsmOpen, [](Run& run) { return static_cast<long>(run.gsm->Func_Reset()); }, false, 0, Stops, "",
         {}, none, NotTool, noState, 0},
        {"Func_InitCnd", GsmOpen, [](Run& run) { return static_cast<long>(run.gsm->Func_InitCnd()); }, false, 0, Stops,
         "", {}, none, NotTool, noState, 3000},
        {"Func_Gsm_InitCnd", GsmOpen, [](Run& run) { return static_cast<long>(run.gsm->Func_Gsm_InitCnd()); }, false,
         0, Stops, "", {}, none, NotTool, Type, 0},
        {"Func_EDGE_InitCnd",
         [](Run& run) {
             // The result is kept so that the member can be set before returning. The driver
             // object exists even when opening failed, because GsmMade creates it before it
             // reports anything.
             const bool open = GsmOpen(run);
             run.gsm->m_eSystType = SYST_GSM_9001800;  // as a host resuming a GSM cell sets it
             return open;
         },
         [](Run& run) { return static_cast<long>(run.gsm->Func_EDGE_InitCnd()); }, false, 0, Stops, "", {}, none,
         NotTool, Type, 0},
        {"Func_CLS", GsmOpen, [](Run& run) { return static_cast<long>(run.gsm->Func_CLS()); }, false, 0, Stops, "", {},
         none, NotTool, noState, 0},
        {"Func_Set_Instrument_Sys", GsmOpen,
         [](Run& run) { return static_cast<long>(run.gsm->Func_Set_Instrument_Sys(SYST_GSM_9001800, 62, -60.0f)); },
         true, 1, GoesOn, "the channel and level lines", {}, none, NotTool, noState, 0},
        {"Func_Ptband", EgprsCell, [](Run& run) { return static_cast<long>(run.gsm->Func_Ptband(CString("PCS"))); },
         false, 0, Stops, "", {{"CONF:CSYS?", GoesOn, 1}}, none, NotTool, Type, 0},
        {"Func_CellBand", GsmCell, [](Run& run) { return static_cast<long>(run.gsm->Func_CellBand(CString("DCS"))); },
         false, 0, Stops, "", {{"CONF:CSYS?", GoesOn, 1}}, none, NotTool, Type, 0},
        {"Func_SetCp", GsmCell, [](Run& run) { return static_cast<long>(run.gsm->Func_SetCp(-70.5f)); }, false, 0,
         Stops, "", {}, none, NotTool, noState, 0},
        {"Func_Set_TrafficChannel", GsmCell,
         [](Run& run) { return static_cast<long>(run.gsm->Func_Set_TrafficChannel(70)); }, false, 0, Stops, "", {},
         none, NotTool, noState, 0},
        {"Func_SetGSMChannel", GsmCell,
         [](Run& run) {
             // Returns nothing, so the row fixes the result at 0. What remains to judge is the
             // time taken and the lines sent after a failure.
             run.gsm->Func_SetGSMChannel(70);
             return 0L;
         },
         true, 0, GoesOn, "the traffic channel line after the broadcast channel line", {}, none, NotTool, noState, 0},
        {"Func_MslCfg(text)", EgprsCell, [](Run& run) { return static_cast<long>(run.gsm->Func_MslCfg(CString("2"))); },
         false, 0, Stops, "", {}, none, NotTool,
         [](Run& run) { return "m_nMultiSlot " + std::to_string(run.gsm->m_nMultiSlot); }, 0},
        {"Func_MslCfg(slots)", EgprsCell, [](Run& run) { return static_cast<long>(run.gsm->Func_MslCfg(2, 2)); }, false,
         0, Stops, "", {}, none, NotTool, noState, 0},
        {"Func_MsTxl1", EgprsCell, [](Run& run) { return static_cast<long>(run.gsm->Func_MsTxl1(7)); }, false, 0,
         Stops, "", {}, none, NotTool, noState, 0},
        {"Func_Gsm_MsTxl1", GsmCell, [](Run& run) { return static_cast<long>(run.gsm->Func_Gsm_MsTxl1(7)); }, false, 0,
         Stops, "", {}, none, NotTool, noState, 0},
        {"Func_Gsm_SetChanPwrLev", GsmCell,
         [](Run& run) { return static_cast<long>(run.gsm->Func_Gsm_SetChanPwrLev(70, 7)); }, false, 0, Stops, "", {},
         none, NotTool, noState, 0},
        {"Func_Set_EDGE_PSL", EgprsCell, [](Run& run) { return static_cast<long>(run.gsm->Func_Set_EDGE_PSL(3)); },
         true, 1, Stops, "", {}, none, NotTool, noState, 0},
        {"Func_AmptdOffset", GsmOpen,
         [](Run& run) { return static_cast<long>(run.gsm->Func_AmptdOffset(run.losses, run.points)); }, false, 0,
         Stops, "", {}, none, NotTool, noState, 0},

        {"TalvaneDestroyGpibManager", GsmOpen,
         [](Run& run) {
             TalvaneDestroyGpibManager(run.manager);
             // Tells ~Run that the manager is gone; with the old pointer it would destroy it a
             // second time.
             run.manager = nullptr;
             return 0L;
         },
         true, 0, GoesOn, "the second ibonl", {}, none, NotTool, noState, 0},

        // --- GSMWT4400: call control ----------------------------------------------------------
        {"DrainErrorQueue", GsmOpen,
         [](Run& run) { return B(run.gsm->DrainErrorQueue(run.out.text)); }, false, 0, GoesOn,
         "further \":SYST:ERR?\" queries", {}, none, NotTool, noState, 9000},
        {"Func_GSM_Connect", GsmCell, [](Run& run) { return static_cast<long>(run.gsm->Func_GSM_Connect()); }, false, 0,
         Stops, "", {}, none, NotTool, noState, 5500},
        {"DrainErrorQueue(stuck queue)", InScenario("stuck-error-queue", GsmOpen),
         [](Run& run) { return B(run.gsm->DrainErrorQueue(run.out.text)); }, false, 0, GoesOn,
         "further \":SYST:ERR?\" queries", {}, none, NotTool, noState, 9000},
        {"Func_GSM_Connect(no call)", InScenario("no-call", GsmCell),
         [](Run& run) { return static_cast<long>(run.gsm->Func_GSM_Connect()); }, false, 0, Stops, "", {}, none,
         NotTool, noState, 5500},
        {"Func_CkAtt(no attach)", InScenario("no-attach", EgprsCell),
         [](Run& run) { return static_cast<long>(run.gsm->Func_CkAtt()); }, false, 0, GoesOn,
         "the attach lines and the drains, whose results are not tested", {{"STAT:OPER:SIGN:EGPRS:COND?", Stops, 0}},
         none, NotTool, noState, 394900},
        {"Func_CkAtt", EgprsCell, [](Run& run) { return static_cast<long>(run.gsm->Func_CkAtt()); }, false, 0, GoesOn,
         "the attach lines, the drains and the slot set-up, whose results are not tested",
         {{"STAT:OPER:SIGN:EGPRS:COND?", Stops, 0}}, none, NotTool, noState, 394900},
        {"Func_CkTran", EgprsTransfer, [](Run& run) { return static_cast<long>(run.gsm->Func_CkTran()); }, false, 0,
         Stops, "",
         {{"STAT:OPER:SIGN:EGPR:COND?", GoesOn, kEither}, {":SYST:ERR?", GoesOn, kEither}}, none, NotTool, noState,
         1370500},
        {"Func_EDGE_CkTran", EgprsAttached, [](Run& run) { return static_cast<long>(run.gsm->Func_EDGE_CkTran()); },
         false, 0, Stops, "", {}, none, NotTool, noState, 15000},
        {"Func_HO", EgprsTransfer,
         [](Run& run) { return static_cast<long>(run.gsm->Func_HO(CString("PCS"), 661, 3)); }, false, 0, Stops, "",
         handover, none, NotTool, noState, 9900 + 394900 + 15000},
        {"Func_HO(same band)", EgprsTransfer,
         [](Run& run) { return static_cast<long>(run.gsm->Func_HO(CString("DCS"), 70, 3)); }, false, 0, Stops, "", {},
         none, NotTool, noState, 0},
        {"Func_RelaseCall", GsmCall,
         [](Run& run) {
             // Another operation without a result: a failed step shows in the lines it sends and
             // the time it takes, not in the 0 returned below.
             run.gsm->Func_RelaseCall();
             return 0L;
         },
         true, 0, GoesOn, "the status query after the release line", {}, none, NotTool, noState, 3500},
        {"Func_PdataStop", EgprsTransfer, [](Run& run) { return static_cast<long>(run.gsm->Func_PdataStop()); }, false,
         0, Stops, "", {}, none, NotTool, noState, 9900},
        {"Func_EDGE_Detach", EgprsAttached, [](Run& run) { return static_cast<long>(run.gsm->Func_EDGE_Detach()); },
         true, 1, GoesOn, "every line of the detach: nothing in it is tested", {}, none, NotTool, noState, 1570000},
        {"Func_CheckConnStatus", GsmCall, [](Run& run) { return static_cast<long>(run.gsm->Func_CheckConnStatus()); },
         false, 0, GoesOn, "further \":SYST:ERR?\" queries", {}, none, NotTool, noState, 9000},
        // A reply lost on the bus takes its queue entry with it: when the
        // "IDLE mode" entry is lost, the next query finds the queue empty.
        {"Func_CheckConnStatus(call dropped)", InScenario("call-drop", GsmCallDropped),
         [](Run& run) { return static_cast<long>(run.gsm->Func_CheckConnStatus()); }, false, 0, GoesOn,
         "further \":SYST:ERR?\" queries", {{":SYST:ERR?", GoesOn, kAny}}, none, NotTool, noState, 9000},
        {"Func_CheckConnStatus(stuck queue)", InScenario("stuck-error-queue", GsmCall),
         [](Run& run) { return static_cast<long>(run.gsm->Func_CheckConnStatus()); }, false, 0, GoesOn,
         "further \":SYST:ERR?\" queries", {}, none, NotTool, noState, 9000},
        {"Func_CheckEDGECondition", EgprsTransfer,
         [](Run& run) {
             // The constant 0 below stands in for a missing result. A fault may change how many
             // status queries go out, but not introduce a line that the happy path never sends.
             run.gsm->Func_CheckEDGECondition();
             return 0L;
         },
         true, 0, GoesOn, "further status queries", {}, none, NotTool, noState, 465000},

        // --- GSMWT4400: receiver ---------------------------------------------------------------
        {"Func_GetGsmBer", GsmCall, [](Run& run) { return static_cast<long>(run.gsm->Func_GetGsmBer(&run.out.f[0])); },
         false, 0, Stops, "", {}, floats(1), NotTool, noState, 9900},
        {"Func_InitBerMeasure", GsmLoop, [](Run& run) { return static_cast<long>(run.gsm->Func_InitBerMeasure()); },
         false, 0, GoesOn, "the set-up lines, status queries and the drain, whose results are not tested", {}, none,
         NotTool, noState, 150000},
        {"Func_FetchBerValue", [](Run& run) { return GsmLoop(run) && run.gsm->Func_InitBerMeasure() == 1; },
         [](Run& run) { return static_cast<long>(run.gsm->Func_FetchBerValue(&run.out.f[0])); }, false, 0, GoesOn,
         "the drain after the fetch", {{":FETCH:RFRX:BER:ALL?", GoesOn, 0}}, floats(1), NotTool, noState, 12000},
        {"Func_GetGsmRxReport", GsmWeakCall,
         [](Run& run) { return static_cast<long>(run.gsm->Func_GetGsmRxReport(&run.out.f[0])); }, false, 0, Stops, "",
         {}, floats(1), NotTool, noState, 3000},

        // --- GSMWT4400: transmitter ------------------------------------------------------------
        {"Func_GetEma", EgprsTransfer,
         [](Run& run) {
             // The five results go to neighbouring slots from f[0] on, which is what floats(5) in
             // this row relies on.
             float* f = run.out.f;
             return static_cast<long>(run.gsm->Func_GetEma(&f[0], &f[1], &f[2], &f[3], &f[4]));
         },
         false, 0, Stops, "", {}, floats(5), NotTool, noState, 3000},
        {"Func_GetPhase_FERQ", GsmCall,
         [](Run& run) {
             float* f = run.out.f;
             return static_cast<long>(run.gsm->Func_GetPhase_FERQ(&f[0], &f[1], &f[2]));
         },
         false, 0, Stops, "", {}, floats(3), NotTool, noState, 3000},
        {"Func_GetGSMTx_All", GsmCall,
         [](Run& run) {
             // The int result goes to i[0] and the floats to f[0] to f[2], as pvtAndThree expects.
             float* f = run.out.f;
             return static_cast<long>(run.gsm->Func_GetGSMTx_All(&run.out.i[0], &f[0], &f[1], &f[2]));
         },
         false, 0, Stops, "", drains, pvtAndThree, NotTool, noState, 9000},
        {"Func_GetEDGE_TxAll", EgprsTransfer,
         [](Run& run) {
             // Six floats and one int, matching pvtAndSix. A lost "*OPC?" or drain doesn't end
             // this measurement, so either result is accepted after it, but a reported failure
             // must leave all seven slots marked.
             float* f = run.out.f;
             return static_cast<long>(
                 run.gsm->Func_GetEDGE_TxAll(&run.out.i[0], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]));
         },
         false, 0, Stops, "", {{"*OPC?", GoesOn, kEither}, {":SYST:ERR?", GoesOn, kEither}}, pvtAndSix, NotTool,
         noState, 12200},
        // After a failed "*OPC?" or drain the measurement still ends in the
        // time-out values 9999 and -9999.0.
        {"Func_GetEDGE_TxAll(FETCH Timeout)", InScenario("fetch-timeout", EgprsTransfer),
         [](Run& run) {
             // Same call as in the row above, but with the fetch timing out the failure value can
             // come with written slots. That is accepted when the first failed step was "*OPC?" or
             // the drain; after any other failed step the marks must still be there.
             float* f = run.out.f;
             return static_cast<long>(
                 run.gsm->Func_GetEDGE_TxAll(&run.out.i[0], &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]));
         },
         false, 0, Stops, "", {{"*OPC?", GoesOn, kEither, false}, {":SYST:ERR?", GoesOn, kEither, false}}, pvtAndSix,
         NotTool,
         noState, 12200},
        {"Func_GetPhase_FERQ(FETCH Timeout)", InScenario("fetch-timeout", GsmCall),
         [](Run& run) {
             // Unlike the EDGE time-out row this one lists no exceptions, so a failed driver call
             // must end the operation with 0 and leave the three floats marked.
             float* f = run.out.f;
             return static_cast<long>(run.gsm->Func_GetPhase_FERQ(&f[0], &f[1], &f[2]));
         },
         false, 0, Stops, "", {}, floats(3), NotTool, noState, 3000},
        {"Func_GetPvt", EgprsTransfer, [](Run& run) { return static_cast<long>(run.gsm->Func_GetPvt(&run.out.i[0])); },
         false, 0, Stops, "", {}, oneInt, NotTool, noState, 3000},
        {"Func_GetGsmPvt", GsmCall, [](Run& run) { return static_cast<long>(run.gsm->Func_GetGsmPvt(&run.out.i[0])); },
         false, 0, Stops, "", {}, oneInt, NotTool, noState, 3000},
        {"Func_GetPvl", EgprsTransfer, [](Run& run) { return static_cast<long>(run.gsm->Func_GetPvl(&run.out.f[0])); },
         false, 0, Stops, "", {}, floats(1), NotTool, noState, 3000},
        {"Func_GetGsm_Pvl", GsmCall, [](Run& run) { return static_cast<long>(run.gsm->Func_GetGsm_Pvl(&run.out.f[0])); },
         false, 0, Stops, "", {}, floats(1), NotTool, noState, 3000},
        {"Func_GetOrfs", GsmCall,
         [](Run& run) { return static_cast<long>(run.gsm->Func_GetOrfs(&run.out.f[0], &run.out.f[4])); }, false, 0,
         Stops, "", {}, floats(8), NotTool, noState, 3000},
        {"Func_GetOrfs(EGPRS)", EgprsTransfer,
         [](Run& run) { return static_cast<long>(run.gsm->Func_GetOrfs(&run.out.f[0], &run.out.f[4])); }, false, 0,
         Stops, "", {}, floats(8), NotTool, noState, 3000},
        {"Func_RfTxMeasurements", GsmCall,
         [](Run& run) {
             // The int result sits in the middle of the argument list, after d[5], while the
             // doubles go on with d[6]; the numbering stays unbroken, so the count of 18 covers
             // them all.
             double* d = run.out.d;
             return static_cast<long>(run.gsm->Func_RfTxMeasurements(
                 &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &run.out.i[0], &d[6], &d[7], &d[8], &d[9], &d[10], &d[11],
                 &d[12], &d[13], &d[14], &d[15], &d[16], &d[17]));
         },
         false, 0, Stops, "", {}, gsmRuns, NotTool, noState, 3000},
        {"Func_EDGE_RfTxMeasurements", EgprsTransfer,
         [](Run& run) {
             // Here the int follows d[7], two places later than in the GSM call, and the doubles
             // end at d[15].
             double* d = run.out.d;
             return static_cast<long>(run.gsm->Func_EDGE_RfTxMeasurements(
                 &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &run.out.i[0], &d[8], &d[9], &d[10], &d[11],
                 &d[12], &d[13], &d[14], &d[15]));
         },
         false, 0, Stops, "", {}, edgeRuns, NotTool, noState, 3000},
    };
}

// "GSM_SetModeTest(0)" and "GSM_SetModeTest(2)" both give "GSM_SetModeTest". A name without a
// parenthesis comes back whole, since find then returns npos.
std::string OperationOf(const char* name)
{
    const std::string text = name;
    return text.substr(0, text.find('('));
}

// For each row: one run without a fault to get the yardstick, then a run for every fault case,
// each from a new set-up on a reset bus. Failures are reported without ending the test, so one
// sweep shows all rows that went wrong.
TEST(FaultSweep, EveryOperationGivesItsDocumentedResultUnderEveryBusFault)
{
    std::set<std::string> operations;
    int faultCases = 0;
    // Counts runs that went wrong, not single problems: a run with three problems adds one.
    int failures = 0;
    // The vector returned by Rows() lives until the loop ends, so the references to its rows stay
    // good throughout.
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        operations.insert(OperationOf(row.name));

        Outcome happyRun;
        // Without a happy path there is no call count and nothing to compare with, so the
        // remaining cases of the row are skipped.
        if (!RunOnce(row, Fault::None, 0, happyRun)) {
            ADD_FAILURE() << "set-up failed";
            ++failures;
            continue;
        }
        Happy happy;
        happy.result = happyRun.result;
        happy.sent = gsm_test::SentLines(happyRun.transcript);
        happy.calls = happyRun.calls;
        happy.failCode = happyRun.failCode;
        // With no calls the loop over k would be empty and the row would look tested while its
        // steps were not. The two whole-run faults are still tried.
        if (happy.calls == 0) {
            ADD_FAILURE() << "reaches no driver call on its happy path";
            ++failures;
        }
        {
            // The run is compared with itself here, so when no call failed in it, what can still
            // go wrong is the time bound and a fixed result.
            const std::vector<std::string> problems = Judge(row, happy, happyRun);
            if (!problems.empty()) {
                ++failures;
                ADD_FAILURE() << Describe(Fault::None, 0) << ":\n"
                              << Joined(problems) << "transcript:\n"
                              << Joined(happyRun.transcript);
            }
        }

        struct Case {
            Fault fault;
            int k;
        };
        // Two cases per driver call and two for the whole run: an operation with 3 calls on its
        // happy path gets 2 * 3 + 2 = 8.
        std::vector<Case> cases;
        // Calls are numbered from 1. Up to the k-th call a run repeats the happy path, so each k
        // hits a call that is really made.
        for (int k = 1; k <= happy.calls; ++k) {
            cases.push_back({Fault::CallTimesOut, k});
            cases.push_back({Fault::CallFindsNoListener, k});
        }
        // The 0 fills the place of k, which these two faults don't use.
        cases.push_back({Fault::Silent, 0});
        cases.push_back({Fault::NoListener, 0});
        for (const Case& faultCase : cases) {
            const std::string description = Describe(faultCase.fault, faultCase.k);
            // Added to the row's name in the message of any check that fails while this case runs.
            SCOPED_TRACE(description);
            // Counted before the run, so the total printed at the end includes cases whose set-up
            // failed.
            ++faultCases;
            Outcome outcome;
            if (!RunOnce(row, faultCase.fault, faultCase.k, outcome)) {
                ++failures;
                ADD_FAILURE() << "set-up failed";
                continue;
            }
            const std::vector<std::string> problems = Judge(row, happy, outcome);
            if (!problems.empty()) {
                ++failures;
                ADD_FAILURE() << description << ":\n" << Joined(problems) << "transcript:\n"
                              << Joined(outcome.transcript);
            }
        }
    }
    // The summary appears on success too, so a table that has lost rows can be noticed by its
    // smaller totals. The size is cast because %d expects an int.
    std::printf("fault sweep: %d operations, %d fault cases, %d failures\n", static_cast<int>(operations.size()),
                faultCases, failures);
    // Pushes the line out at once, so that it isn't held in the buffer while the framework goes on
    // to report the result.
    std::fflush(stdout);
    // Each failure has already marked the test as failed where it happened; this adds the total as
    // a closing message.
    EXPECT_EQ(failures, 0);
}

}  // namespace
