// Store::Open: a path is a SQLite file, a postgresql:// URL the line's server.

#include "Deliver.h"
#include "Engines.h"

#include <common/Numbers.h>

#include <chrono>

namespace talvane_results {

// Read from the steady clock, which setting the system's time does not move. It suits deadlines
// and spans only; its zero is no calendar date.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall-clock time since 1970 UTC, the scale of a record's timeUs. It can jump when the system
// clock is set.
std::int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool IsServerStore(std::string_view where)
{
    // rfind from position 0 can match only at the start. Case counts, so anything but these two
    // spellings is taken for a file path.
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::string PrintableWhere(const std::string& where)
{
    if (!IsServerStore(where))
        return where;
    try {
        // The text is rebuilt from the parsed parts and never echoed, so a URL refused for holding
        // a password does not show it.
        return ParseServerUrl(where).Printable();
    } catch (const StoreError&) {
        return "(a postgresql:// URL this program refuses)";
    }
}

std::string ServerUrl::Printable() const
{
    // An IPv6 host is kept without brackets and gets them back here, or its colons would run into
    // the port's: host ::1 with port 5433 prints as [::1]:5433.
    const std::string where = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "postgresql://" + user + "@" + where + ":" + port + "/" + database;
}

ServerUrl ParseServerUrl(const std::string& where)
{
    const auto refuse = [](const std::string& why) {
        throw StoreError(StoreError::Kind::Unusable, "the store's URL " + why);
    };
    std::string rest = where.substr(where.find("://") + 3);
    ServerUrl url;
    // The last @ splits off the user, so a password that itself holds an @ still falls wholly in
    // the user part, where its colon is found.
    const std::size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        std::string user = rest.substr(0, at);
        if (user.find(':') != std::string::npos)
            // Not even the user is echoed: it is a password's neighbour.
            refuse("holds a password, which must never stand in a URL (shell histories, process lists and the "
                   "queue keep it): give it in ~/.pgpass or the file PGPASSFILE names, and write "
                   "postgresql://USER@HOST:PORT/DB");
        url.user = user;
        rest = rest.substr(at + 1);
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos || slash + 1 == rest.size())
        refuse("names no database: write postgresql://USER@HOST:PORT/DB");
    url.database = rest.substr(slash + 1);
    if (url.database.find_first_of("?#/") != std::string::npos)
        refuse("takes no options after the database: write postgresql://USER@HOST:PORT/DB");
    std::string hostPort = rest.substr(0, slash);
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos)
            refuse("has an IPv6 address without its closing ]");
        // For [::1]:5433 the bracket closes at 4, the host is the 3 characters ::1, and :5433 is
        // left for the port.
        url.host = hostPort.substr(1, close - 1);
        hostPort = hostPort.substr(close + 1);
        if (!hostPort.empty()) {
            if (hostPort.front() != ':')
                refuse("has text after its IPv6 address");
            url.port = hostPort.substr(1);
        }
    } else {
        const std::size_t colon = hostPort.rfind(':');
        // Without a colon, substr takes the whole text as host and url.port keeps the value that
        // ServerUrl starts with.
        url.host = hostPort.substr(0, colon);
        if (colon != std::string::npos)
            url.port = hostPort.substr(colon + 1);
    }
    if (url.host.empty())
        refuse("names no host: write postgresql://USER@HOST:PORT/DB");
    if (url.host.find_first_of(", \t") != std::string::npos)
        refuse("names more than one host: write postgresql://USER@HOST:PORT/DB");
    int port = 0;
    // The number is only checked; url.port stays text, as Printable uses it.
    if (!talvane_common::WholeNumber(url.port, 1, 65535, port))
        refuse("has no port from 1 to 65535");
    if (url.user.empty())
        refuse("names no user: write postgresql://USER@HOST:PORT/DB");
    return url;
}

std::unique_ptr<Store> Store::Open(const std::string& where, Access access)
{
    if (where.empty())
        throw StoreError(StoreError::Kind::Unusable, "no store named (an empty path)");
    if (IsServerStore(where)) {
        // The program's own calls give the server 30 s to connect and five
        // minutes a call (a scan of a line's year included); a station's
        // forwarding has its budget (Deliver.h).
        auto store = ServerStore::Connect(ParseServerUrl(where), access, NowMs() + 30000);
        // A span for each call, unlike the connect limit above, which is a point in time on
        // NowMs's clock.
        store->SetCallTimeout(300000);
        return store;
    }
    return OpenSqliteStore(where, access);
}

}  // namespace talvane_results
