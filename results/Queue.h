#pragma once
// A station's queue for the line's server: a SQLite file of its own where
// each finished record is written (one transaction) before it is forwarded,
// and kept, marked forwarded, until --keep-days have passed. Inside results/.

#include "Sqlite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace talvane_results {

struct Queued {
    std::int64_t seq = 0;
    std::string stationName;   // the bench of a schema-1 record
    std::string record;        // the record's text, as it was given
};

class Queue {
public:
    // create: make the file when it does not exist (a writer); otherwise a
    // missing queue is refused (the caller checks for it first).
    Queue(const std::string& path, bool create);

    // Writes the record in one transaction; false when its id waits or was
    // forwarded already.
    bool Put(const std::string& id, const std::string& stationName, std::string_view record);
    // The oldest waiting records, at most count of them.
    std::vector<Queued> Oldest(std::size_t count);
    // Marks the records forwarded, in one transaction.
    void MarkForwarded(const std::vector<std::int64_t>& seqs);
    // Drops what was forwarded before the time.
    void DropForwardedBefore(std::int64_t us);
    std::int64_t Waiting();
    std::int64_t OldestWaitingUs();
    std::int64_t ForwardedKept();

private:
    SqliteDb m_db;
};

}  // namespace talvane_results
