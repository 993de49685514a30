#pragma once
// A host process that selected a locale whose decimal point is a comma, as a
// host on a station in a plant that writes 1,5 for one and a half may have: the
// number tests select one for their own lifetime and put the C locale back.
// de_DE.UTF-8 on Linux (CI builds it with localedef), German_Germany.1252 on
// Windows (wine has it built in). Where CI sets TALVANE_REQUIRE_LOCALE, a
// machine without such a locale fails those tests instead of skipping them.

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace talvane_test {

class DecimalCommaLocale {
public:
    DecimalCommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"}) {
            // Taken only when its radix point really is the comma.
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                m_selected = true;
                return;
            }
        }
        std::setlocale(LC_ALL, "C");
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, "C"); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool Selected() const { return m_selected; }
    // True where the machine must have such a locale (CI).
    static bool Required()
    {
        const char* required = std::getenv("TALVANE_REQUIRE_LOCALE");
        return required && *required && std::strcmp(required, "0") != 0;
    }

private:
    bool m_selected = false;
};

}  // namespace talvane_test
