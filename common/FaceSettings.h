#pragma once
// Reading a driver face's settings, the TALVANE_* variables of the host's
// environment: one way for every face (the simulated station, trace, replay,
// LAN), through a look-up that a test can hand in instead of the
// environment; the variable and its value quoted as a message names them;
// its numbers read as Numbers.h reads them; and a warning on standard error that
// the face says once in the process, or once for each different thing it has
// to say.

#include "Numbers.h"

#include <functional>
#include <string>
#include <utility>

namespace talvane_common {

// The value of a variable, or null when it is not set.
using SettingLookup = std::function<const char*(const char* name)>;

// The host's environment.
const char* EnvironmentSetting(const char* name);

class SettingsReader {
public:
    explicit SettingsReader(SettingLookup lookup = &EnvironmentSetting) : m_lookup(std::move(lookup)) {}

    // The value; empty when the variable is unset.
    std::string Value(const char* name) const;
    // The value, or otherwise when the variable is unset or empty.
    std::string Value(const char* name, const std::string& otherwise) const;

private:
    SettingLookup m_lookup;
};

// NAME="value", the value quoted as a transcript line quotes bytes.
std::string QuotedSetting(const char* name, const std::string& value);

// A warning of a face on standard error, a line of its own flushed at once.
class FaceWarning {
public:
    // Says the text the first time only; true when it was said now.
    bool Once(const std::string& text);
    // Says the text unless it is what was said last; Forget lets the next
    // one be said, whatever it is.
    bool OnChange(const std::string& text);
    void Forget()
    {
        m_said.clear();
        m_saidOnce = false;
    }

private:
    bool Say(const std::string& text);

    std::string m_said;
    bool m_saidOnce = false;
};

}  // namespace talvane_common
