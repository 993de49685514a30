#pragma once
// The shape every driver face gives each of the six NI-488.2 calls: enter with
// the call's request, do the work (on the simulated board, in another driver,
// from a recording), and leave the status words the host reads with the
// call's transcript line. A face keeps one DriverCall for the length of a call
// and differs from the others only in where the bytes go.

#include "CallLine.h"

#include <initializer_list>
#include <string>

namespace talvane_common {

// The status words a face exports (user_ibsta, user_iberr, user_ibcntl).
struct StatusWords {
    volatile int* ibsta;
    volatile int* iberr;
    volatile long* ibcntl;
};

class DriverCall {
public:
    // A call with numeric arguments only: ibdev, ibonl, ibtmo, ibwait, ibrd.
    DriverCall(const char* function, std::initializer_list<long> numbers);
    // A write: the descriptor and the bytes.
    DriverCall(const char* function, long descriptor, const std::string& bytes);
    // The call a line records, made again.
    explicit DriverCall(const CallLine& request);

    // The call failed with that iberr; ERR and CMPL are set. Returns ibsta.
    int Fail(int error);
    // The call completed; returns ibsta.
    int Done(int extraStatus = 0);
    // The outcome another driver gave: its ibsta, iberr (kept only with ERR
    // in the transcript line) and ibcntl. Returns ibsta.
    int Adopt(int status, int error, long count);
    void Count(long count) { m_count = count; }
    void AddStatus(int bits) { m_status |= bits; }
    // What a read received.
    void Received(const std::string& bytes);
    void MarkInjected() { m_line.injected = true; }

    int Status() const { return m_status; }
    int Error() const { return m_error; }
    long Count() const { return m_count; }
    bool Failed() const { return (m_status & kErr) != 0; }
    const CallLine& Line() const { return m_line; }

    // Leaving the call: the status words as the host reads them.
    void Publish(const StatusWords& words) const;

private:
    CallLine m_line;
    int m_status = kCmpl;
    int m_error = 0;
    long m_count = 0;
};

// The bytes a host hands to ibwrt (none for a null buffer or a count below 1).
std::string WrittenBytes(const void* buffer, long count);

}  // namespace talvane_common
