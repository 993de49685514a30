// The SQLite connection of the store and the queue, and its schema versions.

#include "Sqlite.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <sys/stat.h>

namespace talvane_results {
namespace {

// How long a writer waits for another on the same file.
constexpr int kBusyMs = 10000;

// Failures of opening, SQL and schema checks all leave through here, so a caller sees one kind for
// them; Refused is kept for a record that CheckRecord turns down.
[[noreturn]] void Unusable(const std::string& line)
{
    throw StoreError(StoreError::Kind::Unusable, line);
}

// What SQLite's code means for the station's operator.
std::string Meaning(int code)
{
    // The connection reports extended codes, whose low byte is the primary code: SQLITE_IOERR_READ
    // is 266, and 266 & 0xff gives 10, SQLITE_IOERR. Without the mask no extended code would match
    // a case.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return "the disk is full or the file may not grow";
    case SQLITE_READONLY:
        return "the file is read-only for this user";
    case SQLITE_NOTADB:
        return "the file is not a SQLite database (truncated or of another kind)";
    case SQLITE_CORRUPT:
        return "the file is damaged (truncated?)";
    case SQLITE_CANTOPEN:
        return "the file cannot be opened (its folder missing or not writable?)";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "not permitted";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another writer held it past the busy time-out";
    case SQLITE_IOERR:
        return "the disk gave an input/output error";
    default:
        // An empty meaning makes Fail leave this part out and print SQLite's own message alone.
        return {};
    }
}

}  // namespace

SqliteDb::SqliteDb(const std::string& path, bool readOnly, bool create) : m_path(path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            Unusable(path + ": is a folder, not a results file");
        if (!S_ISREG(status.st_mode))
            Unusable(path + ": is not a regular file (a FIFO, a socket or a device)");
    } else if (errno != ENOENT) {
        // ENOENT is let through to the create test; any other stat error, such as a folder that
        // may not be searched, ends here with the system's text.
        Unusable(path + ": " + std::strerror(errno));
    } else if (!create) {
        Unusable(path + ": no such file");
    }
    // READONLY and READWRITE exclude each other, and CREATE counts only with READWRITE. NOMUTEX
    // drops SQLite's lock on the connection, so two threads must not use one SqliteDb at the same
    // time.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0)) |
                      SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. SQLite leaves the
        // handle null when it had no memory for one; the text then comes from the code alone.
        const std::string line = path + ": cannot open (" + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code)) + ")";
        sqlite3_close(m_db);
        m_db = nullptr;
        Unusable(line);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Two writers on one station wait for each other rather than fail.
    sqlite3_busy_timeout(m_db, kBusyMs);
    // SQLite opens a write-protected file read-only even when READWRITE was asked for, and reports
    // success. Asking here makes that fail at the open instead of at the first write.
    if (!readOnly && ReadOnly()) {
        sqlite3_close(m_db);
        m_db = nullptr;
        Unusable(path + ": the file is read-only for this user");
    }
}

SqliteDb::~SqliteDb()
{
    sqlite3_close(m_db);
}

bool SqliteDb::ReadOnly() const
{
    return sqlite3_db_readonly(m_db, "main") == 1;
}

// Builds "path: what: meaning (SQLite's message)". sqlite3_errmsg tells of the connection's latest
// call, so no other call on it may come between the failure and this one.
void SqliteDb::Fail(int code, const std::string& what) const
{
    std::string line = m_path + ": " + what;
    const std::string meaning = Meaning(code);
    if (!meaning.empty())
        line += ": " + meaning;
    line += std::string(" (") + sqlite3_errmsg(m_db) + ")";
    Unusable(line);
}

// Runs every statement in sql, split at semicolons, which lets one schema step hold several. The
// SQL itself goes into the error line: a failing COMMIT reads "cannot COMMIT".
void SqliteDb::Exec(const char* sql)
{
    Check(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), std::string("cannot ") + sql);
}

SqliteStatement SqliteDb::Prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    // PERSISTENT tells SQLite that the statement may be kept and reused for long, as the store
    // does with its inserts.
    const int code = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        Fail(code, "cannot read");
    }
    // The returned object owns the statement and finalizes it; it also points back to this
    // connection, which must outlive it.
    return SqliteStatement(*this, statement);
}

void SqliteStatement::Bind(int index, std::int64_t value)
{
    m_db->Check(sqlite3_bind_int64(m_statement, index, value), "cannot bind");
}

void SqliteStatement::Bind(int index, double value)
{
    m_db->Check(sqlite3_bind_double(m_statement, index, value), "cannot bind");
}

void SqliteStatement::Bind(int index, std::string_view text)
{
    // TRANSIENT has SQLite copy the text during the call, so the view need not live until Step. A
    // view whose data() is null binds NULL, while an empty std::string binds empty text.
    m_db->Check(sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
                "cannot bind");
}

void SqliteStatement::Bind(int index, const std::optional<std::string>& text)
{
    if (text)
        Bind(index, std::string_view(*text));
    else
        BindNull(index);
}

void SqliteStatement::Bind(int index, const std::optional<double>& value)
{
    if (value)
        Bind(index, *value);
    else
        BindNull(index);
}

void SqliteStatement::Bind(int index, const std::optional<std::int64_t>& value)
{
    if (value)
        Bind(index, *value);
    else
        BindNull(index);
}

void SqliteStatement::BindNull(int index)
{
    m_db->Check(sqlite3_bind_null(m_statement, index), "cannot bind");
}

