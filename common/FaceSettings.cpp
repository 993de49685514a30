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
    // A string cannot be built from null, so an unset variable becomes empty here, and callers
    // cannot tell it from one set to nothing.
    const char* text = m_lookup(name);
    return std::string(text ? text : "");
}

std::string SettingsReader::Value(const char* name, const std::string& otherwise) const
{
    const std::string value = Value(name);
    return value.empty() ? otherwise : value;
}

std::string QuotedSetting(const char* name, const std::string& value) { return std::string(name) + "=" + Quote(value); }

bool FaceWarning::Once(const std::string& text)
{
    if (m_saidOnce)
        return false;
    m_saidOnce = true;
    return Say(text);
}

bool FaceWarning::OnChange(const std::string& text)
{
    // The flag is needed beside the text: without it an empty first text would equal the initial
    // m_said and go unsaid.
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
