#pragma once
// The simulated handset's own test interface on talvane serve's
// --handset-port: one request a line, "PCL N", which sets the power control
// level the handset transmits at in non-signalling test mode, answered "OK"
// (else "ERR ...").

#include "ClientSession.h"

#include <functional>
#include <string>

namespace talvane_cli {

class HandsetSession : public ClientSession {
public:
    explicit HandsetSession(std::function<void(long)> setLevel) : m_setLevel(std::move(setLevel)) {}
    Answer Line(const std::string& line) override;

private:
    std::function<void(long)> m_setLevel;
};

}  // namespace talvane_cli
