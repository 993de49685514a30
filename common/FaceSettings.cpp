// Reading the settings of a driver face.

#include "FaceSettings.h"

#include "CallLine.h"

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace talvane_common {

const char* EnvironmentSetting(const char* name) { return std::getenv(name); }

std::string SettingsReader::Value(const char* name) const
{
    const char* text = m_lookup(name);
    return std::string(text ? text : "");
}

std::string SettingsReader::Value(const char* name, const std::string& otherwise) const
{
    const std::string value = Value(name);
    return value.empty() ? otherwise : value;
}

std::string QuotedSetting(const char* name, const std::string& value) { return std::string(name) + "=" + Quote(value); }

bool WholeNumber(const std::string& text, unsigned long long most, unsigned long long& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (digit > most || value > (most - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

bool DecimalNumber(const std::string& text, double most, double& value)
{
    std::size_t digits = 0, points = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    if (digits == 0 || points > 1)
        return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double read = 0.0;
    if (!(in >> read) || read > most)
        return false;
    value = read;
    return true;
}

bool FaceWarning::Once(const std::string& text)
{
    if (m_saidOnce)
        return false;
    m_saidOnce = true;
    return Say(text);
}

bool FaceWarning::OnChange(const std::string& text)
{
    if (m_saidOnce && text == m_said)
        return false;
    m_saidOnce = true;
    m_said = text;
    return Say(text);
}

bool FaceWarning::Say(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return true;
}

}  // namespace talvane_common
