// The demo's record into the store.

#include "DemoStore.h"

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

std::string PrintableStore(const std::string& store) { return store; }

bool RecordTimestamp(const std::string& text)
{
    static const std::regex kTime("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{1,6})?"
                                  "(Z|[+-][0-9]{2}:[0-9]{2})");
    return std::regex_match(text, kTime);
}

std::string NewRecordId() { return ""; }

LimitSetFacts LimitSetFactsOf(const DemoLimits& limits)
{
    return {limits.set.name, limits.set.version, ""};
}

bool StoreRecord(const std::string& store, const std::string& /*queueFile*/, const std::string& /*recordText*/)
{
    std::cerr << "talvane: cannot store the record in " << store << ": this program has no results store\n";
    return false;
}

}  // namespace talvane_cli
