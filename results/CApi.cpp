// The store's C API (talvane/talvane_results.h) over Deliver.

#include <talvane/talvane_results.h>

#include "Deliver.h"

#include <common/HostName.h>
#include <common/Sha256.h>
#include <common/Uuid.h>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// Cuts the line to fit and always ends it with a terminator: with size 8, a 20-character line
// leaves its first 7 characters and the zero.
void Say(const std::string& line, char* message, size_t size)
{
    // A caller may pass no buffer; the zero size has to leave here too, or size - 1 below would
    // wrap to a huge length.
    if (!message || size == 0)
        return;
    const size_t length = std::min(line.size(), size - 1);
    std::memcpy(message, line.data(), length);
    message[length] = '\0';
}

}  // namespace

extern "C" int talvane_results_store(const char* store, const char* queue, const char* record_json,
                                     const char* station_name, char* message, size_t message_size)
{
    try {
        if (!record_json) {
            Say("(the record): none given", message, message_size);
            return TALVANE_RESULTS_REFUSED;
        }
        // Null and empty mean the same for each argument. The store is taken from the argument,
        // then from the environment, then from the default.
        std::string where = store && *store ? store : "";
        if (where.empty()) {
            const char* fromEnvironment = std::getenv("TALVANE_RESULTS");
            where = fromEnvironment && *fromEnvironment ? fromEnvironment : talvane_results::kDefaultStore;
        }
        const std::string queuePath = queue && *queue ? queue : talvane_results::kDefaultQueue;
        const std::string stationName = station_name && *station_name ? station_name : talvane_common::HostName();
        const talvane_results::Delivery delivery =
            talvane_results::Deliver(where, queuePath, record_json, stationName);
        Say(delivery.message, message, message_size);
        // The numbers of Delivery::Status leave through the C interface here, so renumbering them
        // changes what C callers receive.
        return int(delivery.status);
    } catch (const std::exception& error) {
        Say(std::string("the store could not be written: ") + error.what(), message, message_size);
        return TALVANE_RESULTS_UNUSABLE;
    }
}

extern "C" int talvane_results_new_id(char* id, size_t id_size)
{
    const auto uuid = talvane_common::NewUuidV4();
    // The buffer needs room for the terminator as well; on failure id is left untouched.
    if (!uuid || !id || id_size < uuid->size() + 1)
        return 2;
    std::memcpy(id, uuid->c_str(), uuid->size() + 1);
    return 0;
}

extern "C" int talvane_results_sha256(const void* bytes, size_t size, char* hex, size_t hex_size)
{
    // 64 hex digits and the terminator. Null bytes are accepted only with size 0, which hashes the
    // empty text.
    if (!hex || hex_size < 65 || (!bytes && size != 0))
        return 1;
    const std::string digest =
        talvane_common::Sha256Hex(std::string_view(static_cast<const char*>(bytes ? bytes : ""), size));
    std::memcpy(hex, digest.c_str(), 65);
    return 0;
}
