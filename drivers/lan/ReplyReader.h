#pragma once
// The replies of the LAN face's connection as their bytes come in, and what
// each read takes of them: a message ends at the tester's '\n' (END), and
// one longer than a read's count is delivered in parts by the next reads.
// A message given up before its end (a write or a read of another device in
// its middle, a read that timed out in it) is passed over up to its '\n' as
// the rest of it comes. Each byte is searched for the '\n' once, when it
// comes, however many chunks a long reply takes; nothing is kept but what a
// read of its count can take and the chunk that came last.

#include <cstddef>
#include <string>

namespace talvane_lan {

// What a read delivered.
struct Delivery {
    std::size_t count = 0;  // bytes put in the buffer
    bool end = false;       // the last of them ended the message
};

class ReplyReader {
public:
    // Bytes as they came from the socket.
    void Take(const char* bytes, std::size_t size);

    // Delivers the message up to and with its '\n' when that fits in count
    // bytes (END), else count bytes once that many have come; false, with
    // nothing delivered, while neither has come.
    bool Deliver(char* buffer, std::size_t count, Delivery& delivery);
    // Delivers what has come of the message, up to count bytes, without END:
    // a read that ends before its message does.
    void DeliverPart(char* buffer, std::size_t count, Delivery& delivery);

    // The message under way is given up: what has come of it is dropped, up
    // to and with its '\n', and the rest of it when it comes.
    void PassOver();
    // Drops what has come and not been delivered; a message passed over
    // stays passed over until its '\n' comes.
    void Discard();
    // Forgets everything, for a new connection.
    void Reset();

    bool Empty() const { return m_pending.empty(); }

private:
    void Hand(char* buffer, std::size_t bytes, bool end, Delivery& delivery);

    std::string m_pending;       // received, not yet delivered
    std::size_t m_scanned = 0;   // the first bytes of m_pending, known to hold no '\n'
    bool m_passOver = false;     // the bytes up to the next '\n' belong to a message given up
};

}  // namespace talvane_lan
