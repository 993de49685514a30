// The line's store on PostgreSQL through libpq. Every call has the deadline
// its owner gives it: the host is looked up on a thread of its own and only
// waited for until the deadline, the connect is libpq's non-blocking one
// (PQconnectStartParams, PQconnectPoll), and every query is sent and its
// answer read without blocking, so that a server that stops answering costs
// a station no more than its forwarding budget. Values are bound parameters
// (PQsendQueryParams) or COPY rows, never SQL text.

#include "Engines.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace talvane_results {
namespace {

[[noreturn]] void Unusable(const std::string& line)
{
    throw StoreError(StoreError::Kind::Unusable, line);
}

// versions[i] takes a store from version i to i + 1, as in SqliteStore.cpp.
const char* const kVersions[] = {
    "CREATE TABLE runs("
    " key BIGSERIAL PRIMARY KEY, id TEXT NOT NULL UNIQUE, schema INTEGER NOT NULL, time_us BIGINT NOT NULL,"
    " timestamp TEXT NOT NULL, library TEXT NOT NULL, station TEXT NOT NULL, station_name TEXT NOT NULL,"
    " product TEXT, handset_serial TEXT, tester TEXT, clock TEXT NOT NULL, result TEXT NOT NULL,"
    " done BOOLEAN NOT NULL, tester_s DOUBLE PRECISION, wall_s DOUBLE PRECISION NOT NULL, limit_set_name TEXT,"
    " limit_set_version TEXT, limit_set_sha256 TEXT, stored_us BIGINT NOT NULL, record TEXT NOT NULL);"
    "CREATE INDEX runs_time ON runs(time_us);"
    "CREATE TABLE entries("
    " run_key BIGINT NOT NULL REFERENCES runs(key), position INTEGER NOT NULL, name TEXT NOT NULL,"
    " result TEXT NOT NULL, value DOUBLE PRECISION, unit TEXT, low DOUBLE PRECISION, high DOUBLE PRECISION,"
    " limit_source TEXT, time_s DOUBLE PRECISION, error TEXT);",
};
// SetUp indexes the array with every version below kStoreVersion, so a count that differs would
// read past its end or leave a step out.
static_assert(sizeof kVersions / sizeof kVersions[0] == kStoreVersion, "a version of the store without its SQL");

// Serialises the set-up of one database by its writers (pg_advisory_xact_lock).
constexpr const char* kSetUpLock = "7294611453301112";

// RETURNING gives rows only for the runs really inserted; an id already stored yields none, and
// that is how AddInOne tells new runs from known ones. Skipped rows can still use up numbers of
// the key's sequence, so keys may have gaps.
const char* const kInsertRuns =
    "INSERT INTO runs(id, schema, time_us, timestamp, library, station, station_name, product, handset_serial,"
    " tester, clock, result, done, tester_s, wall_s, limit_set_name, limit_set_version, limit_set_sha256,"
    " stored_us, record) SELECT id, schema, time_us, timestamp, library, station, station_name, product,"
    " handset_serial, tester, clock, result, done, tester_s, wall_s, limit_set_name, limit_set_version,"
    " limit_set_sha256, stored_us, record FROM incoming ORDER BY position ON CONFLICT (id) DO NOTHING"
    " RETURNING key, id";
const char* const kCopyEntries =
    "COPY entries(run_key, position, name, result, value, unit, low, high, limit_source, time_s, error) FROM STDIN";
// A null parameter switches its condition off, so one statement serves every filter. The casts
// give the server a type for the bare IS NULL tests. The window is half open: since 1000 and until
// 2000 take a run at 1000 but not one at 2000.
const char* const kSelectRuns =
    "SELECT key, id, time_us, station_name, product, handset_serial, limit_set_name, limit_set_version, result,"
    " done FROM runs WHERE ($1::text IS NULL OR station_name = $1) AND ($2::text IS NULL OR product = $2)"
    " AND ($3::text IS NULL OR limit_set_name = $3) AND ($4::bigint IS NULL OR time_us >= $4)"
    " AND ($5::bigint IS NULL OR time_us < $5)";
// Has no condition of its own: ScanInOne picks the entries of the runs it took. The columns there
// are read by position, so their order here matters.
const char* const kSelectEntries = "SELECT run_key, name, result, value, unit, low, high, error FROM entries";

// to_chars writes the shortest text that reads back as the same double, whatever the locale, so
// 0.1 goes out as 0.1. The longest such text fits well within the 40 characters.
std::string NumberText(double value)
{
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string NumberText(std::int64_t value)
{
    return std::to_string(value);
}

// Does not depend on the locale either, unlike strtod. Text that is no number leaves the 0.0.
double ParseNumber(const char* text)
{
    double value = 0.0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// A host's addresses (a few, comma-separated as libpq's hostaddr takes
// them), looked up on a thread that the caller waits for only until its
// deadline (the system's resolver cannot be stopped).
std::vector<std::string> LookUp(const std::string& host, std::int64_t deadlineMs)
{
    unsigned char buffer[sizeof(struct in6_addr)];
    // A literal IPv4 or IPv6 address needs no lookup, so no thread is started and the deadline is
    // not consulted.
    if (inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1)
        return {host};
    struct Job {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::vector<std::string> addresses;
        std::string error;
    };
    // Shared by the caller and the thread: when the deadline passes, the caller leaves while
    // getaddrinfo is still running, and the thread must have somewhere valid to write afterwards.
    // The host is copied into the thread for the same reason.
    const auto job = std::make_shared<Job>();
    std::thread([job, host] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Without a socket type, getaddrinfo may list each address once for every type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int code = getaddrinfo(host.c_str(), nullptr, &hints, &found);
        std::vector<std::string> addresses;
        std::string error;
        if (code != 0 || !found)
            error = code != 0 ? gai_strerror(code) : "no address";
        // Stops at four addresses, which bounds how many the connect has to try. Other families
        // and repeats are passed over and do not count towards the four.
        for (const addrinfo* each = found; each && addresses.size() < 4; each = each->ai_next) {
            char text[INET6_ADDRSTRLEN] = {};
            const void* where =
                each->ai_family == AF_INET
                    ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(each->ai_addr)->sin_addr)
                    : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(each->ai_addr)->sin6_addr);
            if ((each->ai_family == AF_INET || each->ai_family == AF_INET6) &&
                inet_ntop(each->ai_family, where, text, sizeof text) &&
                std::find(addresses.begin(), addresses.end(), text) == addresses.end())
                addresses.push_back(text);
        }
        if (found)
            freeaddrinfo(found);
        if (error.empty() && addresses.empty())
            error = "no address";
        // The lookup itself runs unlocked; only handing over its outcome takes the mutex, so the
        // caller can wake at its deadline meanwhile.
        std::lock_guard<std::mutex> lock(job->mutex);
        job->addresses = addresses;
        job->error = error;
        job->finished = true;
        job->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(job->mutex);
    // The deadline is a point on the steady clock in milliseconds, not a duration, so a change of
    // the wall clock does not move it.
    const auto until = std::chrono::steady_clock::time_point(std::chrono::milliseconds(deadlineMs));
    // The predicate covers a lookup that finished before the wait began as well as spurious
    // wake-ups.
    if (!job->done.wait_until(lock, until, [&] { return job->finished; }))
        Unusable("the line's server " + host + ": its name was not found within the time given");
    if (!job->error.empty())
        Unusable("the line's server " + host + ": its name is not known (" + job->error + ")");
    // The list is copied while the lock is still held.
    return job->addresses;
}

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Owns the text of a query's parameters, since libpq takes bare pointers. An unset value becomes a
// null pointer, which libpq sends as SQL NULL; an empty string stays an empty string.
class Params {
public:
    void Add(std::optional<std::string> value)
    {
        m_values.push_back(std::move(value));
    }
    void Add(std::string_view text) { m_values.emplace_back(std::string(text)); }
    void Add(const std::optional<double>& value)
    {
        m_values.push_back(value ? std::optional<std::string>(NumberText(*value)) : std::nullopt);
    }
    void Add(const std::optional<std::int64_t>& value)
    {
        m_values.push_back(value ? std::optional<std::string>(NumberText(*value)) : std::nullopt);
    }
    int Count() const { return int(m_values.size()); }
    // The pointers lead into the stored strings and hold until the next Add() or Values(), so they
    // are taken at the moment of sending.
    const char* const* Values()
    {
        m_pointers.clear();
        for (const auto& value : m_values)
            m_pointers.push_back(value ? value->c_str() : nullptr);
        return m_pointers.data();
    }

private:
    std::vector<std::optional<std::string>> m_values;
    std::vector<const char*> m_pointers;
};

// Writes one field of COPY's text format. A bare tab would start a new field and a bare newline a
// new row, so both are escaped. The backslash is escaped too, so a text that happens to be \N goes
// out as \\N and is not read as null. Empty text writes nothing, which COPY reads as an empty
// string.
void CopyField(std::string& row, const std::optional<std::string>& text)
{
    if (!text) {
        row += "\\N";
        return;
    }
    for (char c : *text) {
        switch (c) {
        case '\\': row += "\\\\"; break;
        case '\t': row += "\\t"; break;
        case '\n': row += "\\n"; break;
        case '\r': row += "\\r"; break;
        default: row += c;
        }
    }
}

void CopyField(std::string& row, const std::optional<double>& value)
{
    if (value)
        row += NumberText(*value);
    else
        row += "\\N";
}

// Holds one connection, made and set up in the constructor and not made again: a StoreError in
// AddBatch or Scan drops it, and later calls are then refused by Send. One deadline, m_deadlineMs,
// governs the waits; StartCall renews it for each call where a call timeout is set.
class PgStore : public ServerStore {
public:
    PgStore(const ServerUrl& url, Access access, std::int64_t deadlineMs) : m_url(url), m_deadlineMs(deadlineMs)
    {
        if (std::getenv("PGPASSWORD"))
            Unusable("PGPASSWORD is set: the results store takes the server's password only from ~/.pgpass or the "
                     "file PGPASSFILE names; unset PGPASSWORD");
        // A constructor that throws runs no destructor: the connection is
        // closed here, or every station run with its server away would leak one.
        try {
            ConnectWithin();
            SetUp(access);
        } catch (...) {
            Drop();
            throw;
        }
    }
    // PQfinish accepts null, so a store whose connection was already dropped is destroyed the same
    // way.
    ~PgStore() override { PQfinish(m_conn); }

    // Clears the call timeout as well, or the next StartCall would replace the deadline just
    // given.
    void SetDeadline(std::int64_t deadlineMs) override
    {
        m_deadlineMs = deadlineMs;
        m_callTimeoutMs = 0;
    }
    // Takes effect at the next AddBatch or Scan; until then the earlier deadline stands.
    void SetCallTimeout(std::int64_t timeoutMs) override { m_callTimeoutMs = timeoutMs; }

    Added Add(std::string_view recordJson, const std::string& stationNameOfSchema1) override
    {
        // The record is checked before AddBatch begins, so a record that is refused here does not
        // cost the connection.
        const CheckedRecord record = CheckRecord(recordJson, stationNameOfSchema1);
        const CheckedRecord* one = &record;
        // A batch of one stores 1 when the id is new and 0 when the server already holds it.
        return AddBatch(&one, 1) == 1 ? Added::Stored : Added::AlreadyThere;
    }

    std::int64_t AddBatch(const CheckedRecord* const* records, std::size_t count) override
    {
        StartCall();
        try {
            return AddInOne(records, count);
        } catch (const StoreError&) {
            // The transaction is rolled back with the connection; a later
            // call finds none rather than a transaction in an unknown state.
            Drop();
            throw;
        }
    }

    // The batch's runs go to the server in one COPY into a table of the
    // session, then into runs in one statement that skips the ids the server
    // holds and gives the keys of the others; their entries follow in one
    // COPY. A handful of round trips a batch, whatever its size.
    std::int64_t AddInOne(const CheckedRecord* const* records, std::size_t count)
    {
        // Made before BEGIN, so that a rollback of the batch could not take the table away again.
        // ON COMMIT DELETE ROWS empties it after each batch, so the next one starts without
        // leftovers.
        if (!m_incoming) {
            Command("CREATE TEMPORARY TABLE IF NOT EXISTS incoming(position INTEGER, id TEXT, schema INTEGER,"
                    " time_us BIGINT, timestamp TEXT, library TEXT, station TEXT, station_name TEXT, product TEXT,"
                    " handset_serial TEXT, tester TEXT, clock TEXT, result TEXT, done BOOLEAN,"
                    " tester_s DOUBLE PRECISION, wall_s DOUBLE PRECISION, limit_set_name TEXT,"
                    " limit_set_version TEXT, limit_set_sha256 TEXT, stored_us BIGINT, record TEXT)"
                    " ON COMMIT DELETE ROWS");
            m_incoming = true;
        }
        Command("BEGIN");
        std::string runs;
        // One time for the whole batch, so its runs share the same stored_us.
        const std::string now = NumberText(NowUs());
        std::unordered_map<std::string, std::size_t> byId;
        for (std::size_t i = 0; i < count; ++i) {
            const CheckedRecord& r = *records[i];
            // The map keeps the index of the first record with the id, whose entries are then the
            // ones stored.
            if (!byId.emplace(r.id, i).second)
                continue;  // twice in one batch: stored once
            const auto text = [&runs](const std::optional<std::string>& value) {
                CopyField(runs, value);
                runs += '\t';
            };
            const auto number = [&runs](const std::optional<double>& value) {
                CopyField(runs, value);
                runs += '\t';
            };
            // The COPY into incoming names no columns, so the fields from here on must follow the
            // order in which the table was created. Each ends in a tab except the last, the
            // record's JSON, which ends in the newline.
            runs += std::to_string(i) + '\t';
            text(r.id);
            runs += std::to_string(r.schema) + '\t' + NumberText(r.timeUs) + '\t';
            text(r.timestamp);
            text(r.library);
            text(r.station);
            text(r.stationName);
            text(r.product);
            text(r.handsetSerial);
            text(r.tester);
            text(r.clock);
            text(r.result);
            runs += r.done ? "t\t" : "f\t";
            number(r.testerS);
            number(r.wallS);
            // A run without a limit set stores nulls, not empty names; ScanInOne reads hasLimitSet
            // back from that null.
            text(r.hasLimitSet ? std::optional<std::string>(r.limitSetName) : std::nullopt);
            text(r.hasLimitSet ? std::optional<std::string>(r.limitSetVersion) : std::nullopt);
            text(r.hasLimitSet ? std::optional<std::string>(r.limitSetSha256) : std::nullopt);
            runs += now + '\t';
            CopyField(runs, std::optional<std::string>(r.json));
            runs += '\n';
        }
        CopyIn("COPY incoming FROM STDIN", runs);
        Params none;
        Result inserted = Query(kInsertRuns, none, PGRES_TUPLES_OK, "cannot store the runs");
        std::string rows;
        const int stored = PQntuples(inserted.get());
        for (int row = 0; row < stored; ++row) {
            const std::string key = PQgetvalue(inserted.get(), row, 0);
            // Rows are matched by id rather than by their order, because skipped runs leave holes.
            // If records 0, 1 and 2 are sent and 1 is already stored, two rows come back, and the
            // second must lead to record 2.
            const auto found = byId.find(PQgetvalue(inserted.get(), row, 1));
            if (found == byId.end())
                Unusable(Name() + ": cannot store the runs (the server gave back an id it was not sent)");
            // Positions count from 0 within each run and keep the order of the record's entries.
            std::int64_t position = 0;
            for (const CheckedEntry& e : records[found->second]->entries) {
                rows += key;
                rows += '\t';
                rows += std::to_string(position++);
                rows += '\t';
                CopyField(rows, std::optional<std::string>(e.name));
                rows += '\t';
                rows += e.result;
                rows += '\t';
                CopyField(rows, e.value);
                rows += '\t';
                CopyField(rows, e.unit);
                rows += '\t';
                CopyField(rows, e.low);
                rows += '\t';
                CopyField(rows, e.high);
                rows += '\t';
                CopyField(rows, e.limitSource);
                rows += '\t';
                CopyField(rows, e.timeS);
                rows += '\t';
                CopyField(rows, e.error);
                rows += '\n';
            }
        }
        // Runs may have no entries, and a batch of known ids inserts none, so this COPY is left
        // out when there is nothing to send.
        if (!rows.empty())
            CopyIn(kCopyEntries, rows);
        // Runs and their entries become visible together; a failure before this point leaves
        // neither.
        Command("COMMIT");
        return stored;
    }

    void Scan(const Filter& filter, RowSink& sink) override
    {
        StartCall();
        try {
            ScanInOne(filter, sink);
        } catch (const StoreError&) {
            Drop();
            throw;
        }
    }

    void ScanInOne(const Filter& filter, RowSink& sink)
    {
        // Repeatable read gives both queries the same snapshot, so the entries match the runs that
        // were read even while stations go on storing.
        Command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        Params p;
        p.Add(filter.stationName);
        p.Add(filter.product);
        p.Add(filter.limitSetName);
        p.Add(filter.sinceUs);
        p.Add(filter.untilUs);
        // One bit for each run key, set for the runs the filter took. It lets the entries be
        // picked here without sending the keys back to the server, at a cost that grows with the
        // highest key.
        std::vector<bool> taken;
        // The sink is called while the query is still under way on the connection, so it must not
        // call this store from Run or Entry.
        Rows(kSelectRuns, p, [&](const PGresult* row) {
            RunRow run;
            run.key = std::strtoll(PQgetvalue(row, 0, 0), nullptr, 10);
            run.id = PQgetvalue(row, 0, 1);
            run.timeUs = std::strtoll(PQgetvalue(row, 0, 2), nullptr, 10);
            run.stationName = PQgetvalue(row, 0, 3);
            run.hasProduct = !PQgetisnull(row, 0, 4);
            // libpq gives an empty string for a null, so only the flag tells a null product from
            // an empty one. The serial and the limit set are treated alike.
            run.product = PQgetvalue(row, 0, 4);
            run.hasSerial = !PQgetisnull(row, 0, 5);
            run.handsetSerial = PQgetvalue(row, 0, 5);
            run.hasLimitSet = !PQgetisnull(row, 0, 6);
            run.limitSetName = PQgetvalue(row, 0, 6);
            run.limitSetVersion = PQgetvalue(row, 0, 7);
            run.result = PQgetvalue(row, 0, 8);
            run.done = PQgetvalue(row, 0, 9)[0] == 't';
            if (run.key >= 0) {
                if (std::size_t(run.key) >= taken.size())
                    taken.resize(std::size_t(run.key) + 1024, false);
                taken[std::size_t(run.key)] = true;
            }
            sink.Run(run);
        });
        // The transaction is ended on this path too, or the next call's BEGIN would find it still
        // open.
        if (filter.runsOnly) {
            Command("COMMIT");
            return;
        }
        Params none;
        Rows(kSelectEntries, none, [&](const PGresult* row) {
            EntryRow entry;
            entry.runKey = std::strtoll(PQgetvalue(row, 0, 0), nullptr, 10);
            // A key beyond the vector belongs to a run the filter did not take, just as an unset
            // bit does. This needs all runs to have been read before the first entry.
            if (entry.runKey < 0 || std::size_t(entry.runKey) >= taken.size() || !taken[std::size_t(entry.runKey)])
                return;
            entry.name = PQgetvalue(row, 0, 1);
            entry.result = PQgetvalue(row, 0, 2);
            entry.hasValue = !PQgetisnull(row, 0, 3);
            // The 0.0 only fills the field; hasValue says whether there was a measurement. The low
            // and high limits follow the same rule.
            entry.value = entry.hasValue ? ParseNumber(PQgetvalue(row, 0, 3)) : 0.0;
            entry.unit = PQgetvalue(row, 0, 4);
            entry.hasLow = !PQgetisnull(row, 0, 5);
            entry.low = entry.hasLow ? ParseNumber(PQgetvalue(row, 0, 5)) : 0.0;
            entry.hasHigh = !PQgetisnull(row, 0, 6);
            entry.high = entry.hasHigh ? ParseNumber(PQgetvalue(row, 0, 6)) : 0.0;
            entry.hasError = !PQgetisnull(row, 0, 7);
            entry.error = PQgetvalue(row, 0, 7);
            sink.Entry(entry);
        });
        Command("COMMIT");
    }

    std::string Name() const override { return m_url.Printable(); }

private:
    // Turns the timeout into a deadline for the whole call: 5000 ms gives all of a batch's round
    // trips five seconds together, not each. With no timeout set, the deadline from the
    // constructor or SetDeadline stays in force.
    void StartCall()
    {
        if (m_callTimeoutMs > 0)
            m_deadlineMs = NowMs() + m_callTimeoutMs;
    }

    // The null marks the connection as lost for Send and keeps the destructor from freeing it a
    // second time. The server rolls back whatever transaction was open.
    void Drop()
    {
        PQfinish(m_conn);
        m_conn = nullptr;
    }

    // Reports the connection's own error. libpq ends its messages with a newline and may spread
    // them over several lines, so they are trimmed and folded to keep the error on one line. It
    // only throws; closing the connection is left to the callers that catch.
    [[noreturn]] void Fail(const std::string& what) const
    {
        std::string reason = m_conn ? PQerrorMessage(m_conn) : "";
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
        for (char& c : reason)
            if (c == '\n' || c == '\t')
                c = ' ';
        Unusable(Name() + ": " + what + (reason.empty() ? "" : " (" + reason + ")"));
    }

    // Prefers the message held by the result, since reading the query's remaining results can
    // replace the connection's. With no result or an empty message, it falls back to Fail.
    [[noreturn]] void FailResult(const PGresult* result, const std::string& what) const
    {
        std::string reason = result ? PQresultErrorMessage(result) : "";
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
        for (char& c : reason)
            if (c == '\n' || c == '\t')
                c = ' ';
        if (reason.empty())
            Fail(what);
        Unusable(Name() + ": " + what + " (" + reason + ")");
    }

    // Waits for the socket to be readable or writable until the deadline.
    void Wait(bool write, const char* what)
    {
        // The socket is asked for at each wait, because libpq may open another one while it goes
        // from address to address during a connect.
        pollfd poller{PQsocket(m_conn), short(write ? POLLOUT : POLLIN), 0};
        for (;;) {
            // A deadline of 0 means none: poll then waits without end.
            int timeout = -1;
            if (m_deadlineMs != 0) {
                // The time left is worked out afresh on each pass, so interruptions by signals do
                // not lengthen the wait. When poll times out it returns 0, and the next pass finds
                // nothing left and throws.
                const std::int64_t left = m_deadlineMs - NowMs();
                if (left <= 0)
                    Unusable(Name() + ": " + what + ": the server did not answer within the time given");
                timeout = int(left);
            }
            const int ready = ::poll(&poller, 1, timeout);
            // An error or a hang-up on the socket counts as ready too; the libpq call that follows
            // then reports it with its reason.
            if (ready > 0)
                return;
            if (ready < 0 && errno != EINTR)
                Fail(what);
        }
    }

    void ConnectWithin()
    {
        // libpq tries each address in turn; host, once for each, names them
        // for the password file.
        std::string addresses, hosts;
        for (const std::string& address : LookUp(m_url.host, m_deadlineMs)) {
            addresses += (addresses.empty() ? "" : ",") + address;
            hosts += (hosts.empty() ? "" : ",") + m_url.host;
        }
        // Taken after the lookup, which has already spent part of the same deadline.
        const std::int64_t left = m_deadlineMs - NowMs();
        // libpq's own time-out (whole seconds) only as a second guard.
        const std::string timeout = std::to_string(std::max<std::int64_t>(2, left / 1000 + 1));
        // Names and values pair up by index and both arrays end in null, so an option must be
        // added at the same place in each.
        const char* keys[] = {"host", "hostaddr", "port", "dbname", "user", "connect_timeout", "application_name",
                              nullptr};
        const char* values[] = {hosts.c_str(), addresses.c_str(), m_url.port.c_str(), m_url.database.c_str(),
                                m_url.user.c_str(), timeout.c_str(), "talvane", nullptr};
        // The 0 keeps libpq from expanding the database name as a connection string, so a name
        // with an equals sign in it stays a name.
        m_conn = PQconnectStartParams(keys, values, 0);
        if (!m_conn)
            Unusable(Name() + ": cannot connect (out of memory)");
        if (PQstatus(m_conn) == CONNECTION_BAD)
            Fail("cannot connect");
        // libpq asks that the first wait be for writing, before PQconnectPoll has been called at
        // all.
        PostgresPollingStatusType state = PGRES_POLLING_WRITING;
        for (;;) {
            if (state == PGRES_POLLING_OK)
                break;
            if (state == PGRES_POLLING_FAILED)
                Fail("cannot connect");
            Wait(state == PGRES_POLLING_WRITING, "cannot connect");
            state = PQconnectPoll(m_conn);
        }
        // Set once connected, so that sending a large COPY returns when the socket is full instead
        // of blocking past the deadline.
        if (PQsetnonblocking(m_conn, 1) != 0)
            Fail("cannot connect");
        // Notices would otherwise go to standard error, such as the one the server sends when
        // CREATE TABLE IF NOT EXISTS finds the table.
        PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
    }

    void Send(const char* sql, Params& params, const char* what)
    {
        if (!m_conn)
            Unusable(Name() + ": " + what + ": the connection to the server was lost in an earlier call");
        // Goes by the extended protocol, which takes a single statement. Parameter types are left
        // to the server, and the final 0 asks for results as text, which the readers parse.
        if (!PQsendQueryParams(m_conn, sql, params.Count(), nullptr, params.Values(), nullptr, nullptr, 0))
            Fail(what);
        Flush(what);
    }

    void Flush(const char* what)
    {
        for (;;) {
            // PQflush gives 0 when everything is sent, 1 when some is still queued and a negative
            // number on failure.
            const int left = PQflush(m_conn);
            if (left == 0)
                return;
            if (left < 0)
                Fail(what);
            Wait(true, what);
            // Takes in what the server has sent meanwhile, so that its answers do not pile up
            // while the rest is being written.
            if (!PQconsumeInput(m_conn))
                Fail(what);
        }
    }

    // The next result of the query under way, waiting within the deadline;
    // null when the query has given all.
    Result Next(const char* what)
    {
        // PQgetResult blocks while a result is incomplete, so it is called only once libpq is no
        // longer busy.
        while (PQisBusy(m_conn)) {
            Wait(false, what);
            if (!PQconsumeInput(m_conn))
                Fail(what);
        }
        return Result(PQgetResult(m_conn));
    }

    // Sends the query and takes its one result, which must have the status.
    Result Query(const char* sql, Params& params, ExecStatusType want, const char* what)
    {
        Send(sql, params, what);
        Result last;
        // Reads on until null even after the expected result: libpq refuses a new query while the
        // last one has results outstanding.
        for (Result result = Next(what); result; result = Next(what)) {
            if (PQresultStatus(result.get()) != want) {
                // The failed result is set aside so its message survives while the rest is read
                // off.
                Result bad = std::move(result);
                while (Next(what)) {
                }
                FailResult(bad.get(), what);
            }
            last = std::move(result);
        }
        if (!last)
            Fail(what);
        return last;
    }

    void Command(const char* sql)
    {
        Params none;
        // The SQL text doubles as the description in the error, so a failed COMMIT is reported
        // under that word.
        Query(sql, none, PGRES_COMMAND_OK, sql);
    }

    // Sends rows already in COPY's text format, for the runs as well as the entries.
    void CopyIn(const char* sql, const std::string& rows)
    {
        const char* what = "cannot store the entries";
        Params none;
        Send(sql, none, what);
        Result started = Next(what);
        // The server answers first that it is ready to receive; any other status means it refused
        // the statement, for instance because a table is missing.
        if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN) {
            while (Next(what)) {
            }
            FailResult(started.get(), what);
        }
        // Pieces of 65536 bytes: 150000 bytes go as 65536, 65536 and 18928. A piece may end in the
        // middle of a row, since COPY reads one continuous stream.
        const std::size_t chunk = 1 << 16;
        for (std::size_t at = 0; at < rows.size();) {
            const int size = int(std::min(chunk, rows.size() - at));
            const int put = PQputCopyData(m_conn, rows.data() + at, size);
            if (put < 0)
                Fail(what);
            // Nothing was taken because libpq's buffer is full, so the position stays and the same
            // piece is offered again once the socket is writable.
            if (put == 0) {
                Wait(true, what);
                continue;
            }
            at += std::size_t(size);
            // Flushed after each piece, or libpq would gather the whole batch in memory a second
            // time.
            Flush(what);
        }
        for (;;) {
            // The null message ends the COPY normally; a text there would make the server abort
            // it. A 0 means try again, as with the data.
            const int end = PQputCopyEnd(m_conn, nullptr);
            if (end < 0)
                Fail(what);
            if (end == 1)
                break;
            Wait(true, what);
        }
        Flush(what);
        Result last;
        // The verdict on the rows comes only after the end mark, so a value that a column does not
        // accept shows up here and not while sending.
        for (Result result = Next(what); result; result = Next(what)) {
            if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
                Result bad = std::move(result);
                while (Next(what)) {
                }
                FailResult(bad.get(), what);
            }
        }
    }

