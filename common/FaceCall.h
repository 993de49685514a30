#pragma once
// The skeleton every driver face is written on (the simulated bus, the
// simulated station, trace, replay, LAN): each of the six NI-488.2 calls is
// one FaceCall, which takes the face's lock, holds the call's DriverCall
// while the face does its own work (on the simulated board, in another
// driver, from a recording, over TCP), and on leaving publishes the three
// status words the face exports and hands the finished call to the face's
// line sink, if it has one (the bus transcript, the trace file).
//
// The locking rule, the same for every face: a call holds its face's lock
// from entry to exit, the face's work included, and publishes ibsta, iberr
// and ibcntl and writes its line before it lets go; so no thread ever reads
// the status words of a call half done, nor sees the lines of two calls out
// of the order in which they changed the face. The lock is recursive, for a
// face whose work reaches its own control functions (the simulated station
// starts its bus under the lock). Work that goes into another driver library
// (the trace face's target) runs under the lock as well: the target has a
// lock of its own and never calls back into the face, so no two locks are
// ever taken in both orders. A face never calls a driver of its own kind
// (the trace face refuses itself as its target).

#include "CallShape.h"
#include "Descriptors.h"

#include <functional>
#include <mutex>
#include <utility>

namespace talvane_common {

using FaceLock = std::recursive_mutex;

// The status words the face exports: user_ibsta, user_iberr and user_ibcntl
// (ibsta, iberr and ibcntl in the linux-gpib flavour of the simulated bus),
// defined once for every face (FaceStatusWords.cpp).
const StatusWords& FaceStatusWords();

// The one state of a face in its process, made at its first call and never
// destroyed: a host's static destructors may still call the driver.
template <typename State>
State& TheFaceState()
{
    static State* state = new State;
    return *state;
}

class FaceCall {
public:
    // Where a finished call goes after its status words are published.
    using LineSink = std::function<void(const DriverCall& call)>;

    FaceCall(FaceLock& lock, DriverCall call, LineSink sink = LineSink())
        : m_lock(lock), m_call(std::move(call)), m_sink(std::move(sink))
    {
    }
    ~FaceCall()
    {
        m_call.Publish(FaceStatusWords());
        if (m_sink)
            m_sink(m_call);
    }
    FaceCall(const FaceCall&) = delete;
    FaceCall& operator=(const FaceCall&) = delete;

    DriverCall& Call() { return m_call; }
    const DriverCall& Call() const { return m_call; }
    int Fail(int error) { return m_call.Fail(error); }
    int Done(int extraStatus = 0) { return m_call.Done(extraStatus); }
    int Status() const { return m_call.Status(); }

    // The entry of an open descriptor; null, and the call failed with EDVR,
    // for one that is not open.
    template <typename Entry>
    Entry* Lookup(DescriptorTable<Entry>& table, int ud)
    {
        Entry* entry = table.Find(ud);
        if (!entry)
            m_call.Fail(EDVR);
        return entry;
    }

    // Opens a descriptor for ibdev's arguments by the NI-488.2 rule
    // (IbdevArgumentError); -1, and the call failed, for arguments that do not
    // fit.
    template <typename Entry>
    int Open(DescriptorTable<Entry>& table, int board, int pad, int sad, int tmo, Entry entry)
    {
        const int refused = IbdevArgumentError(board, pad, sad, tmo);
        if (refused >= 0) {
            m_call.Fail(refused);
            return -1;
        }
        const int ud = table.Add(std::move(entry));
        m_call.Done();
        return ud;
    }

private:
    std::lock_guard<FaceLock> m_lock;  // first in, last out: held while the words are published
    DriverCall m_call;
    LineSink m_sink;
};

}  // namespace talvane_common
