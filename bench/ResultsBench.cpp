// The line's results store against its floors, side by side in one run:
//   - adding records of 57 measurements to a SQLite file, one transaction a
//     record as stations do, against the same rows inserted by the sqlite3
//     program with the same journal settings, one transaction a record
//     (bound 1.5);
//   - forwarding queued records to the line's PostgreSQL server against a
//     bulk COPY of the same rows (bound 2);
//   - storing one run's record against an idle SQLite file (under 5 ms);
//   - the scan the line's figures are made from, a million measurements
//     summed by name, against the same aggregate by sqlite3 (bound 1.5).
// Run it under tests/support/pg_server.py (it finds the server in
// TALVANE_TEST_PG_URL). TALVANE_BENCH_RECORDS sets the records of the first
// (default 100 000) and a tenth of them are forwarded (default 10 000).

#include <results/Deliver.h>
#include <results/Store.h>
#include <common/Uuid.h>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Results shared between the benchmarks and the report in main, keyed by a short name such as
// "store" or "copy". Each timed pass overwrites its key, so a benchmark with several iterations
// leaves its last one here; StoreOneIdle alone writes a mean instead. A key exists only if its
// benchmark got as far as timing something, which Ratio and main rely on.
std::map<std::string, double>& Seconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

// At least 10, so that the tenth that is forwarded is never zero records. atol gives 0 for text
// that isn't a number, so "abc" yields 10, while "500" yields 500.
long Records()
{
    const char* text = std::getenv("TALVANE_BENCH_RECORDS");
    return text ? std::max(10L, std::atol(text)) : 100000L;
}

std::string Folder()
{
    // Created once, on the first call, and shared by all files of the run until main removes it.
    // mkdtemp writes the final name over the X's in place, which is why the pattern is a writable
    // string and not a literal.
    static const std::string folder = [] {
        std::string pattern = "/tmp/talvane-results-bench-XXXXXX";
        return std::string(mkdtemp(pattern.data()));
    }();
    return folder;
}

// The records of a line's shift: 57 measurements each, as the demo writes them.
const std::vector<std::string>& Texts()
{
    // Built once and kept in memory for the whole run. The benchmarks fetch it before they start
    // their clocks, so generating the JSON isn't counted in any figure.
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        const long count = Records();
        made.reserve(std::size_t(count));
        for (long i = 0; i < count; ++i) {
            nlohmann::json entries = nlohmann::json::array();
            // Values run from 30.00 to 86.96, inside the limits 20 to 100, so the fixed "pass"
            // stays true. For i = 100 and k = 5 the value is 30 + 5 + 3 / 100 = 35.03.
            for (int k = 0; k < 57; ++k)
                entries.push_back({{"name", "measurement_" + std::to_string(k)},
                                   {"result", "pass"},
                                   {"value", 30.0 + k + (i % 97) / 100.0},
                                   {"unit", "dBm"},
                                   {"limits", {{"low", 20.0}, {"high", 100.0}}},
                                   {"limit_source", "3GPP TS 45.005 4.1.1"},
                                   {"time_s", 0.125},
                                   {"error", nullptr}});
            // Each record gets its own id. SqlOf and BulkCopy repeat some of these constants as
            // literals (schema 2, done, the null limit set, the timestamp), so a change here has
            // to be made there too, or the compared rows differ.
            made.push_back(nlohmann::json{{"schema", 2},
                                          {"id", *talvane_common::NewUuidV4()},
                                          {"timestamp", "2026-12-23T19:20:01+00:00"},
                                          {"library", "1.0.0.1"},
                                          {"station", "simulated (scenario normal, seed 1)"},
                                          {"handset_serial", "SN" + std::to_string(i)},
                                          {"tester", "Talvane,CMU,1,1.0"},
                                          {"clock", "bus clock of the simulated station"},
                                          {"result", "pass"},
                                          {"done", true},
                                          {"station_name", "bench-" + std::to_string(i % 8)},
                                          {"product", "GSM900 handset"},
                                          {"limit_set", nullptr},
                                          {"tester_s", 28.5},
                                          {"wall_s", 0.5},
                                          {"results", entries}}
                               .dump());
        }
        return made;
    }();
    return texts;
}

