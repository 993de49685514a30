// The exchange layer's pieces that need no bus: a reply read as fields.

#include <src/exchange/ReplyFields.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using talvane::exchange::ReplyFields;

TEST(ReplyFields, FieldIAsANumberOrNoFieldAtAll)
{
    struct Case {
        const char* reply;
        long long index;
        bool present;
        double value;
    };
    const Case cases[] = {
        {"1.5,-2.25,30", 0, true, 1.5},
        {"1.5,-2.25,30", 2, true, 30.0},
        {"1.5,-2.25,30", 3, false, 0.0},
        {"1.5,-2.25,30", -1, false, 0.0},
        {"a,,7", 1, true, 0.0},          // an empty field keeps its place and reads as 0
        {"a,,7", 2, true, 7.0},
        {"7,", 1, false, 0.0},           // nothing after the last comma is no field
        {"", 0, false, 0.0},             // an empty reply holds no field
        {" -12.5dBm,x", 0, true, -12.5}, // the lenient atof: blanks skipped, a unit ignored
        {"9999,1e400", 1, true, HUGE_VAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " field " + std::to_string(c.index));
        const ReplyFields fields(c.reply);
        double value = -1.0;
        EXPECT_EQ(fields.Number(c.index, value), c.present);
        EXPECT_EQ(value, c.present ? c.value : -1.0);  // untouched when absent
        float narrow = -1.0f;
        EXPECT_EQ(fields.Number(c.index, narrow), c.present);
        EXPECT_EQ(narrow, c.present ? static_cast<float>(c.value) : -1.0f);
    }
}

TEST(ReplyFields, HoldsCountsTheFieldsOfTheLastSplit)
{
    ReplyFields fields("1,2,3");
    EXPECT_EQ(fields.Count(), 3);
    EXPECT_TRUE(fields.Holds(3));
    EXPECT_FALSE(fields.Holds(4));
    fields.Split("1");
    EXPECT_EQ(fields.Count(), 1);
    EXPECT_TRUE(fields.Holds(0));
    EXPECT_TRUE(fields.Holds(-5));
}

}  // namespace
