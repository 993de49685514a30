// The driver faces' settings reader on arbitrary settings: the input's first
// line is a variable's value (bytes up to the first NUL, as the environment
// holds them), read back as a whole number under bounds taken from the rest,
// and quoted for a message, which reads back to the value.

#include <common/CallLine.h>
#include <common/FaceSettings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string value = input.substr(0, input.find('\n')).c_str();
    const talvane_common::SettingsReader settings([&value](const char*) { return value.c_str(); });
    const std::string read = settings.Value("TALVANE_SIM_SEED", "1");
    if (read != (value.empty() ? "1" : value))
        std::abort();

    const unsigned long long bounds[] = {0, 1, 9, 10, 65535, 4294967295ULL, 18446744073709551615ULL,
                                         size > 0 ? data[size - 1] * 1000ULL : 7};
    for (unsigned long long most : bounds) {
        unsigned long long number = 0;
        if (talvane_common::WholeNumber(value, most, number) &&
            (number > most || value.find_first_not_of("0123456789") != std::string::npos))
            std::abort();
    }

    const std::string quoted = talvane_common::QuotedSetting("TALVANE_SIM_SEED", value);
    std::size_t position = std::string("TALVANE_SIM_SEED=").size();
    std::string back;
    if (!talvane_common::Unquote(quoted, position, back) || back != value || position != quoted.size())
        std::abort();
    return 0;
}
