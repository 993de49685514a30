#pragma once
// The LAN face's one connection and what goes over it: to a LAN-to-GPIB
// adapter in its socket protocol (prologix), or to an instrument's own SCPI
// socket (raw).
//
// prologix: on each new connection the adapter is set up with
//   ++mode 1        controller
//   ++auto 0        no read after every write; reads are asked for
//   ++eoi 1         EOI with the last byte of each message
//   ++eos 3         the adapter appends nothing: the tester gets exactly
//                   the host's bytes
//   ++eot_enable 0  the adapter adds nothing to what the tester sends
// each line ending in '\n'. Before a transfer to another device than the
// last one, "++addr PAD" (or "++addr PAD SAD" with the secondary address
// 96..126). A message goes with every CR, LF, ESC and '+' of it escaped by an
// ESC and is ended by '\n'. A read of a new message asks "++read eoi" (after
// "++read_tmo_ms N" when the time-out changed); the adapter then sends the
// tester's bytes as they are, and a message ends with the tester's '\n'.
//
// Over a USB-serial controller's line (TALVANE_LAN_SERIAL) the same
// protocol, with what its family needs (serial/Controller.h): the port is
// opened and asked "++ver" until it answers (up to 3 s, beyond the call's
// time-out), the family named by that answer or by TALVANE_LAN_DIALECT, its
// lines at open ("++savecfg 0" for the commercial one) before the settings
// above, and its range of "++read_tmo_ms".
//
// raw: a message goes as its bytes and '\n' (unless it ends with '\n'
// already); a read takes the bytes up to and with the next '\n'.
//
// A reply longer than a read's count is delivered by the next reads, with no
// new request while a message is under way. A write, a read from another
// device, or a read that times out in the middle of a message ends it: the
// rest of it is passed over when it comes. Before a message is written, and
// before a new reply is asked for (prologix), whatever has come and not been
// read is dropped: a reply that came after its read timed out, lines beyond
// the one a read took. A reply later still, after the next message went,
// cannot be told from the answer to that message.

#include "LanSettings.h"
#include "ReplyReader.h"
#include "Transport.h"

#include <common/Deadline.h>
#include <net/Resolver.h>
#include <net/Socket.h>

#include <cstddef>
#include <string>

namespace talvane_lan {

// A GPIB device on the adapter's bus: primary and secondary address (0, or
// 96..126 as NI-488.2 gives it).
struct Device {
    int pad = 0;
    int sad = 0;
};

inline bool operator==(const Device& a, const Device& b) { return a.pad == b.pad && a.sad == b.sad; }
inline bool operator!=(const Device& a, const Device& b) { return !(a == b); }

class Adapter {
public:
    bool Connected() const { return m_line.IsOpen(); }
    // True when a connection is open and its peer has not ended it.
    bool Alive() const;
    const Settings& Used() const { return m_settings; }

    // Connects with these settings and sets the adapter up, within the
    // time-out, the look-up of its name through names included; on failure
    // nothing is left open.
    talvane_net::SocketResult Open(const Settings& settings, talvane_net::Resolver& names, long timeoutMs);
    // Closes the connection and forgets what the adapter was told.
    void Drop();

    // Sends one message to the device.
    talvane_net::SocketResult Write(const Device& device, const std::string& message, long timeoutMs);
    // Reads up to count bytes of the device's reply, within the time-out as a
    // whole, however fast bytes keep coming, straight into the buffer.
    // adapterMs is the adapter's own read time-out (prologix). Bytes
    // received before a failure (the time-out included) are delivered all
    // the same.
    talvane_net::SocketResult Read(const Device& device, char* buffer, std::size_t count, long timeoutMs,
                                      long adapterMs, Delivery& delivery);

private:
    // Opens the serial controller's port and sets it up (Open for TALVANE_LAN_SERIAL).
    talvane_net::SocketResult OpenSerial(const Settings& settings, long timeoutMs);
    talvane_net::SocketResult Send(const std::string& bytes, long timeoutMs);
    // "++addr ..." when the device is not the one the adapter was last given.
    talvane_net::SocketResult Address(const Device& device, long timeoutMs);
    // Ends a message under way; its rest is passed over when it comes.
    void EndMessage();
    // Drops what has come and not been read, without waiting; a peer that
    // keeps sending fails with TimedOut at the deadline.
    talvane_net::SocketResult DropUnread(const talvane_common::Deadline& time);

    Transport m_line;
    Settings m_settings;
    long m_mostAdapterMs = 3000;  // the largest read time-out the adapter takes
    bool m_addressed = false;   // the adapter has been given m_device
    Device m_device;
    long m_adapterMs = 0;       // the adapter's read time-out, 0 until set
    bool m_inMessage = false;   // a reply is under way from m_talker
    Device m_talker;
    bool m_begun = false;       // a read has delivered part of that reply
    ReplyReader m_reader;
};

}  // namespace talvane_lan