// An SQL string literal: a quote inside is doubled, so O'Neil becomes 'O''Neil'. Nothing else
// needs escaping for SQLite, which takes backslashes as they are.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// The JSON text of a number is also a valid SQL number, so 28.5 goes in unchanged and unquoted.
std::string Number(const nlohmann::json& value)
{
    return value.is_null() ? "NULL" : value.dump();
}

// A JSON null has to become the bare keyword NULL, since a quoted 'null' would be stored as a
// four-letter string. Any other value must be a string: get throws on a number or a boolean.
std::string Text(const nlohmann::json& value)
{
    return value.is_null() ? "NULL" : Quoted(value.get<std::string>());
}

// The same rows as SQL for the sqlite3 program: the store's journal settings,
// one transaction a record.
std::string SqlOf(const std::vector<std::string>& texts)
{
    // Both settings come before the first BEGIN, because SQLite won't change the journal mode
    // inside a transaction. The synchronous level belongs to the connection and isn't kept in the
    // file, so the script has to set it itself.
    std::string sql = "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=FULL;\n";
    long key = 0;  // the runs' keys in a fresh file: 1, 2, ...
    for (const std::string& text : texts) {
        const auto r = nlohmann::json::parse(text);
        // The INSERT into runs leaves the key out and lets SQLite assign it, while the entries
        // below name it. The two agree only if the file starts empty and the records go in one by
        // one, so Sqlite3Records recreates the file before each pass.
        ++key;
        // The values must follow the column list one for one. 1798053601000000 is the records'
        // fixed timestamp, 2026-12-23T19:20:01 UTC, in microseconds since 1970; it serves for both
        // time_us and stored_us.
        sql += "BEGIN IMMEDIATE;\nINSERT INTO runs(id, schema, time_us, timestamp, library, station, station_name, "
               "product, handset_serial, tester, clock, result, done, tester_s, wall_s, limit_set_name, "
               "limit_set_version, limit_set_sha256, stored_us, record) VALUES(" +
               Text(r["id"]) + ", 2, 1798053601000000, " + Text(r["timestamp"]) + ", " + Text(r["library"]) + ", " +
               Text(r["station"]) + ", " + Text(r["station_name"]) + ", " + Text(r["product"]) + ", " +
               Text(r["handset_serial"]) + ", " + Text(r["tester"]) + ", " + Text(r["clock"]) + ", " +
               Text(r["result"]) + ", 1, " + Number(r["tester_s"]) + ", " + Number(r["wall_s"]) +
               ", NULL, NULL, NULL, 1798053601000000, " + Quoted(text) + ");\n";
        // Positions count from 0 within each record, so 57 measurements take 0 to 56; BulkCopy
        // numbers them the same way.
        int position = 0;
        for (const auto& e : r["results"]) {
            sql += "INSERT INTO entries(run_key, position, name, result, value, unit, low, high, limit_source, "
                   "time_s, error) VALUES(" + std::to_string(key) + ", " + std::to_string(position) + ", " + Text(e["name"]) + ", " + Text(e["result"]) + ", " +
                   Number(e["value"]) + ", " + Text(e["unit"]) + ", " + Number(e["limits"]["low"]) + ", " +
                   Number(e["limits"]["high"]) + ", " + Text(e["limit_source"]) + ", " + Number(e["time_s"]) +
                   ", " + Text(e["error"]) + ");\n";
            ++position;
        }
        // One commit a record keeps the comparison fair: a single transaction round the whole
        // script would spare sqlite3 nearly all of its syncs to disk.
        sql += "COMMIT;\n";
    }
    return sql;
}

void StoreRecords(benchmark::State& state)
{
    const auto& texts = Texts();
    for (auto _ : state) {
        const std::string path = Folder() + "/talvane.db";
        // Starts each pass from an empty file; records left from an earlier pass would carry the
        // same ids as those about to be added.
        std::filesystem::remove(path);
        const auto store = talvane_results::Store::Open(path);
        // Started after Open, so creating the file and its tables isn't counted, only the adds.
        const auto start = Clock::now();
        for (const std::string& text : texts)
            store->Add(text, "unused");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The benchmarks are registered with UseManualTime, so the library reports only what is
        // set here, and each iteration has to set it.
        state.SetIterationTime(seconds);
        Seconds()["store"] = seconds;
    }
    state.counters["records"] = double(texts.size());
}

