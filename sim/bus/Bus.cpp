// The emulated board 0, its descriptors and the six NI-488.2 calls. Every call
// has the same shape: check the descriptor, do the work, set the status words
// and write one transcript line.

#include "SimBus.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#define SIMBUS_CALL __stdcall
#define SIMBUS_DRIVER_EXPORT
#else
#define SIMBUS_CALL
#define SIMBUS_DRIVER_EXPORT __attribute__((visibility("default")))
#endif

// The driver's status words under the NI names; the linux-gpib flavour of the
// simulated driver exports them under the plain names instead.
#if defined(SIMBUS_PLAIN_STATUS_NAMES)
#define SIMBUS_STATUS(name) name
#else
#define SIMBUS_STATUS(name) user_##name
#endif

extern "C" {
// One set for the whole process, written as each call ends and by Reset, so a later call from any
// thread replaces what an earlier one left.
SIMBUS_DRIVER_EXPORT volatile int SIMBUS_STATUS(ibsta) = 0;
SIMBUS_DRIVER_EXPORT volatile int SIMBUS_STATUS(iberr) = 0;
SIMBUS_DRIVER_EXPORT volatile long SIMBUS_STATUS(ibcntl) = 0;
}

namespace simbus {
namespace {

constexpr int kErr = 0x8000;
constexpr int kTimo = 0x4000;
constexpr int kEnd = 0x2000;
constexpr int kCmpl = 0x0100;
constexpr int kBoard = 0;

const char* const kMnemonics[21] = {"EDVR", "ECIC", "ENOL", "EADR", "EARG", "ESAC", "EABO",
                                    "ENEB", "EDMA", "E9",   "EOIP", "ECAP", "EFSO", "E13",
                                    "EBUS", "ESTB", "ESRQ", "E17",  "E18",  "E19",  "ETAB"};

// NI-488.2 time-out codes T10us ... T1000s, in milliseconds (0: no time-out).
const unsigned long kTimeoutMs[18] = {0,   1,    1,    1,    1,     1,     3,      10,      30,
                                      100, 300,  1000, 3000, 10000, 30000, 100000, 300000, 1000000};

// The time-out is an index into kTimeoutMs, not a duration: the default 12 stands for 3000 ms.
// ibdev and ibtmo keep it within 0..17, which ibrd relies on when it indexes the table.
struct Descriptor {
    int address = 0;
    int timeout = 12;
};

// A planned failure that fires once: the call it fits removes it from the list.
struct Fault {
    int callNumber;        // 0: by function name
    std::string function;  // empty: by call number
    int error;
};

// Set before the first call, as a library that carries the bus loads; read by
// every call.
std::atomic<CallGate> g_callGate{nullptr};

// The mutex is recursive because the gate and the devices run while a call holds it, and may use
// the control functions on the same thread.
struct Bus {
    std::recursive_mutex mutex;
    std::map<int, std::shared_ptr<Device>> devices;
    std::map<int, Descriptor> descriptors;
    int nextDescriptor = 1;
    std::vector<std::string> transcript;
    std::vector<Fault> faults;
    int calls = 0;
    bool realTime = false;
    unsigned long long virtualNow = 0;
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
};

// A new bus has no descriptors at all. Reset adds the one for the board, so until it has run a
// call on descriptor 0 ends with EDVR.
Bus& TheBus()
{
    static Bus* bus = new Bus;  // outlives every static destructor that may call it
    return *bus;
}

const char* Mnemonic(int error)
{
    return error >= 0 && error <= 20 ? kMnemonics[error] : "E?";
}

// The caller holds the bus mutex. In real time the sleep happens under it, so calls from other
// threads wait as well; in virtual time only the counter moves.
void PassTime(Bus& bus, unsigned long milliseconds)
{
    if (bus.realTime)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        bus.virtualNow += milliseconds;
}

// One driver call in progress: its transcript line and the status it leaves.
class Call {
public:
    // Takes the bus mutex before anything else and keeps it for the life of the object, so an
    // entry point runs whole, from its first check to its transcript line, without another
    // thread's call in between.
    Call(Bus& bus, const char* function, const std::string& arguments)
        : m_bus(bus), m_lock(bus.mutex), m_line(std::string(function) + " " + arguments)
    {
        const CallGate gate = g_callGate.load();
        // -1 lets the call through; 0 or more is the error code it is refused with.
        m_refused = gate ? gate() : -1;
        // Counted before the faults are looked at, so a fault set for call 6 meets the call that
        // raises the count from 5 to 6. Refused and failing calls count too.
        ++m_bus.calls;
        // Takes the first fault that is due, in the order they were added, and at most one per
        // call. A second fault by name waits for the next call of that function.
        for (auto fault = m_bus.faults.begin(); fault != m_bus.faults.end(); ++fault) {
            const bool due = fault->callNumber ? fault->callNumber == m_bus.calls : fault->function == function;
            if (due) {
                m_injected = fault->error;
                // Erasing invalidates the iterator, so the loop has to end here.
                m_bus.faults.erase(fault);
                break;
            }
        }
    }

