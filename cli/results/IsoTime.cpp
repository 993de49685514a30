// ISO 8601 times read by hand: the calendar's days counted from 1970 (the
// proleptic Gregorian calendar, as civil time is), so that no local zone of
// the host or of its C library enters.

#include "IsoTime.h"

#include <cctype>

namespace talvane_cli {
namespace {

// Days from 1970-01-01 to the date.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day)
{
    // The year is made to begin in March, so that the leap day falls at its end. January and
    // February therefore belong to the year before: 1970-01-01 is counted in 1969.
    year -= month <= 2;
    // Integer division rounds toward zero, so a negative year is shifted first. January of year 0
    // becomes year -1, and (-1 - 399) / 400 gives era -1 as needed.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Gives the day within the March year, from 0: 1 March gives 2 / 5 = 0, 1 April (153 + 2) / 5
    // = 31.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool IsLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A cursor over the text that only moves forward. It keeps a reference, so the text must outlive
// it. Take leaves the position alone when the character differs, but Digits may have consumed some
// digits before it fails, so a caller gives up then.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}
    bool Digits(std::size_t count, int& value)
    {
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (at_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[at_])))
                return false;
            value = value * 10 + (text_[at_++] - '0');
        }
        return true;
    }
    bool Take(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool DigitNext() const { return at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])); }
    bool End() const { return at_ == text_.size(); }

private:
    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<std::int64_t> IsoTimeUs(const std::string& text)
{
    Reader in(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!in.Digits(4, year) || !in.Take('-') || !in.Digits(2, month) || !in.Take('-') || !in.Digits(2, day))
        return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month's range is tested first because it indexes kDays. A leap February gets one day
    // more.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && IsLeap(year)))
        return std::nullopt;
    std::int64_t micros = 0;
    int zoneMinutes = 0;
    if (!in.End()) {
        // A date alone skips this whole block and means midnight UTC.
        if (!in.Take('T') && !in.Take(' '))
            return std::nullopt;
        if (!in.Digits(2, hour) || !in.Take(':') || !in.Digits(2, minute))
            return std::nullopt;
        if (in.Take(':')) {
            if (!in.Digits(2, second))
                return std::nullopt;
            if (in.Take('.') || in.Take(',')) {
                if (!in.DigitNext())
                    return std::nullopt;
                // The first digit counts 100000 us, so ".5" gives 500000. After six digits the
                // scale is 0 and further digits are read but add nothing.
                std::int64_t scale = 100000;
                while (in.DigitNext()) {
                    int digit = 0;
                    in.Digits(1, digit);
                    micros += digit * scale;
                    scale /= 10;
                }
            }
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        if (in.Take('Z')) {
        } else if (!in.End()) {
            const bool east = in.Take('+');
            if (!east && !in.Take('-'))
                return std::nullopt;
            int zoneHour = 0, zoneMinute = 0;
            if (!in.Digits(2, zoneHour))
                return std::nullopt;
            // The colon is optional, so the result is ignored: "+0530" and "+05:30" read alike.
            in.Take(':');
            if (!in.Digits(2, zoneMinute) || zoneHour > 23 || zoneMinute > 59)
                return std::nullopt;
            zoneMinutes = (east ? 1 : -1) * (zoneHour * 60 + zoneMinute);
        }
    }
    if (!in.End())
        return std::nullopt;
    // The zone is subtracted to reach UTC: 06:30+02:00 has zoneMinutes 120 and becomes 04:30.
    const std::int64_t seconds =
        DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - zoneMinutes * 60LL;
    return seconds * 1000000 + micros;
}

}  // namespace talvane_cli
