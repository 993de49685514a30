#pragma once
// A driver face as a host reaches it: the library loaded with the run-time
// loader of common/ from its path, its six NI-488.2 calls and its status words
// looked up by name. The status words are process-wide: a host with threads
// goes by what each call returns instead.

#include <common/CallingConvention.h>
#include <common/DynamicLibrary.h>

namespace talvane_test {

struct FaceLibrary {
    talvane_common::LibraryHandle library = nullptr;
    int(TALVANE_DRIVER_CALL* ibdev)(int, int, int, int, int, int) = nullptr;
    int(TALVANE_DRIVER_CALL* ibonl)(int, int) = nullptr;
    int(TALVANE_DRIVER_CALL* ibtmo)(int, int) = nullptr;
    int(TALVANE_DRIVER_CALL* ibwait)(int, int) = nullptr;
    int(TALVANE_DRIVER_CALL* ibwrt)(int, const void*, long) = nullptr;
    int(TALVANE_DRIVER_CALL* ibrd)(int, void*, long) = nullptr;
    volatile int* ibsta = nullptr;
    volatile int* iberr = nullptr;
    volatile long* ibcntl = nullptr;

    bool Loaded() const { return ibdev && ibonl && ibtmo && ibwait && ibwrt && ibrd && ibsta && iberr && ibcntl; }

    // A symbol of the loaded library beyond those, as the type asked for.
    template <typename T>
    T Symbol(const char* name) const
    {
        return reinterpret_cast<T>(talvane_common::FindDriverSymbol(library, name));
    }
};

// Loaded and never unloaded, like a station's driver; Loaded() false when
// there is no path, or the library or one of its symbols is missing.
inline FaceLibrary LoadFace(const char* path)
{
    FaceLibrary face;
    face.library = path ? talvane_common::LoadDriverLibrary(path) : nullptr;
    if (!face.library)
        return face;
    face.ibdev = face.Symbol<decltype(face.ibdev)>("ibdev");
    face.ibonl = face.Symbol<decltype(face.ibonl)>("ibonl");
    face.ibtmo = face.Symbol<decltype(face.ibtmo)>("ibtmo");
    face.ibwait = face.Symbol<decltype(face.ibwait)>("ibwait");
    face.ibwrt = face.Symbol<decltype(face.ibwrt)>("ibwrt");
    face.ibrd = face.Symbol<decltype(face.ibrd)>("ibrd");
    face.ibsta = face.Symbol<decltype(face.ibsta)>("user_ibsta");
    face.iberr = face.Symbol<decltype(face.iberr)>("user_iberr");
    face.ibcntl = face.Symbol<decltype(face.ibcntl)>("user_ibcntl");
    return face;
}

}  // namespace talvane_test
