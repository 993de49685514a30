#pragma once
// The two engines behind Store::Open, and the PostgreSQL URL they are
// reached by. Inside results/ only.

#include "Record.h"
#include "Store.h"

#include <cstdint>
#include <memory>
#include <string>

namespace talvane_results {

// The layout's version this program writes, in both engines.
inline constexpr int kStoreVersion = 1;

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, Access access);

// postgresql://USER@HOST:PORT/DB (postgres:// too; the port may be left
// out, 5432). A URL with a password is refused: it would stand in shell
// histories, process lists and the queue.
struct ServerUrl {
    std::string user;
    std::string host;
    std::string port = "5432";
    std::string database;
    std::string Printable() const;
};
ServerUrl ParseServerUrl(const std::string& where);

// The server store, every call bounded by the deadline that it is given
// (milliseconds of the monotonic clock, 0: none), its connect and look-up
// included.
class ServerStore : public Store {
public:
    static std::unique_ptr<ServerStore> Connect(const ServerUrl& url, Access access, std::int64_t deadlineMs);
    // Stores already checked records in one transaction, each once by its id
    // (a record the server holds is skipped); the count newly stored.
    virtual std::int64_t AddBatch(const CheckedRecord* const* records, std::size_t count) = 0;
    // The deadline of the calls from here on (0: none).
    virtual void SetDeadline(std::int64_t deadlineMs) = 0;
    // Each call from here on gets this long, from its start.
    virtual void SetCallTimeout(std::int64_t timeoutMs) = 0;
};

// Now on the monotonic clock, in milliseconds.
std::int64_t NowMs();
// Now on the wall clock, microseconds since 1970.
std::int64_t NowUs();

}  // namespace talvane_results
