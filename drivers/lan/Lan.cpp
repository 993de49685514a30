// The LAN driver face: an NI-488.2 driver library that reaches the tester
// over TCP, through a LAN-to-GPIB adapter or the tester's own socket, or
// over the serial line of a USB-serial GPIB controller in the same protocol
// (Adapter.h has the bytes on the wire; LanSettings.h the settings), or
// through a VXI-11 gateway (Gateway.h: a link for each descriptor, and the
// gateway's errors as iberr).
//
// Board 0 and its descriptors live here; all of them share one connection,
// opened at the first transfer with the settings of that moment and closed
// when no descriptor uses it any more. Each transfer is bounded by its
// descriptor's time-out, the connect included. What the host reads in iberr:
//   EABO (with TIMO)  nothing, or not the whole reply, within the time-out
//   ENOL              the connection was refused, could not be made (its
//                     name not found within the time-out included), or was
//                     lost (the peer closed or reset it, also in the middle
//                     of a reply); it is dropped, and the next call connects
//                     again. A serial controller: its port missing, held by
//                     another process, without rights (the message names
//                     the dialout group), no answer to ++ver within 3 s, or
//                     unplugged; the next call opens the port again
//   EDVR              an unknown descriptor, or settings that do not fit
//                     (said on standard error, once for each wrong setting)
//   EARG, ENEB, ECIC  as the simulated bus gives them
// A prologix adapter cannot tell a missing device from a silent one: a write
// to an empty address completes and the read gives EABO.

#include "Adapter.h"
#include "Gateway.h"
#include "LanSettings.h"

#include <common/CallingConvention.h>
#include <common/Deadline.h>
#include <common/FaceCall.h>
#include <common/FaceSettings.h>
#include <common/TimeoutCodes.h>

#include <string>

namespace {

using talvane_common::DriverCall;
using talvane_net::SocketResult;
using talvane_net::SocketStatus;
using talvane_common::EARG;
using talvane_common::EABO;
using talvane_common::ECIC;
using talvane_common::EDVR;
using talvane_common::ENOL;

constexpr int kBoard = talvane_common::kBoardDescriptor;
using talvane_common::IsTimeoutCode;
using talvane_common::kMostTimeoutCode;

// The wait of a time-out code, in whole milliseconds rounded up. "None"
// would let a silent adapter hold the host for ever; it waits as long as the
// longest code, 1000 s, instead.
long TimeoutMs(int code)
{
    return static_cast<long>(talvane_common::TimeoutCodeMs(code == 0 ? kMostTimeoutCode : code));
}

struct Descriptor {
    talvane_lan::Device device;
    int timeout = talvane_common::kLibraryTimeoutCode;
    talvane_lan::GatewayLink gateway;  // TALVANE_LAN_PROTOCOL=vxi11: the descriptor's own link
};

struct Face {
    talvane_common::FaceLock mutex;
    talvane_common::DescriptorTable<Descriptor> descriptors;
    talvane_lan::Adapter adapter;
    talvane_net::Resolver names;  // the adapter's or gateway's name: one look-up at a time for the face
    talvane_common::FaceWarning toldSettings;  // the wrong setting last said, while it stands
    talvane_common::FaceWarning toldLink;      // a failed connection, since the last one that worked
};

// One call on the face skeleton: the face's lock from entry until its status
// words are published.
class LanCall {
public:
    explicit LanCall(DriverCall call)
        : m_face(talvane_common::TheFaceState<Face>()), m_call(m_face.mutex, std::move(call))
    {
    }
    LanCall(const LanCall&) = delete;
    LanCall& operator=(const LanCall&) = delete;

    Face& State() { return m_face; }
    DriverCall& Call() { return m_call.Call(); }
    int Fail(int error) { return m_call.Fail(error); }
    int Done(int extraStatus = 0) { return m_call.Done(extraStatus); }
    int Open(int board, int pad, int sad, int tmo)
    {
        return m_call.Open(m_face.descriptors, board, pad, sad, tmo, Descriptor{talvane_lan::Device{pad, sad}, tmo, {}});
    }

