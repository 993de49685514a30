// The trace and replay drivers as a host loads them, one per process (the
// faces keep their state for the process): the trace driver in front of a
// scripted driver traces a call with at least its real length and a read that
// fails after some bytes with those bytes; the replay driver hands a read
// into a larger buffer the recorded bytes and leaves the rest untouched.
//
// Without TALVANE_TRACE_FILE the trace goes to talvane-trace.log in the
// working folder; a recording that is missing, no regular file or holds no
// call fails every call of the replay driver with EDVR, said once.
//
//   trace_faces_test trace <trace driver> <scripted driver> <trace file>
//   trace_faces_test trace-default <trace driver> <scripted driver>   (run in a folder of its own)
//   trace_faces_test replay <replay driver> <recording>
//   trace_faces_test replay-unreadable <replay driver> none|empty|folder|garbage <recording>

#include <common/CallingConvention.h>
#include <common/DynamicLibrary.h>
#include <common/TraceFile.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace talvane_common;

std::vector<std::string> g_arguments;

using Ibdev = int(TALVANE_DRIVER_CALL*)(int, int, int, int, int, int);
using IbTwo = int(TALVANE_DRIVER_CALL*)(int, int);
using IbRd = int(TALVANE_DRIVER_CALL*)(int, void*, long);

void Set(const char* name, const std::string& value)
{
#if defined(_WIN32)
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

template <typename Function>
Function Find(LibraryHandle library, const char* name)
{
    return reinterpret_cast<Function>(FindDriverSymbol(library, name));
}

std::vector<TraceLine> ReadTrace(const std::string& path)
{
    std::vector<TraceLine> lines;
    TraceReader reader;
    std::string why;
    EXPECT_TRUE(reader.Open(path, why)) << why;
    TraceLine line;
    while (reader.Next(line, why))
        lines.push_back(line);
    EXPECT_EQ(why, "");
    return lines;
}

TEST(TraceFace, TracesACallWithItsRealLengthAndAFailedReadWithTheBytesItTook)
{
    if (g_arguments.size() != 4 || g_arguments[0] != "trace")
        FAIL() << "run as: trace <trace driver> <scripted driver> <trace file>";
    const std::string file = g_arguments[3];
    std::remove(file.c_str());
    Set("TALVANE_TRACE_TARGET", g_arguments[2]);
    Set("TALVANE_TRACE_FILE", file);
    const LibraryHandle face = LoadDriverLibrary(g_arguments[1].c_str());
    ASSERT_NE(face, nullptr);
    const int ud = Find<Ibdev>(face, "ibdev")(0, 4, 0, 12, 1, 0);
    Find<IbTwo>(face, "ibwait")(ud, 0);
    char buffer[100];
    Find<IbRd>(face, "ibrd")(ud, buffer, sizeof buffer);
    FreeDriverLibrary(face);

    const std::vector<TraceLine> lines = ReadTrace(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].call.function, "ibwait");
    EXPECT_GE(lines[1].micros, 20000) << "the scripted ibwait takes 20 ms";
    EXPECT_EQ(Format(lines[2].call), "ibrd 1 100 \"PART\" ERR EABO");
    EXPECT_EQ(lines[2].ibcntl, 4);
}

TEST(ReplayFace, AReadIntoALargerBufferLeavesThePartPastTheRecordedBytesUntouched)
{
    if (g_arguments.size() != 3 || g_arguments[0] != "replay")
        FAIL() << "run as: replay <replay driver> <recording>";
    const std::string file = g_arguments[2];
    std::FILE* recording = std::fopen(file.c_str(), "wb");
    ASSERT_NE(recording, nullptr);
    std::fputs("ibrd 1 16 \"AB\"\tibsta 0x2100\tibcntl 2\t5 us\t2026-12-23 19:20:04.004\n", recording);
    std::fclose(recording);
    Set("TALVANE_REPLAY_FILE", file);
    const LibraryHandle face = LoadDriverLibrary(g_arguments[1].c_str());
    ASSERT_NE(face, nullptr);
    std::string buffer(16, '\x55');
    EXPECT_EQ(Find<IbRd>(face, "ibrd")(1, &buffer[0], 16), 0x2100);
    FreeDriverLibrary(face);
    EXPECT_EQ(buffer, "AB" + std::string(14, '\x55'));
}

