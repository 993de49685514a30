#pragma once
// What every C function of the C API does at its boundary: turns the opaque
// handle into its object, gives the result's zero (0, false, a null pointer)
// for a null handle, and catches whatever the member throws (an allocation
// that failed) so that nothing unwinds into a C caller, giving the same zero.

#include <talvane/GSMWT4400.h>
#include <talvane/TalvaneTool.h>
#include <talvane/talvane_c.h>

#include <cstddef>
#include <type_traits>

namespace talvane {
namespace capi {

inline CTalvaneTool* Object(talvane_tool* handle) { return reinterpret_cast<CTalvaneTool*>(handle); }
inline const CTalvaneTool* Object(const talvane_tool* handle) { return reinterpret_cast<const CTalvaneTool*>(handle); }
inline GSMWT4400* Object(talvane_gsm* handle) { return reinterpret_cast<GSMWT4400*>(handle); }
inline const GSMWT4400* Object(const talvane_gsm* handle) { return reinterpret_cast<const GSMWT4400*>(handle); }

inline talvane_tool* Handle(CTalvaneTool* object) { return reinterpret_cast<talvane_tool*>(object); }
inline talvane_gsm* Handle(GSMWT4400* object) { return reinterpret_cast<talvane_gsm*>(object); }

// work(object) for a live handle; Result() for a null one or when work throws.
template <class Result, class HandleType, class Work>
Result Guarded(HandleType* handle, Work&& work) noexcept
{
    if (!handle)
        return Result();
    try {
        return work(*Object(handle));
    } catch (...) {
        return Result();
    }
}

// A value between its C form and the member's type: enums and numbers by
// value, the driver object as its handle.
template <class To, class From>
To Convert(From value)
{
    if constexpr (std::is_pointer_v<To> && std::is_pointer_v<From>)
        return reinterpret_cast<To>(value);
    else
        return static_cast<To>(value);
}

// Copies the text at source, never read past bound bytes, into text: at most
// size - 1 characters and a NUL. False, nothing written, for a null text or
// a size of 0 or less.
bool CopyText(const char* source, std::size_t bound, char* text, int size);

}  // namespace capi
}  // namespace talvane
