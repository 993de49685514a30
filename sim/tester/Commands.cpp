// The tester's command table and its handlers. Settings that only store a
// value are rows of kProperties; everything with a side effect on the handset,
// the error queue or the measurements is a row of kCommands.

#include "Commands.h"

#include "Measurements.h"
#include "ScpiNumber.h"
#include "TesterModel.h"

#include <cstring>

namespace sim {
namespace {

// Runs one parsed command against a TesterModel by scanning two constant tables, kCommands and
// then kProperties, and using the first row whose header matches. A handler row receives an Exec
// with the model, the command and the row's tag, and returns a code plus an optional reply. A
// property row goes through RunProperty, which reads or writes a TesterState member through a
// pointer. The argument helpers return 0 or an error code and write their output on success alone,
// so callers pass a code straight up. Measurements leave results in lastArray and lastBer, which
// the CALCulate and FETCh rows read later.
const char* const kIdentity = "TALVANE,SIMULATED TESTER,0,1.0";

// --- choices -----------------------------------------------------------------

struct Choice {
    // Text a query answers with, whichever spelling was used to set the value.
    const char* reply;
    const char* spellings;  // accepted forms, separated by "|"
};

// A view of a static Choice array. A setting is stored as an index into items, so reordering an
// array changes the meaning of stored values.
struct ChoiceSet {
    const Choice* items;
    std::size_t count;
};

// The index is what TesterState::system holds and what is compared with kSystemEgprs, so this
// order has to agree with the constants used for the system.
const Choice kSystemItems[] = {{"NONE", "NON|NONE"}, {"GEN", "GEN|GENERATOR"}, {"GSM", "GSM"},
                               {"GPRS", "GPRS"},     {"EGPR", "EGPR|EGPRS"}};
const Choice kTypeItems[] = {{"GSM9001800", "GSM9001800"}, {"GSM9001900", "GSM9001900"}};
// OFF is index 0 and ON index 1, so handlers can use the parsed index directly as a truth value.
const Choice kOnOffItems[] = {{"OFF", "OFF|0"}, {"ON", "ON|1"}};
const Choice kModulationItems[] = {{"NONE", "NO|NONE"}, {"GMSK", "GMSK"}, {"8PSK", "8PSK"}};
const Choice kSignalItems[] = {{"CWAV", "CWAV|CWAVE"}, {"BURS", "BURS|BURST"}};
const Choice kLoopItems[] = {{"NONR", "NONR|NONRESIDUAL"}, {"RES", "RES|RESIDUAL"}, {"FAST", "FAST"}};
// PacketMode switches on these positions: 0 starts a transfer, 1 stops it, and the remaining one
// detaches.
const Choice kModeItems[] = {{"TX", "TX"}, {"STOP", "STOP"}, {"DET", "DET|DETACH"}};

// N is deduced from the array itself, so a choice added to a list is counted without a second
// edit. A plain pointer would not compile here.
template <std::size_t N>
constexpr ChoiceSet Set(const Choice (&items)[N])
{
    return ChoiceSet{items, N};
}

const ChoiceSet kSystems = Set(kSystemItems);
const ChoiceSet kTypes = Set(kTypeItems);
const ChoiceSet kOnOff = Set(kOnOffItems);
const ChoiceSet kModulations = Set(kModulationItems);
const ChoiceSet kSignals = Set(kSignalItems);
const ChoiceSet kLoops = Set(kLoopItems);
const ChoiceSet kModes = Set(kModeItems);

// Compares the word with each "|" separated form in full, so abbreviations have to be listed. For
// "GEN|GENERATOR" and GENERATOR, the first form has length 3 against 9 and fails; start then moves
// past the bar and the second form, ending at the terminator, matches. The word must already be
// upper case.
bool Spelled(const char* spellings, const std::string& upper)
{
    const char* start = spellings;
    for (const char* p = spellings;; ++p) {
        if (*p == '|' || *p == '\0') {
            // The length is compared first, so a form that is merely a prefix of the word, or the
            // reverse, does not match.
            if (upper.size() == static_cast<std::size_t>(p - start) && upper.compare(0, upper.size(), start, upper.size()) == 0)
                return true;
            // The terminator is tested after the comparison, because the last form has no bar
            // behind it and still has to be tried.
            if (*p == '\0')
                return false;
            start = p + 1;
        }
    }
}

// --- arguments -----------------------------------------------------------------

int CountArguments(const ScpiCommand& command, std::size_t least, std::size_t most)
{
    if (command.arguments.size() < least)
        return kMissingParameter;
    if (command.arguments.size() > most)
        return kParameterNotAllowed;
    return 0;
}

// Checks type before range, so a quoted "5" is a data type error even where 5 is allowed. Both
// bounds are inclusive, and value is left alone on failure; RunProperty relies on that, as it
// passes the live setting itself.
int IntegerArgument(const ScpiArgument& argument, double low, double high, long& value)
{
    long long parsed = 0;
    if (argument.quoted || !ParseInteger(argument.text, parsed))
        return kDataType;
    if (static_cast<double>(parsed) < low || static_cast<double>(parsed) > high)
        return kOutOfRange;
    // The narrowing comes after the range check, so the bounds a caller passes must themselves fit
    // in a long.
    value = static_cast<long>(parsed);
    return 0;
}

// Same contract as IntegerArgument: inclusive bounds, and value is written only when 0 is
// returned.
int RealArgument(const ScpiArgument& argument, double low, double high, double& value)
{
    double parsed = 0.0;
    if (argument.quoted || !ParseReal(argument.text, parsed))
        return kDataType;
    if (parsed < low || parsed > high)
        return kOutOfRange;
    value = parsed;
    return 0;
}

// Yields the index of the first choice that accepts the word, ignoring case: "generator" against
// kSystems gives 1. An unknown word is an illegal value (-224), while a quoted one is a data type
// error (-104). The value is untouched in both cases.
int ChoiceArgument(const ScpiArgument& argument, const ChoiceSet& choices, long& value)
{
    if (argument.quoted)
        return kDataType;
    const std::string upper = UpperCase(argument.text);
    for (std::size_t i = 0; i < choices.count; ++i) {
        if (Spelled(choices.items[i].spellings, upper)) {
            value = static_cast<long>(i);
            return 0;
        }
    }
    return kIllegalValue;
}

// --- plain settings ---------------------------------------------------------------

enum class Kind { Integer, Real, Choice };

// One row of kProperties. The kind decides which member pointer is used: integer for Integer and
// Choice, real for Real, with the other one null. The bounds are ignored for a Choice, whose range
// is its list.
struct Property {
    const char* header;
    Kind kind;
    long TesterState::*integer;
    double TesterState::*real;
    double low;
    double high;
    ChoiceSet choices;
    // CellKind::None, which the three row builders set, means that a change is stored without a
    // handover.
    CellKind moves;  // a new value on a cell of this kind is a handover
};

constexpr Property Integer(const char* header, long TesterState::*member, double low, double high)
{
    return Property{header, Kind::Integer, member, nullptr, low, high, ChoiceSet{nullptr, 0}, CellKind::None};
}

constexpr Property Real(const char* header, double TesterState::*member, double low, double high)
{
    return Property{header, Kind::Real, nullptr, member, low, high, ChoiceSet{nullptr, 0}, CellKind::None};
}

// The value is held as a list index, hence the long member; the zero bounds are placeholders that
// RunProperty does not read for this kind.
constexpr Property Choose(const char* header, long TesterState::*member, ChoiceSet choices)
{
    return Property{header, Kind::Choice, member, nullptr, 0, 0, choices, CellKind::None};
}

// A traffic channel or a band: changed during a call or an attachment on that
// kind of cell, it hands the handset over.
constexpr Property Moving(Property property, CellKind cell)
{
    // The row is passed by value, so this alters a copy and a builder call can be wrapped directly
    // inside the table.
    property.moves = cell;
    return property;
}

// The handset is handed over when the tester's channel or band on its cell changed.
void HandOverOnChange(TesterModel& model, CellKind cell, bool changed)
{
    if (changed && cell != CellKind::None && model.CellOf(model.state.system) == cell)
        model.handset.Handover(model.Now());
}

// Searched after kCommands, so a header present in both tables would be served by the handler. The
// BCH rows are not wrapped in Moving, so changing a BCH channel stores the number without a
// handover, unlike the TCH and PDTCH rows.
const Property kProperties[] = {
    Moving(Choose("CONFigure:GSM:TYPE", &TesterState::gsmType, kTypes), CellKind::Gsm),
    Moving(Choose("CONFigure:EGPRs:TYPE", &TesterState::egprsType, kTypes), CellKind::Packet),
    Integer("CONFigure:GSM:BS:BCH:ARFCn", &TesterState::gsmBch, 0, 1023),
    Moving(Integer("CONFigure:GSM:BS:TCH:ARFCn", &TesterState::gsmTch, 0, 1023), CellKind::Gsm),
    Integer("CONFigure:GPRS:BS:BCH:ARFCn", &TesterState::gprsBch, 0, 1023),
    Integer("CONFigure:EGPRs:BS:BCH:ARFCn", &TesterState::egprsBch, 0, 1023),
    Moving(Integer("CONFigure:EGPRs:BS:PDTCH:ARFCn", &TesterState::egprsPdtch, 0, 1023), CellKind::Packet),
    Real("CONFigure:GSM:BS:LEVel", &TesterState::gsmLevel, -140.0, -10.0),
    Real("CONFigure:GPRS:BS:LEVel", &TesterState::gprsLevel, -140.0, -10.0),
    Real("CONFigure:EGPRs:BS:LEVel", &TesterState::egprsLevel, -140.0, -10.0),
    Integer("CONFigure:GSM:BS:LAI:LAC", &TesterState::gsmLac, 0, 65535),
    Integer("CONFigure:GSM:MSTAtion:PLEVel", &TesterState::gsmPowerLevel, 0, 31),
    Choose("CONFigure:GSM:BER:LOOP", &TesterState::berLoop, kLoops),
    Integer("CONFigure:GSM:BER:COUNt", &TesterState::berCount, 1, 100000),
    Integer("CONFigure:EGPRs:BS:MSLot", &TesterState::egprsBsSlots, 1, 4),
    Integer("CONFigure:EGPRs:MSTAtion:MSLot", &TesterState::egprsMsSlots, 1, 4),
    Integer("CONFigure:MEASurement:LEVel:EXPected", &TesterState::expectedLevel, -60, 50),
    Integer("CONFigure:MEASurement:PHASe:LENGth", &TesterState::phaseLength, 1, 147),
    Choose("CONFigure:COUPloss:STATe", &TesterState::couplingState, kOnOff),
    Choose("RFGenerator:STATe", &TesterState::generatorState, kOnOff),
    Choose("RFGenerator:MODulation", &TesterState::generatorModulation, kModulations),
    Choose("RFGenerator:STYPe", &TesterState::generatorSignal, kSignals),
    Real("RFGenerator:FREQuency", &TesterState::generatorFrequency, 10e6, 2.7e9),
    Real("RFGenerator:LEVel", &TesterState::generatorLevel, -140.0, 13.0),
    Real("RFANalyzer:FREQuency", &TesterState::analyserFrequency, 10e6, 2.7e9),
};

// A query takes no argument and a set takes exactly one. The reply and replied are written on a
// successful query alone; RunCommand has cleared replied beforehand.
int RunProperty(TesterModel& model, const Property& property, const ScpiCommand& command, std::string& reply,
                bool& replied)
{
    TesterState& state = model.state;
    if (command.query) {
        if (int code = CountArguments(command, 0, 0))
            return code;
        replied = true;
        switch (property.kind) {
        case Kind::Integer: reply = std::to_string(state.*property.integer); break;
        // Reals are answered with two decimals, so a value set with finer digits is stored in full
        // but reads back shortened.
        case Kind::Real: reply = FormatFixed(state.*property.real, 2); break;
        // The stored index is used without a bounds check. ChoiceArgument keeps it inside the
        // list, and other code that writes the member must do so too.
        case Kind::Choice: reply = property.choices.items[state.*property.integer].reply; break;
        }
        return 0;
    }
    if (int code = CountArguments(command, 1, 1))
        return code;
    const ScpiArgument& argument = command.arguments[0];
    switch (property.kind) {
    case Kind::Integer:
    case Kind::Choice: {
        // Kept because the helpers below write into the setting itself, after which the old value
        // is gone.
        const long before = state.*property.integer;
        const int code = property.kind == Kind::Integer
                             ? IntegerArgument(argument, property.low, property.high, state.*property.integer)
                             : ChoiceArgument(argument, property.choices, state.*property.integer);
        // A refused argument leaves the setting as it was, so it causes no handover, and neither
        // does resending the current value. With TCH at 60 on a GSM cell, sending 62 hands over
        // once and sending 62 again does nothing.
        HandOverOnChange(model, property.moves, state.*property.integer != before);
        return code;
    }
    case Kind::Real: return RealArgument(argument, property.low, property.high, state.*property.real);
    }
    return 0;
}

// --- commands with effects -----------------------------------------------------------

struct Exec {
    TesterModel& model;
    const ScpiCommand& command;
    // Copied from the table row; it lets rows share a handler, and its meaning belongs to that
    // handler.
    int tag;
    std::string reply;
    bool replied = false;

