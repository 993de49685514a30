// Message execution and the derived radio quantities of the simulated tester.

#include "TesterModel.h"

#include "Commands.h"
#include "ScpiParser.h"

#include <sim/bus/SimBus.h>

namespace sim {
namespace {

// Runs a program message unit by unit against the settings in state, and derives from them the
// cell level, the losses and the handset's uplink. Execute first brings the handset up to bus
// time, so lost calls are queued as errors before the message's own commands run; Wait does the
// same after advancing the clock. Parse faults, command errors and lost calls all pass through
// Report, which keeps the error queue and the event register in step.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

TesterModel::TesterModel(const Scenario& chosen) : scenario(chosen), handset(chosen), noise(chosen.seed)
{
    if (scenario.errorQueueStuck)
        errors.SetStuckEntry(ErrorEntry(kSystemError, "error queue stuck"));
}

void TesterModel::Wait(unsigned long milliseconds)
{
    sim::bus::Advance(milliseconds);
    CatchUp();
}

void TesterModel::CatchUp()
{
    m_now = sim::bus::Now();
    handset.Advance(m_now);
    for (int drops = handset.TakeDrops(); drops > 0; --drops)
        Report(kIdleMode, "call lost");
}

bool TesterModel::Execute(const std::string& message, std::string& reply)
{
    CatchUp();
    std::vector<std::string> replies;
    const std::vector<std::string> units = SplitUnits(message);
    std::vector<std::string> root;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i + 1 == units.size() && Blank(units[i]) && (i > 0 || units.size() == 1))
            break;  // a message ending in ";", or an empty one
        ScpiCommand command;
        int code = ParseUnit(units[i], root, command);
        if (code) {
            Report(code);
            break;  // a command error discards the rest of the message
        }
        std::string answer;
        bool replied = false;
        // Holds only while the command runs, so a status query sees the answers of earlier units
        // in this message but not its own.
        m_replyPending = !replies.empty();
        code = RunCommand(*this, command, answer, replied);
        m_replyPending = false;
        // An answer is kept even if its command also returned an error code; after an error that
        // is not a command error the following units still run.
        if (replied)
            replies.push_back(answer);
        if (code) {
            Report(code);
            if (IsCommandError(code))
                break;
        }
    }
    // Without an answer the caller's reply string stays untouched; two answers "1" and "2" are
    // joined as "1;2".
    if (replies.empty())
        return false;
    reply.clear();
    for (std::size_t i = 0; i < replies.size(); ++i)
        reply += (i ? ";" : "") + replies[i];
    return true;
}

CellKind TesterModel::CellOf(long system) const
{
    switch (system) {
    case kSystemGsm: return CellKind::Gsm;
    case kSystemGprs:
    case kSystemEgprs: return CellKind::Packet;
    default: return CellKind::None;
    }
}

double TesterModel::CellLevel() const
{
    switch (state.system) {
    case kSystemGsm: return state.gsmLevel;
    case kSystemGprs: return state.gprsLevel;
    case kSystemEgprs: return state.egprsLevel;
    default: return state.generatorLevel;
    }
}

double TesterModel::DownlinkAtHandset() const
{
    const bool egprs = state.system == kSystemEgprs;
    const long type = egprs ? state.egprsType : state.gsmType;
    const long channel = egprs ? state.egprsPdtch : state.gsmTch;
    const Band band = BandOf(type, channel);
    // A channel outside the known bands still needs a frequency for the losses, so 900 MHz stands
    // in. With a level of -60, a table loss of 1.0 and a path loss of 1.5, the handset gets -60.5
    // dBm.
    const double megahertz = band == Band::None ? 900.0 : DownlinkMHz(band, channel);
    // The tester raises its output by the table's loss; the cable takes its own.
    return CellLevel() + CouplingLoss(megahertz) - PathLoss(megahertz);
}

double TesterModel::PathLoss(double megahertz) const
{
    // With a base of 0.5, 1.0 per GHz and no unknown loss, 900 MHz gives 0.5 + 0.9 = 1.4 dB.
    return scenario.pathLossBase + scenario.pathLossPerGHz * megahertz / 1000.0 + scenario.unknownPathLoss;
}

double TesterModel::CouplingLoss(double megahertz) const
{
    if (!state.couplingState || state.couplingName.empty())
        return 0.0;
    // The name is kept as given while the tables are keyed in upper case, hence the conversion. A
    // name without a table counts as no loss, not as an error.
    const auto found = state.tables.find(UpperCase(state.couplingName));
    return found == state.tables.end() ? 0.0 : LossAt(found->second, megahertz);
}

Uplink TesterModel::ActiveUplink() const
{
    Uplink uplink;
    // A fresh Uplink has present false, so each early return here means that nothing is
    // transmitted.
    if (handset.InHandover())
        return uplink;
    switch (state.system) {
    case kSystemGsm:
        if (handset.CallState() == Handset::Call::Idle)
            return uplink;
        uplink.band = BandOf(state.gsmType, state.gsmTch);
        uplink.channel = state.gsmTch;
        for (long& level : uplink.levels)
            level = state.gsmPowerLevel;
        break;
    case kSystemEgprs:
        if (handset.PacketState() != Handset::Packet::Transfer)
            return uplink;
        uplink.band = BandOf(state.egprsType, state.egprsPdtch);
        uplink.channel = state.egprsPdtch;
        uplink.slots = static_cast<int>(state.egprsBsSlots);
        uplink.psk8 = true;
        for (int i = 0; i < 4; ++i)
            uplink.levels[i] = state.egprsSlotLevels[i];
        break;
    case kSystemGprs:
        return uplink;
    default:
        // Non-signalling: the handset, in its own test mode, sends on the
        // channel the analyser is tuned to.
        uplink.band = ChannelAtUplink(state.analyserFrequency, uplink.channel);
        for (long& level : uplink.levels)
            level = state.gsmPowerLevel;
        break;
    }
    // Reached only by systems that can transmit; a channel or analyser frequency that matches no
    // band still ends up as not present.
    uplink.present = uplink.band != Band::None;
    uplink.megahertz = UplinkMHz(uplink.band, uplink.channel);
    return uplink;
}

void TesterModel::Report(int code, const std::string& detail)
{
    errors.Push(code, detail);
    status.events |= EventOfError(code);
}

int TesterModel::StatusByte(bool replyQueued) const { return status.StatusByte(!errors.Empty(), replyQueued); }

void TesterModel::AwaitHandover()
{
    // It is all or nothing: with 500 ms left and a fetchWait of 300, no time passes and
    // ActiveUplink still reports nothing.
    if (handset.InHandover() && handset.HandoverEnds() - m_now <= scenario.fetchWait)
        Wait(static_cast<unsigned long>(handset.HandoverEnds() - m_now));
}

void TesterModel::Preset()
{
    // The coupling tables live in state and are lost as well; the error queue, the status
    // registers and the noise are left alone.
    state = TesterState();
    handset = Handset(scenario);
    lastArray = ArrayResult();
    lastBer = BerResult();
}

}  // namespace sim
