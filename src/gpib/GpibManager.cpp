// CGpibManager: connection, error-queue drain and pass-through operations.

#include "GpibManager.h"

#include "DeviceLink.h"
#include "GpibDevice.h"

#include <src/exchange/ErrorQueue.h>
#include <src/platform/MessageBox.h>
#include <src/platform/Sleep.h>

namespace {
// The manager's waits for the tester: after the open, after the time-out is
// set, before the close, and after every query of the error queue's drain.
constexpr talvane::FixedWait kOpened{{"CGpibManager::OpenGpib", "device opened"}, 200, false};
constexpr talvane::FixedWait kTimeoutSet{{"CGpibManager::OpenGpib", "time-out set"}, 200, false};
constexpr talvane::FixedWait kBeforeClose{{"CGpibManager::CloseGpib", "before the close"}, 200, false};
constexpr talvane::FixedWait kErrorQueried{{"CGpibManager::ClearErrorQueue", "after each error query"}, 200,
                                           false};
constexpr int kIdentitySize = 1024;
constexpr int kErrorReplySize = 1024;
}  // namespace

CGpibManager::CGpibManager()
    : m_pGpibDevice(nullptr), m_pszCmdBuf(new char[kCmdBufSize]), m_uiRfBand(0)
{
    m_pGpibDevice = new CGpibDevice;
}

CGpibManager::~CGpibManager()
{
    delete m_pGpibDevice;
    m_pGpibDevice = nullptr;
    delete[] m_pszCmdBuf;
    m_pszCmdBuf = nullptr;
}

bool CGpibManager::OpenGpib()
{
    if (!m_pGpibDevice->Open())
        return false;
    talvane::Sleep(kOpened);
    if (!m_pGpibDevice->SetTimeout()) {
        talvane::AfxMessageBox("Fail to Set Ibtmo()");
        return false;
    }
    talvane::Sleep(kTimeoutSet);
    char identity[kIdentitySize] = {};
    m_pGpibDevice->QueryLen("*IDN?", identity, kIdentitySize);  // reply not needed
    return true;
}

bool CGpibManager::CloseGpib()
{
    talvane::Sleep(kBeforeClose);
    m_pGpibDevice->Close();
    return true;
}

bool CGpibManager::ClearErrorQueue()
{
    // The manager pauses after every query, searches its buffer even after a
    // failed query and clears the status with "*CLS" however the drain ended.
    // One byte beyond the read count stays NUL, so a reply that a failed read
    // left without its end can still be searched.
    char reply[kErrorReplySize + 1] = {};
    talvane::exchange::DrainPolicy policy;
    policy.readCount = kErrorReplySize;
    policy.searchesAfterFailure = true;
    policy.pause = kErrorQueried;
    policy.afterwards = "*CLS";
    talvane::DeviceLink link(*m_pGpibDevice);
    return talvane::exchange::DrainErrorQueue(link, policy, reply, {"No error"}) == 0;
}

bool CGpibManager::SysWrite(const char* command) { return m_pGpibDevice->Write(command); }

bool CGpibManager::SysRead(char* destination, int size) { return m_pGpibDevice->Read(destination, size); }

bool CGpibManager::SysQuery(const char* command, char* reply) { return m_pGpibDevice->Query(command, reply) == 1; }

bool CGpibManager::SysQueryLen(const char* command, char* reply, int count)
{
    return m_pGpibDevice->QueryLen(command, reply, count) == 1;
}

bool CGpibManager::SysClear() { return SysWrite("*CLR"); }

int CGpibManager::SetAddress(int address) { return m_pGpibDevice->SetAddress(address) != 0 ? 1 : 0; }
