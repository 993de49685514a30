#pragma once
// The VXI-11 messages that LAN/GPIB gateways and LAN instruments speak over
// ONC RPC, and the port mapper's GETPORT by which a client finds them: the
// program and procedure numbers, the error codes, flags and read reasons, one
// struct for each call's arguments and each reply, and their XDR both ways
// (the server decodes arguments and encodes replies, the LAN face the
// reverse). Decoding checks that the arguments fill the record exactly and
// bounds every string: a device name at kMostDeviceName bytes, data at
// kMostData.

#include "Xdr.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvane_net {
namespace vxi11 {

constexpr std::uint32_t kCoreProgram = 0x0607AF;
constexpr std::uint32_t kAbortProgram = 0x0607B0;
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kPortMapperProgram = 100000;
constexpr std::uint32_t kPortMapperVersion = 2;
constexpr unsigned short kPortMapperPort = 111;
constexpr std::uint32_t kTcp = 6;

// Procedures of every program: 0 does nothing and answers nothing.
constexpr std::uint32_t kNull = 0;
// The port mapper's: a server registers its program and version with SET,
// and takes the registration back with UNSET; a client asks with GETPORT.
constexpr std::uint32_t kSet = 1;
constexpr std::uint32_t kUnset = 2;
constexpr std::uint32_t kGetPort = 3;
// The abort channel's.
constexpr std::uint32_t kDeviceAbort = 1;
// The core channel's.
enum Procedure : std::uint32_t {
    kCreateLink = 10,
    kDeviceWrite = 11,
    kDeviceRead = 12,
    kDeviceReadStb = 13,
    kDeviceTrigger = 14,
    kDeviceClear = 15,
    kDeviceRemote = 16,
    kDeviceLocal = 17,
    kDeviceLock = 18,
    kDeviceUnlock = 19,
    kDeviceEnableSrq = 20,
    kDeviceDocmd = 22,
    kDestroyLink = 23,
    kCreateIntrChan = 25,
    kDestroyIntrChan = 26,
};

// Device_ErrorCode.
enum Error : std::int32_t {
    kNoError = 0,
    kSyntaxError = 1,
    kDeviceNotAccessible = 3,
    kInvalidLinkId = 4,
    kParameterError = 5,
    kChannelNotEstablished = 6,
    kOperationNotSupported = 8,
    kOutOfResources = 9,
    kDeviceLocked = 11,
    kNoLockHeld = 12,
    kIoTimeout = 15,
    kIoError = 17,
    kInvalidAddress = 21,
    kAbort = 23,
    kChannelAlreadyEstablished = 29,
};

// Device_Flags.
constexpr std::int32_t kWaitLock = 1;
constexpr std::int32_t kEndFlag = 8;
constexpr std::int32_t kTermCharSet = 128;

// Why a device_read ended.
constexpr std::int32_t kReasonRequestCount = 1;
constexpr std::int32_t kReasonTermChar = 2;
constexpr std::int32_t kReasonEnd = 4;

constexpr std::size_t kMostDeviceName = 256;
constexpr std::size_t kMostData = 1024 * 1024;
constexpr std::size_t kMostSrqHandle = 40;

struct CreateLinkParms {
    std::int32_t clientId = 0;
    bool lockDevice = false;
    std::uint32_t lockTimeout = 0;
    std::string device;
};
struct CreateLinkResp {
    std::int32_t error = kNoError;
    std::int32_t lid = 0;
    std::uint32_t abortPort = 0;  // u_short on the wire as a word
    std::uint32_t maxRecvSize = 0;
};
struct DeviceWriteParms {
    std::int32_t lid = 0;
    std::uint32_t ioTimeout = 0;
    std::uint32_t lockTimeout = 0;
    std::int32_t flags = 0;
    std::string data;
};
struct DeviceWriteResp {
    std::int32_t error = kNoError;
    std::uint32_t size = 0;
};
struct DeviceReadParms {
    std::int32_t lid = 0;
    std::uint32_t requestSize = 0;
    std::uint32_t ioTimeout = 0;
    std::uint32_t lockTimeout = 0;
    std::int32_t flags = 0;
    std::uint32_t termChar = 0;  // a char on the wire as a word, its low byte the character
};
struct DeviceReadResp {
    std::int32_t error = kNoError;
    std::int32_t reason = 0;
    std::string data;
};
struct DeviceReadStbResp {
    std::int32_t error = kNoError;
    std::uint32_t stb = 0;
};
// device_readstb, device_trigger, device_clear, device_remote, device_local.
struct DeviceGenericParms {
    std::int32_t lid = 0;
    std::int32_t flags = 0;
    std::uint32_t lockTimeout = 0;
    std::uint32_t ioTimeout = 0;
};
struct DeviceLockParms {
    std::int32_t lid = 0;
    std::int32_t flags = 0;
    std::uint32_t lockTimeout = 0;
};
// destroy_link's and device_unlock's argument, device_abort's too.
struct DeviceLink {
    std::int32_t lid = 0;
};
struct DeviceError {
    std::int32_t error = kNoError;
};
struct DeviceDocmdResp {
    std::int32_t error = kNoError;
    std::string dataOut;
};
// The port mapper's mapping: what SET registers, UNSET takes back (by its
// program and version) and GETPORT asks for (port unused there). SET and
// UNSET answer with an XDR bool.
struct Mapping {
    std::uint32_t program = 0;
    std::uint32_t version = 0;
    std::uint32_t protocol = kTcp;
    std::uint32_t port = 0;
};
struct PortResult {
    std::uint32_t port = 0;  // 0: nothing of that program
};

void Encode(XdrWriter& writer, const CreateLinkParms& value);
void Encode(XdrWriter& writer, const CreateLinkResp& value);
void Encode(XdrWriter& writer, const DeviceWriteParms& value);
void Encode(XdrWriter& writer, const DeviceWriteResp& value);
void Encode(XdrWriter& writer, const DeviceReadParms& value);
void Encode(XdrWriter& writer, const DeviceReadResp& value);
void Encode(XdrWriter& writer, const DeviceReadStbResp& value);
void Encode(XdrWriter& writer, const DeviceGenericParms& value);
void Encode(XdrWriter& writer, const DeviceLockParms& value);
void Encode(XdrWriter& writer, const DeviceLink& value);
void Encode(XdrWriter& writer, const DeviceError& value);
void Encode(XdrWriter& writer, const DeviceDocmdResp& value);
void Encode(XdrWriter& writer, const Mapping& value);
void Encode(XdrWriter& writer, const PortResult& value);

bool Decode(XdrReader& reader, CreateLinkParms& value);
bool Decode(XdrReader& reader, CreateLinkResp& value);
bool Decode(XdrReader& reader, DeviceWriteParms& value);
bool Decode(XdrReader& reader, DeviceWriteResp& value);
bool Decode(XdrReader& reader, DeviceReadParms& value);
bool Decode(XdrReader& reader, DeviceReadResp& value);
bool Decode(XdrReader& reader, DeviceReadStbResp& value);
bool Decode(XdrReader& reader, DeviceGenericParms& value);
bool Decode(XdrReader& reader, DeviceLockParms& value);
bool Decode(XdrReader& reader, DeviceLink& value);
bool Decode(XdrReader& reader, DeviceError& value);
bool Decode(XdrReader& reader, DeviceDocmdResp& value);
bool Decode(XdrReader& reader, Mapping& value);
bool Decode(XdrReader& reader, PortResult& value);

// The XDR of one value.
template <typename T>
std::string Encoded(const T& value)
{
    XdrWriter writer;
    Encode(writer, value);
    return writer.Take();
}

// One value that fills the bytes exactly.
template <typename T>
bool Decoded(const std::string& bytes, T& value)
{
    XdrReader reader(bytes);
    return Decode(reader, value) && reader.Finished();
}

}  // namespace vxi11
}  // namespace talvane_net