// One run of the sqlite3 program, timed as the iteration and kept under
// `what`: its input `input` when given, its output dropped; `last` may be null.
void TimeSqlite3(benchmark::State& state, const char* what, const char* input, const char* option,
                 const char* path, const char* last)
{
    // The time covers the whole life of the child: starting the program, reading its input,
    // running the SQL and exiting.
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // The redirection happens in the child, so the benchmark's own input and output are
        // untouched. The child leaves through _exit on failure, because exit would run the
        // parent's exit handlers and flush its copied output buffers a second time.
        if ((input && !std::freopen(input, "r", stdin)) || !std::freopen("/dev/null", "w", stdout))
            _exit(126);
        // The argument list ends at the first null pointer. With `last` null the command is just
        // "sqlite3 -bail <path>", which reads its SQL from standard input; otherwise `last` is the
        // SQL to run.
        execlp("sqlite3", "sqlite3", option, path, last, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // WEXITSTATUS has a meaning only after a normal exit, hence the order of the tests. A child
    // killed by a signal, a failed redirection (126) and a program that couldn't be started (127)
    // all end up here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError("sqlite3 failed");
    state.SetIterationTime(seconds);
    Seconds()[what] = seconds;
}

void Sqlite3Records(benchmark::State& state)
{
    const auto& texts = Texts();
    const std::string script = Folder() + "/rows.sql";
    {
        // The inner block closes the stream, which flushes the script to disk before the child
        // process opens it.
        std::ofstream out(script);
        out << SqlOf(texts);
    }
    for (auto _ : state) {
        const std::string path = Folder() + "/sqlite3.db";
        std::filesystem::remove(path);
        talvane_results::Store::Open(path);  // the same tables, empty
        // Its input the script; its output (the journal mode it reports) dropped.
        TimeSqlite3(state, "sqlite3", script.c_str(), "-bail", path.c_str(), nullptr);
    }
    state.counters["records"] = double(texts.size());
}

// Used only to tell whether a server is there: empty means no. The connections themselves are
// built from TALVANE_TEST_PG_PORT.
std::string ServerUrl()
{
    const char* url = std::getenv("TALVANE_TEST_PG_URL");
    return url ? url : "";
}

// A fresh database of the role talvane; its URL.
std::string FreshDatabase(const std::string& name)
{
    // Connects to the postgres database, because PostgreSQL can't drop the database a session is
    // connected to. The name is put into the SQL unquoted, so callers must pass a plain lower-case
    // identifier, as "forward" and "bulk" are.
    const char* port = std::getenv("TALVANE_TEST_PG_PORT");
    const std::string admin = std::string("host=127.0.0.1 user=postgres dbname=postgres port=") + (port ? port : "");
    PGconn* conn = PQconnectdb(admin.c_str());
    // DROP DATABASE IF EXISTS sends a notice when there is nothing to drop, and libpq would print
    // it to stderr in the middle of the report.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    // Sent as two commands: PostgreSQL refuses DROP DATABASE and CREATE DATABASE inside a
    // transaction block, and several statements in one PQexec run as one transaction.
    PQclear(PQexec(conn, ("DROP DATABASE IF EXISTS " + name).c_str()));
    PQclear(PQexec(conn, ("CREATE DATABASE " + name + " OWNER talvane").c_str()));
    PQfinish(conn);
    return "postgresql://talvane@127.0.0.1:" + std::string(port ? port : "") + "/" + name;
}

// The first tenth of the records, so 100 000 gives 10 000 and 10 gives 1. ForwardQueue and
// BulkCopy both take their rows from here, which makes their times comparable.
std::vector<std::string> Forwarded()
{
    const auto& texts = Texts();
    return std::vector<std::string>(texts.begin(), texts.begin() + std::max<std::size_t>(1, texts.size() / 10));
}

void ForwardQueue(benchmark::State& state)
{
    // Returning before the loop leaves "forward" out of Seconds, so Ratio prints no line for it.
    if (ServerUrl().empty()) {
        state.SkipWithError("no server: run under tests/support/pg_server.py");
        return;
    }
    const auto texts = Forwarded();
    for (auto _ : state) {
        const std::string where = FreshDatabase("forward");
        talvane_results::Store::Open(where);  // the tables, as on a line's server
        const std::string queue = Folder() + "/queue.db";
        // A queue left from an earlier pass would add its records to this one, and the count
        // checked after Forward would no longer match.
        std::filesystem::remove(queue);
        // Queued while the server is away (a URL nobody answers).
        for (const std::string& text : texts)
            talvane_results::Deliver("postgresql://talvane@127.0.0.1:1/none", queue, text, "unused", 0);
        const auto start = Clock::now();
        const auto forwarding = talvane_results::Forward(where, queue, 600000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // A pass that moved only part of the queue would look fast, so the time counts only if
        // every record arrived and none is waiting: for 10 000 texts, 10 000 forwarded and 0 left.
        if (forwarding.forwarded != std::int64_t(texts.size()) || forwarding.waiting != 0)
            state.SkipWithError(forwarding.message.c_str());
        state.SetIterationTime(seconds);
        Seconds()["forward"] = seconds;
    }
    state.counters["records"] = double(texts.size());
}

// One field in the text format of COPY, where tabs part the columns, newlines part the rows and a
// backslash starts an escape. All three must be escaped, above all in the record column, whose
// JSON may hold backslashes of its own.
std::string CopyField(const nlohmann::json& value)
{
    // Null is written as \N without passing through the escaping below. A real string \N comes out
    // as \\N, so the two can't be confused.
    if (value.is_null())
        return "\\N";
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Runs one COPY FROM STDIN: the server must first answer PGRES_COPY_IN, then take all rows in one
// buffer and the end mark, and only the result after that tells whether the rows were accepted.
bool Copy(PGconn* conn, const char* sql, const std::string& rows)
{
    PGresult* started = PQexec(conn, sql);
    const bool ok = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!ok || PQputCopyData(conn, rows.data(), int(rows.size())) != 1 || PQputCopyEnd(conn, nullptr) != 1)
        return false;
    PGresult* done = PQgetResult(conn);
    const bool copied = PQresultStatus(done) == PGRES_COMMAND_OK;
    PQclear(done);
    // libpq counts a command as finished only when PQgetResult returns null. Without this loop the
    // connection would still be busy when the next COPY or the COMMIT is sent.
    while (PGresult* more = PQgetResult(conn))
        PQclear(more);
    return copied;
}

void BulkCopy(benchmark::State& state)
{
    if (ServerUrl().empty()) {
        state.SkipWithError("no server: run under tests/support/pg_server.py");
        return;
    }
    const auto texts = Forwarded();
    for (auto _ : state) {
        const std::string where = FreshDatabase("bulk");
        talvane_results::Store::Open(where);
        // The database name here must be the one given to FreshDatabase above, where the tables
        // were just created.
        const std::string conninfo = "host=127.0.0.1 user=talvane dbname=bulk port=" +
                                     std::string(std::getenv("TALVANE_TEST_PG_PORT"));
        PGconn* conn = PQconnectdb(conninfo.c_str());
        // The same rows, keys given, each table in one COPY.
        std::string runs, entries;
        // Keys are written out here, because the entries are built before the server has seen any
        // run and need to name the run they belong to.
        long key = 0;
        for (const std::string& text : texts) {
            const auto r = nlohmann::json::parse(text);
            ++key;
            // The fields must follow the column list of the COPY below, tab by tab. The plain "t"
            // is PostgreSQL's text form of true for done, and the three \N are the empty limit
            // set.
            runs += std::to_string(key) + "\t" + CopyField(r["id"]) + "\t2\t1798053601000000\t" +
                    CopyField(r["timestamp"]) + "\t" + CopyField(r["library"]) + "\t" + CopyField(r["station"]) +
                    "\t" + CopyField(r["station_name"]) + "\t" + CopyField(r["product"]) + "\t" +
                    CopyField(r["handset_serial"]) + "\t" + CopyField(r["tester"]) + "\t" + CopyField(r["clock"]) +
                    "\t" + CopyField(r["result"]) + "\tt\t" + CopyField(r["tester_s"]) + "\t" +
                    CopyField(r["wall_s"]) + "\t\\N\t\\N\t\\N\t1798053601000000\t" + CopyField(text) + "\n";
            int position = 0;
            for (const auto& e : r["results"])
                entries += std::to_string(key) + "\t" + std::to_string(position++) + "\t" + CopyField(e["name"]) +
                           "\t" + CopyField(e["result"]) + "\t" + CopyField(e["value"]) + "\t" +
                           CopyField(e["unit"]) + "\t" + CopyField(e["limits"]["low"]) + "\t" +
                           CopyField(e["limits"]["high"]) + "\t" + CopyField(e["limit_source"]) + "\t" +
                           CopyField(e["time_s"]) + "\t" + CopyField(e["error"]) + "\n";
        }
        // Both buffers are complete by now, so the floor measures sending and storing the rows,
        // not parsing JSON.
        const auto start = Clock::now();
        // One transaction round both tables means a single commit for the whole load. If the first
        // COPY fails the second isn't tried, and COMMIT on a failed transaction rolls it back.
        PQclear(PQexec(conn, "BEGIN"));
        const bool copied =
            Copy(conn,
                 "COPY runs(key, id, schema, time_us, timestamp, library, station, station_name, product, "
                 "handset_serial, tester, clock, result, done, tester_s, wall_s, limit_set_name, limit_set_version, "
                 "limit_set_sha256, stored_us, record) FROM STDIN",
                 runs) &&
            Copy(conn,
                 "COPY entries(run_key, position, name, result, value, unit, low, high, limit_source, time_s, "
                 "error) FROM STDIN",
                 entries);
        PQclear(PQexec(conn, "COMMIT"));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!copied)
            state.SkipWithError(PQerrorMessage(conn));
        PQfinish(conn);
        state.SetIterationTime(seconds);
        Seconds()["copy"] = seconds;
    }
    state.counters["records"] = double(texts.size());
}

void StoreOneIdle(benchmark::State& state)
{
    const std::string path = Folder() + "/idle.db";
    std::filesystem::remove(path);
    const auto& texts = Texts();
    {
        // Fills the file with up to 1000 records, so the timed adds don't go into an empty one.
        // The block ends the store's life before the timing starts.
        const auto store = talvane_results::Store::Open(path);
        for (std::size_t i = 0; i < std::min<std::size_t>(1000, texts.size() / 2); ++i)
            store->Add(texts[i], "unused");
    }
    // The seeding uses at most the first half of the texts, so the timed adds begin with records
    // not stored yet. With 400 records, 200 are seeded and 200 iterations take indexes 200 to 399;
    // the modulo keeps the index valid for smaller sets.
    std::size_t next = texts.size() / 2;
    double total = 0;
    long count = 0;
    for (auto _ : state) {
        // A run's record as a station stores it: the store opened, the record added.
        const auto start = Clock::now();
        // The temporary store lives until the end of this statement, so its closing is timed along
        // with the opening and the add.
        talvane_results::Store::Open(path)->Add(texts[next++ % texts.size()], "unused");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++count;
    }
    // The mean over all iterations, since one add is too short to judge alone. The test for zero
    // avoids a division by zero when the loop never ran.
    Seconds()["one"] = count ? total / double(count) : 0.0;
}

// The rows of a million measurements (17 544 records of 57), scanned and
// summed by measurement (n, mean, sum of squares: what Cpk is made of)
// through Store::Scan, against the same aggregate run by sqlite3 on the file.
std::string ScanStore()
{
    // Built once by whichever scan benchmark runs first and then only read, so both work on the
    // same file. 17 544 x 57 is 1 000 008 measurements; with fewer records the file is smaller,
    // and main's label uses the same minimum.
    static const std::string path = [] {
        const std::string made = Folder() + "/scan.db";
        const auto& texts = Texts();
        const auto store = talvane_results::Store::Open(made);
        for (std::size_t i = 0; i < std::min<std::size_t>(17544, texts.size()); ++i)
            store->Add(texts[i], "unused");
        return made;
    }();
    return path;
}

// Receives the rows of Store::Scan and keeps three running figures a name, from which mean and
// variance follow without a second pass. Values 30 and 32 give n = 2, total = 62 and squares =
// 1924: the mean is 31 and the variance 1924 / 2 - 31 x 31 = 1.
class Sums : public talvane_results::RowSink {
public:
    void Run(const talvane_results::RunRow& run) override { done.push_back(run.done); }
    void Entry(const talvane_results::EntryRow& entry) override
    {
        // Entries without a value are left out, just as count, avg and sum in the sqlite3 query
        // skip NULL.
        if (!entry.hasValue)
            return;
        // The first entry of a name creates its Sum with zeros. The key is a string of its own, so
        // it doesn't depend on the row after the call.
        Sum& sum = byName[std::string(entry.name)];
        ++sum.n;
        sum.total += entry.value;
        sum.squares += entry.value * entry.value;
    }
    struct Sum {
        long n = 0;
        double total = 0, squares = 0;
    };
    std::map<std::string, Sum> byName;
    std::vector<bool> done;
};

void ScanMeasurements(benchmark::State& state)
{
    const std::string path = ScanStore();
    long measurements = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // Made anew for each iteration, inside the timed part, so the sums of one scan don't run
        // into the next and the cost of building the map is counted.
        Sums sums;
        talvane_results::Store::Open(path, talvane_results::Access::ReadOnly)->Scan({}, sums);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Reset each time so that the counter shows the size of one scan, 1 000 008 for a full
        // file, and not the total of all three.
        measurements = 0;
        for (const auto& [name, sum] : sums.byName)
            measurements += sum.n;
        state.SetIterationTime(seconds);
        Seconds()["scan"] = seconds;
    }
    state.counters["measurements"] = double(measurements);
}