    // Publishes the outcome on every way out of an entry point. The mutex is still held, as
    // members go only after this body. The line is added at the end of the call, so a Note made by
    // a device during ibwrt stands before the ibwrt line.
    ~Call()
    {
        SIMBUS_STATUS(ibsta) = m_status;
        SIMBUS_STATUS(iberr) = m_error;
        SIMBUS_STATUS(ibcntl) = m_count;
        m_bus.transcript.push_back(m_line);
    }

    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // True when the call was made to fail, by the gate or by an injected
    // fault; the failure is already recorded.
    bool Injected()
    {
        // The gate goes before an injected fault, but a fault that was due for this call has
        // already been used up by the constructor.
        if (m_refused >= 0) {
            Fail(m_refused);
            return true;
        }
        if (m_injected < 0)
            return false;
        Fail(m_injected);
        m_line += " (injected)";
        return true;
    }

    // Checks a descriptor; records EDVR when it is not on line.
    const Descriptor* Lookup(int ud)
    {
        // The pointer handed out stays good until the descriptor is erased, by ibonl or Reset; the
        // mutex held by this call keeps other threads from doing that.
        auto found = m_bus.descriptors.find(ud);
        if (found == m_bus.descriptors.end()) {
            Fail(EDVR);
            return nullptr;
        }
        return &found->second;
    }

    // Adds to the line each time, so a call should fail only once. The status is returned so that
    // an entry point can pass it straight on.
    int Fail(int error)
    {
        m_status = kErr | kCmpl;
        m_error = error;
        m_line += std::string(" ERR ") + Mnemonic(error);
        return m_status;
    }

    int TimedOut(unsigned long milliseconds)
    {
        PassTime(m_bus, milliseconds);
        Fail(EABO);
        // Added after Fail, which overwrites the whole status: 0x8100 becomes 0xC100.
        m_status |= kTimo;
        return m_status;
    }

    int Done(int extraStatus = 0)
    {
        m_status = kCmpl | extraStatus;
        return m_status;
    }

    void Count(long count) { m_count = count; }
    void Append(const std::string& text) { m_line += text; }
    int Status() const { return m_status; }

private:
    Bus& m_bus;
    std::lock_guard<std::recursive_mutex> m_lock;
    std::string m_line;
    int m_refused = -1;
    int m_injected = -1;
    int m_status = kCmpl;
    int m_error = 0;
    long m_count = 0;
};

// Returns a shared owner, so the device lives until the call is done with it even if it is
// detached meanwhile.
std::shared_ptr<Device> DeviceAt(Bus& bus, int address)
{
    auto found = bus.devices.find(address);
    return found == bus.devices.end() ? nullptr : found->second;
}

std::string Numbers(std::initializer_list<long> values)
{
    std::string text;
    for (long value : values) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(value);
    }
    return text;
}

}  // namespace

// --- control API ---------------------------------------------------------------

void Reset()
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    bus.devices.clear();
    bus.descriptors.clear();
    // The board has its descriptor from the start and ibonl does not remove it. Device descriptors
    // begin at 1, so ibdev never hands out the board's number. The call gate is left as it was.
    bus.descriptors[kBoard] = Descriptor{};
    bus.nextDescriptor = 1;
    bus.transcript.clear();
    bus.faults.clear();
    bus.calls = 0;
    bus.realTime = false;
    bus.virtualNow = 0;
    bus.realStart = std::chrono::steady_clock::now();
    SIMBUS_STATUS(ibsta) = 0;
    SIMBUS_STATUS(iberr) = 0;
    SIMBUS_STATUS(ibcntl) = 0;
}