    // Records that there is an answer separately from its text, so an empty text still counts as a
    // reply. A second call replaces the first.
    void Answer(const std::string& text)
    {
        reply = text;
        replied = true;
    }
};

using Handler = int (*)(Exec&);

// Bit flags: kBoth is kSet | kQuery, and RunCommand tests the bit for the form that was sent.
enum Forms : unsigned { kSet = 1, kQuery = 2, kBoth = 3 };

// A handler row. Handlers check their own argument counts; the table covers the permitted forms
// and the EDGE option.
struct Command {
    const char* header;
    unsigned forms;
    Handler handler;
    int tag;
    // Makes RunCommand refuse the row with -241 before the handler runs when the scenario lacks
    // the EDGE option.
    bool needsEdge;
};

// Common commands and the error queue.

int Identify(Exec& e)
{
    e.Answer(kIdentity);
    return 0;
}

int Options(Exec& e)
{
    e.Answer(e.model.scenario.edgeOption ? "GSM,GPRS,EDGE" : "GSM,GPRS");
    return 0;
}

// Every command has completed when the next one starts: "*OPC?" answers at
// once, "*OPC" sets the operation-complete event, "*WAI" has nothing to wait for.
int OperationComplete(Exec& e)
{
    if (e.command.query)
        e.Answer("1");
    else
        e.model.status.events |= kOperationCompleteEvent;
    return 0;
}

int WaitToContinue(Exec&) { return 0; }

// Empties the queued errors and the event register but keeps the enable masks and the measurement
// results. The error log and a stuck entry survive, since ErrorQueue::Clear drops the waiting
// entries alone.
int ClearStatus(Exec& e)
{
    e.model.errors.Clear();
    e.model.status.events = 0;
    return 0;
}

// "*ESR?" reads the standard event status register and clears it.
int EventStatus(Exec& e)
{
    // The text is built before the register is zeroed; the other order would answer 0 every time.
    e.Answer(std::to_string(e.model.status.events));
    e.model.status.events = 0;
    return 0;
}

// "*ESE" (tag 0) and "*SRE" (tag 1): the enable masks, 0 to 255; bit 6 of
// the service request mask, the summary itself, is never enabled.
int StatusEnable(Exec& e)
{
    int& mask = e.tag == 0 ? e.model.status.eventEnable : e.model.status.serviceEnable;
    if (e.command.query) {
        e.Answer(std::to_string(mask));
        return 0;
    }
    if (int code = CountArguments(e.command, 1, 1))
        return code;
    long value = 0;
    if (int code = IntegerArgument(e.command.arguments[0], 0, 255, value))
        return code;
    // The complement is cut back to eight bits, so the stored mask stays within 0 to 255. "*SRE
    // 255" therefore stores 191, with bit 6 dropped, while "*ESE 255" keeps 255.
    mask = static_cast<int>(value) & (e.tag == 0 ? 0xff : ~kMasterSummary & 0xff);
    return 0;
}

// "*STB?": the byte a serial poll reads, MSS in bit 6.
int StatusByteQuery(Exec& e)
{
    e.Answer(std::to_string(e.model.StatusByte(e.model.ReplyPending())));
    return 0;
}

// "*TST?": the self-test passes.
int SelfTest(Exec& e)
{
    e.Answer("0");
    return 0;
}

// Unlike ClearStatus, this also invalidates both stored results, so CALCulate and FETCh answer
// stale until a new measurement, and it leaves the event register alone.
int ClearResults(Exec& e)
{
    e.model.errors.Clear();
    e.model.lastArray = ArrayResult();
    e.model.lastBer = BerResult();
    return 0;
}

int Preset(Exec& e)
{
    e.model.Preset();
    return 0;
}

int NextError(Exec& e)
{
    e.Answer(e.model.errors.Next());
    return 0;
}

// Call system and cell.

int CallSystemCommand(Exec& e)
{
    TesterModel& m = e.model;
    if (e.command.query) {
        e.Answer(kSystems.items[m.state.system].reply);
        return 0;
    }
    if (int code = CountArguments(e.command, 1, 1))
        return code;
    long system = 0;
    if (int code = ChoiceArgument(e.command.arguments[0], kSystems, system))
        return code;
    // Tested before anything is stored, so a refused EGPRS selection leaves the current system and
    // cell in place.
    if (system == kSystemEgprs && !m.scenario.edgeOption)
        return kHardwareMissing;
    // Selecting the system already in force does not report a cell change to the handset. On a
    // real change the state is stored first and the handset is told second.
    if (system != m.state.system) {
        m.state.system = system;
        m.handset.CellChanged(m.Now(), m.CellOf(system));
    }
    return 0;
}

int Attach(Exec& e)
{
    TesterModel& m = e.model;
    if (e.command.query) {
        e.Answer(kOnOff.items[m.state.egprsAttach].reply);
        return 0;
    }
    if (int code = CountArguments(e.command, 1, 1))
        return code;
    long on = 0;
    if (int code = ChoiceArgument(e.command.arguments[0], kOnOff, on))
        return code;
    // OFF just stores the setting and makes no call to the handset. Each ON requests an attach,
    // even when the setting was ON before.
    m.state.egprsAttach = on;
    if (on)
        m.handset.RequestAttach(m.Now());
    return 0;
}

// Joins the first count slot levels with commas, for example "5,5,7,7" for 4. The count must not
// exceed the four slots held.
std::string Levels(const TesterState& state, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? "," : "") + std::to_string(state.egprsSlotLevels[i]);
    return text;
}

// "PLEV" gives every uplink slot one power control level, "PSL" one level per
// slot (a single value for all of them).
int SlotLevels(Exec& e)
{
    TesterState& state = e.model.state;
    const bool perSlot = e.tag != 0;
    if (e.command.query) {
        e.Answer(Levels(state, perSlot ? 4 : 1));
        return 0;
    }
    // The upper limit also protects the levels array below, which has room for four values.
    if (int code = CountArguments(e.command, 1, perSlot ? 4 : 1))
        return code;
    // Values are collected here first, so an error in a later argument leaves the stored levels
    // unchanged.
    long levels[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < e.command.arguments.size(); ++i)
        if (int code = IntegerArgument(e.command.arguments[i], 0, 31, levels[i]))
            return code;
    const std::size_t given = e.command.arguments.size();
    // One value fills the four slots; otherwise slots beyond those given keep their level. With
    // 1,2,3,4 held, PSL 5,6 leaves 5,6,3,4, while PSL 7 leaves 7,7,7,7.
    for (std::size_t i = 0; i < 4; ++i)
        state.egprsSlotLevels[i] = given == 1 ? levels[0] : (i < given ? levels[i] : state.egprsSlotLevels[i]);
    return 0;
}

// Sets channel and power level together. Both arguments are checked before either is stored, so a
// bad level does not leave a new channel behind.
int AssignAll(Exec& e)
{
    TesterState& state = e.model.state;
    if (e.command.query) {
        e.Answer(std::to_string(state.gsmTch) + "," + std::to_string(state.gsmPowerLevel));
        return 0;
    }
    if (int code = CountArguments(e.command, 2, 2))
        return code;
    long channel = 0;
    long level = 0;
    if (int code = IntegerArgument(e.command.arguments[0], 0, 1023, channel))
        return code;
    if (int code = IntegerArgument(e.command.arguments[1], 0, 31, level))
        return code;
    // Compared before the store overwrites the old channel. A new power level on the same channel
    // is no handover.
    const bool moved = channel != state.gsmTch;
    state.gsmTch = channel;
    state.gsmPowerLevel = level;
    HandOverOnChange(e.model, CellKind::Gsm, moved);
    return 0;
}

// Coupling-loss tables: "DATA "name",f1,l1,f2,l2..." defines one, "NAME" picks
// the one in force. The tester's table memory is finite, as an instrument's
// is: a name takes at most kMostTableName characters (a longer one is -223
// "Too much data"), and the tables together take at most kTableMemory bytes,
// each its name and kPointBytes a point; a table that does not fit is
// refused with -225 "Out of memory", and those held stay as they were.
constexpr std::size_t kMostTableName = 64;
constexpr std::size_t kTableMemory = 64 * 1024;
constexpr std::size_t kPointBytes = sizeof(LossTable::value_type);

// The size that counts against kTableMemory: the key's characters plus the points, without
// container overhead.
std::size_t TableBytes(const std::string& key, const LossTable& table)
{
    return key.size() + table.size() * kPointBytes;
}

// Whether the table fits in the tester's memory in place of one of that key.
bool TableFits(const TesterState& state, const std::string& key, const LossTable& table)
{
    std::size_t used = TableBytes(key, table);
    // A table held under the same key is left out of the sum because the new one replaces it.
    // Redefining a table can therefore succeed when memory is nearly full, and a total of exactly
    // 65536 bytes still fits.
    for (const auto& held : state.tables)
        if (held.first != key)
            used += TableBytes(held.first, held.second);
    return used <= kTableMemory;
}

// Requires a quoted string of at most 64 characters. An empty name passes here; CouplingData
// refuses it on its own, CouplingName accepts it.
int TableNameArgument(const ScpiArgument& argument)
{
    if (!argument.quoted)
        return kDataType;
    return argument.text.size() > kMostTableName ? kTooMuchData : 0;
}

int CouplingData(Exec& e)
{
    const std::vector<ScpiArgument>& args = e.command.arguments;
    if (args.empty())
        return kMissingParameter;
    if (args[0].text.empty())
        return kDataType;
    if (int code = TableNameArgument(args[0]))
        return code;
    // A name plus whole pairs makes an odd count of at least 3: five arguments are a name and two
    // points, while four leave a frequency without its loss.
    if (args.size() < 3 || (args.size() - 1) % 2 != 0)
        return kMissingParameter;
    // Built aside, so an error in a late point leaves the table held under that name untouched.
    LossTable table;
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        double frequency = 0.0;
        double loss = 0.0;
        if (int code = RealArgument(args[i], 0.0, 1e10, frequency))
            return code;
        if (int code = RealArgument(args[i + 1], -100.0, 100.0, loss))
            return code;
        table.emplace_back(frequency, loss);
    }
    // Keys are upper case, so "cable" and "CABLE" name the same table and the later definition
    // replaces the earlier.
    const std::string key = UpperCase(args[0].text);
    if (!TableFits(e.model.state, key, table))
        return kOutOfMemory;
    e.model.state.tables[key] = table;
    return 0;
}