void Sqlite3Aggregate(benchmark::State& state)
{
    const std::string path = ScanStore();
    for (auto _ : state) {
        // No input file is given, because the query goes as the last argument. It computes the
        // same figures as Sums: count, mean and sum of squares by name.
        TimeSqlite3(state, "aggregate", nullptr, "-readonly", path.c_str(),
                    "SELECT e.name, count(e.value), avg(e.value), sum(e.value * e.value) FROM entries e"
                    " JOIN runs r ON r.key = e.run_key GROUP BY e.name");
    }
}

// Iteration counts are fixed, so the library doesn't repeat these long runs to settle its timing.
// The loads run once, the scans three times and the single add 200 times for its mean.
BENCHMARK(StoreRecords)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite3Records)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ForwardQueue)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BulkCopy)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreOneIdle)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanMeasurements)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Sqlite3Aggregate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Prints one comparison, or nothing if either benchmark was filtered out or skipped. The bound
// itself still passes: 3.0 s against 2.0 s is 1.50 and within 1.5, while 3.2 s gives 1.60 and is
// over.
void Ratio(const char* what, const char* ours, const char* floor, double bound)
{
    const auto& seconds = Seconds();
    if (!seconds.count(ours) || !seconds.count(floor) || seconds.at(floor) <= 0)
        return;
    const double ratio = seconds.at(ours) / seconds.at(floor);
    std::printf("%-48s %9.3f s against %9.3f s: %5.2f (bound %.1f, %s)\n", what, seconds.at(ours), seconds.at(floor),
                ratio, bound, ratio <= bound ? "within" : "OVER ITS BOUND");
}

}  // namespace

