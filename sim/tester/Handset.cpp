// The handset's signalling steps in virtual time.

#include "Handset.h"

#include <algorithm>

namespace sim {

// The handset's times come from a stream of their own, so that the noise of
// the measurements stays what it is for the seed.
Handset::Handset(const Scenario& scenario) : m_scenario(scenario), m_timing(scenario.seed ^ 0x68616e64u) {}

// The drawn time is uniform over both ends of the span. With least 100 and most 300, the width is
// 200, and a draw of 0.5 gives 100 + 100 = 200; a stretch of 2 then returns 400. Every call uses
// one value of m_timing, so an added or dropped call shifts all later times for the seed.
unsigned long long Handset::Take(const Span& span)
{
    // A span whose most is not above its least counts as the single time least; the test also
    // keeps the unsigned subtraction from wrapping.
    const unsigned long width = span.most > span.least ? span.most - span.least : 0;
    unsigned long drawn = span.least + static_cast<unsigned long>(m_timing.Uniform() * (width + 1.0));
    if (drawn > span.least + width)
        drawn = span.least + width;
    return static_cast<unsigned long long>(drawn) * m_scenario.handsetStretch;
}

// A handler gets the time its event was due, not now, so a chain keeps exact times even when the
// clock jumps: camping due at 1000 sets the call time from 1000, and the loop still runs that call
// if it is due by now.
void Handset::Advance(unsigned long long now)
{
    for (;;) {
        // On equal times min_element takes the earlier entry, so this order matters: an attachment
        // comes before a packet change due at the same time, as StartTransfer needs when its draw
        // is 0.
        unsigned long long* events[] = {&m_campAt,   &m_callAt,   &m_loopAt,    &m_dropAt,
                                        &m_attachAt, &m_packetAt, &m_releaseAt, &m_handoverAt};
        unsigned long long** next = std::min_element(std::begin(events), std::end(events),
                                                     [](unsigned long long* a, unsigned long long* b) { return *a < *b; });
        const unsigned long long at = **next;
        if (at == kNever || at > now)
            return;
        **next = kNever;
        // The slot was cleared before the handler runs, or the same event would be picked again
        // for ever.
        if (*next == &m_campAt) {
            Camp(at);
        } else if (*next == &m_callAt) {
            Connect(at);
        } else if (*next == &m_loopAt) {
            if (m_call == Call::Connected)
                m_call = Call::Loop;
        } else if (*next == &m_dropAt) {
            Drop(at);
        } else if (*next == &m_attachAt) {
            m_packet = Packet::Attached;
        } else if (*next == &m_packetAt) {
            m_packet = m_packetTarget;
        } else if (*next == &m_releaseAt) {
            Released(at);
        }  // the handover ended: the handset is heard on its new channel
    }
}

void Handset::Camp(unsigned long long at)
{
    m_camped = true;
    // An attach request made before camping was only remembered in m_attachRequested; it gets its
    // time here.
    if (m_cell == CellKind::Gsm && m_scenario.answersCall)
        m_callAt = at + Take(m_scenario.callSetUp);
    if (m_cell == CellKind::Packet && m_attachRequested && m_scenario.attaches)
        m_attachAt = at + Take(m_scenario.attachTime);
}

void Handset::Connect(unsigned long long at)
{
    m_call = Call::Connected;
    // A negative dropCallAfter means the call is never dropped; 0 drops it at the time it
    // connects, in a later pass of Advance.
    if (m_scenario.dropCallAfter >= 0)
        m_dropAt = at + static_cast<unsigned long long>(m_scenario.dropCallAfter);
}

void Handset::Drop(unsigned long long at)
{
    m_call = Call::Idle;
    m_loopAt = kNever;
    ++m_drops;
    Redial(at);
}

void Handset::Redial(unsigned long long at)
{
    // Without a camped cell nothing is scheduled, because Camp starts the call set-up itself
    // later.
    if (m_camped && m_cell == CellKind::Gsm && m_scenario.answersCall)
        m_callAt = at + Take(m_scenario.callSetUp);
}

void Handset::Released(unsigned long long at)
{
    m_call = Call::Idle;
    m_loopAt = m_dropAt = m_callAt = kNever;
    Redial(at);
}

void Handset::CellChanged(unsigned long long now, CellKind kind)
{
    m_cell = kind;
    m_camped = false;
    m_call = Call::Idle;
    m_packet = Packet::Detached;
    m_attachRequested = false;
    // Pending steps belong to the old cell and must not fire on the new one. m_drops is kept, so
    // an uncollected drop can still be read.
    m_callAt = m_loopAt = m_dropAt = m_attachAt = m_packetAt = m_releaseAt = m_handoverAt = kNever;
    m_campAt = kind == CellKind::None ? kNever : now + m_scenario.campDelay;
}

bool Handset::Loop(unsigned long long now, bool on)
{
    if (!on) {
        if (m_call == Call::Loop)
            m_call = Call::Connected;
        m_loopAt = kNever;
        return true;
    }
    if (m_call == Call::Loop)
        return true;
    if (m_call != Call::Connected)
        return false;
    // A repeated request keeps the first closing time instead of pushing it back.
    if (m_loopAt == kNever)
        m_loopAt = now + m_scenario.loopDelay;
    return true;
}

void Handset::Release(unsigned long long now)
{
    if (m_call != Call::Idle) {
        // The call stays up while the release is signalled; a loop on its
        // way is not carried on, and the call is no longer lost.
        m_loopAt = m_callAt = m_dropAt = kNever;
        // A second release while one is pending does not prolong it.
        if (m_releaseAt == kNever)
            m_releaseAt = now + Take(m_scenario.releaseTime);
        return;
    }
    Released(now);  // a call being set up starts again
}

void Handset::Handover(unsigned long long now)
{
    if (m_call == Call::Idle && m_packet == Packet::Detached)
        return;
    // Call and packet states stay as they are; only InHandover changes. Another handover before
    // the end starts the time anew.
    m_handoverAt = now + Take(m_scenario.handoverTime);
}

bool Handset::RequestAttach(unsigned long long now)
{
    if (m_cell != CellKind::Packet)
        return false;
    m_attachRequested = true;
    // The request is accepted even if the scenario never attaches, so the caller sees that only in
    // the packet state.
    if (m_packet == Packet::Detached && m_attachAt == kNever && m_camped && m_scenario.attaches)
        m_attachAt = now + Take(m_scenario.attachTime);
    return true;
}

bool Handset::StartTransfer(unsigned long long now)
{
    if (m_packet == Packet::Transfer && m_packetAt == kNever)
        return true;
    // The transfer starts once the handset is attached and on its channel.
    if (m_packet != Packet::Detached) {
        m_packetTarget = Packet::Transfer;
        // During a handover the start counts from its end: ending at 3000 with 200 drawn gives
        // 3200, whatever now is.
        m_packetAt = (InHandover() ? m_handoverAt : now) + Take(m_scenario.transferStart);
        return true;
    }
    if (m_attachAt != kNever) {
        m_packetTarget = Packet::Transfer;
        // The transfer may be asked for while attaching. Attached at 5000 with 200 drawn means
        // transfer at 5200.
        m_packetAt = m_attachAt + Take(m_scenario.transferStart);
        return true;
    }
    return false;
}

void Handset::StopTransfer(unsigned long long now)
{
    if (m_packet == Packet::Transfer) {
        m_packetTarget = Packet::Attached;
        m_packetAt = now + m_scenario.stopDelay;
    } else if (m_packetTarget == Packet::Transfer) {
        // Only the transfer is cancelled; an attachment in progress carries on.
        m_packetAt = kNever;  // the transfer had not begun yet
        m_packetTarget = m_packet;
    }
}

void Handset::Detach(unsigned long long now)
{
    m_attachRequested = false;
    // Clearing the request as well as the time keeps Camp from attaching later.
    m_attachAt = kNever;
    if (m_packet != Packet::Detached) {
        m_packetTarget = Packet::Detached;
        m_packetAt = now + m_scenario.detachDelay;
    } else {
        m_packetAt = kNever;
    }
}

// A call still being set up reads 0, since m_call leaves Idle only in Connect.
int Handset::GsmCondition() const
{
    switch (m_call) {
    case Call::Connected: return 4;
    case Call::Loop: return 8;
    default: return 0;
    }
}

int Handset::EgprsCondition() const
{
    switch (m_packet) {
    case Packet::Attached: return 1;
    case Packet::Transfer: return 5;
    default: return 0;
    }
}

int Handset::TakeDrops()
{
    const int drops = m_drops;
    m_drops = 0;
    return drops;
}

}  // namespace sim
