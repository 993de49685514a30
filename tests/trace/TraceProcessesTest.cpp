// Four host processes tracing into one file at once: each loads the trace
// face over the simulated station, as a host does, with the one
// TALVANE_TRACE_FILE, and they start their calls together. The file then
// holds every call of every host, each line whole and read back by the trace
// reader, nothing torn nor lost. The program is its own host: run with
// "--host N START_FD", it waits for the start (the end of the pipe on
// START_FD), makes its calls and exits 0 when every call succeeded.

#include <tests/support/FaceLibrary.h>

#include <common/Ni488Codes.h>
#include <common/TraceLine.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

using talvane_common::kErr;

constexpr int kHosts = 4;
constexpr int kRounds = 100;  // each a setting, its query and the reply
constexpr int kAddress = 4;
const std::string kChannelSet = "CONF:GSM:BS:TCH:ARFC ";
const std::string kChannelQuery = "CONF:GSM:BS:TCH:ARFC?";

std::string g_program;  // this program, for its hosts

// The traffic channel host N sets in round R: one of its own, so that every
// line tells whose call it was.
int Channel(int host, int round) { return host * kRounds + round; }

// One host: its descriptor, each round the channel set and asked for, the
// descriptor off line.
int RunHost(int host, int startFd)
{
    char start = 0;
    while (read(startFd, &start, 1) > 0) {
    }
    close(startFd);
    const talvane_test::FaceLibrary face = talvane_test::LoadFace(TALVANE_TRACE_PATH);
    if (!face.Loaded())
        return 2;
    const int ud = face.ibdev(0, kAddress, 0, 12, 1, 0);
    if (ud < 0)
        return 1;
    int failed = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string set = kChannelSet + std::to_string(Channel(host, round));
        char reply[64] = {};
        failed |= face.ibwrt(ud, set.data(), static_cast<long>(set.size())) & kErr;
        failed |= face.ibwrt(ud, kChannelQuery.data(), static_cast<long>(kChannelQuery.size())) & kErr;
        failed |= face.ibrd(ud, reply, sizeof reply - 1) & kErr;
        if (std::to_string(Channel(host, round)) + "\n" != reply)
            failed = 1;
    }
    failed |= face.ibonl(ud, 0) & kErr;
    return failed ? 1 : 0;
}

// Starts the host N; its process id, or -1.
pid_t SpawnHost(int host, int startFd, int startWriteFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, startWriteFd);
    const std::string number = std::to_string(host);
    const std::string fd = std::to_string(startFd);
    std::vector<char*> arguments = {const_cast<char*>(g_program.c_str()), const_cast<char*>("--host"),
                                    const_cast<char*>(number.c_str()), const_cast<char*>(fd.c_str()), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, g_program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

TEST(TraceProcesses, FourHostsAppendingToOneTraceLeaveEveryCallWholeInIt)
{
    const std::string path = std::string(TALVANE_WORK_DIR) + "/four-hosts.trace";
    std::remove(path.c_str());
    setenv("TALVANE_TRACE_FILE", path.c_str(), 1);
    setenv("TALVANE_TRACE_TARGET", TALVANE_SIM_STATION_PATH, 1);
    setenv("TALVANE_SIM_TIME", "virtual", 1);
    setenv("TALVANE_SIM_ADDRESS", std::to_string(kAddress).c_str(), 1);
    unsetenv("TALVANE_SIM_SCENARIO");

    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> hosts;
    for (int host = 0; host < kHosts; ++host)
        hosts.push_back(SpawnHost(host, start[0], start[1]));
    close(start[0]);
    close(start[1]);  // every host starts now
    for (int host = 0; host < kHosts; ++host) {
        SCOPED_TRACE("host " + std::to_string(host));
        ASSERT_GT(hosts[static_cast<std::size_t>(host)], 0);
        int status = -1;
        ASSERT_EQ(waitpid(hosts[static_cast<std::size_t>(host)], &status, 0), hosts[static_cast<std::size_t>(host)]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    // Every line a trace line; each setting and each reply of every host
    // exactly once.
    std::ifstream trace(path);
    ASSERT_TRUE(trace.is_open()) << path;
    std::map<std::string, int> seen;
    std::string text;
    int lines = 0;
    while (std::getline(trace, text)) {
        ++lines;
        talvane_common::TraceLine line;
        std::string why;
        ASSERT_TRUE(talvane_common::Parse(text, line, why)) << "line " << lines << ": " << why << "\n" << text;
        ++seen[talvane_common::Format(line.call)];
    }
    EXPECT_EQ(lines, kHosts * (3 * kRounds + 2));
    EXPECT_EQ(seen["ibdev 0 4 0 12 1 0"], kHosts);
    EXPECT_EQ(seen["ibonl 1 0"], kHosts);
    EXPECT_EQ(seen["ibwrt 1 \"" + kChannelQuery + "\""], kHosts * kRounds);
    for (int host = 0; host < kHosts; ++host)
        for (int round = 0; round < kRounds; ++round) {
            const std::string channel = std::to_string(Channel(host, round));
            SCOPED_TRACE("host " + std::to_string(host) + ", channel " + channel);
            EXPECT_EQ(seen["ibwrt 1 \"" + kChannelSet + channel + "\""], 1);
            EXPECT_EQ(seen["ibrd 1 63 \"" + channel + "\\n\""], 1);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--host")
        return RunHost(std::atoi(argv[2]), std::atoi(argv[3]));
    g_program = argv[0];
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
