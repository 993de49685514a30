#pragma once
// The results store: one schema and one interface over two engines, SQLite
// (a file per station, the embedded default) and PostgreSQL (the line's
// server). A store keeps each run's record whole, by its id, and hands the
// line's figures their rows.

#include "Rows.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvane_results {

// Why a store call failed, as one line a station's operator can act on: the
// record was refused (its first bad key named; nothing of it stored), or the
// store could not be opened, read or written (nothing half-written).
class StoreError : public std::runtime_error {
public:
    enum class Kind { Refused, Unusable };
    StoreError(Kind kind, const std::string& line) : std::runtime_error(line), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Opening for the figures only: a SQLite file that does not exist is refused
// rather than made, and nothing is written (no migration either).
enum class Access { ReadWrite, ReadOnly };

// Which runs a figure is over; an unset field takes every run.
struct Filter {
    std::optional<std::string> stationName;
    std::optional<std::string> product;
    std::optional<std::string> limitSetName;
    std::optional<std::int64_t> sinceUs;   // runs that began at or after
    std::optional<std::int64_t> untilUs;   // runs that began before
    bool runsOnly = false;                 // the runs without their entries (a yield needs no entry)
};

enum class Added { Stored, AlreadyThere };

class Store {
public:
    virtual ~Store() = default;

    // A path (SQLite) or a postgresql://USER@HOST:PORT/DB URL. Throws
    // StoreError with one clear line when the store cannot be opened, is not
    // ours, or is newer than the program; nothing is written then.
    static std::unique_ptr<Store> Open(const std::string& where, Access access = Access::ReadWrite);

    // Checks the record (CheckRecord, Record.h) and stores it in one
    // transaction; a record whose id is already stored is left as it is.
    // Throws StoreError: Refused for a bad record, Unusable for the store.
    virtual Added Add(std::string_view recordJson, const std::string& stationNameOfSchema1) = 0;

    // Hands the runs that the filter takes, and their entries, to the sink,
    // streaming: the entries in the order they are stored, never all held.
    virtual void Scan(const Filter& filter, RowSink& sink) = 0;

    // The store as it may be printed: a path, or the URL without a password.
    virtual std::string Name() const = 0;
};

}  // namespace talvane_results
