// The demo's station probe against a station on 127.0.0.1 that answers ++ver
// in parts as a real adapter's line may come: the parts of one line are one
// answer; what is no version line is refused however it is cut. The
// refusals as a user meets them, with the program's message and its 3 s, are
// tests/serve/demo_wrong_protocol.py's.

#include <cli/station/StationProbe.h>

#include <net/Socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using talvane_net::Socket;
using talvane_net::SocketResult;

constexpr long kWait = 5000;

// A station that takes one connection, reads ++ver and sends the parts with
// a pause between each, then holds the connection until the probe leaves.
class PartedStation {
public:
    explicit PartedStation(std::vector<std::string> parts) : m_parts(std::move(parts))
    {
        EXPECT_TRUE(talvane_net::Listen("127.0.0.1", 0, m_listener).Ok());
        m_thread = std::thread([this] { Serve(); });
    }
    ~PartedStation()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    PartedStation(const PartedStation&) = delete;
    PartedStation& operator=(const PartedStation&) = delete;

    // The probe has returned: the station stops serving.
    void Leave() { m_thread.join(); }

    std::string Address() const { return "127.0.0.1:" + std::to_string(talvane_net::LocalPort(m_listener)); }
    const std::string& Asked() const { return m_asked; }  // once it has left

private:
    void Serve()
    {
        Socket peer;
        if (!talvane_net::Accept(m_listener, kWait, peer).Ok())
            return;
        char chunk[64];
        while (m_asked.find('\n') == std::string::npos) {
            std::size_t received = 0;
            if (!talvane_net::Receive(peer, chunk, sizeof chunk, kWait, received).Ok())
                return;
            m_asked.append(chunk, received);
        }
        for (const std::string& part : m_parts) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (!talvane_net::SendAll(peer, part, kWait).Ok())
                return;
        }
        std::size_t received = 0;
        while (talvane_net::Receive(peer, chunk, sizeof chunk, kWait, received).Ok()) {
        }
    }

    std::vector<std::string> m_parts;
    Socket m_listener;
    std::string m_asked;
    std::thread m_thread;
};

struct PartsCase {
    const char* name;
    std::vector<std::string> parts;
    bool answers;
    std::string why;  // in the message when it does not
};

TEST(StationProbe, TheLineOfAnAnswerInPartsIsOneAnswerAndWhatIsNoVersionLineIsNone)
{
    const std::string half(100, 'v');
    const PartsCase cases[] = {
        {"one part", {"Prologix GPIB-ETHERNET Controller version 01.06.06.00\r\n"}, true, ""},
        {"three parts", {"Prologix GPIB", "-ETHERNET Controller", " version 01.06.06.00\r\n"}, true, ""},
        {"its CR and LF apart", {"talvane serve\r", "\n"}, true, ""},
        {"a byte at a time", {"v", "1", "\n"}, true, ""},
        {"a line too long in parts", {half, half, "v\n"}, false, "more than 200 bytes without a line end"},
        {"a binary byte in the second part", {"version", std::string("\0\r\n", 3)}, false,
         "a byte that is not printable text (0)"},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::string asked;
        bool answered = false;
        {
            PartedStation station(c.parts);
            answered = talvane_cli::StationAnswers(station.Address(), "prologix", error);
            station.Leave();
            asked = station.Asked();
        }
        EXPECT_EQ(asked, "++ver\n");
        EXPECT_EQ(answered, c.answers) << error;
        if (!c.answers) {
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
}

}  // namespace
