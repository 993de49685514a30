// A handset request and its answer.

#include "HandsetSession.h"

#include <cli/Words.h>

#include <sstream>

namespace talvane_cli {
namespace {

constexpr int kMostLevel = 31;
constexpr std::size_t kMostLevelDigits = 2;

}  // namespace

Answer HandsetSession::Line(const std::string& line)
{
    std::istringstream words(line);
    std::string word;
    std::string level;
    std::string more;
    words >> word >> level;
    int value = 0;
    const bool fits = word == "PCL" && !(words >> more) && level.size() <= kMostLevelDigits &&
                      WholeNumber(level, 0, kMostLevel, value);
    if (!fits)
        return Answer{"ERR the handset takes PCL N, a power control level from 0 to 31\n", 0};
    m_setLevel(value);  // under the bus lock, as a driver call
    return Answer{"OK\n", 0};
}

}  // namespace talvane_cli
