#pragma once
// A host process that selected a locale whose decimal point is not the C
// locale's, as a host on a station in a plant that writes 1,5 for one and a
// half may have: the number tests select one for their own lifetime and put
// the C locale back. The decimal comma is de_DE.UTF-8 on Linux (CI builds it
// with localedef) and German_Germany.1252 on Windows (wine has it built in);
// a decimal point of two bytes, the Arabic one (U+066B), is ps_AF.UTF-8 on
// Linux. Where CI sets TALVANE_REQUIRE_LOCALE, a machine without the locale
// fails those tests instead of skipping them.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace talvane_test {

class HostLocale {
public:
    // Selects the first of names whose decimal point really is radix.
    HostLocale(std::initializer_list<const char*> names, const char* radix)
    {
        for (const char* name : names) {
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, radix) == 0) {
                m_selected = true;
                return;
            }
        }
        std::setlocale(LC_ALL, "C");
    }
    ~HostLocale() { std::setlocale(LC_ALL, "C"); }
    HostLocale(const HostLocale&) = delete;
    HostLocale& operator=(const HostLocale&) = delete;

    bool Selected() const { return m_selected; }
    // True where the machine must have the locale (CI).
    static bool Required()
    {
        const char* required = std::getenv("TALVANE_REQUIRE_LOCALE");
        return required && *required && std::strcmp(required, "0") != 0;
    }

private:
    bool m_selected = false;
};

class DecimalCommaLocale : public HostLocale {
public:
    DecimalCommaLocale() : HostLocale({"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"}, ",") {}
};

class ArabicRadixLocale : public HostLocale {
public:
    ArabicRadixLocale() : HostLocale({"ps_AF.UTF-8", "ps_AF.utf8"}, "\xd9\xab") {}
};

// For a test whose locale could not be selected: a failure where CI requires
// the locale, a skip elsewhere. The test returns at once after it.
inline void LocaleMissing(const char* which)
{
    if (HostLocale::Required())
        ADD_FAILURE() << "TALVANE_REQUIRE_LOCALE is set, and no " << which << " can be selected";
    else
        GTEST_SKIP() << "no " << which << " on this machine";
}

}  // namespace talvane_test
