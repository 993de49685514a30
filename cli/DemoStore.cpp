// The demo's record into the store, through the store's one entry point for
// writers (Deliver): a SQLite file directly, a PostgreSQL server through the
// station's queue within the forwarding's budget. The Windows build has no
// results store and says so.

#include "DemoStore.h"

#include <common/Sha256.h>
#include <common/Uuid.h>

#ifdef TALVANE_RESULTS_STORE
#include <results/Deliver.h>
#include <results/Store.h>
#else
#include "NoStore.h"
#endif

#include <cstdlib>
#include <iostream>
#include <regex>

namespace talvane_cli {

std::string StoreOf(const DemoOptions& options)
{
    if (!options.store.empty())
        return options.store;
    const char* fromEnvironment = std::getenv("TALVANE_RESULTS");
    return fromEnvironment ? fromEnvironment : "";
}

bool IsServer(const std::string& store)
{
#ifdef TALVANE_RESULTS_STORE
    return talvane_results::IsServerStore(store);
#else
    (void)store;
    return false;
#endif
}

bool OpenStoreFirst(const std::string& store, std::string& error)
{
#ifdef TALVANE_RESULTS_STORE
    if (talvane_results::IsServerStore(store))
        return true;
    try {
        talvane_results::Store::Open(store);
        return true;
    } catch (const talvane_results::StoreError& failed) {
        error = failed.what();
        return false;
    }
#else
    (void)store;
    error = kNoResultsStore;
    return false;
#endif
}

std::string PrintableStore(const std::string& store)
{
#ifdef TALVANE_RESULTS_STORE
    return talvane_results::PrintableWhere(store);
#else
    return store;
#endif
}

bool RecordTimestamp(const std::string& text)
{
    static const std::regex kTime("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{1,6})?"
                                  "(Z|[+-][0-9]{2}:[0-9]{2})");
    return std::regex_match(text, kTime);
}

std::string NewRecordId() { return talvane_common::NewUuidV4().value_or(""); }

LimitSetFacts LimitSetFactsOf(const DemoLimits& limits)
{
    return {limits.set.name, limits.set.version, talvane_common::Sha256Hex(limits.text)};
}

bool StoreRecord(const std::string& store, const std::string& queueFile, const std::string& stationName,
                 const std::string& recordText)
{
#ifdef TALVANE_RESULTS_STORE
    const talvane_results::Delivery delivery = talvane_results::Deliver(
        store, queueFile.empty() ? talvane_results::kDefaultQueue : queueFile, recordText, stationName);
    if (delivery.status != talvane_results::Delivery::Status::Stored) {
        std::cerr << "talvane: the record was not stored: " << delivery.message << "\n";
        return false;
    }
    // What waits for the line's server is said; the run is done all the same.
    if (delivery.waiting > 0)
        std::cerr << "talvane: " << delivery.message << "\n";
    return true;
#else
    (void)store, (void)queueFile, (void)stationName, (void)recordText;
    std::cerr << "talvane demo: " << kNoResultsStore << "\n";
    return false;
#endif
}

}  // namespace talvane_cli
