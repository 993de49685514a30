#pragma once
// The replies of the LAN face's connection as their bytes come in, and what
// each read takes of them: a message ends at the tester's '\n' (END), and
// one longer than a read's count is delivered in parts by the next reads.
// A message given up before its end (a write or a read of another device in
// its middle, a read that timed out in it) is passed over up to its '\n' as
// the rest of it comes.
//
// A read's bytes go straight into the caller's buffer: first what has come
// and not been read (the lines after the one a read took), then what the
// socket brings, received into the buffer after them (Room, Came). Only the
// bytes that came after the '\n' of the message a read ends are kept here,
// for the next read: never more than one receive brought. Each byte is
// searched for the '\n' once, however many receives a long reply takes.

#include <cstddef>
#include <string>

namespace talvane_lan {

// What a read delivered so far: it starts at nothing and grows as bytes come.
struct Delivery {
    std::size_t count = 0;  // bytes put in the buffer
    bool end = false;       // the last of them ended the message
};

class ReplyReader {
public:
    // Bytes as they came from the socket into a chunk of the caller's (the
    // old ones dropped before a new message, those of a message passed over).
    void Take(const char* bytes, std::size_t size);

    // Hands the read what has come and not been read, after the
    // delivery.count bytes it holds: up to and with the '\n' (END) within
    // count bytes, else as many as fit or have come. True when the read is
    // done (END, or count bytes delivered).
    bool Deliver(char* buffer, std::size_t count, Delivery& delivery);
    // Where the socket's next bytes go once Deliver is not done: into the
    // caller's buffer after what the read holds, at most room bytes; null
    // while a message given up is still being passed over (receive into a
    // chunk and Take it then).
    char* Room(char* buffer, std::size_t count, const Delivery& delivery, std::size_t& room) const;
    // got bytes came into the Room: the read takes them up to and with a
    // '\n' (END), what follows it is kept for the next read. True when the
    // read is done.
    bool Came(char* buffer, std::size_t count, std::size_t got, Delivery& delivery);

    // The message under way is given up: what has come of it is dropped, up
    // to and with its '\n', and the rest of it when it comes.
    void PassOver();
    // Drops what has come and not been delivered; a message passed over
    // stays passed over until its '\n' comes.
    void Discard();
    // Forgets everything, for a new connection.
    void Reset();

    bool Empty() const { return m_at == m_pending.size(); }

private:
    std::string m_pending;      // received, not yet delivered: from m_at on
    std::size_t m_at = 0;
    bool m_passOver = false;    // the bytes up to the next '\n' belong to a message given up
};

}  // namespace talvane_lan