int CouplingName(Exec& e)
{
    TesterState& state = e.model.state;
    if (e.command.query) {
        e.Answer("\"" + state.couplingName + "\"");
        return 0;
    }
    if (int code = CountArguments(e.command, 1, 1))
        return code;
    if (int code = TableNameArgument(e.command.arguments[0]))
        return code;
    // The name is stored as sent and is not looked up in the tables, so it can be chosen before
    // its table is defined.
    state.couplingName = e.command.arguments[0].text;
    return 0;
}

// Call control.

int Release(Exec& e)
{
    e.model.handset.Release(e.model.Now());
    return 0;
}

int TestLoop(Exec& e)
{
    if (int code = CountArguments(e.command, 1, 1))
        return code;
    long on = 0;
    if (int code = ChoiceArgument(e.command.arguments[0], kOnOff, on))
        return code;
    // A refusal by the handset, signalled by false, becomes a settings conflict (-221).
    return e.model.handset.Loop(e.model.Now(), on != 0) ? 0 : kSettingsConflict;
}

int PacketMode(Exec& e)
{
    TesterModel& m = e.model;
    if (int code = CountArguments(e.command, 1, 1))
        return code;
    long mode = 0;
    if (int code = ChoiceArgument(e.command.arguments[0], kModes, mode))
        return code;
    // Checked after the argument, so a misspelt mode is reported as an illegal value even when
    // another system is selected.
    if (m.state.system != kSystemEgprs)
        return kSettingsConflict;
    switch (mode) {
    case 0: return m.handset.StartTransfer(m.Now()) ? 0 : kSettingsConflict;
    case 1: m.handset.StopTransfer(m.Now()); return 0;
    default: m.handset.Detach(m.Now()); return 0;
    }
}

