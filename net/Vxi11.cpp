// The XDR of VXI-11's arguments and replies, and of the port mapper's GETPORT:
// each struct's fields are listed once, in their order on the wire, and the
// one list serves the writer and the reader.

#include "Vxi11.h"

namespace talvane_net {
namespace vxi11 {
namespace {

// Upper limits for values that travel as a 32-bit word but must fit in 16 or 8 bits. Reading
// enforces them; Writing accepts them and ignores them.
constexpr std::uint32_t kMostShort = 0xFFFF;
constexpr std::uint32_t kMostChar = 0xFF;

// Writes each field.
struct Writing {
    XdrWriter& w;
    // The comma drops the writer's result and yields true, so the && chain in Fields never stops
    // early while writing.
    bool operator()(std::int32_t& v) { return w.I32(v), true; }
    // The unnamed limit is there so that a call such as f(v.abortPort, kMostShort) compiles for
    // both visitors. It is not checked here: 70000 would be written as it is, and Reading would
    // refuse it.
    bool operator()(std::uint32_t& v, std::uint32_t = 0xFFFFFFFFu) { return w.U32(v), true; }
    bool operator()(bool& v) { return w.Bool(v), true; }
    bool operator()(std::string& v, std::size_t) { return w.Opaque(v), true; }
};

// Reads each field, a word within its most and data within its bound.
struct Reading {
    XdrReader& r;
    bool operator()(std::int32_t& v) { return r.I32(v); }
    // The word is stored before it is compared, so a refused value stays in the field. With
    // kMostChar, 255 passes and 256 fails.
    bool operator()(std::uint32_t& v, std::uint32_t most = 0xFFFFFFFFu) { return r.U32(v) && v <= most; }
    bool operator()(bool& v) { return r.Bool(v); }
    bool operator()(std::string& v, std::size_t most) { return r.Opaque(v, most); }
};

// && runs left to right, so the order of the calls is the order on the wire, and the first failed
// read skips the rest. Fields bind by non-const reference: their exact type picks the overload,
// and a string does not compile without its bound.
template <typename F> bool Fields(F& f, CreateLinkParms& v)
{
    return f(v.clientId) && f(v.lockDevice) && f(v.lockTimeout) && f(v.device, kMostDeviceName);
}
template <typename F> bool Fields(F& f, CreateLinkResp& v)
{
    return f(v.error) && f(v.lid) && f(v.abortPort, kMostShort) && f(v.maxRecvSize);
}
template <typename F> bool Fields(F& f, DeviceWriteParms& v)
{
    return f(v.lid) && f(v.ioTimeout) && f(v.lockTimeout) && f(v.flags) && f(v.data, kMostData);
}
template <typename F> bool Fields(F& f, DeviceWriteResp& v) { return f(v.error) && f(v.size); }
template <typename F> bool Fields(F& f, DeviceReadParms& v)
{
    return f(v.lid) && f(v.requestSize) && f(v.ioTimeout) && f(v.lockTimeout) && f(v.flags) && f(v.termChar);
}
template <typename F> bool Fields(F& f, DeviceReadResp& v) { return f(v.error) && f(v.reason) && f(v.data, kMostData); }
template <typename F> bool Fields(F& f, DeviceReadStbResp& v) { return f(v.error) && f(v.stb, kMostChar); }
template <typename F> bool Fields(F& f, DeviceGenericParms& v)
{
    // lockTimeout comes before ioTimeout here, the reverse of DeviceWriteParms and
    // DeviceReadParms. A swap would still compile.
    return f(v.lid) && f(v.flags) && f(v.lockTimeout) && f(v.ioTimeout);
}
template <typename F> bool Fields(F& f, DeviceLockParms& v) { return f(v.lid) && f(v.flags) && f(v.lockTimeout); }
template <typename F> bool Fields(F& f, DeviceLink& v) { return f(v.lid); }
template <typename F> bool Fields(F& f, DeviceError& v) { return f(v.error); }
template <typename F> bool Fields(F& f, DeviceDocmdResp& v) { return f(v.error) && f(v.dataOut, kMostData); }
template <typename F> bool Fields(F& f, Mapping& v)
{
    return f(v.program) && f(v.version) && f(v.protocol) && f(v.port);
}
template <typename F> bool Fields(F& f, PortResult& v) { return f(v.port, kMostShort); }

template <typename T> void Write(XdrWriter& writer, const T& value)
{
    Writing writing{writer};
    // The result can be dropped, since each Writing overload returns true.
    Fields(writing, const_cast<T&>(value));  // the writer only reads the fields
}

// After false, value may be partly filled: fields before the failure hold new data, later ones
// their old contents.
template <typename T> bool Read(XdrReader& reader, T& value)
{
    Reading reading{reader};
    return Fields(reading, value);
}

}  // namespace

// Expanded outside the unnamed namespace, so that Encode and Decode have external linkage while
// the templates stay private to this source. Each T needs a Fields overload above.
#define TALVANE_VXI11_CODEC(T)                                    \
    void Encode(XdrWriter& writer, const T& value) { Write(writer, value); } \
    bool Decode(XdrReader& reader, T& value) { return Read(reader, value); }

TALVANE_VXI11_CODEC(CreateLinkParms)
TALVANE_VXI11_CODEC(CreateLinkResp)
TALVANE_VXI11_CODEC(DeviceWriteParms)
TALVANE_VXI11_CODEC(DeviceWriteResp)
TALVANE_VXI11_CODEC(DeviceReadParms)
TALVANE_VXI11_CODEC(DeviceReadResp)
TALVANE_VXI11_CODEC(DeviceReadStbResp)
TALVANE_VXI11_CODEC(DeviceGenericParms)
TALVANE_VXI11_CODEC(DeviceLockParms)
TALVANE_VXI11_CODEC(DeviceLink)
TALVANE_VXI11_CODEC(DeviceError)
TALVANE_VXI11_CODEC(DeviceDocmdResp)
TALVANE_VXI11_CODEC(Mapping)
TALVANE_VXI11_CODEC(PortResult)

#undef TALVANE_VXI11_CODEC

}  // namespace vxi11
}  // namespace talvane_net
