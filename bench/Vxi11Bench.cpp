// Several VXI-11 clients sharing one tester through the server, as the hosts
// of a station's test positions share it: each client on a connection and a
// link of its own makes locked queries (device_lock waiting for the lock,
// device_write "*IDN?" with END, device_read of the reply, device_unlock)
// against a device that answers at once, so that what is measured is the
// server's: its RPC, its links and the hand-over of the lock. The rate of
// queries a second of 1 and of 16 clients, and the context switches of the
// process (server and clients) a query; with 4 cores or more, 16 clients
// reach at least the rate of one.

#include <net/OncRpc.h>
#include <net/Resolver.h>
#include <net/RpcClient.h>
#include <net/Vxi11.h>
#include <net/Vxi11Server.h>
#include <net/Vxi11Service.h>

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace {

using namespace talvane_net;
using namespace talvane_net::vxi11;

constexpr int kAddress = 4;
constexpr long kCallMs = 10000;
constexpr int kQueriesEach = 25;  // each client's queries in one iteration

// A device that has its reply at once.
class InstantDevice : public Vxi11DevicePort {
public:
    bool Present(const GpibAddress& address) override { return address.primary == kAddress; }
    bool Write(const GpibAddress& address, const std::string&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_output = "TALVANE,SIMULATED TESTER,0,1.0\n";
        return Present(address);
    }
    bool Read(const GpibAddress&, std::size_t most, std::string& bytes, bool& end) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_output.empty())
            return false;
        bytes = m_output.substr(0, most);
        m_output.erase(0, bytes.size());
        end = m_output.empty();
        return true;
    }
    int StatusByte(const GpibAddress& address) override { return Present(address) ? 0 : -1; }
    bool Clear(const GpibAddress& address) override { return Present(address); }

private:
    std::mutex m_mutex;
    std::string m_output;
};

long ContextSwitches()
{
#if defined(_WIN32)
    return 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
#endif
}

struct Client {
    RpcClient rpc;
    std::int32_t lid = 0;

    bool Call(std::uint32_t procedure, const std::string& arguments, std::int32_t& error)
    {
        std::string results;
        if (!rpc.Call(kCoreProgram, kVersion, procedure, arguments, kCallMs, results).Ok())
            return false;
        XdrReader reader(results);
        return reader.I32(error);
    }
    // One locked query; false when any step of it failed.
    bool Query()
    {
        std::int32_t error = kNoError;
        bool ok = Call(kDeviceLock, Encoded(DeviceLockParms{lid, kWaitLock, kCallMs}), error) && error == kNoError;
        ok = ok && Call(kDeviceWrite, Encoded(DeviceWriteParms{lid, kCallMs, kCallMs, kEndFlag, "*IDN?"}), error) &&
             error == kNoError;
        ok = ok && Call(kDeviceRead, Encoded(DeviceReadParms{lid, 1024, kCallMs, kCallMs, 0, 0}), error) &&
             error == kNoError;
        return Call(kDeviceUnlock, Encoded(DeviceLink{lid}), error) && ok && error == kNoError;
    }
};

void BM_Vxi11LockedQueries(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    InstantDevice device;
    Vxi11Service service(device, kAddress);
    Vxi11Server server(service, [](const std::string&) {});
    std::string failed;
    if (!server.Listen("127.0.0.1", 0, -1, failed).Ok()) {
        state.SkipWithError("the server cannot listen");
        return;
    }
    std::thread serving([&server] { server.Run([] { return false; }); });
    talvane_net::Resolver names;
    std::vector<Client> links(static_cast<std::size_t>(clients));
    bool ready = true;
    for (Client& client : links) {
        std::string results;
        CreateLinkResp resp;
        ready = ready && client.rpc.Connect(names, "127.0.0.1", server.CorePort(), kCallMs).Ok() &&
                client.rpc.Call(kCoreProgram, kVersion, kCreateLink, Encoded(CreateLinkParms{1, false, 0, "inst0"}),
                                kCallMs, results)
                    .Ok() &&
                Decoded(results, resp) && resp.error == kNoError;
        client.lid = resp.lid;
    }
    long switches = 0;
    long queries = 0;
    bool allAnswered = ready;
    for (auto _ : state) {
        if (!allAnswered)
            break;
        const long before = ContextSwitches();
        std::vector<std::thread> threads;
        std::vector<char> answered(links.size(), 1);
        for (std::size_t index = 0; index < links.size(); ++index) {
            threads.emplace_back([&links, &answered, index] {
                for (int query = 0; query < kQueriesEach; ++query)
                    answered[index] = answered[index] && links[index].Query();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        switches += ContextSwitches() - before;
        queries += static_cast<long>(links.size()) * kQueriesEach;
        for (char one : answered)
            allAnswered = allAnswered && one;
    }
    for (Client& client : links)
        client.rpc.Close();
    server.Stop();
    serving.join();
    if (!allAnswered) {
        state.SkipWithError("a locked query failed");
        return;
    }
    state.counters["queries"] = benchmark::Counter(static_cast<double>(queries), benchmark::Counter::kIsRate);
    state.counters["switches/query"] = queries > 0 ? static_cast<double>(switches) / static_cast<double>(queries) : 0;
}

BENCHMARK(BM_Vxi11LockedQueries)->ArgName("clients")->Arg(1)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