int main(int argc, char** argv)
{
    // Takes the library's own flags, such as --benchmark_filter, out of argv before the benchmarks
    // run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const long records = Records();
    char what[96];
    std::snprintf(what, sizeof what, "store %ld records of 57 (talvane : sqlite3)", records);
    Ratio(what, "store", "sqlite3", 1.5);
    std::snprintf(what, sizeof what, "forward %ld records (queue : COPY)", std::max(1L, records / 10));
    Ratio(what, "forward", "copy", 2.0);
    std::snprintf(what, sizeof what, "scan %ld measurements (Scan : sqlite3 aggregate)",
                  std::min(17544L, records) * 57);
    Ratio(what, "scan", "aggregate", 1.5);
    // Asked with count first, since operator[] would insert a missing key as 0 and report a
    // benchmark that never ran as within its bound. The seconds are multiplied by 1000 for
    // display, while the bound is compared as 0.005 s.
    if (Seconds().count("one"))
        std::printf("%-48s %9.3f ms (bound 5 ms, %s)\n", "store one record against an idle file",
                    Seconds()["one"] * 1000, Seconds()["one"] < 0.005 ? "within" : "OVER ITS BOUND");
    // The error_code overload reports a failed removal here instead of throwing. The verdicts are
    // only printed: the exit code is 0 even when a bound is exceeded.
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
