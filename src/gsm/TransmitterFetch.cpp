// The transmitter array fetch: measurement line, statistic query, split,
// field-count test and conversion of the chosen fields.

#include "TransmitterFetch.h"

#include "GsmBus.h"

#include <src/platform/CLocale.h>

#include <cmath>
#include <functional>

namespace talvane {
namespace tx {
namespace {

// Turns one array measurement on the tester into values in the caller's variables. A measurement
// line is composed into m_szCmd, the exchange layer sends it and splits the statistic's reply into
// fields, and StoreFields copies the mapped ones out. The line must be composed before DriverFetch
// hands m_szCmd over. FetchAveraged makes one attempt for a given slot; RunUntilComplete repeats
// the sequence for the first group while replies are short.
double Convert(double number, Conversion conversion)
{
    switch (conversion) {
    case Conversion::NonZero:
        return number != 0.0 ? 1.0 : 0.0;
    // A reading of 0.4 gives 0 here but 1 under NonZero; -0.9 truncates to -0.0, which also
    // compares equal to 0.0.
    case Conversion::TruncatedNonZero:
        // The integer part, taken without an int conversion that a reading
        // beyond the int range would make undefined.
        return std::trunc(number) != 0.0 ? 1.0 : 0.0;
    case Conversion::Number:
        break;
    }
    return number;
}

}  // namespace

void Out::Store(double value) const
{
    // At most one pointer is set, by the constructor chosen. An Out built from a null pointer has
    // none, so its value is dropped without an error.
    if (m_float != nullptr)
        *m_float = static_cast<float>(value);
    else if (m_double != nullptr)
        *m_double = value;
    else if (m_int != nullptr)
        *m_int = static_cast<int>(value);  // indicators only: 0 or 1
}

bool ComposeMeasurement(GSMWT4400& driver, const char* format, int count)
{
    // The manager test comes first, so without one m_szCmd keeps its old text.
    return gsm::HasManager(driver) && FormatLine(driver.m_szCmd, sizeof driver.m_szCmd, format, count);
}

exchange::ArrayFetch DriverFetch(GSMWT4400& driver, exchange::Send how, const char* statistic, char* reply)
{
    exchange::ArrayFetch fetch;
    fetch.measurement = driver.m_szCmd;
    fetch.measurementSend = how;
    // Both replies share one buffer, so the statistic overwrites the measurement's answer. A
    // caller that needs that answer must redirect measurementReply, as Func_GetEDGE_TxAll does.
    fetch.measurementReply = reply;
    fetch.measurementCount = kReplySize;
    fetch.statistic = statistic;
    fetch.statisticSend = exchange::Send::Query;
    fetch.reply = reply;
    fetch.replyCount = kReplySize;
    return fetch;
}

exchange::FetchOutcome MeasureAndFetch(GSMWT4400& driver, const char* format, int count, const char* statistic,
                                       char* reply, long long minimum, exchange::ReplyFields& fields)
{
    if (!ComposeMeasurement(driver, format, count))
        return exchange::FetchOutcome::Failed;
    gsm::DriverLink link(driver);
    return exchange::FetchFields(link, DriverFetch(driver, exchange::Send::Write, statistic, reply), minimum, fields);
}

// Slot 3 with 17 fields per group starts at field 34. A group size of 0 gives 0 for every slot,
// and slot 0 gives -17, which StoreFields refuses.
long long GroupBase(int slot, int groupSize) { return (static_cast<long long>(slot) - 1) * groupSize; }

long long LayoutMinimum(const GSMWT4400& driver, const ArrayLayout& layout)
{
    // Two uplink slots of 17 fields need 34. The GSM layout has group size 0, so its minimum is 0
    // and only the map's extent in StoreFields catches a short reply.
    return static_cast<long long>(driver.m_nMultiSlot) * layout.groupSize;
}

bool StoreFields(const exchange::ReplyFields& fields, long long base, const FieldMap& map, Outs outs)
{
    if (base < 0 || !fields.Holds(base + map.extent))
        return false;
    // The whole map is checked before the first write, so a bad row cannot leave the results half
    // updated.
    for (std::size_t i = 0; i < map.count; ++i) {
        const Field& field = map.fields[i];
        if (field.out < 0 || static_cast<std::size_t>(field.out) >= outs.size() || field.position < 0 ||
            field.position >= map.extent)
            return false;
    }
    for (std::size_t i = 0; i < map.count; ++i) {
        const Field& field = map.fields[i];
        double number = 0.0;
        fields.Number(base + field.position, number);  // within the group checked above
        // The row's out index picks the target, not the loop counter. If a caller passes one
        // variable twice, the later row wins.
        outs.begin()[field.out].Store(Convert(number, field.conversion));
    }
    return true;
}

int FetchAveraged(GSMWT4400& driver, const ArrayLayout& layout, const FieldMap& map, int slot, Outs outs,
                  bool checkConnection)
{
    char reply[kReplySize + 1] = {};
    if (!ComposeMeasurement(driver, layout.format, driver.*layout.count))
        return 0;
    std::function<bool()> connected;
    if (checkConnection)
        connected = [&driver] { return driver.Func_CheckConnStatus() != 0; };
    gsm::DriverLink link(driver);
    exchange::ReplyFields fields;
    if (exchange::FetchFields(link, DriverFetch(driver, exchange::Send::Query, exchange::kAverageStatistic, reply),
                              LayoutMinimum(driver, layout), fields, connected) != exchange::FetchOutcome::Complete)
        return 0;
    return StoreFields(fields, GroupBase(slot, layout.groupSize), map, outs) ? 1 : 0;
}

int RunUntilComplete(GSMWT4400& driver, const ArrayLayout& layout, const FieldMap& map, Outs outs)
{
    const long long minimum = LayoutMinimum(driver, layout);
    exchange::ReplyFields fields;
    // A counter that is not positive allows no further attempt, so a negative
    // retry count cannot keep the tester measuring without end.
    for (int further = driver.m_nRetryCount;; --further) {
        char reply[kReplySize + 1] = {};
        const exchange::FetchOutcome outcome = MeasureAndFetch(driver, layout.format, driver.*layout.count,
                                                               exchange::kAverageStatistic, reply, minimum, fields);
        // Only a short reply is worth another attempt; a failed step ends the run at once.
        if (outcome == exchange::FetchOutcome::Failed)
            return 0;
        // StoreFields may still refuse a Complete reply, such as a GSM one with 12 of its 19
        // fields, and that also leads to another attempt.
        if (outcome == exchange::FetchOutcome::Complete && StoreFields(fields, 0, map, outs))
            return 1;
        if (further <= 0)
            return 0;
    }
}

}  // namespace tx
}  // namespace talvane