int RxLevel(Exec& e)
{
    // Without a call there is no reply at all, just the -221 code.
    if (e.model.handset.CallState() == Handset::Call::Idle)
        return kSettingsConflict;
    e.Answer(std::to_string(RxLevelReport(e.model)));
    return 0;
}

int GsmCondition(Exec& e)
{
    e.Answer(std::to_string(e.model.handset.GsmCondition()));
    return 0;
}

int EgprsCondition(Exec& e)
{
    e.Answer(std::to_string(e.model.handset.EgprsCondition()));
    return 0;
}

// Transmitter measurements.

bool EgprsKind(ArrayKind kind) { return kind == ArrayKind::EgprsTx || kind == ArrayKind::EgprsPower; }
bool PowerKind(ArrayKind kind) { return kind == ArrayKind::GsmPower || kind == ArrayKind::EgprsPower; }

// The tag of a measurement row: its kind, with the spectra of the EGPRS forms
// marked by kEgprsForm.
constexpr int kEgprsForm = 0x100;

// Takes the requested number of records into lastArray for CALCulate to combine later; the query
// form does the same and answers with the last record as well. The argument, 1 to 1000, is
// required in both forms.
int ArrayMeasurement(Exec& e)
{
    TesterModel& m = e.model;
    const ArrayKind kind = static_cast<ArrayKind>(e.tag & 0xff);
    const bool egprsForm = EgprsKind(kind) || (e.tag & kEgprsForm) != 0;
    if (int code = CountArguments(e.command, 1, 1))
        return code;
    long count = 0;
    if (int code = IntegerArgument(e.command.arguments[0], 1, 1000, count))
        return code;
    // The form has to agree with the selected system in both directions: EGPRS rows need EGPRS,
    // and the GSM rows are refused while it is selected.
    if (egprsForm != (m.state.system == kSystemEgprs))
        return kSettingsConflict;
    // Comes before the uplink is read, so the records are based on the uplink as it stands after
    // the wait.
    m.AwaitHandover();
    const Uplink uplink = m.ActiveUplink();
    // The old result goes before the outcome is known, so CALCulate after a timeout reports stale
    // data and not the previous measurement.
    m.lastArray = ArrayResult();
    // Power kinds go on without an uplink; the other kinds time out. A scenario that forces the
    // timeout applies to power kinds too.
    if (m.scenario.fetchTimeout || (!uplink.present && !PowerKind(kind))) {
        m.Wait(m.scenario.fetchWait);
        // A timed-out query both answers with the error entry as its text and returns the code, so
        // RunCommand passes on a reply together with an error.
        if (e.command.query)
            e.Answer(ErrorEntry(kFetchTimeout));
        return kFetchTimeout;
    }
    ArrayResult result;
    result.valid = true;
    for (long i = 0; i < count; ++i)
        result.records.push_back(MeasureRecord(m, kind, uplink));
    m.lastArray = result;
    if (e.command.query)
        e.Answer(FormatRecord(result.records.back()));
    return 0;
}

