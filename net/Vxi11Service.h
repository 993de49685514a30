#pragma once
// The VXI-11 instrument server apart from its sockets: what it answers each
// call of the core channel, the abort channel and the port mapper, over a
// device port that reaches the instruments (in talvane serve, the simulated
// station's bus).
//
// Devices are named as gateways name them: "inst0" is the instrument itself
// (the tester's GPIB address), "gpib0,N" the device at primary address N
// (0..30), "gpib0,N,M" with secondary address M (0..30); a name that is none
// of these is an invalid address, one where no device answers is not
// accessible. Each create_link gives a link, at most kMostLinks at once and
// kMostLinksPerConnection of them on one connection, so that a client that
// takes all it can still leaves links for others; a connection's links go
// when it ends. A link may lock its device: the other
// links' calls then wait for the lock up to their lock_timeout when they ask
// to (waitlock), else fail with "device locked". A message goes to the device
// at the write that carries END (the bytes before it wait, at most
// kMostMessage of them); a read waits for the device's reply up to its
// io_timeout, and device_abort on the abort channel ends it. Every wait a
// client asks for is held to kMostWaitMs. device_trigger, device_remote and
// device_local are done as on a bus with nothing more to do for them (the
// simulated tester has no trigger); device_enable_srq, device_docmd and the
// interrupt channel are not supported.
//
// All calls may come from many threads at once; one lock guards the links,
// and the device port is called under it. A call that waits is woken only
// when what it waits for has changed: its link's abort or end, the stop, and
// for a call that waits for a device's lock, the lock's release, which wakes
// the first in that device's line (and each that passes and leaves the
// device free wakes the next), not every waiter of the server.

#include "OncRpc.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace talvane_net {

struct GpibAddress {
    int primary = 0;
    int secondary = -1;  // none; else 0..30
};

inline bool operator<(const GpibAddress& a, const GpibAddress& b)
{
    return a.primary != b.primary ? a.primary < b.primary : a.secondary < b.secondary;
}

// Reaches the devices on the bus. None of the calls waits for a device.
class Vxi11DevicePort {
public:
    virtual ~Vxi11DevicePort() = default;
    // True when a device answers at the address.
    virtual bool Present(const GpibAddress& address) = 0;
    // One message, END with its last byte; false when the device did not take it.
    virtual bool Write(const GpibAddress& address, const std::string& message) = 0;
    // Up to most bytes of the reply the device holds now; end when the last
    // of them ended the message. False, with nothing read, when it holds none.
    virtual bool Read(const GpibAddress& address, std::size_t most, std::string& bytes, bool& end) = 0;
    // The status byte from a serial poll; -1 when no device answers.
    virtual int StatusByte(const GpibAddress& address) = 0;
    // Selected device clear; false when no device answers.
    virtual bool Clear(const GpibAddress& address) = 0;
};

enum class Vxi11Channel { Core, Abort, PortMapper };

class Vxi11Service {
public:
    static constexpr std::size_t kMostLinks = 64;
    static constexpr std::size_t kMostLinksPerConnection = 16;
    static constexpr std::size_t kMostMessage = 1024 * 1024;
    static constexpr std::uint32_t kMostWaitMs = 1000 * 1000;
    // What create_link says a client may send in one device_write.
    static constexpr std::uint32_t kMaxRecvSize = 64 * 1024;

    Vxi11Service(Vxi11DevicePort& port, int instrumentAddress) : m_port(port), m_instrument(instrumentAddress) {}

    // The ports the port mapper gives out and create_link names (0: none).
    void SetPorts(unsigned short core, unsigned short abort);

    // The reply record to a record that came on a channel's connection (an
    // RPC error for a call that cannot run); empty when the record is no
    // call, and nothing is to be answered.
    std::string Answer(Vxi11Channel channel, unsigned connection, const std::string& record);
    // The connection has ended: its links go, with their locks.
    void Disconnected(unsigned connection);
    // Ends every wait now and every wait after it (the server stops).
    void Stop();

