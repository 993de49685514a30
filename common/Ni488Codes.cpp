// The mnemonics of the NI-488.2 error codes.

#include "Ni488Codes.h"

#include <cerrno>
#include <cstdlib>

namespace talvane_driver {
namespace {

constexpr int kMostNamed = 20;
const char* const kMnemonics[kMostNamed + 1] = {"EDVR", "ECIC", "ENOL", "EADR", "EARG", "ESAC", "EABO",
                                                "ENEB", "EDMA", "E9",   "EOIP", "ECAP", "EFSO", "E13",
                                                "EBUS", "ESTB", "ESRQ", "E17",  "E18",  "E19",  "ETAB"};

}  // namespace

std::string Mnemonic(int error)
{
    return error >= 0 && error <= kMostNamed ? kMnemonics[error] : "E" + std::to_string(error);
}

bool ErrorOfMnemonic(const std::string& mnemonic, int& error)
{
    for (int code = 0; code <= kMostNamed; ++code) {
        if (mnemonic == kMnemonics[code]) {
            error = code;
            return true;
        }
    }
    // A code beyond the table, as a driver may report one: "E<n>".
    if (mnemonic.size() < 2 || mnemonic.size() > 12 || mnemonic[0] != 'E')
        return false;
    const std::string digits = mnemonic.substr(1);
    if (!(digits[0] == '-' || (digits[0] >= '0' && digits[0] <= '9')))
        return false;
    char* stop = nullptr;
    errno = 0;
    const long code = std::strtol(digits.c_str(), &stop, 10);
    if (errno != 0 || *stop != '\0' || (code >= 0 && code <= kMostNamed) || code < -2147483647L ||
        code > 2147483647L)
        return false;
    error = static_cast<int>(code);
    return true;
}

}  // namespace talvane_driver