// Combines the records of the last array measurement, with tag 0 for MAV and 1 for MMAX. The
// records are left in place, so both can be asked for after one measurement.
int Calculate(Exec& e)
{
    const ArrayResult& last = e.model.lastArray;
    if (!last.valid)
        return kStale;
    e.Answer(FormatRecord(Combine(last.records, e.tag != 0)));
    return 0;
}

// Measures once and answers directly, leaving lastArray as it was. A timeout returns its code
// without a reply, unlike the query form of ArrayMeasurement.
int SingleMeasurement(Exec& e)
{
    TesterModel& m = e.model;
    m.AwaitHandover();
    const Uplink uplink = m.ActiveUplink();
    if (m.scenario.fetchTimeout || !uplink.present) {
        m.Wait(m.scenario.fetchWait);
        return kFetchTimeout;
    }
    const double value = e.tag == 0 ? MeasureFrequencyError(m, uplink) : MeasurePeakPhaseError(m, uplink);
    e.Answer(FormatFixed(value, 2));
    return 0;
}

// Receiver measurements: the tag names the kind ("BER:ALL" 0, "RBER:ALL" 1,
// "FBER" 2); a fetch reads the last result of its own kind.
int MeasureReceiver(Exec& e)
{
    TesterModel& m = e.model;
    // Refused before lastBer is touched, so an earlier result can still be fetched after a
    // conflict.
    if (m.handset.CallState() != Handset::Call::Loop)
        return kSettingsConflict;
    m.lastBer = MeasureBer(m, m.state.berCount);
    // Set after the measurement, since the assignment above replaces the whole result including
    // its kind.
    m.lastBer.kind = e.tag;
    return 0;
}

