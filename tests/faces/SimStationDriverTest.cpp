// The simulated station driver in a host that loads TalvaneDLL at run time,
// privately (RTLD_LOCAL, as plug-in and script hosts do), with nothing but the
// environment to select and set the driver: the driver starts on the first
// call with the tester of the chosen scenario at its address, and in virtual
// time it still finds the library's sleep hook, so that the library's sleeps
// move the bus clock and stand in the transcript between the driver calls.

#include <talvane/Flat.h>

#include <SimStationApi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

// A library loaded for the lifetime of the object.
class Library {
public:
    Library(const char* path, int flags) : m_handle(dlopen(path, flags)) {}
    ~Library()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool Loaded() const { return m_handle != nullptr; }

    template <typename Fn>
    Fn Symbol(const char* name)
    {
        return reinterpret_cast<Fn>(dlsym(m_handle, name));
    }

private:
    void* m_handle;
};

void AppendLine(const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

// The library loaded privately, with the flat functions a host calls.
class SimStationDriver : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(talvane.Loaded()) << dlerror();
        connect = talvane.Symbol<decltype(&GpibConnect)>("GpibConnect");
        write = talvane.Symbol<decltype(&GpibWrite)>("GpibWrite");
        read = talvane.Symbol<decltype(&GpibRead)>("GpibRead");
        disconnect = talvane.Symbol<decltype(&GpibDisConnect)>("GpibDisConnect");
        ASSERT_TRUE(connect && write && read && disconnect);
    }

    Library talvane{TALVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL};
    decltype(&GpibConnect) connect = nullptr;
    decltype(&GpibWrite) write = nullptr;
    decltype(&GpibRead) read = nullptr;
    decltype(&GpibDisConnect) disconnect = nullptr;
};

// Set by the test's environment: the station driver, scenario no-edge,
// virtual time.
TEST_F(SimStationDriver, HostWithPrivateLibraryTalksToTheScenarioTesterInVirtualTime)
{

    ASSERT_TRUE(connect());
    char reply[101] = {};
    ASSERT_TRUE(write("*OPT?"));
    ASSERT_TRUE(read(reply, sizeof reply));
    EXPECT_STREQ(reply, "GSM,GPRS\n");
    EXPECT_TRUE(disconnect());

    // The library bound the driver on its first call; this is the same copy.
    Library station(TALVANE_SIM_STATION_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(station.Loaded()) << "the library did not load the station driver";
    auto transcript = station.Symbol<TalvaneSimTranscript>(TALVANE_SIM_TRANSCRIPT);
    auto now = station.Symbol<TalvaneSimNow>(TALVANE_SIM_NOW);
    ASSERT_TRUE(transcript && now);
    std::vector<std::string> lines;
    transcript(&AppendLine, &lines);
    auto length = station.Symbol<TalvaneSimTranscriptLength>(TALVANE_SIM_TRANSCRIPT_LENGTH);
    ASSERT_TRUE(length);
    EXPECT_EQ(length(), lines.size());
    EXPECT_THAT(lines, ElementsAre("ibdev 0 4 0 12 1 0", "sleep 200", "ibtmo 1 12", "sleep 200", "ibwrt 1 \"*IDN?\"",
                                   "ibwait 1 0", "ibrd 1 1024 \"TALVANE,SIMULATED TESTER,0,1.0\\n\"",
                                   "ibwrt 1 \"*OPT?\"", "ibrd 1 100 \"GSM,GPRS\\n\"", "sleep 200", "ibonl 1 0",
                                   "ibonl 0 0"));
    // The three sleeps and the tester's turnaround of the two messages, on the
    // bus clock: no bus time-out passed.
    EXPECT_GE(now(), 600u);
    EXPECT_LT(now(), 3000u);
}

// A host that writes binary messages for hours: quoting makes each byte of
// 0x01 four bytes of transcript text, and the station keeps 8 MiB of text
// at least and twice that at most, the most recent calls last.
TEST_F(SimStationDriver, TranscriptOfBinaryMessagesStaysWithinItsBytes)
{
    Library station(TALVANE_SIM_STATION_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(station.Loaded());
    auto transcript = station.Symbol<TalvaneSimTranscript>(TALVANE_SIM_TRANSCRIPT);
    auto length = station.Symbol<TalvaneSimTranscriptLength>(TALVANE_SIM_TRANSCRIPT_LENGTH);
    ASSERT_TRUE(transcript && length);

    ASSERT_TRUE(connect());
    const unsigned long long connected = length();
    const std::string binary(65000, '\x01');
    for (int i = 0; i < 100; ++i)  // 26 MB of transcript text
        ASSERT_TRUE(write(binary.c_str()));
    ASSERT_TRUE(write("LAST"));
    std::vector<std::string> lines;
    transcript(&AppendLine, &lines);
    // The length counts every line since the start, the dropped ones too.
    EXPECT_EQ(length(), connected + 101);
    EXPECT_LT(lines.size(), length());
    std::size_t bytes = 0;
    for (const std::string& line : lines)
        bytes += line.size();
    EXPECT_LE(bytes, std::size_t{16} << 20);
    EXPECT_GE(bytes, std::size_t{8} << 20);
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), testing::EndsWith(" \"LAST\""));
    EXPECT_TRUE(disconnect());
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