    // Each row of the query in single-row mode, so that none is held past its call.
    template <typename Each>
    void Rows(const char* sql, Params& params, Each each)
    {
        const char* what = "cannot read";
        Send(sql, params, what);
        // Must come straight after the query is sent and before its first result is fetched; libpq
        // refuses it at other times.
        if (!PQsetSingleRowMode(m_conn))
            Fail(what);
        for (Result result = Next(what); result; result = Next(what)) {
            const ExecStatusType status = PQresultStatus(result.get());
            // Each row arrives as a result of its own, and an empty PGRES_TUPLES_OK closes the
            // query. If the query fails midway, the rows before the failure have already been
            // handed over.
            if (status == PGRES_SINGLE_TUPLE) {
                each(result.get());
            } else if (status != PGRES_TUPLES_OK) {
                Result bad = std::move(result);
                while (Next(what)) {
                }
                FailResult(bad.get(), what);
            }
        }
    }

    // For queries that give exactly one row with a value that is not null, as count and coalesce
    // do; the row is read without a check.
    std::int64_t CountOf(const char* sql)
    {
        Params none;
        Result result = Query(sql, none, PGRES_TUPLES_OK, "cannot read");
        return std::strtoll(PQgetvalue(result.get(), 0, 0), nullptr, 10);
    }

