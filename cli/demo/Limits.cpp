// The demo's limit file: the one compiled in, or one a station gives.

#include "Limits.h"

#include <cstddef>
#include <fstream>
#include <iterator>

namespace talvane_cli {

// The bytes of cli/demo/limits.json (cmake/EmbedFile.cmake).
extern const unsigned char kDemoLimitFile[];
extern const std::size_t kDemoLimitFileSize;

std::string_view BuiltInLimitText()
{
    return std::string_view(reinterpret_cast<const char*>(kDemoLimitFile), kDemoLimitFileSize);
}

const talvane_results::LimitSet& BuiltInLimits()
{
    // The file of the tree, checked by its test: it parses.
    static const talvane_results::LimitSet limits = talvane_results::ParseLimitSet(BuiltInLimitText());
    return limits;
}

bool LoadLimits(const std::string& path, DemoLimits& limits, std::string& error)
{
    DemoLimits loaded;
    loaded.path = path;
    if (path.empty()) {
        loaded.text = std::string(BuiltInLimitText());
        loaded.set = BuiltInLimits();
        limits = std::move(loaded);
        return true;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "--limits " + path + ": cannot read it";
        return false;
    }
    loaded.text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "--limits " + path + ": cannot read it";
        return false;
    }
    try {
        loaded.set = talvane_results::ParseLimitSet(loaded.text);
    } catch (const talvane_results::LimitSetError& refused) {
        error = "--limits " + path + ": " + refused.what();
        return false;
    }
    for (const talvane_results::Limit& planned : BuiltInLimits().limits) {
        const talvane_results::Limit* given = loaded.set.Find(planned.name);
        if (!given) {
            error = "--limits " + path + ": no limit for " + planned.name + ", which the plan measures";
            return false;
        }
        if (given->unit != planned.unit) {
            error = "--limits " + path + ": " + planned.name + " in '" + given->unit + "', which the plan measures in '" +
                    planned.unit + "'";
            return false;
        }
    }
    limits = std::move(loaded);
    return true;
}

}  // namespace talvane_cli
