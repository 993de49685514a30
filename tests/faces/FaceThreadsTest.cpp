// A host with threads on two driver faces, loaded as a host loads them: the
// simulated station and the LAN face (against a fake instrument socket on
// 127.0.0.1). Eight threads open their own descriptors and make the six calls
// at once; each query and its read are one exchange with the one tester, so
// the threads take turns for those (a tester drops a reply not read when the
// next message comes), while their other calls, and on the station the
// handset's own test interface, run across the exchanges. What each face
// promises: every thread its own descriptor, every call whole, every reply
// the one to its own query, the transcript in the order the calls changed
// the face. The threads go by what each call returns, never by the
// process-wide status words. Built with ThreadSanitizer (label "threads"), a
// race in a face fails the test.

#include "FakeAdapter.h"
#include <tests/support/FaceLibrary.h>

#include <common/Ni488Codes.h>
#include <SimStationApi.h>
#include <common/TimeoutCodes.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using talvane_common::kErr;
using talvane_test::FaceLibrary;

constexpr int kThreads = 8;
constexpr int kRounds = 25;
constexpr int kAddress = 4;
constexpr int kTimeoutCode = talvane_common::kLibraryTimeoutCode;
// The handset's test interface sets its power control level in this range
// while the threads ask the tester for it.
constexpr long kLowestLevel = 5;
constexpr long kHighestLevel = 15;

// Every thread waits here until all have arrived, each time: so that they
// start their calls together, and none closes its descriptor before all are
// done with theirs.
class StartLine {
public:
    explicit StartLine(int count) : m_count(count), m_left(count) {}
    void Arrive()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int passing = m_passing;
        if (--m_left == 0) {
            m_left = m_count;
            ++m_passing;
            m_all.notify_all();
        } else {
            m_all.wait(lock, [this, passing] { return m_passing != passing; });
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_all;
    const int m_count;
    int m_left;
    int m_passing = 0;
};

// What one thread saw; checked on the test's thread once all have ended.
struct ThreadRecord {
    int descriptor = -1;
    std::vector<std::string> failures;  // each call that failed, and each reply not the expected one