    // False (the call failed with EDVR) while the settings do not fit and no
    // connection is open; a connection keeps the settings it was made with.
    bool Configured()
    {
        if (m_face.adapter.Connected())
            return true;
        std::string error;
        if (talvane_lan::ReadSettings(&talvane_common::EnvironmentSetting, m_settings, error)) {
            m_face.toldSettings.Forget();
            return true;
        }
        m_face.toldSettings.OnChange("talvane lan: " + error + "; every driver call fails with EDVR");
        Fail(EDVR);
        return false;
    }

    // The descriptor, or null with EDVR.
    Descriptor* Lookup(int ud) { return m_call.Lookup(m_face.descriptors, ud); }

    // The descriptor of a transfer to or from a device, with the connection
    // for it; null when the call has failed: settings, descriptor, arguments,
    // the board (with boardError), or the connection.
    Descriptor* Transfer(int ud, const void* buffer, long count, int boardError)
    {
        Descriptor* descriptor = Configured() ? Lookup(ud) : nullptr;
        if (!descriptor)
            return nullptr;
        if (count < 0 || (count > 0 && !buffer)) {
            Fail(EARG);
            return nullptr;
        }
        if (ud == kBoard) {
            Fail(boardError);
            return nullptr;
        }
        // A serial controller's port is opened, and asked ++ver for up to
        // 3 s, before the transfer's time-out starts.
        const bool opening = m_settings.Serial() && !m_face.adapter.Connected();
        m_end = talvane_common::Deadline(TimeoutMs(descriptor->timeout));
        if (!Vxi11() && !Link(TimeLeft()))
            return nullptr;
        if (opening)
            m_end = talvane_common::Deadline(TimeoutMs(descriptor->timeout));
        return descriptor;
    }

    bool Vxi11() const { return m_settings.protocol == talvane_lan::Protocol::Vxi11; }
    const talvane_lan::Settings& Settings() const { return m_settings; }
    talvane_net::Resolver& Names() { return m_face.names; }

    // The outcome of a transfer on a VXI-11 link: iberr as IberrOf says.
    int Linked(const talvane_net::LinkResult& result, int extraStatus = 0)
    {
        if (result.Ok()) {
            m_face.toldLink.Forget();
            return Done(extraStatus);
        }
        if (result.status == talvane_net::LinkStatus::Lost)
            return Lost(SocketResult{SocketStatus::Closed, result.text});
        const talvane_lan::LinkError error = talvane_lan::IberrOf(result);
        Fail(error.iberr);
        if (error.timo)
            m_call.Call().AddStatus(talvane_common::kTimo);
        return m_call.Status();
    }

    // What is left of the descriptor's time-out since the transfer began:
    // the connect and the transfer share it.
    long TimeLeft() const { return m_end.LeftMs(); }

    // An open connection that its peer has not ended; else one made now.
    bool Link(long timeoutMs)
    {
        talvane_lan::Adapter& adapter = m_face.adapter;
        if (adapter.Connected() && !adapter.Alive()) {
            Lost(SocketResult{SocketStatus::Closed, adapter.Used().Serial() ? "the controller's port went away (unplugged?)"
                                                                            : "the peer closed the connection"});
            return false;
        }
        if (adapter.Connected())
            return true;
        const SocketResult opened = adapter.Open(m_settings, m_face.names, timeoutMs);
        if (!opened.Ok()) {
            Lost(opened);
            return false;
        }
        m_face.toldLink.Forget();
        return true;
    }

    // The outcome of a transfer: ENOL (and the connection dropped) for a
    // connection that failed, EABO with TIMO at the time-out.
    int Outcome(const SocketResult& result, int extraStatus = 0)
    {
        if (result.Ok())
            return Done(extraStatus);
        if (result.status == SocketStatus::TimedOut) {
            Fail(EABO);
            m_call.Call().AddStatus(talvane_common::kTimo);
            return m_call.Status();
        }
        return Lost(result);
    }

private:
    int Lost(const SocketResult& result)
    {
        m_face.adapter.Drop();
        // Once for each outage: the host sees ENOL at every call.
        const talvane_lan::Settings& used =
            m_settings.host.empty() && !m_settings.Serial() ? m_face.adapter.Used() : m_settings;
        const std::string port = used.port ? ":" + std::to_string(used.port) : std::string();  // none: vxi11's port mapper
        const std::string where = used.Serial() ? "TALVANE_LAN_SERIAL=" + used.serial : "TALVANE_LAN_HOST=" + used.host + port;
        m_face.toldLink.Once("talvane lan: " + result.text + " (" + where + "); calls fail with ENOL until it answers");
        return Fail(ENOL);
    }

