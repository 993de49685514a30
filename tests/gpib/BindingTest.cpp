// The run-time binding of the NI-488.2 driver, each scenario in a process of
// its own since the binding is process-wide: a driver that is absent and
// installed later, a driver whose status words carry the linux-gpib names,
// drivers that lack symbols, and the default driver that an empty setting
// leaves the loader to find.

#include <tests/support/BusTest.h>

#include <src/gpib/GpibDevice.h>
#include <src/gpib/GpibManager.h>
#include <src/gpib/Ni488.h>

#include <cstdlib>

using talvane_test::BusTest;
using testing::ElementsAre;

namespace {

namespace ni = talvane::ni;

[[maybe_unused]] void PointDriverAt(const char* path)
{
#if defined(_WIN32)
    _putenv_s("TALVANE_GPIB_LIBRARY", path);
#else
    setenv("TALVANE_GPIB_LIBRARY", path, 1);
#endif
}

[[maybe_unused]] std::string SimulatedDriver()
{
#if defined(_WIN32)
    return TALVANE_SIMBUS_NAME;  // found beside the program
#else
    return TALVANE_SIMBUS_PATH;
#endif
}

using Binding = BusTest;

#if defined(TALVANE_BINDING_PARTIAL) || defined(TALVANE_BINDING_DEFAULT)
// The partial driver with the status words is bound: its own descriptor, and
// the open stops at its missing ibtmo.
void ExpectOpenThroughThePartialDriver(CGpibManager& manager)
{
    EXPECT_FALSE(manager.OpenGpib());
    EXPECT_TRUE(ni::DriverBound());
    EXPECT_EQ(g_nGpibDevice, 7);
    EXPECT_EQ(ni::ibcntl, 127);
    EXPECT_THAT(sim::bus::Transcript(), ElementsAre("sleep 200", "msgbox \"Fail to Set Ibtmo()\""));
}
#endif

#if defined(TALVANE_BINDING_ABSENT)
TEST_F(Binding, AbsentDriverFailsEveryCallUntilItIsInstalled)
{
    CGpibManager manager;
    EXPECT_FALSE(manager.OpenGpib());
    EXPECT_EQ(g_nGpibDevice, -1);
    EXPECT_EQ(ni::ibsta, ni::kErr);
    EXPECT_EQ(ni::iberr, ni::EDVR);
    EXPECT_EQ(ni::ibcntl, 126);  // the code a Windows host sees: module not found
    EXPECT_EQ(ni::ibcnt, 126);
    EXPECT_FALSE(ni::DriverBound());
    EXPECT_FALSE(manager.SysWrite("*RST"));
    EXPECT_TRUE(Transcript().empty());  // no message box, no sleep, nothing reached a bus

    PointDriverAt(SimulatedDriver().c_str());
    EXPECT_TRUE(manager.OpenGpib());
    EXPECT_TRUE(ni::DriverBound());
    EXPECT_EQ(Transcript().front(), "ibdev 0 4 0 12 1 0");
    EXPECT_EQ(g_nGpibDevice, 1);
}
#endif

#if defined(TALVANE_BINDING_PLAIN_NAMES)
TEST_F(Binding, StatusWordsAreFoundUnderTheirPlainNames)
{
    CGpibManager manager;
    EXPECT_TRUE(manager.OpenGpib());
    sim::bus::Detach(4);
    char reply[400];
    EXPECT_FALSE(manager.SysQuery("*IDN?", reply));
    EXPECT_EQ(ni::ibsta & ni::kErr, ni::kErr);  // read back from the driver's ibsta
    EXPECT_EQ(ni::iberr, ni::ENOL);             // and iberr
    EXPECT_EQ(Transcript().front(), "ibdev 0 4 0 12 1 0");
}
#endif

#if defined(TALVANE_BINDING_PARTIAL)
TEST_F(Binding, MissingStatusWordsOrFunctionsFailWithSymbolNotFound)
{
    CGpibManager manager;
    // The first driver has ibdev but no status words: it is not held.
    EXPECT_FALSE(manager.OpenGpib());
    EXPECT_EQ(g_nGpibDevice, -1);
    EXPECT_EQ(ni::ibsta, ni::kErr);
    EXPECT_EQ(ni::iberr, ni::EDVR);
    EXPECT_EQ(ni::ibcntl, 127);
    EXPECT_FALSE(ni::DriverBound());

    // The next call loads again: this driver has the status words and ibdev,
    // but no ibtmo.
    PointDriverAt(TALVANE_PARTIAL_DRIVER);
    ExpectOpenThroughThePartialDriver(manager);
}
#endif

#if defined(TALVANE_BINDING_DEFAULT)
// TALVANE_GPIB_LIBRARY is set but empty: the driver is the default one, found
// by the loader under its usual name. Here that is the partial driver.
TEST_F(Binding, EmptySettingBindsTheDefaultDriver)
{
    CGpibManager manager;
    ExpectOpenThroughThePartialDriver(manager);
}
#endif

}  // namespace