    void Check(bool good, const std::string& what)
    {
        if (!good)
            failures.push_back(what);
    }
};

// A query and what decides that its reply is right. A '#' in both stands for
// the thread's descriptor, so that each thread asks in words of its own.
struct Query {
    std::string text;
    std::string reply;  // empty: the power control level the handset was given
};

std::string ForThread(std::string text, int ud)
{
    const std::size_t mark = text.find('#');
    return mark == std::string::npos ? text : text.replace(mark, 1, std::to_string(ud));
}

bool IsLevelReply(const std::string& reply)
{
    char* end = nullptr;
    const long level = std::strtol(reply.c_str(), &end, 10);
    return end != reply.c_str() && std::string(end) == "\n" && level >= kLowestLevel && level <= kHighestLevel;
}

// One exchange with the face, under the lock the threads take turns with:
// the query written, its reply read whole into a zeroed buffer.
std::string Exchange(const FaceLibrary& face, std::mutex& turns, int ud, const std::string& query, ThreadRecord& record)
{
    char reply[256] = {};
    std::lock_guard<std::mutex> turn(turns);
    record.Check((face.ibwrt(ud, query.data(), static_cast<long>(query.size())) & kErr) == 0, "ibwrt " + query);
    record.Check((face.ibrd(ud, reply, sizeof reply - 1) & kErr) == 0, "ibrd after " + query);
    return reply;
}

// The six calls of one thread: its descriptor, then each round a time-out
// set, a wait, and the queries of the table in turn, then off line.
void RunThread(const FaceLibrary& face, StartLine& start, std::mutex& turns, const std::vector<Query>& queries,
               ThreadRecord& record)
{
    start.Arrive();
    record.descriptor = face.ibdev(0, kAddress, 0, kTimeoutCode, 1, 0);
    record.Check(record.descriptor > 0, "ibdev");
    start.Arrive();
    const int ud = record.descriptor;
    for (int round = 0; round < kRounds; ++round) {
        record.Check((face.ibtmo(ud, kTimeoutCode) & kErr) == 0, "ibtmo");
        record.Check((face.ibwait(ud, 0) & kErr) == 0, "ibwait");
        const Query& query = queries[static_cast<std::size_t>(round) % queries.size()];
        const std::string text = ForThread(query.text, ud);
        const std::string reply = Exchange(face, turns, ud, text, record);
        record.Check(query.reply.empty() ? IsLevelReply(reply) : reply == ForThread(query.reply, ud),
                     "reply to " + text + ": " + reply);
    }
    start.Arrive();
    record.Check((face.ibonl(ud, 0) & kErr) == 0, "ibonl");
}

// Runs the threads (and the extra work beside them, if any) and checks what
// each thread saw: no failure, and a descriptor of its own.
void RunThreads(const FaceLibrary& face, const std::vector<Query>& queries,
                void (*beside)(const FaceLibrary&) = nullptr)
{
    StartLine start(kThreads);
    std::mutex turns;
    std::vector<ThreadRecord> records(kThreads);
    std::vector<std::thread> threads;
    for (ThreadRecord& record : records)
        threads.emplace_back(RunThread, std::cref(face), std::ref(start), std::ref(turns), std::cref(queries),
                             std::ref(record));
    std::thread besideThread;
    if (beside)
        besideThread = std::thread(beside, std::cref(face));
    for (std::thread& thread : threads)
        thread.join();
    if (besideThread.joinable())
        besideThread.join();

    std::set<int> descriptors;
    for (std::size_t index = 0; index < records.size(); ++index) {
        SCOPED_TRACE("thread " + std::to_string(index));
        EXPECT_THAT(records[index].failures, testing::IsEmpty());
        descriptors.insert(records[index].descriptor);
    }
    EXPECT_EQ(descriptors.size(), records.size()) << "two threads were handed one descriptor";
}

void AppendLine(const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

// The handset's own test interface, used while the threads query the tester.
void ChangeHandsetLevel(const FaceLibrary& face)
{
    const auto setLevel = face.Symbol<TalvaneSimHandsetLevel>(TALVANE_SIM_HANDSET_LEVEL);
    const auto serialPoll = face.Symbol<TalvaneSimSerialPoll>(TALVANE_SIM_SERIAL_POLL);
    for (int step = 0; step < kThreads * kRounds; ++step) {
        setLevel(kLowestLevel + step % (kHighestLevel - kLowestLevel + 1));
        serialPoll(kAddress);
    }
}

// The first two words of a transcript line: the call and its descriptor.
std::pair<std::string, int> CallAndDescriptor(const std::string& line)
{
    std::istringstream words(line);
    std::string function;
    int ud = -1;
    words >> function >> ud;
    return {function, ud};
}

TEST(FaceThreads, StationGivesEachThreadItsDescriptorAndItsRepliesWhileTheHandsetLevelChanges)
{
    const FaceLibrary face = talvane_test::LoadFace(TALVANE_SIM_STATION_PATH);
    ASSERT_TRUE(face.Loaded()) << TALVANE_SIM_STATION_PATH;
    const auto transcript = face.Symbol<TalvaneSimTranscript>(TALVANE_SIM_TRANSCRIPT);
    ASSERT_TRUE(transcript && face.Symbol<TalvaneSimHandsetLevel>(TALVANE_SIM_HANDSET_LEVEL) &&
                face.Symbol<TalvaneSimSerialPoll>(TALVANE_SIM_SERIAL_POLL));
    // The station starts at the first call of whichever thread comes first.
    const std::vector<Query> queries = {{"*IDN?", "TALVANE,SIMULATED TESTER,0,1.0\n"},
                                        {"*OPT?", "GSM,GPRS,EDGE\n"},
                                        {"CONF:GSM:MSTA:PLEV?", ""}};
    RunThreads(face, queries, &ChangeHandsetLevel);

    // One line per call, and each read right after the write of its own
    // descriptor: the transcript is in the order the calls reached the tester.
    std::vector<std::string> lines;
    transcript(&AppendLine, &lines);
    std::map<std::string, int> calls;
    int lastWriter = -1;
    for (const std::string& line : lines) {
        const auto call = CallAndDescriptor(line);
        ++calls[call.first];
        if (call.first == "ibwrt")
            lastWriter = call.second;
        if (call.first == "ibrd") {
            EXPECT_EQ(call.second, lastWriter) << line;
        }
    }
    const int perThread = kThreads * kRounds;
    EXPECT_EQ(calls, (std::map<std::string, int>{{"ibdev", kThreads},
                                                 {"ibonl", kThreads},
                                                 {"ibtmo", perThread},
                                                 {"ibwait", perThread},
                                                 {"ibwrt", perThread},
                                                 {"ibrd", perThread}}));
}

TEST(FaceThreads, LanFaceGivesEachThreadItsDescriptorAndItsRepliesOverOneConnection)
{
    // The instrument answers each query with the query's own words, so that
    // a reply handed to another thread cannot pass.
    talvane_test::FakeAdapter instrument(false);
    ASSERT_TRUE(instrument.Listening());
    instrument.Respond([](const std::string& line) {
        return talvane_test::AdapterAction{line.empty() || line.back() != '?' ? "" : "ANSWER " + line + "\n"};
    });
    setenv("TALVANE_LAN_HOST", instrument.Address().c_str(), 1);
    setenv("TALVANE_LAN_PROTOCOL", "raw", 1);
    const FaceLibrary face = talvane_test::LoadFace(TALVANE_LAN_PATH);
    ASSERT_TRUE(face.Loaded()) << TALVANE_LAN_PATH;

    std::vector<Query> queries;
    for (int index = 0; index < kRounds; ++index) {
        const std::string text = "MEAS" + std::to_string(index) + ":THREAD#?";
        queries.push_back({text, "ANSWER " + text + "\n"});
    }
    RunThreads(face, queries);

    // Every descriptor was open while the threads ran: one connection served
    // them all, and it brought every query.
    EXPECT_EQ(instrument.Connections(), 1u);
    const std::string bytes = instrument.Bytes(0, 0);
    std::size_t asked = 0;
    for (std::size_t at = bytes.find("MEAS"); at != std::string::npos; at = bytes.find("MEAS", at + 1))
        ++asked;
    EXPECT_EQ(asked, static_cast<std::size_t>(kThreads * kRounds));
}

}  // namespace
