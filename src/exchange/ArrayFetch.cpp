// The averaged-array fetch over a surface's link.

#include "ArrayFetch.h"

#include <src/platform/Sleep.h>

namespace talvane {
namespace exchange {

// Sends the measurement line, asks for the statistic and collects its reply, which FetchFields
// then splits and counts. The step helper decides whether to carry on, while through remembers any
// failure, so a fetch that goes on still returns false at the end. A false from between stops the
// fetch even then.
bool FetchStatistic(const Link& link, const ArrayFetch& fetch, const std::function<bool()>& between)
{
    bool through = true;
    const auto step = [&](bool done) {
        through = through && done;
        return done || fetch.goesOnAfterFailure;
    };
    if (fetch.measurement) {
        const bool sent = fetch.measurementSend == Send::Write
                              ? link.Write(fetch.measurement)
                              : link.Query(fetch.measurement, fetch.measurementReply, fetch.measurementCount);
        if (!step(sent))
            return false;
    }
    if (between && !between())
        return false;
    if (fetch.statisticSend == Send::Query)
        return step(link.Query(fetch.statistic, fetch.reply, fetch.replyCount)) && through;
    if (!step(link.Write(fetch.statistic)))
        return false;
    Sleep(fetch.pause);
    return step(link.Read(fetch.reply, fetch.replyCount)) && through;
}

FetchOutcome FetchFields(const Link& link, const ArrayFetch& fetch, long long minimum, ReplyFields& fields,
                         const std::function<bool()>& between)
{
    // Clearing before the exchange keeps fields of an earlier reply from surviving a failed fetch,
    // which returns without splitting anything.
    fields.Split("");
    if (!FetchStatistic(link, fetch, between))
        return FetchOutcome::Failed;
    fields.Split(fetch.reply);
    return fields.Holds(minimum) ? FetchOutcome::Complete : FetchOutcome::Short;
}

}  // namespace exchange
}  // namespace talvane
