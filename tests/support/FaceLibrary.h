#pragma once
// A driver face as a host reaches it: the library bound from its path by the
// driver binding of common/, its six NI-488.2 calls and its status words. The
// status words are process-wide: a host with threads goes by what each call
// returns instead.

#include <common/DriverBinding.h>

namespace talvane_test {

struct FaceLibrary : talvane_common::DriverCalls {
    talvane_common::LibraryHandle library = nullptr;

    bool Loaded() const { return library != nullptr; }

    // A symbol of the loaded library beyond those, as the type asked for.
    template <typename T>
    T Symbol(const char* name) const
    {
        return reinterpret_cast<T>(talvane_common::FindDriverSymbol(library, name));
    }
};

// Loaded and never unloaded, like a station's driver; Loaded() false when
// there is no path, or the library or one of its calls or words is missing.
inline FaceLibrary LoadFace(const char* path)
{
    FaceLibrary face;
    talvane_common::DriverBinding binding;  // keeps nothing when the binding fails
    if (path && binding.HoldWithEveryCall(path).Bound()) {
        static_cast<talvane_common::DriverCalls&>(face) = binding.Calls();
        face.library = binding.Library();
    }
    return face;
}

}  // namespace talvane_test