void Attach(int address, std::shared_ptr<Device> device)
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    // A device already at the address is replaced, and open descriptors reach the new one, since
    // they hold only the address.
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
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    // Descriptors for the address stay open; their next ibwrt or ibrd finds nobody and fails with
    // ENOL.
    bus.devices.erase(address);
}

std::vector<std::string> Transcript()
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    return bus.transcript;
}

void ClearTranscript()
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    bus.transcript.clear();
}

void Note(const std::string& line)
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    bus.transcript.push_back(line);
}

void RecordSleep(unsigned long milliseconds, bool alertable)
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    bus.transcript.push_back((alertable ? "sleepex " : "sleep ") + std::to_string(milliseconds));
    PassTime(bus, milliseconds);
}

void FailCall(int k, int error)
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    // k counts from now: after 4 calls, k = 2 stores 6. Anything below 1 means the next call, so
    // the stored number is never 0, which would mean a fault by name.
    bus.faults.push_back(Fault{bus.calls + (k < 1 ? 1 : k), std::string(), error});
}

void FailNext(const std::string& function, int error)
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    // The name must be spelled as the entry points give it to Call, such as "ibwrt"; one that fits
    // no call stays in the list until Reset.
    bus.faults.push_back(Fault{0, function, error});
}

int CallCount()
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    return bus.calls;
}

void SetCallGate(CallGate gate) { g_callGate.store(gate); }

// Asks the gate outside a driver call: nothing is counted, no fault is used up and no transcript
// line is written. -1 means no refusal.
int AskCallGate()
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    const CallGate gate = g_callGate.load();
    return gate ? gate() : -1;
}

unsigned long long Now()
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    if (!bus.realTime)
        return bus.virtualNow;
    const auto elapsed = std::chrono::steady_clock::now() - bus.realStart;
    return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void UseRealTime(bool real)
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    // Sets the start back by the virtual time, so the clock runs on without a jump: at 5000
    // virtual ms the start lies 5 s in the past and Now goes on from 5000. Asking for real time
    // again must not move the start.
    if (real && !bus.realTime)
        bus.realStart = std::chrono::steady_clock::now() - std::chrono::milliseconds(bus.virtualNow);
    bus.realTime = real;
}

void Advance(unsigned long milliseconds)
{
    Bus& bus = TheBus();
    std::lock_guard<std::recursive_mutex> lock(bus.mutex);
    PassTime(bus, milliseconds);
}

std::string Quote(const std::string& bytes)
{
    std::string text = "\"";
    // Read as unsigned, so that a byte such as 0xE9 is 233 and prints as \xe9, not as a
    // sign-extended number with more digits.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        default:
            if (c < 0x20 || c >= 0x7f) {
                // Room for the backslash, the x, two digits and the closing null.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                text += hex;
            } else {
                text += static_cast<char>(c);
            }
        }
    }
    return text + "\"";
}

}  // namespace simbus

// --- the NI-488.2 entry points -----------------------------------------------------

using simbus::Call;

extern "C" {

SIMBUS_DRIVER_EXPORT int SIMBUS_CALL ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    simbus::Bus& bus = simbus::TheBus();
    // Unlike the other entry points, this one returns a descriptor, so its failures return -1 and
    // the reason is left in the status words.
    Call call(bus, "ibdev", simbus::Numbers({board, pad, sad, tmo, eot, eos}));
    if (call.Injected())
        return -1;
    if (board != 0) {
        call.Fail(simbus::ENEB);
        return -1;
    }
    if (pad < 0 || pad > 30 || tmo < 0 || tmo > 17) {
        call.Fail(simbus::EARG);
        return -1;
    }
    // Numbers only rise until Reset, so a closed descriptor is not taken for a newer one. No
    // device need be attached yet; that is looked up at each ibwrt and ibrd.
    const int ud = bus.nextDescriptor++;
    bus.descriptors[ud] = simbus::Descriptor{pad, tmo};
    call.Done();
    return ud;
}

