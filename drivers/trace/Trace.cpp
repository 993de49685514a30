// The trace driver: an NI-488.2 driver library that forwards every call,
// unchanged, to the driver named in TALVANE_TRACE_TARGET (else the station's
// own: GPIB-32.DLL in the system folder on Windows, libgpib.so.0 elsewhere),
// copies its status words through and appends one trace line per call to
// TALVANE_TRACE_FILE (else talvane-trace.log in the working folder).
//
// The target is loaded on the first call; while it cannot be, calls fail as
// the library's binding fails (ERR, EDVR, the system's code in ibcntl), are
// traced all the same, and the next call tries again.

#include <AppendFile.h>
#include <CallShape.h>
#include <FaceExport.h>
#include <StationDriver.h>
#include <TraceLine.h>
#include <WallClock.h>

#include <platform/DynamicLibrary.h>
#include <platform/DriverCall.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

extern "C" {
TALVANE_FACE_EXPORT volatile int user_ibsta = 0;
TALVANE_FACE_EXPORT volatile int user_iberr = 0;
TALVANE_FACE_EXPORT volatile long user_ibcntl = 0;

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
}

namespace {

using talvane_driver::DriverCall;

using IbdevFunction = int(TALVANE_DRIVER_CALL*)(int, int, int, int, int, int);
using IbTwoFunction = int(TALVANE_DRIVER_CALL*)(int, int);
using IbWrtFunction = int(TALVANE_DRIVER_CALL*)(int, const void*, long);
using IbRdFunction = int(TALVANE_DRIVER_CALL*)(int, void*, long);

const talvane_driver::StatusWords kStatusWords = {&user_ibsta, &user_iberr, &user_ibcntl};

std::string Setting(const char* name, const std::string& otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : otherwise;
}

// The driver the calls go to, and where the lines go.
struct Tracer {
    std::mutex mutex;
    talvane::LibraryHandle library = nullptr;
    IbdevFunction ibdev = nullptr;
    IbTwoFunction ibonl = nullptr;
    IbTwoFunction ibtmo = nullptr;
    IbTwoFunction ibwait = nullptr;
    IbWrtFunction ibwrt = nullptr;
    IbRdFunction ibrd = nullptr;
    volatile int* ibsta = nullptr;
    volatile int* iberr = nullptr;
    volatile long* ibcntl = nullptr;
    bool toldTarget = false;
    talvane_driver::AppendFile file;
    bool triedFile = false;

    template <typename Function>
    bool Find(const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(talvane::FindDriverSymbol(library, name));
        return function != nullptr;
    }

    template <typename Word>
    Word* Status(const char* name, const char* plainName)
    {
        void* word = talvane::FindDriverSymbol(library, name);
        if (!word)
            word = talvane::FindDriverSymbol(library, plainName);
        return static_cast<Word*>(word);
    }

    // True once the target is bound; else the reason goes to standard error,
    // once, and the system's code to the caller.
    bool Bind(long& systemError)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (ibrd)
            return true;
        const std::string target = Setting("TALVANE_TRACE_TARGET", talvane_driver::StationDriverPath());
        std::string why;
        if (!library)
            library = talvane::LoadDriverLibrary(target.c_str());
        if (!library) {
            why = "cannot load it";
        } else {
            ibsta = Status<volatile int>("user_ibsta", "ibsta");
            iberr = Status<volatile int>("user_iberr", "iberr");
            ibcntl = Status<volatile long>("user_ibcntl", "ibcntl");
            if (!ibsta || !iberr || !ibcntl) {
                why = "it has no status words";
            } else if (!Find("ibdev", ibdev) || !Find("ibonl", ibonl) || !Find("ibtmo", ibtmo) ||
                       !Find("ibwait", ibwait) || !Find("ibwrt", ibwrt) || !Find("ibrd", ibrd)) {
                why = "it lacks one of the six NI-488.2 functions";
            } else if (ibdev == &::ibdev || ibsta == &user_ibsta) {
                why = "it is the trace driver itself";
            }
        }
        if (why.empty())
            return true;
        systemError = talvane::LastLoadError();
        ibrd = nullptr;
        if (library) {
            talvane::FreeDriverLibrary(library);
            library = nullptr;
        }
        if (!toldTarget) {
            std::fprintf(stderr, "talvane trace: the driver %s: %s (TALVANE_TRACE_TARGET names it)\n", target.c_str(),
                         why.c_str());
            toldTarget = true;
        }
        return false;
    }

