// The handset's signalling steps in virtual time.

#include "Handset.h"

#include <algorithm>

namespace sim {

void Handset::Advance(unsigned long long now)
{
    for (;;) {
        unsigned long long* events[] = {&m_campAt, &m_callAt, &m_loopAt, &m_dropAt, &m_attachAt, &m_packetAt};
        unsigned long long** next = std::min_element(std::begin(events), std::end(events),
                                                     [](unsigned long long* a, unsigned long long* b) { return *a < *b; });
        const unsigned long long at = **next;
        if (at == kNever || at > now)
            return;
        **next = kNever;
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
        } else {
            m_packet = m_packetTarget;
        }
    }
}

void Handset::Camp(unsigned long long at)
{
    m_camped = true;
    if (m_cell == CellKind::Gsm && m_scenario.answersCall)
        m_callAt = at + m_scenario.callDelay;
    if (m_cell == CellKind::Packet && m_attachRequested && m_scenario.attaches)
        m_attachAt = at + m_scenario.attachDelay;
}

void Handset::Connect(unsigned long long at)
{
    m_call = Call::Connected;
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
    if (m_camped && m_cell == CellKind::Gsm && m_scenario.answersCall)
        m_callAt = at + m_scenario.callDelay;
}

void Handset::CellChanged(unsigned long long now, CellKind kind)
{
    m_cell = kind;
    m_camped = false;
    m_call = Call::Idle;
    m_packet = Packet::Detached;
    m_attachRequested = false;
    m_callAt = m_loopAt = m_dropAt = m_attachAt = m_packetAt = kNever;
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
    if (m_loopAt == kNever)
        m_loopAt = now + m_scenario.loopDelay;
    return true;
}

void Handset::Release(unsigned long long now)
{
    const bool inCall = m_call != Call::Idle || m_callAt != kNever;
    m_call = Call::Idle;
    m_loopAt = m_dropAt = m_callAt = kNever;
    if (inCall || m_camped)
        Redial(now);
}

bool Handset::RequestAttach(unsigned long long now)
{
    if (m_cell != CellKind::Packet)
        return false;
    m_attachRequested = true;
    if (m_packet == Packet::Detached && m_attachAt == kNever && m_camped && m_scenario.attaches)
        m_attachAt = now + m_scenario.attachDelay;
    return true;
}

bool Handset::StartTransfer(unsigned long long now)
{
    if (m_packet == Packet::Transfer && m_packetAt == kNever)
        return true;
    if (m_packet != Packet::Detached) {
        m_packetTarget = Packet::Transfer;
        m_packetAt = now + m_scenario.transferDelay;
        return true;
    }
    if (m_attachAt != kNever) {
        m_packetTarget = Packet::Transfer;
        m_packetAt = m_attachAt + m_scenario.transferDelay;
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
        m_packetAt = kNever;  // the transfer had not begun yet
        m_packetTarget = m_packet;
    }
}

void Handset::Detach(unsigned long long now)
{
    m_attachRequested = false;
    m_attachAt = kNever;
    if (m_packet != Packet::Detached) {
        m_packetTarget = Packet::Detached;
        m_packetAt = now + m_scenario.detachDelay;
    } else {
        m_packetAt = kNever;
    }
}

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
