// CGpibDevice over the run-time bound NI-488.2 driver.

#include "GpibDevice.h"

#include "Ni488.h"

#include <src/platform/CallerPointers.h>

#include <common/TimeoutCodes.h>

#include <cstring>

int g_nGpibDevice = 0;
bool g_bGpibOpen = false;
bool g_bGpibWritten = false;

namespace {
namespace ni = talvane::ni;

constexpr int kBoardIndex = 0;
constexpr int kNoSecondaryAddress = 0;
constexpr int kTimeout3s = talvane_common::kLibraryTimeoutCode;
constexpr int kEotOn = 1;
constexpr int kNoEos = 0;

bool ErrSet() { return (ni::ibsta & ni::kErr) != 0; }

// Bytes that the last read received, within the buffer it was given.
long ReceivedCount(long capacity)
{
    if (ni::ibcntl < 0)
        return 0;
    return ni::ibcntl < capacity ? ni::ibcntl : capacity;
}
}  // namespace

CGpibDevice::CGpibDevice() : m_nAddress(4), m_szReadBuf{}
{
    g_nGpibDevice = 0;
    g_bGpibOpen = false;
    g_bGpibWritten = false;
}

CGpibDevice::~CGpibDevice() { Close(); }

bool CGpibDevice::Open()
{
    g_nGpibDevice = ni::ibdev(kBoardIndex, m_nAddress, kNoSecondaryAddress, kTimeout3s, kEotOn, kNoEos);
    if (ErrSet()) {
        TakeOffLine();
        return false;
    }
    g_bGpibOpen = true;
    return true;
}

bool CGpibDevice::Close()
{
    ni::ibonl(g_nGpibDevice, 0);
    ni::ibonl(0, 0);
    g_bGpibOpen = false;
    return true;
}

bool CGpibDevice::Write(const char* command)
{
    // A host that passes no line at all gets a failure, not a crash; nothing
    // reached the driver, so the link stays on line.
    if (!talvane::Given(command))
        return false;
    ni::ibwrt(g_nGpibDevice, command, static_cast<long>(std::strlen(command)));
    if (ErrSet()) {
        TakeOffLine();
        return false;
    }
    g_bGpibWritten = true;
    return true;
}

bool CGpibDevice::Read(char* destination, int size)
{
    // No room for even the NUL (or no destination at all): the reply is left
    // with the tester rather than taken and lost. The driver is not called,
    // so the link stays on line.
    if (size <= 0 || !talvane::Given(destination))
        return false;
    ni::ibrd(g_nGpibDevice, m_szReadBuf, kReadSize);
    if (ErrSet()) {
        TakeOffLine();
        return false;
    }
    m_szReadBuf[ReceivedCount(kReadSize)] = '\0';
    // The text up to its first NUL, cut to the room, then zeros up to size
    // bytes: the first size bytes of destination are each written once.
    const size_t text = std::strlen(m_szReadBuf);
    const size_t room = static_cast<size_t>(size);
    const size_t copied = text < room ? text : room - 1;
    std::memcpy(destination, m_szReadBuf, copied);
    std::memset(destination + copied, 0, room - copied);
    return true;
}

void CGpibDevice::TakeOffLine()
{
    if (g_nGpibDevice != -1)
        ni::ibonl(g_nGpibDevice, 0);
}

int CGpibDevice::SetAddress(int address)
{
    const int previous = m_nAddress;
    m_nAddress = address;
    return previous;
}

int CGpibDevice::SetTimeout()
{
    ni::ibtmo(g_nGpibDevice, kTimeout3s);
    return ErrSet() ? 0 : 1;
}

int CGpibDevice::Query(const char* command, char* reply) { return QueryLen(command, reply, kQuerySize); }

int CGpibDevice::QueryLen(const char* command, char* reply, int count)
{
    // A count of 0 or less leaves no room for a reply: the driver takes the
    // count as unsigned, so a negative one would let it write far past the
    // buffer, and a question asked without reading its answer would leave that
    // answer queued for the next read. Nothing is sent and the reply is left
    // as it was.
    if (count <= 0)
        return 0;
    ni::ibwrt(g_nGpibDevice, command, static_cast<long>(std::strlen(command)));
    if (ErrSet())
        return 0;
    ni::ibwait(g_nGpibDevice, 0);  // mask 0: only refreshes the status
    reply[0] = '\0';
    ni::ibrd(g_nGpibDevice, reply, count);
    if (ErrSet())
        return 0;
    const long received = ReceivedCount(count);
    if (received > 0)
        reply[received - 1] = '\0';  // the tester's line terminator
    return 1;
}