    Face& m_face;
    talvane_common::FaceCall m_call;
    talvane_lan::Settings m_settings;
    talvane_common::Deadline m_end{0};
};

// What an ibonl(ud, 0) leaves: the connection closes once no device descriptor uses it.
void CloseWhenUnused(Face& face)
{
    if (face.descriptors.OnlyTheBoard())
        face.adapter.Drop();
}

}  // namespace

extern "C" {

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    LanCall call(DriverCall("ibdev", {board, pad, sad, tmo, eot, eos}));
    if (!call.Configured())
        return -1;
    return call.Open(board, pad, sad, tmo);
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibonl(int ud, int value)
{
    LanCall call(DriverCall("ibonl", {ud, value}));
    Descriptor* descriptor = call.Configured() ? call.Lookup(ud) : nullptr;
    if (!descriptor)
        return call.Call().Status();
    if (value == 0) {
        Face& face = call.State();
        descriptor->gateway.Close(TimeoutMs(descriptor->timeout));  // vxi11: destroy_link
        face.descriptors.TakeOffLine(ud);
        CloseWhenUnused(face);
    }
    return call.Done();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibtmo(int ud, int value)
{
    LanCall call(DriverCall("ibtmo", {ud, value}));
    Descriptor* descriptor = call.Configured() ? call.Lookup(ud) : nullptr;
    if (!descriptor)
        return call.Call().Status();
    if (!IsTimeoutCode(value))
        return call.Fail(EARG);
    descriptor->timeout = value;
    return call.Done();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibwait(int ud, int mask)
{
    LanCall call(DriverCall("ibwait", {ud, mask}));
    if (!call.Configured() || !call.Lookup(ud))
        return call.Call().Status();
    return call.Done();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibwrt(int ud, const void* buffer, long count)
{
    const std::string bytes = talvane_common::WrittenBytes(buffer, count);
    LanCall call(DriverCall("ibwrt", ud, bytes));
    Descriptor* descriptor = call.Transfer(ud, buffer, count, ENOL);  // the board: no device to listen
    if (!descriptor)
        return call.Call().Status();
    if (call.Vxi11()) {
        std::size_t written = 0;
        const talvane_net::LinkResult linked = descriptor->gateway.Write(descriptor->device, call.Settings(),
                                                                         call.Names(), bytes, call.TimeLeft(), written);
        call.Call().Count(static_cast<long>(written));
        return call.Linked(linked, talvane_common::kEnd);
    }
    const SocketResult result = call.State().adapter.Write(descriptor->device, bytes, call.TimeLeft());
    if (result.Ok())
        call.Call().Count(count);
    // EOI went with the last byte, as the simulated bus says with END.
    return call.Outcome(result, talvane_common::kEnd);
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibrd(int ud, void* buffer, long count)
{
    LanCall call(DriverCall("ibrd", {ud, count}));
    Descriptor* descriptor = call.Transfer(ud, buffer, count, ECIC);  // the board is not addressed to listen
    if (!descriptor)
        return call.Call().Status();
    if (count == 0)
        return call.Done();
    talvane_lan::Delivery delivery;
    if (call.Vxi11()) {
        const talvane_net::LinkResult linked =
            descriptor->gateway.Read(descriptor->device, call.Settings(), call.Names(), static_cast<char*>(buffer),
                                     static_cast<std::size_t>(count), call.TimeLeft(), delivery);
        call.Call().Count(static_cast<long>(delivery.count));
        return call.Linked(linked, delivery.end ? talvane_common::kEnd : 0);
    }
    const SocketResult result =
        call.State().adapter.Read(descriptor->device, static_cast<char*>(buffer), static_cast<std::size_t>(count),
                                  call.TimeLeft(), TimeoutMs(descriptor->timeout), delivery);
    // The reply is in the host's buffer only: the face keeps no line of its
    // calls, and a copy of a long reply would cost its memory and its time
    // again after the time-out.
    call.Call().Count(static_cast<long>(delivery.count));
    return call.Outcome(result, delivery.end ? talvane_common::kEnd : 0);
}

}  // extern "C"
