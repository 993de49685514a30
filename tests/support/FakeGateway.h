#pragma once
// A VXI-11 gateway as a test needs one, and the device behind it. The device
// (FakeDevice) stands at one GPIB address, keeps every message it is sent,
// and answers each that ends in '?' with the reply queued for it (or
// "ANSWER <message>\n"), END with the last byte; its status byte shows MAV
// while it holds a reply. The gateway listens on 127.0.0.1 on a port the
// system picks and answers with the real server's service over that device,
// unless the test sets it to misbehave: silent (takes calls, answers
// nothing), closing (sends half of each reply and closes), endless (sends a
// record that announces more bytes than ever come), or erring (answers each
// call but create_link and destroy_link with a VXI-11 error code).

#include <net/Socket.h>
#include <net/Vxi11Service.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvane_test {

class FakeDevice : public talvane_net::Vxi11DevicePort {
public:
    explicit FakeDevice(int address = 4) : m_address(address) {}

    bool Present(const talvane_net::GpibAddress& address) override;
    bool Write(const talvane_net::GpibAddress& address, const std::string& message) override;
    bool Read(const talvane_net::GpibAddress& address, std::size_t most, std::string& bytes, bool& end) override;
    int StatusByte(const talvane_net::GpibAddress& address) override;
    bool Clear(const talvane_net::GpibAddress& address) override;

    // The reply to the next query, instead of "ANSWER <message>\n".
    void Queue(const std::string& reply);
    std::vector<std::string> Messages();
    int Clears();
    // Waits up to 5 s until a read has found nothing to give; true then.
    bool AwaitEmptyRead();

private:
    bool Here(const talvane_net::GpibAddress& address) const { return address.primary == m_address; }

    const int m_address;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_messages;
    std::deque<std::string> m_queued;
    std::string m_output;
    int m_clears = 0;
    int m_emptyReads = 0;
};

enum class GatewayMode { Normal, Silent, Closing, Endless, Erring };

class FakeGateway {
public:
    explicit FakeGateway(int address = 4);
    ~FakeGateway();
    FakeGateway(const FakeGateway&) = delete;
    FakeGateway& operator=(const FakeGateway&) = delete;

    unsigned short Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
    FakeDevice& Device() { return m_device; }
    talvane_net::Vxi11Service& Service() { return m_service; }

    void SetMode(GatewayMode mode, std::int32_t error = 0);
    // How many connections came so far.
    std::size_t Connections();

private:
    struct Connection {
        talvane_net::Socket socket;
        unsigned number = 0;
        std::thread thread;
    };

    void Accept();
    void Serve(Connection& connection);
    // The reply record to a call record in the mode of the moment; empty for none.
    std::string Reply(unsigned connection, const std::string& record, GatewayMode& mode);

    FakeDevice m_device;
    talvane_net::Vxi11Service m_service;
    talvane_net::Socket m_listener;
    unsigned short m_port = 0;
    std::mutex m_mutex;
    GatewayMode m_mode = GatewayMode::Normal;
    std::int32_t m_error = 0;
    std::list<Connection> m_connections;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace talvane_test
