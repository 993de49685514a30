// The main of every test program: points the library at the simulated bus
// unless the environment already names a driver, and installs the recording
// hooks so that no test sleeps for real.

#include "BusTest.h"

#include <cstdlib>

int main(int argc, char** argv)
{
#if !defined(_WIN32)
    // On Windows the simulated GPIB-32.DLL beside the program is found by name.
    if (!std::getenv("TALVANE_GPIB_LIBRARY"))
        setenv("TALVANE_GPIB_LIBRARY", TALVANE_SIMBUS_PATH, 1);
#endif
    TalvaneSetSleepHook(&talvane_test::RecordSleep, nullptr);
    TalvaneSetMessageBoxHook(&talvane_test::RecordMessageBox, nullptr);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
