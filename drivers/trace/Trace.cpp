// The trace driver: an NI-488.2 driver library that forwards every call,
// unchanged, to the driver named in TALVANE_TRACE_TARGET (else the station's
// own: GPIB-32.DLL in the system folder on Windows, libgpib.so.0 elsewhere),
// copies its status words through and appends one trace line per call to
// TALVANE_TRACE_FILE (else talvane-trace.log in the working folder), a
// regular file; a trace that cannot be written is said once.
//
// The target is loaded on the first call; while it cannot be, calls fail as
// the library's binding fails (ERR, EDVR, the system's code in ibcntl), are
// traced all the same, and the next call tries again. A call is forwarded
// under the face's lock (the rule of FaceCall.h), so the trace lines stand in
// the order the target saw the calls.

#include <common/AppendFile.h>
#include <common/CallingConvention.h>
#include <common/DriverBinding.h>
#include <common/FaceCall.h>
#include <common/FaceSettings.h>
#include <common/StationDriver.h>
#include <common/TraceLine.h>
#include <common/WallClock.h>

#include <chrono>
#include <string>

extern "C" {
TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
}

namespace {

using talvane_common::DriverCall;

// The driver the calls go to, and where the lines go.
struct Tracer {
    talvane_common::FaceLock mutex;
    talvane_common::SettingsReader settings;
    talvane_common::DriverBinding target;
    talvane_common::FaceWarning toldTarget;
    talvane_common::AppendFile file;
    bool triedFile = false;
    std::string path;  // of the trace, once tried

    const talvane_common::DriverCalls& Calls() const { return target.Calls(); }

    // True once the target is bound; else the reason goes to standard error,
    // once, and the system's code to the caller. Under the face's lock.
    bool Bind(long& systemError)
    {
        if (target.Held())
            return true;
        const std::string driver = settings.Value("TALVANE_TRACE_TARGET", talvane_common::StationDriverPath());
        const talvane_common::BindingResult bound = target.HoldWithEveryCall(driver.c_str());
        std::string why;
        switch (bound.failure) {
        case talvane_common::BindingFailure::NoLibrary: why = "cannot load it"; break;
        case talvane_common::BindingFailure::NoStatusWords: why = "it has no status words"; break;
        case talvane_common::BindingFailure::NoCall: why = "it lacks one of the six NI-488.2 functions"; break;
        case talvane_common::BindingFailure::None:
            if (Calls().ibdev == &::ibdev || Calls().ibsta == talvane_common::FaceStatusWords().ibsta)
                why = "it is the trace driver itself";
            break;
        }
        if (why.empty())
            return true;
        systemError = bound.Bound() ? talvane_common::LastLoadError() : bound.systemError;
        target.Release();
        toldTarget.Once("talvane trace: the driver " + driver + ": " + why + " (TALVANE_TRACE_TARGET names it)");
        return false;
    }

    // Under the face's lock. A trace that cannot be opened or written (a
    // folder, a FIFO, a device, a full disk) is said once on standard error;
    // the calls go on all the same.
    void Write(const std::string& line)
    {
        std::string why;
        if (!triedFile) {
            triedFile = true;
            path = settings.Value("TALVANE_TRACE_FILE", "talvane-trace.log");
            file.Open(path, why);
        }
        if (why.empty() && file.IsOpen() && file.Append(line, why))
            return;
        if (!why.empty())
            toldFile.Once("talvane trace: cannot append to " + path + ": " + why + " (TALVANE_TRACE_FILE names it)");
    }

    talvane_common::FaceWarning toldFile;
};

// One traced call on the face skeleton: enter (the face's lock, bind the
// target, start the clocks), forward, and on leaving publish the status words
// and append the trace line.
class TracedCall {
public:
    explicit TracedCall(DriverCall call)
        : m_tracer(talvane_common::TheFaceState<Tracer>()), m_time(std::chrono::system_clock::now()),
          m_start(std::chrono::steady_clock::now()),
          m_face(m_tracer.mutex, std::move(call), [this](const DriverCall& done) { Write(done); })
    {
        long systemError = 0;
        m_bound = m_tracer.Bind(systemError);
        if (!m_bound)  // the failure results of the binding
            m_face.Call().Adopt(talvane_common::BindingResult::Status(), talvane_common::BindingResult::Error(),
                                systemError);
    }

    TracedCall(const TracedCall&) = delete;
    TracedCall& operator=(const TracedCall&) = delete;

    bool Bound() const { return m_bound; }
    Tracer& Target() { return m_tracer; }
    DriverCall& Call() { return m_face.Call(); }

    // The target's outcome; the result the target returned is handed back as it is.
    int Adopt(int result)
    {
        m_face.Call().Adopt(*m_tracer.Calls().ibsta, *m_tracer.Calls().iberr, *m_tracer.Calls().ibcntl);
        return result;
    }

    void Descriptor(long descriptor)
    {
        m_hasDescriptor = true;
        m_descriptor = descriptor;
    }

private:
    // The line sink: the call's trace line, once its status words are out.
    void Write(const DriverCall& done)
    {
        const auto took = std::chrono::steady_clock::now() - m_start;
        talvane_common::TraceLine line;
        line.call = done.Line();
        line.ibsta = done.Status();
        line.iberr = done.Error();
        line.ibcntl = done.Count();
        line.hasDescriptor = m_hasDescriptor;
        line.descriptor = m_descriptor;
        line.micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
        line.time = talvane_common::WallClockText(m_time);
        m_tracer.Write(talvane_common::Format(line) + "\n");
    }

    Tracer& m_tracer;
    std::chrono::system_clock::time_point m_time;
    std::chrono::steady_clock::time_point m_start;
    bool m_bound = false;
    bool m_hasDescriptor = false;
    long m_descriptor = 0;
    talvane_common::FaceCall m_face;  // last: published and written while the members above stand
};

}  // namespace

extern "C" {

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    TracedCall call(DriverCall("ibdev", {board, pad, sad, tmo, eot, eos}));
    const int ud = call.Bound() ? call.Adopt(call.Target().Calls().ibdev(board, pad, sad, tmo, eot, eos)) : -1;
    call.Descriptor(ud);
    return ud;
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibonl(int ud, int value)
{
    TracedCall call(DriverCall("ibonl", {ud, value}));
    return call.Bound() ? call.Adopt(call.Target().Calls().ibonl(ud, value)) : call.Call().Status();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibtmo(int ud, int value)
{
    TracedCall call(DriverCall("ibtmo", {ud, value}));
    return call.Bound() ? call.Adopt(call.Target().Calls().ibtmo(ud, value)) : call.Call().Status();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibwait(int ud, int mask)
{
    TracedCall call(DriverCall("ibwait", {ud, mask}));
    return call.Bound() ? call.Adopt(call.Target().Calls().ibwait(ud, mask)) : call.Call().Status();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibwrt(int ud, const void* buffer, long count)
{
    TracedCall call(DriverCall("ibwrt", ud, talvane_common::WrittenBytes(buffer, count)));
    return call.Bound() ? call.Adopt(call.Target().Calls().ibwrt(ud, buffer, count)) : call.Call().Status();
}

TALVANE_DRIVER_EXPORT int TALVANE_DRIVER_CALL ibrd(int ud, void* buffer, long count)
{
    TracedCall call(DriverCall("ibrd", {ud, count}));
    if (!call.Bound())
        return call.Call().Status();
    const int result = call.Adopt(call.Target().Calls().ibrd(ud, buffer, count));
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
