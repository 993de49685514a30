// CGpibManager: connection, error-queue drain and pass-through operations.

#include "GpibManager.h"

#include "GpibDevice.h"

#include "../platform/MessageBox.h"
#include "../platform/Sleep.h"

#include <cstring>

namespace {
constexpr unsigned long kSettleMs = 200;
constexpr int kIdentitySize = 1024;
constexpr int kErrorReplySize = 1024;
// An error queue that never reports "No error", or a bus that stopped
// answering, ends the drain here instead of holding the caller forever.
constexpr int kMaxErrorQueries = 32;
constexpr int kMaxFailedInARow = 3;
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
    talvane::Sleep(kSettleMs);
    if (!m_pGpibDevice->SetTimeout()) {
        talvane::AfxMessageBox("Fail to Set Ibtmo()");
        return false;
    }
    talvane::Sleep(kSettleMs);
    char identity[kIdentitySize] = {};
    m_pGpibDevice->QueryLen("*IDN?", identity, kIdentitySize);  // reply not needed
    return true;
}

bool CGpibManager::CloseGpib()
{
    talvane::Sleep(kSettleMs);
    m_pGpibDevice->Close();
    return true;
}

bool CGpibManager::ClearErrorQueue()
{
    // One byte beyond the read count stays NUL, so a reply that a failed read
    // left without its end can still be searched.
    char reply[kErrorReplySize + 1] = {};
    bool empty = false;
    int failedInARow = 0;
    for (int query = 0; query < kMaxErrorQueries && !empty && failedInARow < kMaxFailedInARow; ++query) {
        const bool answered = m_pGpibDevice->QueryLen(":SYST:ERR?", reply, kErrorReplySize) == 1;
        failedInARow = answered ? 0 : failedInARow + 1;
        empty = std::strstr(reply, "No error") != nullptr;
        talvane::Sleep(kSettleMs);
    }
    SysWrite("*CLS");
    return empty;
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
