#pragma once
// The one way a writer (the demo, the example through the C API, the
// simulated line) hands a finished run's record to the store. A SQLite store
// takes it directly. A PostgreSQL store, the line's server, takes it through
// the station's queue: the record is first written into the queue (a SQLite
// file of its own, one transaction), then the queue is forwarded oldest first
// within the budget, the server's name look-up and connect included, so that
// a station never waits on a slow or absent server longer than that.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talvane_results {

// Where a station's queue is unless --queue names another file.
inline constexpr const char* kDefaultQueue = "talvane-queue.db";
// Where the store is unless --store or TALVANE_RESULTS names another.
inline constexpr const char* kDefaultStore = "talvane-results.db";
// What a writer gives the forwarding after its verdict.
inline constexpr std::int64_t kDefaultForwardBudgetMs = 1500;

struct Delivery {
    enum class Status {
        Stored = 0,     // stored in the SQLite store, or written into the queue
        Refused = 1,    // the record is bad: message names its first bad key
        Unusable = 2,   // the store (or the queue) could not be opened or written
    };
    Status status = Status::Unusable;
    bool alreadyThere = false;       // its id was stored (or queued) before
    std::int64_t forwarded = 0;      // queued records the server took in this call
    std::int64_t waiting = 0;        // queued records left for the next forward
    std::string message;             // one line: what happened
};

// True where `where` names a PostgreSQL store (postgresql:// or postgres://).
bool IsServerStore(std::string_view where);
// The store as it may be printed: a path as it is, a URL without a password
// (one that holds a password is not printed at all).
std::string PrintableWhere(const std::string& where);

// Stores the record; stationNameOfSchema1 names the bench of a schema-1
// record. Never throws for the store's or the server's faults: they are in
// the Delivery. budgetMs bounds the forwarding (not the local write).
Delivery Deliver(const std::string& storeWhere, const std::string& queuePath, std::string_view recordJson,
                 const std::string& stationNameOfSchema1, std::int64_t budgetMs = kDefaultForwardBudgetMs);

struct Forwarding {
    std::int64_t forwarded = 0;
    std::int64_t waiting = 0;
    bool reached = false;            // the server answered and took what was sent
    std::string message;             // one line: why it stopped, when it did
};

// Forwards what waits in the queue to the server store, oldest first, within
// the budget; then drops records forwarded more than keepDays ago.
Forwarding Forward(const std::string& storeWhere, const std::string& queuePath, std::int64_t budgetMs,
                   int keepDays = 7);

// For the tests of a crash between the server's commit and the queue's
// mark: called after each commit, before the mark (an exception from it
// leaves the batch unmarked). Empty: none.
void SetForwardSeamForTests(std::function<void()> afterServerCommit);

struct QueueStatus {
    std::int64_t waiting = 0;
    std::int64_t oldestWaitingUs = 0;   // when the oldest waiting record was queued (0: none waits)
    std::int64_t forwardedKept = 0;     // forwarded, kept until --keep-days
};

// What waits in the queue; a queue file that does not exist waits nothing.
// Throws StoreError (Unusable) for a file that is not a queue.
QueueStatus ReadQueueStatus(const std::string& queuePath);

}  // namespace talvane_results
