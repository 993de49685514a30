// The emulated board 0, its devices, faults, clock and transcript, and the
// six NI-488.2 calls (Calls.h) on the face skeleton of common/ (FaceCall.h),
// which the face of drivers/simbus exports: the call under the bus lock, the
// faults the test asked for, the work on the board, then the status words and
// one transcript line.

#include "Calls.h"
#include "SimBus.h"

#include <common/FaceCall.h>
#include <common/TimeoutCodes.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace sim::bus {
namespace {

using talvane_common::FaceCall;
using talvane_common::kBoardDescriptor;

struct Descriptor {
    int address = 0;
    int timeout = talvane_common::kLibraryTimeoutCode;
};

struct Fault {
    int callNumber;        // 0: by function name
    std::string function;  // empty: by call number
    int error;
    bool timesOut;         // EABO after the descriptor's time-out
};

// Set before the first call, as a library that carries the bus loads; read by
// every call.
std::atomic<CallGate> g_callGate{nullptr};

struct Bus {
    talvane_common::FaceLock mutex;
    std::map<int, std::shared_ptr<Device>> devices;
    talvane_common::DescriptorTable<Descriptor> descriptors;
    BoundedLines transcript;
    TranscriptBounds kept;  // none: every line
    std::vector<Fault> faults;
    int calls = 0;
    FailedCalls failed;  // the calls that ended in ERR, and the last one's words
    bool realTime = false;
    unsigned long long virtualNow = 0;
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
};

Bus& TheBus() { return talvane_common::TheFaceState<Bus>(); }

void Record(Bus& bus, std::string line) { bus.transcript.Add(std::move(line), bus.kept); }

// The caller holds the bus mutex. In real time the sleep happens under it, so calls from other
// threads wait as well; in virtual time only the counter moves.
void PassTime(Bus& bus, unsigned long milliseconds)
{
    if (bus.realTime)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        bus.virtualNow += milliseconds;
}

// One driver call in progress on the board: the face skeleton's call, under
// the bus lock, with the faults the test asked for; leaving it sets the status
// words and writes its transcript line.
class Call {
public:
    Call(Bus& bus, talvane_common::DriverCall call)
        : m_bus(bus), m_face(bus.mutex, std::move(call),
                             [&bus](const talvane_common::DriverCall& done) {
                                 if (done.Failed()) {
                                     ++bus.failed.count;
                                     bus.failed.ibsta = done.Status();
                                     bus.failed.iberr = done.Error();
                                     bus.failed.ibcntl = done.Count();
                                 }
                                 Record(bus, talvane_common::Format(done.Line()));
                             })
    {
        const CallGate gate = g_callGate.load();
        m_refused = gate ? gate() : -1;
        ++m_bus.calls;
        for (auto fault = m_bus.faults.begin(); fault != m_bus.faults.end(); ++fault) {
            const bool due =
                fault->callNumber ? fault->callNumber == m_bus.calls : fault->function == m_face.Call().Line().function;
            if (due) {
                m_injected = fault->error;
                m_timesOut = fault->timesOut;
                m_bus.faults.erase(fault);
                break;
            }
        }
    }

    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // True when the call was made to fail, by the gate or by an injected
    // fault; the failure is already recorded.
    bool Injected()
    {
        if (m_refused >= 0) {
            Fail(m_refused);
            return true;
        }
        if (m_injected < 0)
            return false;
        m_face.Fail(m_injected);
        m_face.Call().MarkInjected();
        if (m_timesOut)
            TimeOutOn(m_face.Call().Line().numbers.empty() ? -1 : static_cast<int>(m_face.Call().Line().numbers[0]));
        return true;
    }

    // Checks a descriptor; records EDVR when it is not on line.
    const Descriptor* Lookup(int ud) { return m_face.Lookup(m_bus.descriptors, ud); }
    // ibdev on board 0: a descriptor for the address, or -1.
    int Open(int board, int pad, int sad, int tmo)
    {
        return m_face.Open(m_bus.descriptors, board, pad, sad, tmo, Descriptor{pad, tmo});
    }