int FetchReceiver(Exec& e)
{
    const BerResult& ber = e.model.lastBer;
    // After a BER measurement, fetching RBER is stale although a valid result exists. A successful
    // fetch does not use the result up, so it can be repeated.
    if (!ber.valid || ber.kind != e.tag)
        return kStale;
    e.Answer(FormatFixed(ber.classIb, 4) + "," + FormatFixed(ber.classII, 4) + "," + FormatFixed(ber.erasure, 4));
    return 0;
}

// Scanned from the top, and the first matching header decides. The tags must agree with what each
// handler expects; a MEASure:RFRX row and its FETCh partner in particular need the same number.
const Command kCommands[] = {
    {"*IDN", kQuery, Identify, 0, false},
    {"*OPT", kQuery, Options, 0, false},
    {"*OPC", kBoth, OperationComplete, 0, false},
    {"*WAI", kSet, WaitToContinue, 0, false},
    {"*CLS", kSet, ClearStatus, 0, false},
    {"*ESR", kQuery, EventStatus, 0, false},
    {"*ESE", kBoth, StatusEnable, 0, false},
    {"*SRE", kBoth, StatusEnable, 1, false},
    {"*STB", kQuery, StatusByteQuery, 0, false},
    {"*TST", kQuery, SelfTest, 0, false},
    {"*CLR", kSet, ClearResults, 0, false},
    {"*RST", kSet, Preset, 0, false},
    {"SYSTem:ERRor", kQuery, NextError, 0, false},
    {"SYSTem:ERRor:NEXT", kQuery, NextError, 0, false},
    {"CONFigure:CSYStem", kBoth, CallSystemCommand, 0, false},
    {"CONFigure:EGPRs:BS:ATTach", kBoth, Attach, 0, false},
    {"CONFigure:EGPRs:MSTAtion:PLEVel", kBoth, SlotLevels, 0, false},
    {"CONFigure:EGPRs:MSTAtion:PSL", kBoth, SlotLevels, 1, false},
    {"CONFigure:GSM:ASSALL", kBoth, AssignAll, 0, false},
    {"CONFigure:COUPloss:DATA", kSet, CouplingData, 0, false},
    {"CONFigure:COUPloss:NAME", kBoth, CouplingName, 0, false},
    {"CALL:BSR", kSet, Release, 0, false},
    {"CALL:LOOP", kSet, TestLoop, 0, false},
    {"CALL:EGPRs:MODE", kSet, PacketMode, 0, true},
    {"CALL:MSINfo:RXLevel", kQuery, RxLevel, 0, false},
    {"STATus:OPERation:SIGNalling:CONDition", kQuery, GsmCondition, 0, false},
    {"STATus:OPERation:SIGNalling:EGPRs:CONDition", kQuery, EgprsCondition, 0, false},
    {"MEASure:ARRay:RFTX:ALL", kBoth, ArrayMeasurement, static_cast<int>(ArrayKind::GsmTx), false},
    {"MEASure:ARRay:RFTX:POWer", kBoth, ArrayMeasurement, static_cast<int>(ArrayKind::GsmPower), false},
    {"MEASure:ARRay:RFTX:FPOWer", kBoth, ArrayMeasurement, static_cast<int>(ArrayKind::GsmPower), false},
    {"MEASure:ARRay:RFSP:ACPM:MODulation", kBoth, ArrayMeasurement, static_cast<int>(ArrayKind::Modulation), false},
    {"MEASure:ARRay:RFSP:ACPM:TRANsient", kBoth, ArrayMeasurement, static_cast<int>(ArrayKind::Switching), false},
    {"MEASure:EGPRs:ARRay:RFTX:ALL", kBoth, ArrayMeasurement, static_cast<int>(ArrayKind::EgprsTx), true},
    {"MEASure:EGPRs:ARRay:RFTX:POWer", kBoth, ArrayMeasurement, static_cast<int>(ArrayKind::EgprsPower), true},
    {"MEASure:EGPRs:ARRay:RFSP:ACPM:MODulation", kBoth, ArrayMeasurement,
     static_cast<int>(ArrayKind::Modulation) | kEgprsForm, true},
    {"MEASure:EGPRs:ARRay:RFSP:ACPM:TRANsient", kBoth, ArrayMeasurement,
     static_cast<int>(ArrayKind::Switching) | kEgprsForm, true},
    {"CALCulate:MAV", kQuery, Calculate, 0, false},
    {"CALCulate:MMAX", kQuery, Calculate, 1, false},
    {"MEASure:RFTX:FREQuency", kQuery, SingleMeasurement, 0, false},
    {"MEASure:RFTX:PPEAk", kQuery, SingleMeasurement, 1, false},
    {"MEASure:RFRX:BER:ALL", kSet, MeasureReceiver, 0, false},
    {"MEASure:RFRX:RBER:ALL", kSet, MeasureReceiver, 1, false},
    {"MEASure:RFRX:FBER", kSet, MeasureReceiver, 2, false},
    {"FETCh:RFRX:BER:ALL", kQuery, FetchReceiver, 0, false},
    {"FETCh:RFRX:RBER:ALL", kQuery, FetchReceiver, 1, false},
    {"FETCh:RFRX:FBER", kQuery, FetchReceiver, 2, false},
};

