#pragma once
// The fixture of the calibration tool's tests: a tool on the fresh simulated
// bus, opened through its own manager when a test asks for it.

#include <talvane/TalvaneDLL.h>

#include <tests/support/BusTest.h>

namespace talvane_test {

class ToolTest : public BusTest {
protected:
    // Opens the bus through the tool and drops the opening from the transcript.
    void OpenAndForget()
    {
        ASSERT_TRUE(tool.SysOpenGpib());
        Forget();
    }

    CTalvaneTool tool;
};

}  // namespace talvane_test
