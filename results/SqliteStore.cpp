// The SQLite store: one file per station, WAL, one transaction a record.

#include "Engines.h"
#include "Sqlite.h"

#include <vector>

namespace talvane_results {
namespace {

// versions[i] takes a store from version i to i + 1; a new version is a row here
// (and its twin in PgStore.cpp).
const char* const kVersions[] = {
    "CREATE TABLE runs("
    " key INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, schema INTEGER NOT NULL, time_us INTEGER NOT NULL,"
    " timestamp TEXT NOT NULL, library TEXT NOT NULL, station TEXT NOT NULL, station_name TEXT NOT NULL,"
    " product TEXT, handset_serial TEXT, tester TEXT, clock TEXT NOT NULL, result TEXT NOT NULL,"
    " done INTEGER NOT NULL, tester_s REAL, wall_s REAL NOT NULL, limit_set_name TEXT, limit_set_version TEXT,"
    " limit_set_sha256 TEXT, stored_us INTEGER NOT NULL, record TEXT NOT NULL);"
    "CREATE INDEX runs_time ON runs(time_us);"
    "CREATE TABLE entries("
    " run_key INTEGER NOT NULL REFERENCES runs(key), position INTEGER NOT NULL, name TEXT NOT NULL,"
    " result TEXT NOT NULL, value REAL, unit TEXT, low REAL, high REAL, limit_source TEXT, time_s REAL,"
    " error TEXT);",
};

// SetUpSchema stamps this id on new files and compares it on every open; with another id, existing
// stores would be refused as foreign. The count follows from the rows of kVersions.
const Schema kStoreSchema{0x54564c52 /* "TVLR" */, "results store", kVersions,
                          int(sizeof kVersions / sizeof kVersions[0])};
// Adding a row to kVersions without raising kStoreVersion, or the reverse, stops the build.
static_assert(sizeof kVersions / sizeof kVersions[0] == kStoreVersion, "a version of the store without its SQL");

// The numbers match the Bind calls in Add one for one, so both change together. A known id inserts
// nothing and raises no error; Add tells this from the change count.
const char* const kInsertRun =
    "INSERT INTO runs(id, schema, time_us, timestamp, library, station, station_name, product, handset_serial,"
    " tester, clock, result, done, tester_s, wall_s, limit_set_name, limit_set_version, limit_set_sha256,"
    " stored_us, record) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18,"
    " ?19, ?20) ON CONFLICT(id) DO NOTHING";
const char* const kInsertEntry =
    "INSERT INTO entries(run_key, position, name, result, value, unit, low, high, limit_source, time_s, error)"
    " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
// Each parameter bound to NULL switches its condition off. A product or limit set that is asked
// for leaves out runs where that column is NULL. The time range takes its start and not its end:
// 1000 to 2000 takes 1000 up to 1999. Scan reads the columns by position.
const char* const kSelectRuns =
    "SELECT key, id, time_us, station_name, product, handset_serial, limit_set_name, limit_set_version, result,"
    " done FROM runs WHERE (?1 IS NULL OR station_name = ?1) AND (?2 IS NULL OR product = ?2)"
    " AND (?3 IS NULL OR limit_set_name = ?3) AND (?4 IS NULL OR time_us >= ?4) AND (?5 IS NULL OR time_us < ?5)";
// Reads the entries of all runs; Scan drops those of runs the filter did not take.
const char* const kSelectEntries = "SELECT run_key, name, result, value, unit, low, high, error FROM entries";

// Add checks a record and writes it with its entries in one transaction; Scan reads runs and then
// entries from one snapshot and hands them to a sink. Both use the one connection, which the
// constructor has brought to the current schema, so they must not run at once from two threads.
class SqliteStore : public Store {
public:
    // Only ReadWrite creates a missing file. Any access but ReadOnly opens for writing, and so
    // also sets up or migrates the schema.
    SqliteStore(const std::string& path, Access access) : m_db(path, access == Access::ReadOnly, access == Access::ReadWrite)
    {
        SetUpSchema(m_db, kStoreSchema, access == Access::ReadOnly);
    }

