// The transmitter array fetch: measurement line, statistic query, split,
// field-count test and conversion of the chosen fields.

#include "TransmitterFetch.h"

#include "GsmBus.h"

#include "../platform/CLocale.h"

#include <cmath>

namespace talvane {
namespace tx {
namespace {

const char kAverage[] = ":CALC:MAV?";

double Convert(double number, Conversion conversion)
{
    switch (conversion) {
    case Conversion::NonZero:
        return number != 0.0 ? 1.0 : 0.0;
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
    if (m_float != nullptr)
        *m_float = static_cast<float>(value);
    else if (m_double != nullptr)
        *m_double = value;
    else if (m_int != nullptr)
        *m_int = static_cast<int>(value);  // indicators only: 0 or 1
}

bool SendMeasurement(GSMWT4400& driver, const char* format, int count, Send how, char* reply, int size)
{
    if (how == Send::Write)
        return gsm::WriteFormatted(driver, format, count);
    return gsm::HasManager(driver) && FormatLine(driver.m_szCmd, sizeof driver.m_szCmd, format, count) &&
           gsm::Query(driver, driver.m_szCmd, reply, size);
}

bool ReadStatistic(GSMWT4400& driver, const char* query, char* reply, CString& text)
{
    if (!gsm::Query(driver, query, reply, kReplySize))
        return false;
    text.Format("%s", reply);
    return true;
}

bool MeasureStatistic(GSMWT4400& driver, const char* format, int count, Send how, const char* statistic,
                      CString& text, bool checkConnection)
{
    char reply[kReplySize + 1] = {};
    if (!SendMeasurement(driver, format, count, how, reply, kReplySize))
        return false;
    if (checkConnection && driver.Func_CheckConnStatus() == 0)
        return false;
    return ReadStatistic(driver, statistic, reply, text);
}

long long GroupBase(int slot, int groupSize) { return (static_cast<long long>(slot) - 1) * groupSize; }

long long LayoutMinimum(const GSMWT4400& driver, const ArrayLayout& layout)
{
    return static_cast<long long>(driver.m_nMultiSlot) * layout.groupSize;
}

bool StoreFields(const exchange::ReplyFields& fields, long long minimum, long long base, const FieldMap& map,
                 Outs outs)
{
    const long long size = fields.Count();
    if (base < 0 || size < minimum || size < base + map.extent)
        return false;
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
        outs.begin()[field.out].Store(Convert(number, field.conversion));
    }
    return true;
}

int FetchAveraged(GSMWT4400& driver, const ArrayLayout& layout, const FieldMap& map, int slot, Outs outs,
                  bool checkConnection)
{
    CString text;
    if (!MeasureStatistic(driver, layout.format, driver.*layout.count, Send::Query, kAverage, text, checkConnection))
        return 0;
    const exchange::ReplyFields fields(text);
    return StoreFields(fields, LayoutMinimum(driver, layout), GroupBase(slot, layout.groupSize), map, outs) ? 1 : 0;
}

int RunUntilComplete(GSMWT4400& driver, const ArrayLayout& layout, const FieldMap& map, Outs outs)
{
    const long long minimum = LayoutMinimum(driver, layout);
    CString text;
    exchange::ReplyFields fields;
    // A counter that is not positive allows no further attempt, so a negative
    // retry count cannot keep the tester measuring without end.
    for (int further = driver.m_nRetryCount;; --further) {
        text.Empty();
        if (!MeasureStatistic(driver, layout.format, driver.*layout.count, Send::Write, kAverage, text))
            return 0;
        fields.Split(text);
        if (StoreFields(fields, minimum, 0, map, outs))
            return 1;
        if (further <= 0)
            return 0;
    }
}

}  // namespace tx
}  // namespace talvane
