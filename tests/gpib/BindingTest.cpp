// The run-time binding of the NI-488.2 driver. The binding of common/ as one
// unit, over each shape a driver library comes in (NI's names, linux-gpib's
// names, a call missing, no status words, no library); each binding is an
// object of its own, but the driver with a call missing runs in a process of
// its own (TALVANE_BINDING_UNIT_PARTIAL), so that no two drivers loaded side
// by side export status words of the same names. Then the library's binding, which is
// process-wide, each scenario in a process of its own: a driver that is
// absent and installed later, a driver whose status words carry the
// linux-gpib names, drivers that lack symbols (TALVANE_GPIB_LIBRARY changed
// between attempts), and the default driver that an empty setting leaves the
// loader to find.

#include <tests/support/BusTest.h>

#include <src/gpib/GpibDevice.h>
#include <src/gpib/GpibManager.h>
#include <src/gpib/Ni488.h>

#include <common/DriverBinding.h>

#include <cstdlib>
#include <string>
#include <vector>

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

#if defined(TALVANE_BINDING_UNIT)
using talvane_common::BindingFailure;
using talvane_common::BindingResult;
using talvane_common::DriverBinding;
using talvane_common::FindDriverSymbol;
using talvane_common::Ni488Call;

// A test driver by file: beside the program on Windows, by its path elsewhere.
std::string TestDriver(const char* path, const char* name)
{
#if defined(_WIN32)
    (void)path;
    return name;
#else
    (void)name;
    return path;
#endif
}

struct DriverShape {
    const char* what;
    std::string path;
    const char* statusName;     // the name ibsta was found under, when held
    BindingResult held;         // of Hold
    bool hasIbdev;              // Find(ibdev) after Hold
    BindingResult everyCall;    // of HoldWithEveryCall, on a binding of its own
};

constexpr long kLibraryNotFound = 126;  // as GetLastError gives it, on POSIX too
constexpr long kSymbolNotFound = 127;

// The test drivers by file: beside the program on Windows, by path elsewhere.
[[maybe_unused]] std::string PartialDriver() { return TestDriver(TALVANE_PARTIAL_DRIVER, TALVANE_PARTIAL_DRIVER_NAME); }
std::string NoStatusDriver()
{
    return TestDriver(TALVANE_PARTIAL_DRIVER_NO_STATUS, TALVANE_PARTIAL_DRIVER_NO_STATUS_NAME);
}
const char* const kMissingDriver = "no-such-driver.dll";

std::vector<DriverShape> DriverShapes()
{
    const BindingResult bound;
    return {
#if defined(TALVANE_BINDING_UNIT_PARTIAL)
        {"NI names, ibdev only", PartialDriver(), "user_ibsta", bound, true, {BindingFailure::NoCall, kSymbolNotFound}},
#else
        {"NI names, every call", SimulatedDriver(), "user_ibsta", bound, true, bound},
#if !defined(_WIN32)  // the linux-gpib user library is a Linux one
        {"linux-gpib names, every call", TALVANE_PLAIN_DRIVER, "ibsta", bound, true, bound},
#endif
#endif
        {"ibdev, no status words", NoStatusDriver(), nullptr, {BindingFailure::NoStatusWords, kSymbolNotFound}, false,
         {BindingFailure::NoStatusWords, kSymbolNotFound}},
        {"no library", kMissingDriver, nullptr, {BindingFailure::NoLibrary, kLibraryNotFound}, false,
         {BindingFailure::NoLibrary, kLibraryNotFound}},
    };
}

void ExpectResult(const BindingResult& actual, const BindingResult& expected)
{
    EXPECT_EQ(actual.failure, expected.failure);
    if (expected.Bound())
        return;
    EXPECT_EQ(actual.systemError, expected.systemError);
    // The failure results a call that cannot reach the bus ends with.
    EXPECT_EQ(actual.Status(), talvane_common::kErr);
    EXPECT_EQ(actual.Error(), talvane_common::EDVR);
    EXPECT_EQ(actual.Count(), expected.systemError);
}

TEST(DriverBinding, EachDriverShapeBindsOrFailsWithItsOwnResult)
{
    for (const DriverShape& shape : DriverShapes()) {
        SCOPED_TRACE(shape.what);
        DriverBinding binding;
        ExpectResult(binding.Hold(shape.path.c_str()), shape.held);
        EXPECT_EQ(binding.Held(), shape.held.Bound());
        if (binding.Held()) {
            // The status words are the driver's own variables, under the name
            // found first; NI's name is looked up before linux-gpib's.
            const auto& calls = binding.Calls();
            EXPECT_EQ(static_cast<void*>(const_cast<int*>(calls.ibsta)),
                      FindDriverSymbol(binding.Library(), shape.statusName));
            EXPECT_NE(calls.iberr, nullptr);
            EXPECT_NE(calls.ibcntl, nullptr);
            EXPECT_EQ(calls.ibdev, nullptr);  // a call is looked up on first use
        }
        EXPECT_EQ(binding.Find(Ni488Call::Ibdev).Bound(), shape.hasIbdev);
        EXPECT_EQ(binding.Has(Ni488Call::Ibdev), shape.hasIbdev);
        if (shape.hasIbdev) {
            EXPECT_EQ(reinterpret_cast<void*>(binding.Calls().ibdev), FindDriverSymbol(binding.Library(), "ibdev"));
        }

        DriverBinding everyCall;
        ExpectResult(everyCall.HoldWithEveryCall(shape.path.c_str()), shape.everyCall);
        // Bound with every call, or nothing held at all.
        EXPECT_EQ(everyCall.Held(), shape.everyCall.Bound());
        for (int call = 0; call < talvane_common::kNi488CallCount; ++call)
            EXPECT_EQ(everyCall.Has(static_cast<Ni488Call>(call)), shape.everyCall.Bound());
    }
}

#if defined(TALVANE_BINDING_UNIT_PARTIAL)
TEST(DriverBinding, AFailedAttemptHoldsNothingAndTheNextOneLoadsAgain)
{
    DriverBinding binding;
    ExpectResult(binding.Hold(kMissingDriver), {BindingFailure::NoLibrary, kLibraryNotFound});
    ExpectResult(binding.Hold(NoStatusDriver().c_str()), {BindingFailure::NoStatusWords, kSymbolNotFound});
    EXPECT_FALSE(binding.Held());
    EXPECT_EQ(binding.Find(Ni488Call::Ibdev).failure, BindingFailure::NoCall);

    ExpectResult(binding.Hold(PartialDriver().c_str()), BindingResult());  // ibdev only: held
    ExpectResult(binding.Find(Ni488Call::Ibtmo), {BindingFailure::NoCall, kSymbolNotFound});
    EXPECT_TRUE(binding.Held());  // a missing call leaves the driver held
    EXPECT_TRUE(binding.Find(Ni488Call::Ibdev).Bound());
    const void* held = binding.Library();
    // Held already: another path is not even tried.
    ExpectResult(binding.Hold(kMissingDriver), BindingResult());
    EXPECT_EQ(binding.Library(), held);

    binding.Release();
    EXPECT_FALSE(binding.Held());
    EXPECT_FALSE(binding.Has(Ni488Call::Ibdev));
    ExpectResult(binding.Hold(SimulatedDriver().c_str()), BindingResult());
    ExpectResult(binding.Find(Ni488Call::Ibwait), BindingResult());
}
#endif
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