    void Write(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!triedFile) {
            triedFile = true;
            const std::string path = Setting("TALVANE_TRACE_FILE", "talvane-trace.log");
            std::string why;
            if (!file.Open(path, why))
                std::fprintf(stderr, "talvane trace: cannot append to %s: %s (TALVANE_TRACE_FILE names it)\n",
                             path.c_str(), why.c_str());
        }
        file.Append(line);
    }
};

Tracer& TheTracer()
{
    static Tracer* tracer = new Tracer;  // outlives every static destructor that may still call the driver
    return *tracer;
}

// One traced call: enter (bind the target, start the clocks), forward, and on
// leaving publish the status words and append the trace line.
class TracedCall {
public:
    explicit TracedCall(DriverCall call)
        : m_tracer(TheTracer()), m_call(std::move(call)), m_time(std::chrono::system_clock::now()),
          m_start(std::chrono::steady_clock::now())
    {
        long systemError = 0;
        m_bound = m_tracer.Bind(systemError);
        if (!m_bound)  // the failure results of the library's own binding
            m_call.Adopt(talvane_driver::kErr, talvane_driver::EDVR, systemError);
    }

    ~TracedCall()
    {
        const auto took = std::chrono::steady_clock::now() - m_start;
        m_call.Publish(kStatusWords);
        talvane_driver::TraceLine line;
        line.call = m_call.Line();
        line.ibsta = m_call.Status();
        line.iberr = m_call.Error();
        line.ibcntl = m_call.Count();
        line.hasDescriptor = m_hasDescriptor;
        line.descriptor = m_descriptor;
        line.micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
        line.time = talvane_driver::WallClockText(m_time);
        m_tracer.Write(talvane_driver::Format(line) + "\n");
    }

    TracedCall(const TracedCall&) = delete;
    TracedCall& operator=(const TracedCall&) = delete;

    bool Bound() const { return m_bound; }
    Tracer& Target() { return m_tracer; }
    DriverCall& Call() { return m_call; }

    // The target's outcome; the result the target returned is handed back as it is.
    int Adopt(int result)
    {
        m_call.Adopt(*m_tracer.ibsta, *m_tracer.iberr, *m_tracer.ibcntl);
        return result;
    }

    void Descriptor(long descriptor)
    {
        m_hasDescriptor = true;
        m_descriptor = descriptor;
    }

private:
    Tracer& m_tracer;
    DriverCall m_call;
    std::chrono::system_clock::time_point m_time;
    std::chrono::steady_clock::time_point m_start;
    bool m_bound = false;
    bool m_hasDescriptor = false;
    long m_descriptor = 0;
};

}  // namespace

extern "C" {

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    TracedCall call(DriverCall("ibdev", {board, pad, sad, tmo, eot, eos}));
    const int ud = call.Bound() ? call.Adopt(call.Target().ibdev(board, pad, sad, tmo, eot, eos)) : -1;
    call.Descriptor(ud);
    return ud;
}

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibonl(int ud, int value)
{
    TracedCall call(DriverCall("ibonl", {ud, value}));
    return call.Bound() ? call.Adopt(call.Target().ibonl(ud, value)) : call.Call().Status();
}

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibtmo(int ud, int value)
{
    TracedCall call(DriverCall("ibtmo", {ud, value}));
    return call.Bound() ? call.Adopt(call.Target().ibtmo(ud, value)) : call.Call().Status();
}

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibwait(int ud, int mask)
{
    TracedCall call(DriverCall("ibwait", {ud, mask}));
    return call.Bound() ? call.Adopt(call.Target().ibwait(ud, mask)) : call.Call().Status();
}

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibwrt(int ud, const void* buffer, long count)
{
    TracedCall call(DriverCall("ibwrt", ud, talvane_driver::WrittenBytes(buffer, count)));
    return call.Bound() ? call.Adopt(call.Target().ibwrt(ud, buffer, count)) : call.Call().Status();
}

TALVANE_FACE_EXPORT int TALVANE_FACE_CALL ibrd(int ud, void* buffer, long count)
{
    TracedCall call(DriverCall("ibrd", {ud, count}));
    if (!call.Bound())
        return call.Call().Status();
    const int result = call.Adopt(call.Target().ibrd(ud, buffer, count));
    // What the read received, as the simulated bus writes it: the bytes of a
    // completed read of a count above 0, and any bytes a failed read took.
    DriverCall& outcome = call.Call();
    long received = outcome.Count();
    if (received > count)
        received = count;
    if (buffer && ((!outcome.Failed() && count > 0) || (outcome.Failed() && received > 0)))
        outcome.Received(std::string(static_cast<const char*>(buffer), received > 0 ? static_cast<std::size_t>(received) : 0));
    return result;
}

}  // extern "C"