    int Fail(int error) { return m_face.Fail(error); }

    int TimedOut(unsigned long milliseconds)
    {
        PassTime(m_bus, milliseconds);
        m_face.Fail(EABO);
        m_face.Call().AddStatus(talvane_common::kTimo);
        return m_face.Status();
    }

    // An injected time-out, as when no reply comes: the descriptor's time-out
    // passes on the bus clock and TIMO is set.
    void TimeOutOn(int ud)
    {
        if (const Descriptor* descriptor = m_bus.descriptors.Find(ud))
            PassTime(m_bus, talvane_common::TimeoutCodeMs(descriptor->timeout));
        m_face.Call().AddStatus(talvane_common::kTimo);
    }

    int Done(int extraStatus = 0) { return m_face.Done(extraStatus); }
    void Count(long count) { m_face.Call().Count(count); }
    void Received(const std::string& bytes) { m_face.Call().Received(bytes); }
    int Status() const { return m_face.Status(); }

private:
    Bus& m_bus;
    FaceCall m_face;
    int m_refused = -1;
    int m_injected = -1;
    bool m_timesOut = false;
};

// Returns a shared owner, so the device lives until the call is done with it even if it is
// detached meanwhile.
std::shared_ptr<Device> DeviceAt(Bus& bus, int address)
{
    auto found = bus.devices.find(address);
    return found == bus.devices.end() ? nullptr : found->second;
}

}  // namespace

// --- control API ---------------------------------------------------------------

void Reset()
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    bus.devices.clear();
    bus.descriptors.Reset();
    bus.transcript.Clear();
    bus.kept = TranscriptBounds();
    bus.faults.clear();
    bus.calls = 0;
    bus.failed = FailedCalls();
    bus.realTime = false;
    bus.virtualNow = 0;
    bus.realStart = std::chrono::steady_clock::now();
    const talvane_common::StatusWords& words = talvane_common::FaceStatusWords();
    *words.ibsta = 0;
    *words.iberr = 0;
    *words.ibcntl = 0;
}

void Attach(int address, std::shared_ptr<Device> device)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    bus.devices[address] = std::move(device);
}

std::shared_ptr<ScriptedDevice> AttachScripted(int address)
{
    auto device = std::make_shared<ScriptedDevice>();
    Attach(address, device);
    return device;
}

void Detach(int address)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    bus.devices.erase(address);
}

int SerialPoll(int address)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    const std::shared_ptr<Device> device = DeviceAt(bus, address);
    return device ? device->StatusByte() : -1;
}

bool DeviceClear(int address)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    const std::shared_ptr<Device> device = DeviceAt(bus, address);
    if (device)
        device->Clear();
    return device != nullptr;
}

void UnderBusLock(const std::function<void()>& work)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    work();
}

std::vector<std::string> Transcript()
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    return bus.transcript.Lines();
}

void ClearTranscript()
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    bus.transcript.Clear();
}

std::size_t TranscriptLength()
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    return bus.transcript.Added();
}

void KeepTranscriptLines(std::size_t lines)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    bus.kept.lines = lines;
}

void KeepTranscriptBytes(std::size_t bytes)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    bus.kept.bytes = bytes;
}

TranscriptBounds KeptTranscript()
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    return bus.kept;
}

void Note(const std::string& line)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    Record(bus, line);
}

void RecordSleep(unsigned long milliseconds, bool alertable)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    Record(bus, (alertable ? "sleepex " : "sleep ") + std::to_string(milliseconds));
    PassTime(bus, milliseconds);
}

void FailCall(int k, int error)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    bus.faults.push_back(Fault{bus.calls + (k < 1 ? 1 : k), std::string(), error, false});
}

void FailNext(const std::string& function, int error)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    bus.faults.push_back(Fault{0, function, error, false});
}

void TimeOutNext(const std::string& function)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    bus.faults.push_back(Fault{0, function, EABO, true});
}

int CallCount()
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    return bus.calls;
}

FailedCalls Failures()
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    return bus.failed;
}

