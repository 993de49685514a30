// ISO 8601 to microseconds UTC, by the civil-calendar day count (proleptic
// Gregorian), so that no time zone of the machine enters.

#include "Time.h"

namespace talvane_results {
namespace {

// A cursor that only moves forward. A Take that fails leaves it where it was, but a Digits that
// fails has already passed the digits before the bad character, so the parser gives up then rather
// than trying another form.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}
    bool AtEnd() const { return m_at == m_text.size(); }
    bool Take(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool Digits(int count, int& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = Peek();
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
            ++m_at;
        }
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

// Counts the year from March, so that a leap day falls at its end, and in eras of 400 years, each
// 146097 days. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 +
// 135080 - 719468 gives 0.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d)
{
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted to round down: January of year
    // 0 has y = -1, which gives era -1 and yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<std::int64_t> ParseIsoTimeUs(std::string_view text)
{
    Reader in(text);
    int year = 0, month = 0, day = 0;
    if (!in.Digits(4, year) || !in.Take('-') || !in.Digits(2, month) || !in.Take('-') || !in.Digits(2, day))
        return std::nullopt;
    // The month is tested first, since DaysInMonth indexes its table with it.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    std::int64_t micro = 0;
    std::int64_t offsetS = 0;
    if (!in.AtEnd()) {
        if (!in.Take('T') && !in.Take(' '))
            return std::nullopt;
        if (!in.Digits(2, hour) || !in.Take(':') || !in.Digits(2, minute))
            return std::nullopt;
        if (in.Take(':')) {
            if (!in.Digits(2, second))
                return std::nullopt;
            if (in.Take('.') || in.Take(',')) {
                int digits = 0;
                while (in.Peek() >= '0' && in.Peek() <= '9') {
                    int digit = 0;
                    in.Digits(1, digit);
                    // Digits past the sixth are read but dropped, not rounded: ".1234567" gives
                    // 123456.
                    if (digits < 6)
                        micro = micro * 10 + digit;
                    ++digits;
                }
                if (digits == 0)
                    return std::nullopt;
                // Scales a short fraction up to microseconds: ".5" becomes 500000.
                for (int i = digits; i < 6; ++i)
                    micro *= 10;
            }
        }
        // Second 60 admits a leap second, which counts as the first second of the next minute.
        if (hour > 23 || minute > 59 || second > 60)
            return std::nullopt;
        if (in.Take('Z')) {
        } else if (in.Peek() == '+' || in.Peek() == '-') {
            const bool west = in.Peek() == '-';
            in.Take(in.Peek());
            int offsetHours = 0, offsetMinutes = 0;
            if (!in.Digits(2, offsetHours))
                return std::nullopt;
            // The colon is optional, so "+0530" and "+05:30" read alike.
            in.Take(':');
            if (!in.Digits(2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
                return std::nullopt;
            offsetS = (offsetHours * 3600 + offsetMinutes * 60) * (west ? -1 : 1);
        }
        if (!in.AtEnd())
            return std::nullopt;
    }
    // The offset is subtracted to reach UTC: 12:00+02:00 has offsetS 7200 and becomes 10:00.
    const std::int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetS;
    return seconds * 1000000 + micro;
}

}  // namespace talvane_results
