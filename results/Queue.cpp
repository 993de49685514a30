// The station's queue file.

#include "Queue.h"

#include "Engines.h"

namespace talvane_results {
namespace {

// The adjacent literals join into one string, so the array holds one element, a script that makes
// both table and index. AUTOINCREMENT means the seq of a dropped row is not given out again.
const char* const kQueueVersions[] = {
    "CREATE TABLE queue(seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE,"
    " station_name TEXT NOT NULL, record TEXT NOT NULL, queued_us INTEGER NOT NULL, forwarded_us INTEGER);"
    "CREATE INDEX queue_waiting ON queue(forwarded_us, seq);",
};
const Schema kQueueSchema{0x54564c51 /* "TVLQ" */, "queue", kQueueVersions,
                          int(sizeof kQueueVersions / sizeof kQueueVersions[0])};

}  // namespace

Queue::Queue(const std::string& path, bool create) : m_db(path, false, create)
{
    SetUpSchema(m_db, kQueueSchema, false);
}

// A known id leaves the table as it was: the first record and its queued time stand, whatever the
// new text holds.
bool Queue::Put(const std::string& id, const std::string& stationName, std::string_view record)
{
    SqliteTransaction transaction(m_db);
    SqliteStatement put = m_db.Prepare(
        "INSERT INTO queue(id, station_name, record, queued_us) VALUES(?1, ?2, ?3, ?4) ON CONFLICT(id) DO NOTHING");
    put.Bind(1, std::string_view(id));
    put.Bind(2, std::string_view(stationName));
    put.Bind(3, record);
    put.Bind(4, NowUs());
    put.Run();
    // The count is that of the last completed insert, 1 for a new row and 0 for a conflict, so it
    // is read before another statement can change it.
    const bool added = sqlite3_changes(m_db.Handle()) == 1;
    transaction.Commit();
    return added;
}

// Reading marks nothing, so a second call returns the same records until MarkForwarded is given
// their seqs.
std::vector<Queued> Queue::Oldest(std::size_t count)
{
    SqliteStatement oldest = m_db.Prepare(
        "SELECT seq, station_name, record FROM queue WHERE forwarded_us IS NULL ORDER BY seq LIMIT ?1");
    oldest.Bind(1, std::int64_t(count));
    std::vector<Queued> records;
    while (oldest.Step())
        records.push_back({oldest.Int(0), std::string(oldest.Text(1)), std::string(oldest.Text(2))});
    return records;
}

// One time is shared by the whole batch. A seq with no row updates nothing and raises no complaint
// here.
void Queue::MarkForwarded(const std::vector<std::int64_t>& seqs)
{
    SqliteTransaction transaction(m_db);
    SqliteStatement mark = m_db.Prepare("UPDATE queue SET forwarded_us = ?1 WHERE seq = ?2");
    const std::int64_t now = NowUs();
    for (std::int64_t seq : seqs) {
        mark.Bind(1, now);
        mark.Bind(2, seq);
        mark.Run();
    }
    transaction.Commit();
}

// Waiting rows stay, however old. Once a row is dropped its id is forgotten, and Put would accept
// that record as new.
void Queue::DropForwardedBefore(std::int64_t us)
{
    SqliteTransaction transaction(m_db);
    SqliteStatement drop = m_db.Prepare("DELETE FROM queue WHERE forwarded_us IS NOT NULL AND forwarded_us < ?1");
    drop.Bind(1, us);
    drop.Run();
    transaction.Commit();
}

std::int64_t Queue::Waiting()
{
    SqliteStatement count = m_db.Prepare("SELECT count(*) FROM queue WHERE forwarded_us IS NULL");
    return count.Step() ? count.Int(0) : 0;
}

std::int64_t Queue::OldestWaitingUs()
{
    // min over no rows is NULL, which coalesce turns into 0, so 0 means that nothing waits.
    SqliteStatement oldest = m_db.Prepare("SELECT coalesce(min(queued_us), 0) FROM queue WHERE forwarded_us IS NULL");
    return oldest.Step() ? oldest.Int(0) : 0;
}

std::int64_t Queue::ForwardedKept()
{
    SqliteStatement count = m_db.Prepare("SELECT count(*) FROM queue WHERE forwarded_us IS NOT NULL");
    return count.Step() ? count.Int(0) : 0;
}

}  // namespace talvane_results