    Added Add(std::string_view recordJson, const std::string& stationNameOfSchema1) override
    {
        // Checked before the transaction begins, so a refused record throws without taking the
        // write lock.
        const CheckedRecord record = CheckRecord(recordJson, stationNameOfSchema1);
        // Prepared at the first Add and kept, so later records skip the parsing of the SQL and a
        // store that is only scanned never prepares them.
        if (!m_insertRun) {
            m_insertRun.emplace(m_db.Prepare(kInsertRun));
            m_insertEntry.emplace(m_db.Prepare(kInsertEntry));
        }
        SqliteTransaction transaction(m_db);
        SqliteStatement& run = *m_insertRun;
        run.Bind(1, std::string_view(record.id));
        run.Bind(2, std::int64_t(record.schema));
        run.Bind(3, record.timeUs);
        run.Bind(4, std::string_view(record.timestamp));
        run.Bind(5, std::string_view(record.library));
        run.Bind(6, std::string_view(record.station));
        run.Bind(7, std::string_view(record.stationName));
        run.Bind(8, record.product);
        run.Bind(9, record.handsetSerial);
        run.Bind(10, record.tester);
        run.Bind(11, std::string_view(record.clock));
        run.Bind(12, std::string_view(record.result));
        run.Bind(13, std::int64_t(record.done ? 1 : 0));
        run.Bind(14, record.testerS);
        run.Bind(15, record.wallS);
        // The three limit set columns are filled or NULL together, which lets Scan judge by the
        // name alone.
        if (record.hasLimitSet) {
            run.Bind(16, std::string_view(record.limitSetName));
            run.Bind(17, std::string_view(record.limitSetVersion));
            run.Bind(18, std::string_view(record.limitSetSha256));
        } else {
            run.BindNull(16);
            run.BindNull(17);
            run.BindNull(18);
        }
        // The moment of storing, kept apart from the run's own time in column 3; a record may
        // arrive long after its run.
        run.Bind(19, NowUs());
        run.Bind(20, std::string_view(record.json));
        run.Run();
        // Zero changes means that ON CONFLICT met a known id. Returning without Commit rolls back
        // the empty transaction, and the stored run and its entries stay as they were.
        if (sqlite3_changes(m_db.Handle()) == 0)
            return Added::AlreadyThere;
        // key is an INTEGER PRIMARY KEY and so the rowid itself. It must be read before the loop,
        // since each entry inserted replaces the last rowid.
        const std::int64_t key = sqlite3_last_insert_rowid(m_db.Handle());
        SqliteStatement& entry = *m_insertEntry;
        std::int64_t position = 0;
        for (const CheckedEntry& e : record.entries) {
            // Run clears the bindings after each entry, so all eleven are bound anew on every
            // pass, the key included. Positions count from 0 in the record's order.
            entry.Bind(1, key);
            entry.Bind(2, position++);
            entry.Bind(3, std::string_view(e.name));
            entry.Bind(4, std::string_view(e.result));
            entry.Bind(5, e.value);
            entry.Bind(6, e.unit);
            entry.Bind(7, e.low);
            entry.Bind(8, e.high);
            entry.Bind(9, e.limitSource);
            entry.Bind(10, e.timeS);
            entry.Bind(11, e.error);
            entry.Run();
        }
        // Until this line, a throw from any entry takes the run's row away too, so no run is left
        // with part of its entries.
        transaction.Commit();
        return Added::Stored;
    }

    void Scan(const Filter& filter, RowSink& sink) override
    {
        // One read transaction: the entries are those of the runs handed out,
        // whatever a station writes meanwhile.
        m_db.Exec("BEGIN");
        // Declared before the statements, so it is destroyed after them: they are finalized first
        // and the COMMIT then ends the read. This also holds when the sink or a Step throws.
        struct End {
            SqliteDb& db;
            ~End() { sqlite3_exec(db.Handle(), "COMMIT", nullptr, nullptr, nullptr); }
        } end{m_db};
        SqliteStatement runs = m_db.Prepare(kSelectRuns);
        const auto bindText = [&runs](int index, const std::optional<std::string>& text) { runs.Bind(index, text); };
        bindText(1, filter.stationName);
        bindText(2, filter.product);
        bindText(3, filter.limitSetName);
        runs.Bind(4, filter.sinceUs);
        runs.Bind(5, filter.untilUs);
        // One bit per run key, set for the runs handed out. It stands in for a join, and costs
        // memory by the highest key rather than by the number of runs.
        std::vector<bool> taken;
        while (runs.Step()) {
            RunRow row;
            row.key = runs.Int(0);
            // Text points into SQLite's buffer for the current row and is void after the next
            // Step, so a sink has to copy what it keeps.
            row.id = runs.Text(1);
            row.timeUs = runs.Int(2);
            row.stationName = runs.Text(3);
            row.hasProduct = !runs.IsNull(4);
            row.product = runs.Text(4);
            row.hasSerial = !runs.IsNull(5);
            row.handsetSerial = runs.Text(5);
            row.hasLimitSet = !runs.IsNull(6);
            row.limitSetName = runs.Text(6);
            row.limitSetVersion = runs.Text(7);
            row.result = runs.Text(8);
            row.done = runs.Int(9) != 0;
            if (row.key >= 0) {
                // Grows with 1024 keys to spare, so that rising keys do not resize it each time:
                // key 5 gives a size of 1029, and the next growth comes at key 1029.
                if (std::size_t(row.key) >= taken.size())
                    taken.resize(std::size_t(row.key) + 1024, false);
                taken[std::size_t(row.key)] = true;
            }
            sink.Run(row);
        }
        if (filter.runsOnly)
            return;
        SqliteStatement entries = m_db.Prepare(kSelectEntries);
        while (entries.Step()) {
            const std::int64_t key = entries.Int(0);
            // The bounds are tested before the bit, as an entry's key may lie past the highest run
            // taken.
            if (key < 0 || std::size_t(key) >= taken.size() || !taken[std::size_t(key)])
                continue;
            EntryRow row;
            row.runKey = key;
            row.name = entries.Text(1);
            row.result = entries.Text(2);
            row.hasValue = !entries.IsNull(3);
            // A NULL reads as 0.0 here, so hasValue alone tells a missing value from a measured
            // zero; low and high work the same way.
            row.value = entries.Real(3);
            row.unit = entries.Text(4);
            row.hasLow = !entries.IsNull(5);
            row.low = entries.Real(5);
            row.hasHigh = !entries.IsNull(6);
            row.high = entries.Real(6);
            row.hasError = !entries.IsNull(7);
            row.error = entries.Text(7);
            sink.Entry(row);
        }
    }

    std::string Name() const override { return m_db.Path(); }

private:
    // Declared before the statements so that it is destroyed after them: sqlite3_close refuses to
    // close a connection that still has unfinalized statements.
    SqliteDb m_db;
    std::optional<SqliteStatement> m_insertRun;
    std::optional<SqliteStatement> m_insertEntry;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, Access access)
{
    return std::make_unique<SqliteStore>(path, access);
}

}  // namespace talvane_results
