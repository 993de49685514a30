// The NI-488.2 binding as a Windows station meets it: GPIB-32.DLL found by
// name beside the program (or the library that TALVANE_GPIB_LIBRARY names),
// its status words and six stdcall functions looked up by undecorated name,
// and the system's GetLastError code in the byte count when the driver or a
// symbol is missing. The binding is process-wide and is kept once it holds a
// driver, so the steps run in order in one test.

#include <tests/support/BusTest.h>

#include <src/gpib/GpibDevice.h>
#include <src/gpib/Ni488.h>

#include <windows.h>

#include <cstdlib>

using talvane_test::BusTest;
using talvane_test::Read;
using talvane_test::Sent;
using testing::ElementsAre;

namespace {

class WindowsDriver : public BusTest {
protected:
    void TearDown() override
    {
        _putenv_s("TALVANE_GPIB_LIBRARY", "");
        BusTest::TearDown();
    }

    // An open that cannot reach the bus, with the failure status it leaves.
    void ExpectOpenFailsWithSystemCode(DWORD code)
    {
        CGpibDevice device;
        EXPECT_FALSE(device.Open());
        EXPECT_EQ(g_nGpibDevice, -1);
        EXPECT_EQ(talvane::ni::ibsta, talvane::ni::kErr);
        EXPECT_EQ(talvane::ni::iberr, talvane::ni::EDVR);
        EXPECT_EQ(talvane::ni::ibcntl, static_cast<long>(code));
        EXPECT_EQ(talvane::ni::ibcnt, static_cast<int>(code));
        EXPECT_FALSE(talvane::ni::DriverBound());
    }
};

TEST_F(WindowsDriver, MissingDriverOrSymbolsFailWithTheSystemCodeThenGpib32BesideTheProgramIsBound)
{
    {
        SCOPED_TRACE("no such library");
        _putenv_s("TALVANE_GPIB_LIBRARY", "C:\\no-such-folder\\GPIB-32.DLL");
        ExpectOpenFailsWithSystemCode(ERROR_MOD_NOT_FOUND);
    }
    {
        SCOPED_TRACE("a library without the status words");
        _putenv_s("TALVANE_GPIB_LIBRARY", "kernel32.dll");
        ExpectOpenFailsWithSystemCode(ERROR_PROC_NOT_FOUND);
    }
    EXPECT_THAT(Transcript(), ElementsAre());  // nothing reached the bus

    // Unset: the station's GPIB-32.DLL, here the simulated one in the program's folder.
    _putenv_s("TALVANE_GPIB_LIBRARY", "");
    tester->Answer("*IDN?", "SIM,4400\n");
    CGpibDevice device;
    ASSERT_TRUE(device.Open());
    EXPECT_TRUE(talvane::ni::DriverBound());
    char reply[400];
    EXPECT_EQ(device.Query("*IDN?", reply), 1);
    EXPECT_STREQ(reply, "SIM,4400");
    EXPECT_EQ(talvane::ni::ibcntl, 9);  // the status words come from the driver's data exports
    EXPECT_THAT(Transcript(), ElementsAre("ibdev 0 4 0 12 1 0", Sent("*IDN?"), "ibwait 1 0",
                                          Read(400, "SIM,4400\n")));
}

TEST_F(WindowsDriver, BoundDriverIsTheModuleLoadedByNameAndIsKept)
{
    CGpibDevice device;
    ASSERT_TRUE(device.Open());
    // Pointing elsewhere later changes nothing: the driver is never unloaded.
    _putenv_s("TALVANE_GPIB_LIBRARY", "C:\\no-such-folder\\GPIB-32.DLL");
    EXPECT_TRUE(device.Write("*CLS"));
    HMODULE driver = GetModuleHandleA("GPIB-32.DLL");
    ASSERT_NE(driver, nullptr);
    EXPECT_NE(GetProcAddress(driver, "ibdev"), nullptr);
    EXPECT_EQ(GetProcAddress(driver, "ibdev@24"), nullptr);
    EXPECT_EQ(GetProcAddress(driver, "_ibdev@24"), nullptr);
}

}  // namespace
