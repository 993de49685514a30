// The LAN face's reply reader fed what a peer might send, in the chunks and
// between the reads the input says. Each step takes one byte: 0 takes the
// next chunk (its length in the byte after), 1 and 2 are a read (of the
// count in the byte after, into a buffer of exactly that size, so that
// AddressSanitizer stops a write past it) of what has come, 2 with one
// receive straight into the read's buffer (its length in the byte after), 3
// passes the message under way over, 4 drops what has come. A read never
// delivers more than its count, nor a line feed but as its last byte with
// END, and it is done only with END or its count.

#include <drivers/lan/ReplyReader.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr std::size_t kMostCount = 64;

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

void CheckDelivery(const std::vector<char>& buffer, const talvane_lan::Delivery& delivery)
{
    Check(delivery.count <= buffer.size());
    const auto end = buffer.begin() + static_cast<std::ptrdiff_t>(delivery.count);
    const auto newline = std::find(buffer.begin(), end, '\n');
    if (delivery.end)
        Check(delivery.count > 0 && newline == end - 1);
    else
        Check(newline == end);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    talvane_lan::ReplyReader reader;
    std::size_t at = 0;
    const auto next = [&]() -> std::size_t { return at < size ? data[at++] : 0; };
    while (at < size) {
        const std::size_t step = next() % 5;
        if (step == 0) {
            const std::size_t length = std::min(next(), size - at);
            reader.Take(reinterpret_cast<const char*>(data + at), length);
            at += length;
        } else if (step == 1 || step == 2) {
            std::vector<char> buffer(next() % kMostCount + 1);
            talvane_lan::Delivery delivery;
            bool done = reader.Deliver(buffer.data(), buffer.size(), delivery);
            if (!done && step == 2) {
                std::size_t room = 0;
                char* const into = reader.Room(buffer.data(), buffer.size(), delivery, room);
                const std::size_t length = std::min(next(), size - at);
                if (into) {
                    Check(into == buffer.data() + delivery.count && room > 0 &&
                          room <= buffer.size() - delivery.count);
                    const std::size_t got = std::min(length, room);
                    std::copy(data + at, data + at + got, into);
                    done = got > 0 && reader.Came(buffer.data(), buffer.size(), got, delivery);
                } else {
                    reader.Take(reinterpret_cast<const char*>(data + at), length);
                }
                at += length;
            }
            CheckDelivery(buffer, delivery);
            Check(done == (delivery.end || delivery.count == buffer.size()));
        } else if (step == 3) {
            reader.PassOver();
        } else {
            reader.Discard();
            Check(reader.Empty());
        }
    }
    return 0;
}