SIMBUS_DRIVER_EXPORT int SIMBUS_CALL ibonl(int ud, int value)
{
    simbus::Bus& bus = simbus::TheBus();
    Call call(bus, "ibonl", simbus::Numbers({ud, value}));
    if (call.Injected() || !call.Lookup(ud))
        return call.Status();
    // Only 0 takes a descriptor off line; any other value leaves it as it is.
    if (value == 0 && ud != simbus::kBoard)
        bus.descriptors.erase(ud);
    return call.Done();
}

SIMBUS_DRIVER_EXPORT int SIMBUS_CALL ibtmo(int ud, int value)
{
    simbus::Bus& bus = simbus::TheBus();
    Call call(bus, "ibtmo", simbus::Numbers({ud, value}));
    if (call.Injected() || !call.Lookup(ud))
        return call.Status();
    if (value < 0 || value > 17)
        return call.Fail(simbus::EARG);
    bus.descriptors[ud].timeout = value;
    return call.Done();
}

SIMBUS_DRIVER_EXPORT int SIMBUS_CALL ibwait(int ud, int mask)
{
    simbus::Bus& bus = simbus::TheBus();
    Call call(bus, "ibwait", simbus::Numbers({ud, mask}));
    if (call.Injected() || !call.Lookup(ud))
        return call.Status();
    // Returns at once, as ibwrt and ibrd have finished their work by the time they return; the
    // mask only goes into the transcript.
    return call.Done();
}

SIMBUS_DRIVER_EXPORT int SIMBUS_CALL ibwrt(int ud, const void* buffer, long count)
{
    simbus::Bus& bus = simbus::TheBus();
    // Built before any check because the transcript line needs it; a null buffer or a count of 0
    // or less is shown as an empty string.
    const std::string bytes = buffer && count > 0 ? std::string(static_cast<const char*>(buffer),
                                                                static_cast<std::size_t>(count))
                                                  : std::string();
    Call call(bus, "ibwrt", std::to_string(ud) + " " + simbus::Quote(bytes));
    if (call.Injected())
        return call.Status();
    const simbus::Descriptor* descriptor = call.Lookup(ud);
    if (!descriptor)
        return call.Status();
    if (count < 0)
        return call.Fail(simbus::EARG);
    // The board's descriptor carries the default address 0, so without this test a write to the
    // board would reach a device attached at 0.
    auto device = ud == simbus::kBoard ? nullptr : simbus::DeviceAt(bus, descriptor->address);
    if (!device)
        return call.Fail(simbus::ENOL);  // nobody listens
    device->Receive(bytes);
    call.Count(count);
    return call.Done(simbus::kEnd);
}

SIMBUS_DRIVER_EXPORT int SIMBUS_CALL ibrd(int ud, void* buffer, long count)
{
    simbus::Bus& bus = simbus::TheBus();
    Call call(bus, "ibrd", simbus::Numbers({ud, count}));
    if (call.Injected())
        return call.Status();
    const simbus::Descriptor* descriptor = call.Lookup(ud);
    if (!descriptor)
        return call.Status();
    if (count < 0 || (count > 0 && !buffer))
        return call.Fail(simbus::EARG);
    if (ud == simbus::kBoard)
        return call.Fail(simbus::ECIC);  // the board is not addressed to listen
    auto device = simbus::DeviceAt(bus, descriptor->address);
    if (!device)
        return call.Fail(simbus::ENOL);
    // Ends before the device is asked, so a reply it holds stays there and no time-out can pass.
    if (count == 0)
        return call.Done();
    std::string bytes;
    bool end = false;
    // A device with nothing to say costs the full time-out of the descriptor: with code 11, the
    // clock moves on 1000 ms before the call ends with EABO.
    if (!device->Talk(static_cast<std::size_t>(count), bytes, end))
        return call.TimedOut(simbus::kTimeoutMs[descriptor->timeout]);
    // Talk must keep to the count it was given, as all it returned goes into the caller's buffer.
    std::memcpy(buffer, bytes.data(), bytes.size());
    call.Count(static_cast<long>(bytes.size()));
    call.Append(" " + simbus::Quote(bytes));
    // Without END the message has more to come, and the caller reads again for the rest.
    return call.Done(end ? simbus::kEnd : 0);
}

}  // extern "C"