TEST(TraceFaceDefault, WithoutATraceFileTheLinesGoToTalvaneTraceLogInTheWorkingFolder)
{
    if (g_arguments.size() != 3 || g_arguments[0] != "trace-default")
        FAIL() << "run as: trace-default <trace driver> <scripted driver>, in a folder of its own";
    const std::string file = "talvane-trace.log";
    std::remove(file.c_str());
    Set("TALVANE_TRACE_FILE", "");
    Set("TALVANE_TRACE_TARGET", g_arguments[2]);
    const LibraryHandle face = LoadDriverLibrary(g_arguments[1].c_str());
    ASSERT_NE(face, nullptr);
    const int ud = Find<Ibdev>(face, "ibdev")(0, 4, 0, 12, 1, 0);
    Find<IbTwo>(face, "ibonl")(ud, 0);
    FreeDriverLibrary(face);
    const std::vector<TraceLine> lines = ReadTrace(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Format(lines[0].call), "ibdev 0 4 0 12 1 0");
    EXPECT_EQ(Format(lines[1].call), "ibonl " + std::to_string(ud) + " 0");
}

// A recording the replay driver cannot read: every call fails with EDVR, the
// descriptor of ibdev is -1, and the reason is said once.
TEST(ReplayFaceUnreadable, EveryCallFailsWithEdvr)
{
    if (g_arguments.size() != 4 || g_arguments[0] != "replay-unreadable")
        FAIL() << "run as: replay-unreadable <replay driver> none|empty|folder|garbage <recording>";
    const std::string kind = g_arguments[2];
    const std::string file = g_arguments[3];
    std::remove(file.c_str());
    if (kind == "none") {
        Set("TALVANE_REPLAY_FILE", "");
    } else {
        Set("TALVANE_REPLAY_FILE", file);
        if (kind == "empty" || kind == "garbage") {
            std::FILE* recording = std::fopen(file.c_str(), "wb");
            ASSERT_NE(recording, nullptr);
            std::fputs(kind == "empty" ? "# a recording of no call\n" : "no trace line\n", recording);
            std::fclose(recording);
        } else {
            ASSERT_EQ(kind, "folder");
            Set("TALVANE_REPLAY_FILE", ".");
        }
    }
    const LibraryHandle face = LoadDriverLibrary(g_arguments[1].c_str());
    ASSERT_NE(face, nullptr);
    const auto iberr = static_cast<volatile int*>(FindDriverSymbol(face, "user_iberr"));
    ASSERT_NE(iberr, nullptr);
    *iberr = -1;  // EDVR is 0: each call must set it
    EXPECT_EQ(Find<Ibdev>(face, "ibdev")(0, 4, 0, 12, 1, 0), -1);
    EXPECT_EQ(*iberr, EDVR);
    char buffer[16];
    for (int call = 0; call < 2; ++call) {  // and so on: the recording is not read again
        SCOPED_TRACE(call);
        *iberr = -1;
        EXPECT_EQ(Find<IbRd>(face, "ibrd")(1, buffer, sizeof buffer) & kErr, kErr);
        EXPECT_EQ(*iberr, EDVR);
        *iberr = -1;
        EXPECT_EQ(Find<IbTwo>(face, "ibonl")(1, 0) & kErr, kErr);
        EXPECT_EQ(*iberr, EDVR);
    }
    FreeDriverLibrary(face);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    g_arguments.assign(argv + 1, argv + argc);
    return RUN_ALL_TESTS();
}
