#pragma once
// SQLite's C API held in RAII objects for the store and the queue: a
// connection and its prepared statements, every result code checked and
// turned into one StoreError line that names the file. Values are only
// ever bound, never written into the SQL.

#include "Store.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvane_results {

class SqliteStatement;

class SqliteDb {
public:
    // Opens the file as a store or queue is opened: a path that is no regular
    // file (a folder, a FIFO) is refused before SQLite touches it, so that a
    // FIFO cannot hang the open; a missing file is made only with create.
    SqliteDb(const std::string& path, bool readOnly, bool create);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    void Exec(const char* sql);
    SqliteStatement Prepare(const char* sql);
    // Throws the StoreError of the last call that gave code.
    [[noreturn]] void Fail(int code, const std::string& what) const;
    void Check(int code, const std::string& what) const
    {
        if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW)
            Fail(code, what);
    }
    sqlite3* Handle() const { return m_db; }
    const std::string& Path() const { return m_path; }
    bool ReadOnly() const;

private:
    std::string m_path;
    sqlite3* m_db = nullptr;
};

class SqliteStatement {
public:
    SqliteStatement(const SqliteDb& db, sqlite3_stmt* statement) : m_db(&db), m_statement(statement) {}
    ~SqliteStatement() { sqlite3_finalize(m_statement); }
    SqliteStatement(SqliteStatement&& other) noexcept : m_db(other.m_db), m_statement(other.m_statement)
    {
        other.m_statement = nullptr;
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void Bind(int index, std::int64_t value);
    void Bind(int index, double value);
    void Bind(int index, std::string_view text);
    void Bind(int index, const std::optional<std::string>& text);
    void Bind(int index, const std::optional<double>& value);
    void Bind(int index, const std::optional<std::int64_t>& value);
    void BindNull(int index);
    // True while a row stands; false when done. Throws on any other code.
    bool Step();
    // Step to the end of a statement that gives no rows, then reset it.
    void Run();
    void Reset();

    bool IsNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_statement, column); }
    double Real(int column) const { return sqlite3_column_double(m_statement, column); }
    sqlite3_stmt* Handle() const { return m_statement; }
    std::string_view Text(int column) const
    {
        const auto* text = sqlite3_column_text(m_statement, column);
        return text ? std::string_view(reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(m_statement, column)))
                    : std::string_view();
    }

private:
    const SqliteDb* m_db;
    sqlite3_stmt* m_statement;
};

// A transaction that rolls back unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDb& db) : m_db(db) { m_db.Exec("BEGIN IMMEDIATE"); }
    ~SqliteTransaction()
    {
        if (!m_done)
            sqlite3_exec(m_db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit()
    {
        m_db.Exec("COMMIT");
        m_done = true;
    }

private:
    SqliteDb& m_db;
    bool m_done = false;
};

// What a file holds, read before anything is written to it.
enum class FileKind { Empty, Ours, Foreign };
struct Schema {
    std::int32_t applicationId;     // PRAGMA application_id of files of this kind
    const char* kind;               // "results store" or "queue"
    const char* const* versions;    // versions[i]: the SQL from version i to i + 1
    int count;                      // the program's version
};

// Makes an empty file ours at the program's version, migrates an older one,
// refuses a foreign or newer one, all in one transaction (BEGIN IMMEDIATE, so
// that writers opening a new file at once make it once). Read-only: refuses
// what would need a write.
void SetUpSchema(SqliteDb& db, const Schema& schema, bool readOnly);

}  // namespace talvane_results