// A common command's pattern is matched as the whole "*NAME", case-insensitively.
bool Matches(const char* header, const ScpiCommand& command)
{
    // Common and ordinary headers are kept apart on both sides, so a pattern starting with "*"
    // does not match an ordinary path or the reverse.
    if (header[0] == '*')
        return command.common && command.path.size() == 1 && command.path[0] == header;
    return !command.common && MatchHeader(header, command.path);
}

}  // namespace

int RunCommand(TesterModel& model, const ScpiCommand& command, std::string& reply, bool& replied)
{
    replied = false;
    for (const Command& row : kCommands) {
        if (!Matches(row.header, command))
            continue;
        // A matching header in the wrong form ends the search here with -113; neither later rows
        // nor kProperties are tried. "*IDN" without the question mark is such a case.
        if (!(row.forms & (command.query ? kQuery : kSet)))
            return kUndefinedHeader;
        if (row.needsEdge && !model.scenario.edgeOption)
            return kHardwareMissing;
        Exec exec{model, command, row.tag, std::string(), false};
        const int code = row.handler(exec);
        // Copied whatever the code is, because a handler may return an error and still have
        // answered.
        replied = exec.replied;
        reply = exec.reply;
        return code;
    }
    for (const Property& property : kProperties)
        if (Matches(property.header, command))
            return RunProperty(model, property, command, reply, replied);
    return kUndefinedHeader;
}

std::vector<std::string> CommandHeaders()
{
    std::vector<std::string> headers;
    // A handler row's suffix follows its forms: "*IDN?" for a query alone, "*OPC[?]" for both, and
    // a bare "*CLS" for a set alone.
    for (const Command& row : kCommands)
        headers.push_back(std::string(row.header) + (row.forms == kQuery ? "?" : row.forms == kBoth ? "[?]" : ""));
    for (const Property& property : kProperties)
        headers.push_back(std::string(property.header) + "[?]");
    return headers;
}

}  // namespace sim
