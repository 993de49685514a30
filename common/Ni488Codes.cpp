// The mnemonics of the NI-488.2 error codes.

#include "Ni488Codes.h"

namespace talvane_common {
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
    // A code beyond the table, as a driver may report one: "E<n>", n above
    // the table in digits with no sign and no leading zero (NI-488.2 codes
    // are not negative).
    if (mnemonic.size() < 3 || mnemonic.size() > 11 || mnemonic[0] != 'E' || mnemonic[1] == '0')
        return false;
    long long code = 0;
    for (std::size_t i = 1; i < mnemonic.size(); ++i) {
        if (mnemonic[i] < '0' || mnemonic[i] > '9')
            return false;
        code = code * 10 + (mnemonic[i] - '0');
    }
    if (code <= kMostNamed || code > 2147483647LL)
        return false;
    error = static_cast<int>(code);
    return true;
}

}  // namespace talvane_common
