// The NI-488.2 driver binding over the run-time loader.

#include "DriverBinding.h"

namespace talvane_common {
namespace {

// A status word under NI's name, or where that is absent under linux-gpib's.
void* FindStatusWord(LibraryHandle library, const StatusWordName& name)
{
    void* word = FindDriverSymbol(library, name.niName);
    return word ? word : FindDriverSymbol(library, name.plainName);
}

template <typename Call>
bool Keep(void* symbol, Call& call)
{
    call = reinterpret_cast<Call>(symbol);
    return call != nullptr;
}

}  // namespace

BindingResult DriverBinding::Hold(const char* path, DependencySearch search)
{
    BindingResult result;
    if (m_library)
        return result;
    LibraryHandle library = LoadDriverLibrary(path, search);
    if (!library) {
        result.failure = BindingFailure::NoLibrary;
        result.systemError = LastLoadError();
        return result;
    }
    void* words[kStatusWordCount] = {};
    for (int i = 0; i < kStatusWordCount; ++i) {
        words[i] = FindStatusWord(library, kStatusWordNames[i]);
        if (!words[i]) {
            result.failure = BindingFailure::NoStatusWords;
            result.systemError = LastLoadError();
            FreeDriverLibrary(library);
            return result;
        }
    }
    m_library = library;
    m_calls = DriverCalls();
    m_calls.ibsta = static_cast<volatile int*>(words[0]);
    m_calls.iberr = static_cast<volatile int*>(words[1]);
    m_calls.ibcntl = static_cast<volatile long*>(words[2]);
    return result;
}

bool DriverBinding::Has(Ni488Call call) const
{
    switch (call) {
    case Ni488Call::Ibdev: return m_calls.ibdev != nullptr;
    case Ni488Call::Ibonl: return m_calls.ibonl != nullptr;
    case Ni488Call::Ibwrt: return m_calls.ibwrt != nullptr;
    case Ni488Call::Ibrd: return m_calls.ibrd != nullptr;
    case Ni488Call::Ibtmo: return m_calls.ibtmo != nullptr;
    case Ni488Call::Ibwait: return m_calls.ibwait != nullptr;
    }
    return false;
}

BindingResult DriverBinding::Find(Ni488Call call)
{
    BindingResult result;
    if (Has(call))
        return result;
    void* symbol = m_library ? FindDriverSymbol(m_library, kDriverCallNames[static_cast<int>(call)]) : nullptr;
    bool found = false;
    switch (call) {
    case Ni488Call::Ibdev: found = Keep(symbol, m_calls.ibdev); break;
    case Ni488Call::Ibonl: found = Keep(symbol, m_calls.ibonl); break;
    case Ni488Call::Ibwrt: found = Keep(symbol, m_calls.ibwrt); break;
    case Ni488Call::Ibrd: found = Keep(symbol, m_calls.ibrd); break;
    case Ni488Call::Ibtmo: found = Keep(symbol, m_calls.ibtmo); break;
    case Ni488Call::Ibwait: found = Keep(symbol, m_calls.ibwait); break;
    }
    if (!found) {
        result.failure = BindingFailure::NoCall;
        result.systemError = LastLoadError();
    }
    return result;
}

BindingResult DriverBinding::HoldWithEveryCall(const char* path, DependencySearch search)
{
    BindingResult result = Hold(path, search);
    for (int i = 0; result.Bound() && i < kNi488CallCount; ++i)
        result = Find(static_cast<Ni488Call>(i));
    if (!result.Bound())
        Release();
    return result;
}

void DriverBinding::Release()
{
    if (m_library)
        FreeDriverLibrary(m_library);
    m_library = nullptr;
    m_calls = DriverCalls();
}

}  // namespace talvane_common