bool SqliteStatement::Step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // The statement is asked whether it writes so that the line says "cannot read" or "cannot
    // write". The reset lets it be bound and stepped again after the throw, and keeps the
    // connection's error message for Fail.
    const bool reading = sqlite3_stmt_readonly(m_statement) != 0;
    sqlite3_reset(m_statement);
    m_db->Fail(code, reading ? "cannot read" : "cannot write");
}

void SqliteStatement::Run()
{
    while (Step()) {
    }
    Reset();
}

void SqliteStatement::Reset()
{
    // The reset's own code only repeats the last step's error, which Step has already thrown. A
    // reset keeps bound values, so they are cleared apart; a parameter not bound next time is then
    // NULL and not the previous row's value.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

namespace {

// Our application_id decides first. An id of 0 is what SQLite gives a file that never set one, so
// it counts as empty only when there is no table, index or other object; with even one table the
// file is foreign.
FileKind KindOf(SqliteDb& db, const Schema& schema)
{
    SqliteStatement id = db.Prepare("PRAGMA application_id");
    const std::int64_t applicationId = id.Step() ? id.Int(0) : 0;
    SqliteStatement tables = db.Prepare("SELECT count(*) FROM sqlite_master");
    const std::int64_t count = tables.Step() ? tables.Int(0) : 0;
    if (applicationId == schema.applicationId)
        return FileKind::Ours;
    if (applicationId == 0 && count == 0)
        return FileKind::Empty;
    return FileKind::Foreign;
}

int VersionOf(SqliteDb& db)
{
    // Each set-up or migration adds a row, so the highest one is the file's version. max() over no
    // rows gives one NULL row, which Int reads as 0.
    SqliteStatement version = db.Prepare("SELECT max(version) FROM talvane_schema");
    return version.Step() ? int(version.Int(0)) : 0;
}

}  // namespace

void SetUpSchema(SqliteDb& db, const Schema& schema, bool readOnly)
{
    const std::string kind = schema.kind;
    // This first look takes no write lock, so that a foreign or newer file is refused before the
    // WAL switch below could alter it.
    const FileKind first = KindOf(db, schema);
    if (first == FileKind::Foreign)
        Unusable(db.Path() + ": is a SQLite file of another program, not a talvane " + kind + " (nothing written)");
    if (readOnly && first == FileKind::Empty)
        Unusable(db.Path() + ": holds no talvane " + kind + " yet");
    int version = 0;
    if (first == FileKind::Ours) {
        version = VersionOf(db);
        if (version > schema.count)
            Unusable(db.Path() + ": is a talvane " + kind + " of version " + std::to_string(version) +
                     ", newer than this program's " + std::to_string(schema.count) + ": use a newer talvane");
        if (version < schema.count && readOnly)
            Unusable(db.Path() + ": is a talvane " + kind + " of version " + std::to_string(version) +
                     ": open it once for writing (talvane results add) to bring it to version " +
                     std::to_string(schema.count));
    }
    if (!readOnly) {
        // WAL: readers (the figures) do not stop a station's writes. Going
        // over to it takes the file for a moment, and SQLite does not wait
        // on a busy file for that (writers opening a new file at once meet
        // here): it is tried again for as long as the busy time-out.
        SqliteStatement wal = db.Prepare("PRAGMA journal_mode=WAL");
        for (int tries = 0;; ++tries) {
            // Stepped through the raw handle because Step would throw on the busy code that this
            // loop has to wait out.
            const int code = sqlite3_step(wal.Handle());
            if (code == SQLITE_ROW || code == SQLITE_DONE)
                break;
            sqlite3_reset(wal.Handle());
            // Up to 1000 sleeps of 10 ms make the 10000 ms of kBusyMs; any code other than busy
            // fails at once.
            if ((code & 0xff) != SQLITE_BUSY || tries >= kBusyMs / 10)
                db.Fail(code, "cannot write");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // This setting belongs to the connection and is not stored in the file, so it is made at
        // each writable open, before the early return. FULL syncs the WAL at every commit, so a
        // committed record outlasts a power cut.
        db.Exec("PRAGMA synchronous=FULL");
    }
    if (version == schema.count)
        return;
    // A read-only open never gets here: it was refused above or returned at the current version.
    // BEGIN IMMEDIATE takes the write lock, so what is read from here on holds until the commit.
    SqliteTransaction transaction(db);
    // Another writer may have made or migrated it meanwhile.
    const FileKind now = KindOf(db, schema);
    if (now == FileKind::Foreign)
        Unusable(db.Path() + ": is a SQLite file of another program, not a talvane " + kind + " (nothing written)");
    version = now == FileKind::Ours ? VersionOf(db) : 0;
    if (version > schema.count)
        Unusable(db.Path() + ": is a talvane " + kind + " newer than this program: use a newer talvane");
    if (version == 0) {
        db.Exec("CREATE TABLE talvane_schema(version INTEGER NOT NULL)");
        db.Exec(("PRAGMA application_id=" + std::to_string(schema.applicationId)).c_str());
    }
    // From version 0 with a count of 1, only versions[0] runs. If another writer has just finished
    // the work, no step runs, and the extra row added below does not change the maximum that
    // VersionOf reads.
    for (int step = version; step < schema.count; ++step) {
        db.Exec(schema.versions[step]);
    }
    SqliteStatement mark = db.Prepare("INSERT INTO talvane_schema(version) VALUES(?1)");
    mark.Bind(1, std::int64_t(schema.count));
    mark.Run();
    transaction.Commit();
}

}  // namespace talvane_results