    std::size_t Links();
    // How many calls wait now (for a lock or a device's reply).
    std::size_t Waiters();

private:
    // A call that waits, listed for as long as it lives (under m_lock): woken
    // by its link's abort or end and by the stop; one with a line is in the
    // line for that device's lock, and woken at its turn.
    class Waiting {
    public:
        Waiting(Vxi11Service& service, std::int32_t lid);
        Waiting(Vxi11Service& service, std::int32_t lid, const GpibAddress& line);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

        // Until it is woken or the deadline has come.
        void Wait(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline)
        {
            m_wake.wait_until(lock, deadline);
        }
        void Wake() { m_wake.notify_one(); }
        // The device's lock is free for it; taking: the call takes the lock,
        // so the next in line is not woken as it leaves.
        void Pass(bool taking) { m_taking = taking; }

    private:
        Vxi11Service& m_service;
        const std::int32_t m_lid;
        const bool m_inLine;
        const GpibAddress m_line;
        bool m_taking = false;
        std::condition_variable m_wake;
    };

    struct Link {
        unsigned connection = 0;
        GpibAddress address;
        std::string message;  // written without END so far
        bool abort = false;
    };
    // Bytes taken from a device and not yet read by a client (a read that
    // asked for fewer, or ended at its term char), and whether they end the
    // message.
    struct Held {
        std::string bytes;
        bool end = false;
    };
    using Handler = std::string (Vxi11Service::*)(unsigned connection, const std::string& arguments,
                                                  AcceptStatus& status);
    struct ProcedureRow {
        Vxi11Channel channel;
        std::uint32_t procedure;
        Handler handler;
    };
    static const ProcedureRow kProcedures[];

    // The procedures, each with the XDR of its arguments; the XDR of its
    // results, or status set to the RPC error.
    std::string Nothing(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string CreateLink(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string Write(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string Read(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string ReadStatusByte(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string Acknowledge(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string Clear(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string Lock(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string Unlock(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string DestroyLink(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string Unsupported(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string UnsupportedCommand(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string Abort(unsigned connection, const std::string& arguments, AcceptStatus& status);
    std::string GetPort(unsigned connection, const std::string& arguments, AcceptStatus& status);

    // A call on a link with DeviceGenericParms: decodes them (false with
    // status set when they are not), and takes m_lock and the link as Enter
    // does; link is null with error set when that fails.
    bool EnterGeneric(const std::string& arguments, AcceptStatus& status, std::unique_lock<std::mutex>& lock,
                      Link*& link, std::int32_t& error);
    // Under m_lock: the link, or null.
    Link* Find(std::int32_t lid);
    // Under m_lock: the link of a call that honours locks, its abort reset
    // and its device's lock free for it; else null with error set. taking:
    // the call takes the device's lock once it has the link.
    Link* Enter(std::unique_lock<std::mutex>& lock, std::int32_t lid, std::int32_t flags, std::uint32_t lockTimeoutMs,
                std::int32_t& error, bool taking = false);
    // Under m_lock: how many links the connection holds.
    std::size_t LinksOf(unsigned connection) const;

    // Under m_lock: the device name's address; false for a name that is none.
    bool AddressOf(const std::string& device, GpibAddress& address) const;
    // Under m_lock: frees the devices the link locks, each waking the first
    // in its line.
    void Release(std::int32_t lid);
    // Under m_lock: the calls waiting on the link; the first in the device's line.
    void WakeLink(std::int32_t lid);
    void WakeLine(const GpibAddress& device);
    bool Stopping() const { return m_stop.load(); }

    Vxi11DevicePort& m_port;
    const int m_instrument;
    unsigned short m_corePort = 0;
    unsigned short m_abortPort = 0;
    std::mutex m_lock;
    std::multimap<std::int32_t, Waiting*> m_waiting;        // by the link each waits on
    std::map<GpibAddress, std::deque<Waiting*>> m_lines;    // each device's calls waiting for its lock, first first
    std::map<std::int32_t, Link> m_links;
    std::map<GpibAddress, std::int32_t> m_locks;    // device: the link that holds it
    std::map<GpibAddress, Held> m_held;             // each device's
    std::int32_t m_nextLid = 1;
    std::atomic<bool> m_stop{false};
};

}  // namespace talvane_net