void SetCallGate(CallGate gate) { g_callGate.store(gate); }

int AskCallGate()
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    const CallGate gate = g_callGate.load();
    return gate ? gate() : -1;
}

unsigned long long Now()
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    if (!bus.realTime)
        return bus.virtualNow;
    const auto elapsed = std::chrono::steady_clock::now() - bus.realStart;
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void UseRealTime(bool real)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    if (real && !bus.realTime)
        bus.realStart = std::chrono::steady_clock::now() - std::chrono::milliseconds(bus.virtualNow);
    bus.realTime = real;
}

void Advance(unsigned long milliseconds)
{
    Bus& bus = TheBus();
    std::lock_guard<talvane_common::FaceLock> lock(bus.mutex);
    PassTime(bus, milliseconds);
}

std::string Quote(const std::string& bytes) { return talvane_common::Quote(bytes); }

// --- the six NI-488.2 calls, as the face of drivers/simbus exports them -----------

using talvane_common::DriverCall;

int Ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    Bus& bus = TheBus();
    Call call(bus, DriverCall("ibdev", {board, pad, sad, tmo, eot, eos}));
    if (call.Injected())
        return -1;
    return call.Open(board, pad, sad, tmo);
}

int Ibonl(int ud, int value)
{
    Bus& bus = TheBus();
    Call call(bus, DriverCall("ibonl", {ud, value}));
    if (call.Injected() || !call.Lookup(ud))
        return call.Status();
    if (value == 0)
        bus.descriptors.TakeOffLine(ud);
    return call.Done();
}

int Ibtmo(int ud, int value)
{
    Bus& bus = TheBus();
    Call call(bus, DriverCall("ibtmo", {ud, value}));
    if (call.Injected() || !call.Lookup(ud))
        return call.Status();
    if (!talvane_common::IsTimeoutCode(value))
        return call.Fail(EARG);
    bus.descriptors.Find(ud)->timeout = value;
    return call.Done();
}

int Ibwait(int ud, int mask)
{
    Bus& bus = TheBus();
    Call call(bus, DriverCall("ibwait", {ud, mask}));
    if (call.Injected() || !call.Lookup(ud))
        return call.Status();
    return call.Done();
}

int Ibwrt(int ud, const void* buffer, long count)
{
    Bus& bus = TheBus();
    const std::string bytes = talvane_common::WrittenBytes(buffer, count);
    Call call(bus, DriverCall("ibwrt", ud, bytes));
    if (call.Injected())
        return call.Status();
    const Descriptor* descriptor = call.Lookup(ud);
    if (!descriptor)
        return call.Status();
    if (count < 0)
        return call.Fail(EARG);
    auto device = ud == kBoardDescriptor ? nullptr : DeviceAt(bus, descriptor->address);
    if (!device)
        return call.Fail(ENOL);  // nobody listens
    device->Receive(bytes);
    call.Count(count);
    return call.Done(talvane_common::kEnd);
}

int Ibrd(int ud, void* buffer, long count)
{
    Bus& bus = TheBus();
    Call call(bus, DriverCall("ibrd", {ud, count}));
    if (call.Injected())
        return call.Status();
    const Descriptor* descriptor = call.Lookup(ud);
    if (!descriptor)
        return call.Status();
    if (count < 0 || (count > 0 && !buffer))
        return call.Fail(EARG);
    if (ud == kBoardDescriptor)
        return call.Fail(ECIC);  // the board is not addressed to listen
    auto device = DeviceAt(bus, descriptor->address);
    if (!device)
        return call.Fail(ENOL);
    if (count == 0)
        return call.Done();
    std::string bytes;
    bool end = false;
    if (!device->Talk(static_cast<std::size_t>(count), bytes, end))
        return call.TimedOut(talvane_common::TimeoutCodeMs(descriptor->timeout));
    std::memcpy(buffer, bytes.data(), bytes.size());
    call.Count(static_cast<long>(bytes.size()));
    call.Received(bytes);
    return call.Done(end ? talvane_common::kEnd : 0);
}

}  // namespace sim::bus
