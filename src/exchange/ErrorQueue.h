#pragma once
// The drain of the tester's error queue: ":SYST:ERR?" asked until a reply
// holds one of the marks the caller waits for, at most 32 queries or until 3
// fail in a row, so that a queue that never empties or a bus that stopped
// answering cannot hold the caller. The manager's drain and the signalling
// driver's are this one loop; what differs is its policy.

#include "Link.h"

#include <src/platform/Sleep.h>

#include <initializer_list>

namespace talvane {
namespace exchange {

struct DrainPolicy {
    // The link's read count for each query.
    int readCount = 0;
    // The reply buffer is searched after a failed query too (the manager's),
    // or only after an answered one.
    bool searchesAfterFailure = false;
    // A wait after every query; of 0 ms: none.
    FixedWait pause{{nullptr, nullptr}, 0, false};
    // A line written after the drain whatever it found; null: none.
    const char* afterwards = nullptr;
};

// Drains into buffer. The index of the mark found first, in the order given,
// or -1 at the bound. A negative read count leaves no room for a reply: -1 at
// once, with nothing sent, not even the line afterwards.
int DrainErrorQueue(const Link& link, const DrainPolicy& policy, char* buffer,
                    std::initializer_list<const char*> marks);

}  // namespace exchange
}  // namespace talvane
