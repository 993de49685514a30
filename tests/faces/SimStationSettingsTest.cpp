// The simulated station driver's settings as a host sets them in the
// environment: unset and empty variables take their defaults, values in range
// are taken as given, and anything else is refused with a message that names
// the variable, the value and what it may be.

#include <drivers/simstation/Settings.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using testing::HasSubstr;

using Variables = std::map<std::string, std::string>;

// The returned lookup holds a reference to the map and hands out pointers into its strings, so the
// map must outlive the lookup and stay unchanged while ReadSettings runs. An absent name gives
// nullptr and a variable set to nothing gives "", which keeps unset and empty apart.
simstation::Lookup From(const Variables& variables)
{
    return [&variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
}

// One environment that must be accepted, with the settings expected from it. A row states the
// expected value of each field, including those whose variables it leaves out, so a variable that
// disturbed another field would show.
struct Taken {
    Variables variables;
    int address;
    const char* scenario;
    unsigned long seed;
    bool virtualTime;
};

TEST(SimStationSettings, TakesDefaultsAndValuesInRange)
{
    // The first two rows fix the defaults, address 4, scenario normal, seed 1 and real time, for
    // unset and for empty variables alike. The address rows cover both ends, 0 and 30, and show
    // that leading zeros are accepted: "007" gives 7. The largest seed, 4294967295, is 2^32 - 1
    // and so still fits an unsigned long of 32 bits.
    const Taken cases[] = {
        {{}, 4, "normal", 1, false},
        {{{"TALVANE_SIM_ADDRESS", ""}, {"TALVANE_SIM_SCENARIO", ""}, {"TALVANE_SIM_SEED", ""}, {"TALVANE_SIM_TIME", ""}},
         4, "normal", 1, false},
        {{{"TALVANE_SIM_ADDRESS", "0"}}, 0, "normal", 1, false},
        {{{"TALVANE_SIM_ADDRESS", "7"}}, 7, "normal", 1, false},
        {{{"TALVANE_SIM_ADDRESS", "30"}}, 30, "normal", 1, false},
        {{{"TALVANE_SIM_ADDRESS", "007"}}, 7, "normal", 1, false},
        {{{"TALVANE_SIM_SEED", "0"}}, 4, "normal", 0, false},
        {{{"TALVANE_SIM_SEED", "4294967295"}}, 4, "normal", 4294967295UL, false},
        {{{"TALVANE_SIM_SCENARIO", "no-board"}}, 4, "no-board", 1, false},
        {{{"TALVANE_SIM_SCENARIO", "slow"}, {"TALVANE_SIM_SEED", "42"}}, 4, "slow", 42, false},
        {{{"TALVANE_SIM_TIME", "real"}}, 4, "normal", 1, false},
        {{{"TALVANE_SIM_TIME", "virtual"}}, 4, "normal", 1, true},
    };
    for (const Taken& c : cases) {
        // The trace spells out the row's variables, since the rows have no names of their own. It
        // stays blank for the row that sets nothing.
        std::string trace;
        for (const auto& variable : c.variables)
            trace += variable.first + "=\"" + variable.second + "\" ";
        SCOPED_TRACE(trace);
        // Settings and error are new for each row, so nothing taken from an earlier row can pass
        // for a default.
        simstation::Settings settings;
        std::string error;
        // A refusal ends the whole test here, because the settings have no expected values after
        // one; the message from ReadSettings is printed as the reason.
        ASSERT_TRUE(simstation::ReadSettings(From(c.variables), settings, error)) << error;
        EXPECT_EQ(settings.address, c.address);
        EXPECT_EQ(settings.scenario.name, c.scenario);
        EXPECT_EQ(settings.scenario.seed, c.seed);
        EXPECT_EQ(settings.virtualTime, c.virtualTime);
    }
}

// A scenario chosen by name sets fields such as edgeOption, while the seed comes from its own
// variable. Seed 9 differs from the default 1, so a scenario that overwrote the seed would be
// caught.
TEST(SimStationSettings, NamedScenarioBringsItsFaultsAndKeepsTheSeed)
{
    const Variables variables = {{"TALVANE_SIM_SCENARIO", "no-edge"}, {"TALVANE_SIM_SEED", "9"}};
    simstation::Settings settings;
    std::string error;
    ASSERT_TRUE(simstation::ReadSettings(From(variables), settings, error)) << error;
    EXPECT_FALSE(settings.scenario.edgeOption);
    EXPECT_EQ(settings.scenario.seed, 9u);
}

TEST(SimStationSettings, HandsetSerialAndUnknownPathLossOutliveTheScenarioThatANameBuilds)
{
    // The last row is the one that matters most: it names a scenario together with a serial and a
    // loss, and both must still be there after the scenario has been built. Its "2." also shows
    // that a decimal point needs no digit after it. The quoted serial shows that blanks,
    // semicolons and apostrophes inside a serial are kept as given.
    const struct {
        Variables variables;
        const char* serial;
        double loss;
    } kCases[] = {
        {{}, "", 0.0},
        {{{"TALVANE_SIM_HANDSET_SERIAL", ""}, {"TALVANE_SIM_PATH_LOSS", ""}}, "", 0.0},
        {{{"TALVANE_SIM_HANDSET_SERIAL", "HS-000017"}}, "HS-000017", 0.0},
        {{{"TALVANE_SIM_HANDSET_SERIAL", "IMEI 35-209900-176148-1; 'quoted'"}}, "IMEI 35-209900-176148-1; 'quoted'", 0.0},
        {{{"TALVANE_SIM_PATH_LOSS", "0.8"}}, "", 0.8},
        {{{"TALVANE_SIM_PATH_LOSS", "0"}}, "", 0.0},
        {{{"TALVANE_SIM_PATH_LOSS", "60"}}, "", 60.0},
        {{{"TALVANE_SIM_PATH_LOSS", "2."}, {"TALVANE_SIM_SCENARIO", "no-edge"}, {"TALVANE_SIM_HANDSET_SERIAL", "A"}}, "A", 2.0},
    };
    for (const auto& c : kCases) {
        // Two rows share the trace of the empty serial with loss 0, the unset one and the empty
        // one, because both must end in the same defaults.
        SCOPED_TRACE(std::string(c.serial) + " " + std::to_string(c.loss));
        simstation::Settings settings;
        std::string error;
        ASSERT_TRUE(simstation::ReadSettings(From(c.variables), settings, error)) << error;
        EXPECT_EQ(settings.scenario.handsetSerial, c.serial);
        EXPECT_DOUBLE_EQ(settings.scenario.unknownPathLoss, c.loss);
    }
}

// One variable with a value that must be refused. The text in says is only a part of the message,
// so a row may give its start, its end or the whole of it.
struct Refused {
    const char* name;
    const char* value;
    const char* says;
};

TEST(SimStationSettings, RefusesWhatDoesNotFitNamingTheVariableAndWhatItMayBe)
{
    // Several values would pass under a looser parser. 18446744073709551620 is 2^64 + 4 and would
    // wrap to the valid address 4, and 4294967296 is 2^32 and would wrap to seed 0. "1e1" would be
    // 10 dB, within range, but exponents are not taken. A line break in a value must appear in the
    // message as a backslash and an n. The last serial has 65 characters, one more than allowed.
    const Refused cases[] = {
        {"TALVANE_SIM_ADDRESS", "31", "TALVANE_SIM_ADDRESS=\"31\" is no GPIB primary address (0 to 30)"},
        {"TALVANE_SIM_ADDRESS", "-1", "TALVANE_SIM_ADDRESS=\"-1\" is no GPIB primary address"},
        {"TALVANE_SIM_ADDRESS", "4x", "TALVANE_SIM_ADDRESS=\"4x\" is no GPIB primary address"},
        {"TALVANE_SIM_ADDRESS", " 4", "TALVANE_SIM_ADDRESS=\" 4\" is no GPIB primary address"},
        {"TALVANE_SIM_ADDRESS", "18446744073709551620", "is no GPIB primary address"},
        {"TALVANE_SIM_SEED", "4294967296", "TALVANE_SIM_SEED=\"4294967296\" is no seed (a whole number from 0 to 4294967295)"},
        {"TALVANE_SIM_SEED", "1.5", "TALVANE_SIM_SEED=\"1.5\" is no seed"},
        {"TALVANE_SIM_SEED", "+1", "TALVANE_SIM_SEED=\"+1\" is no seed"},
        {"TALVANE_SIM_SCENARIO", "no-such", "TALVANE_SIM_SCENARIO=\"no-such\" names no scenario; the scenarios are normal, "},
        {"TALVANE_SIM_SCENARIO", "NORMAL", "TALVANE_SIM_SCENARIO=\"NORMAL\" names no scenario"},
        {"TALVANE_SIM_SCENARIO", "bad\nname", "TALVANE_SIM_SCENARIO=\"bad\\nname\" names no scenario"},
        {"TALVANE_SIM_TIME", "Virtual", "TALVANE_SIM_TIME=\"Virtual\" is neither real nor virtual"},
        {"TALVANE_SIM_TIME", "fast", "TALVANE_SIM_TIME=\"fast\" is neither real nor virtual"},
        {"TALVANE_SIM_PATH_LOSS", "-0.8", "TALVANE_SIM_PATH_LOSS=\"-0.8\" is no path loss (dB from 0 to 60, such as 0.8)"},
        {"TALVANE_SIM_PATH_LOSS", "0,8", "TALVANE_SIM_PATH_LOSS=\"0,8\" is no path loss"},
        {"TALVANE_SIM_PATH_LOSS", "1e1", "TALVANE_SIM_PATH_LOSS=\"1e1\" is no path loss"},
        {"TALVANE_SIM_PATH_LOSS", "60.5", "TALVANE_SIM_PATH_LOSS=\"60.5\" is no path loss"},
        {"TALVANE_SIM_PATH_LOSS", "0.8.1", "is no path loss"},
        {"TALVANE_SIM_PATH_LOSS", ".", "is no path loss"},
        {"TALVANE_SIM_HANDSET_SERIAL", " HS-1", "TALVANE_SIM_HANDSET_SERIAL=\" HS-1\" is no handset serial"},
        {"TALVANE_SIM_HANDSET_SERIAL", "HS\n1", "TALVANE_SIM_HANDSET_SERIAL=\"HS\\n1\" is no handset serial"},
        {"TALVANE_SIM_HANDSET_SERIAL", "01234567890123456789012345678901234567890123456789012345678901234",
         "is no handset serial (printable ASCII without blanks at its ends, at most 64 characters)"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const Variables variables = {{c.name, c.value}};
        simstation::Settings settings;
        // Address 12 is neither the default 4 nor a value in the table, so a refused read that
        // reset or partly filled the settings would be noticed below.
        settings.address = 12;
        std::string error;
        EXPECT_FALSE(simstation::ReadSettings(From(variables), settings, error));
        EXPECT_THAT(error, HasSubstr(c.says));
        EXPECT_EQ(settings.address, 12) << "settings changed by a refused read";
    }
}

TEST(SimStationSettings, UnknownScenarioNamesEveryValidOne)
{
    const Variables variables = {{"TALVANE_SIM_SCENARIO", "no-such"}};
    simstation::Settings settings;
    std::string error;
    ASSERT_FALSE(simstation::ReadSettings(From(variables), settings, error));
    // The names come from the scenario list itself, so a scenario added there is checked here
    // without a change to this test.
    for (const auto& entry : sim::ScenarioList())
        EXPECT_THAT(error, HasSubstr(entry.first));
}

}  // namespace
