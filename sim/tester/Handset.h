#pragma once
// The simulated handset's signalling: it camps on the tester's cell, sets up a
// GSM call by itself once camped, closes the test loop on request, and on a
// packet cell attaches, transfers, stops and detaches when the tester asks; a
// new channel or band during a call or an attachment is a handover. Each step
// takes its time on the bus clock: the scenario's delay, or for call set-up,
// attach, transfer start, handover and release a time drawn with the seed
// from the scenario's span (the same times for the same seed). The state is
// brought up to a time with Advance before the tester looks at it.
//
// Condition words as the tester reports them:
//   GSM   0 idle, 4 call connected, 8 test loop closed
//   EGPRS 0 detached, 1 attached, 5 attached with the transfer running

#include "Noise.h"
#include "Scenario.h"

namespace sim {

enum class CellKind { None, Gsm, Packet };

class Handset {
public:
    enum class Call { Idle, Connected, Loop };
    enum class Packet { Detached, Attached, Transfer };

    explicit Handset(const Scenario& scenario);

    // Runs every step due up to now, in time order.
    void Advance(unsigned long long now);

    // The tester's call system changed: calls and attachments end and the
    // handset camps again on the new cell (none: it stays unregistered).
    void CellChanged(unsigned long long now, CellKind kind);
    // ":CALL:LOOP ON"/"OFF"; false when there is no call to loop.
    bool Loop(unsigned long long now, bool on);
    // ":CALL:BSR": the tester releases the call, which ends after the release
    // time; the handset calls again later.
    void Release(unsigned long long now);
    // The tester gave the call or the packet channel another traffic channel
    // or band: the handset is off the air for the handover time.
    void Handover(unsigned long long now);
    bool InHandover() const { return m_handoverAt != kNever; }
    // When the handover in progress ends.
    unsigned long long HandoverEnds() const { return m_handoverAt; }
    // "CONF:EGPR:BS:ATT ON"; false on a cell without packet service.
    bool RequestAttach(unsigned long long now);
    // ":CALL:EGPR:MODE TX"; false when the handset is neither attached nor attaching.
    bool StartTransfer(unsigned long long now);
    void StopTransfer(unsigned long long now);
    void Detach(unsigned long long now);

    bool Camped() const { return m_camped; }
    Call CallState() const { return m_call; }
    Packet PacketState() const { return m_packet; }
    int GsmCondition() const;
    int EgprsCondition() const;
    // Calls that fell back to IDLE mode since the last look; the count is reset.
    int TakeDrops();

private:
    static constexpr unsigned long long kNever = ~0ULL;

    void Camp(unsigned long long at);
    void Connect(unsigned long long at);
    void Drop(unsigned long long at);
    void Redial(unsigned long long at);
    void Released(unsigned long long at);
    // A time drawn from the span, stretched as the scenario says.
    unsigned long long Take(const Span& span);

    Scenario m_scenario;
    Noise m_timing;
    CellKind m_cell = CellKind::None;
    bool m_camped = false;
    Call m_call = Call::Idle;
    Packet m_packet = Packet::Detached;
    bool m_attachRequested = false;
    Packet m_packetTarget = Packet::Detached;
    int m_drops = 0;

    unsigned long long m_campAt = kNever;
    unsigned long long m_callAt = kNever;
    unsigned long long m_loopAt = kNever;
    unsigned long long m_dropAt = kNever;
    unsigned long long m_attachAt = kNever;
    unsigned long long m_packetAt = kNever;
    unsigned long long m_releaseAt = kNever;
    unsigned long long m_handoverAt = kNever;
};

}  // namespace sim
