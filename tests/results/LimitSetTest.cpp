// The limit file: a good file read whole, each bad file refused with its
// first bad key named, and a value judged by one limit.

#include <results/LimitSet.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace talvane_results {
namespace {

TEST(LimitSet, GoodFileIsReadWholeInItsOrder)
{
    const LimitSet set = ParseLimitSet(R"({"name": "gsm-900", "version": "3", "limits": [
        {"name": "phase_error_rms", "low": null, "high": 5.0, "unit": "deg", "source": "3GPP TS 45.005 4.6.1"},
        {"name": "rxlev_error", "low": -4, "high": 4, "unit": "dB", "source": ""},
        {"name": "origin_offset", "low": 30, "high": null, "unit": "dB", "source": "4.6.2"}]})");
    EXPECT_EQ(set.name, "gsm-900");
    EXPECT_EQ(set.version, "3");
    ASSERT_EQ(set.limits.size(), 3u);
    EXPECT_EQ(set.limits[0].name, "phase_error_rms");
    EXPECT_FALSE(set.limits[0].low);
    EXPECT_EQ(set.limits[0].high, 5.0);
    EXPECT_EQ(set.limits[0].unit, "deg");
    EXPECT_EQ(set.limits[0].source, "3GPP TS 45.005 4.6.1");
    EXPECT_EQ(set.limits[1].low, -4.0);
    EXPECT_EQ(set.limits[2].low, 30.0);
    EXPECT_FALSE(set.limits[2].high);
    ASSERT_NE(set.Find("rxlev_error"), nullptr);
    EXPECT_EQ(set.Find("rxlev_error")->unit, "dB");
    EXPECT_EQ(set.Find("no_such"), nullptr);
}

TEST(LimitSet, BadFileIsRefusedWithItsFirstBadKeyNamed)
{
    const std::string good = R"({"name": "s", "version": "1", "limits": [)";
    const std::string row = R"({"name": "a", "low": 1, "high": 2, "unit": "dB", "source": "x"})";
    struct Case {
        std::string text;
        std::string key;
        std::string says;
    } cases[] = {
        {"{", "", "not JSON"},
        {"[]", "", "not a JSON object"},
        {R"({"version": "1", "limits": []})", "name", "missing"},
        {R"({"name": "s", "limits": []})", "version", "missing"},
        {R"({"name": "s", "version": "1"})", "limits", "missing"},
        {R"({"name": 3, "version": "1", "limits": []})", "name", "not a string"},
        {R"({"name": "", "version": "1", "limits": []})", "name", "empty"},
        {R"({"name": "s", "version": 1, "limits": []})", "version", "not a string"},
        {R"({"name": "s", "version": "1", "limits": {}})", "limits", "not an array"},
        {R"({"name": "s", "version": "1", "limits": [], "extra": 1})", "extra", "not a key"},
        {R"({"name": "s", "name": "t", "version": "1", "limits": []})", "name", "given twice"},
        {good + row + R"(, {"name": "b", "low": 1, "high": 2, "high": 3, "unit": "", "source": ""}]})",
         "limits[1].high", "given twice"},
        {good + "3]}", "limits[0]", "not an object"},
        {good + row + R"(, {"name": "a", "low": 1, "high": 2, "unit": "dB", "source": "x"}]})", "limits[1].name",
         "twice"},
        {good + R"({"name": "a", "high": 2, "unit": "dB", "source": "x"}]})", "limits[0].low", "missing"},
        {good + R"({"name": "a", "low": "1", "high": 2, "unit": "dB", "source": "x"}]})", "limits[0].low",
         "not a number or null"},
        {good + R"({"name": "a", "low": 1, "high": true, "unit": "dB", "source": "x"}]})", "limits[0].high",
         "not a number or null"},
        {good + R"({"name": "a", "low": null, "high": null, "unit": "dB", "source": "x"}]})", "limits[0].low",
         "both null"},
        {good + R"({"name": "a", "low": 3, "high": 2, "unit": "dB", "source": "x"}]})", "limits[0].low",
         "above high"},
        {good + R"({"name": "a", "low": 1, "high": 2, "unit": null, "source": "x"}]})", "limits[0].unit",
         "not a string"},
        {good + R"({"name": "a", "low": 1, "high": 2, "unit": "dB", "source": "x", "hihg": 3}]})",
         "limits[0].hihg", "not a key"},
        {good + R"({"name": "", "low": 1, "high": 2, "unit": "dB", "source": "x"}]})", "limits[0].name", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseLimitSet(c.text);
            ADD_FAILURE() << "taken";
        } catch (const LimitSetError& error) {
            EXPECT_EQ(error.Key(), c.key);
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
            if (!c.key.empty()) {
                EXPECT_EQ(std::string(error.what()).rfind(c.key + ": ", 0), 0u) << error.what();
            }
        }
    }
}

TEST(LimitSet, ValueIsJudgedOnEachSideThatIsSet)
{
    const double inf = std::numeric_limits<double>::infinity();
    const Limit both{"a", -4.0, 4.0, "dB", ""};
    const Limit upper{"b", std::nullopt, 5.0, "deg", ""};
    const Limit lower{"c", 30.0, std::nullopt, "dB", ""};
    const Limit exact{"d", 1.0, 1.0, "", ""};
    struct Case {
        const Limit* limit;
        double value;
        bool passes;
    } cases[] = {
        {&both, -4.0, true}, {&both, 4.0, true}, {&both, 4.000001, false}, {&both, -4.5, false},
        {&upper, -1e300, true}, {&upper, 5.0, true}, {&upper, 5.1, false}, {&upper, -inf, false},
        {&lower, 30.0, true}, {&lower, 29.9, false}, {&lower, inf, false}, {&lower, std::nan(""), false},
        {&exact, 1.0, true}, {&exact, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit->name + " " + std::to_string(c.value));
        EXPECT_EQ(Passes(*c.limit, c.value), c.passes);
    }
}

TEST(LimitSet, FileThatCannotBeReadIsNamed)
{
    try {
        ReadLimitSet("/no/such/limits.json");
        ADD_FAILURE() << "taken";
    } catch (const LimitSetError& error) {
        EXPECT_NE(std::string(error.what()).find("/no/such/limits.json: "), std::string::npos);
    }
    const std::string path = ::testing::TempDir() + "limit-set-test.json";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(R"({"name": "s", "version": "1", "limits": [{"name": "a"}]})", file);
    std::fclose(file);
    try {
        ReadLimitSet(path);
        ADD_FAILURE() << "taken";
    } catch (const LimitSetError& error) {
        EXPECT_EQ(error.Key(), "limits[0].low");
        EXPECT_EQ(std::string(error.what()), path + ": limits[0].low: missing");
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace talvane_results