    void SetUp(Access access)
    {
        Command("BEGIN");
        Params lock;
        lock.Add(std::string_view(kSetUpLock));
        // Held until the transaction ends. Of two stations opening an empty database together, the
        // second waits here, then finds the first one's tables and the current version, and
        // creates nothing.
        Query("SELECT pg_advisory_xact_lock($1::bigint)", lock, PGRES_TUPLES_OK, "cannot set up the store");
        const bool ours = CountOf("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema()"
                                  " AND tablename = 'talvane_schema'") == 1;
        int version = 0;
        if (!ours) {
            // Tables without the version table mean the schema belongs to something else, while a
            // schema with no tables is taken as new and stays at version 0.
            if (CountOf("SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema()") != 0) {
                Command("ROLLBACK");
                Unusable(Name() + ": is a database of another program (it has tables, none of talvane's results "
                                  "store): give talvane a database of its own (nothing written)");
            }
        } else {
            // An upgrade adds a row instead of changing one, so the greatest version is the
            // current one.
            version = int(CountOf("SELECT coalesce(max(version), 0) FROM talvane_schema"));
        }
        // Judged before any change, so an older program does not write to a layout it does not
        // know.
        if (version > kStoreVersion) {
            Command("ROLLBACK");
            Unusable(Name() + ": is a talvane results store of version " + std::to_string(version) +
                     ", newer than this program's " + std::to_string(kStoreVersion) + ": use a newer talvane");
        }
        if (version == kStoreVersion) {
            Command("COMMIT");
            return;
        }
        // Reached only when the store lacks a step, so a read-only user can open a current store
        // but neither creates nor upgrades one.
        if (access == Access::ReadOnly) {
            Command("ROLLBACK");
            Unusable(Name() + (version == 0 ? std::string(": holds no talvane results store yet")
                                            : ": is an older talvane results store: open it once for writing to "
                                              "bring it to version " + std::to_string(kStoreVersion)));
        }
        if (version == 0)
            Command("CREATE TABLE talvane_schema(version INTEGER NOT NULL)");
        // Runs the steps still lacking in order, from the store's version upwards. They share the
        // open transaction, and PostgreSQL rolls back table changes too, so a failed step leaves
        // the store at its old version.
        for (int step = version; step < kStoreVersion; ++step) {
            // Several statements, no parameters: the simple query protocol.
            if (!PQsendQuery(m_conn, kVersions[step]))
                Fail("cannot set up the store");
            Flush("cannot set up the store");
            // Each statement in the text gives a result of its own, three for the first version,
            // and all must succeed.
            for (Result result = Next("cannot set up the store"); result; result = Next("cannot set up the store"))
                if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
                    Result bad = std::move(result);
                    while (Next("cannot set up the store")) {
                    }
                    FailResult(bad.get(), "cannot set up the store");
                }
        }
        Params mark;
        mark.Add(std::optional<std::int64_t>(kStoreVersion));
        Query("INSERT INTO talvane_schema(version) VALUES($1)", mark, PGRES_COMMAND_OK, "cannot set up the store");
        // Publishes the tables and their version number together and releases the lock for the
        // next station.
        Command("COMMIT");
    }

    ServerUrl m_url;
    // A point in time on the steady clock, not a duration; 0 makes Wait wait without end.
    std::int64_t m_deadlineMs;
    PGconn* m_conn = nullptr;
    // Milliseconds allowed for each call; 0 leaves m_deadlineMs as it was set.
    std::int64_t m_callTimeoutMs = 0;
    bool m_incoming = false;  // the session's table of incoming runs is made
};

}  // namespace

// Returns a store that is connected and at the current version, or throws StoreError; it does not
// return null.
std::unique_ptr<ServerStore> ServerStore::Connect(const ServerUrl& url, Access access, std::int64_t deadlineMs)
{
    return std::make_unique<PgStore>(url, access, deadlineMs);
}

}  // namespace talvane_results
