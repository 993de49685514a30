#pragma once
// CGpibManager: the instrument command layer between the library's three
// surfaces (flat functions, CTalvaneTool, GSMWT4400) and the bus. It owns one
// CGpibDevice and a 100-byte command buffer, and offers the connection and
// pass-through operations that every surface uses to reach the tester.

class CGpibDevice;

class CGpibManager {
public:
    CGpibManager();
    virtual ~CGpibManager();
    CGpibManager(const CGpibManager&) = delete;
    CGpibManager& operator=(const CGpibManager&) = delete;

    // Open at the device's address, set the 3 s time-out, ask "*IDN?".
    bool OpenGpib();
    bool CloseGpib();
    // Drains ":SYST:ERR?" until a reply holds "No error" (at most 32 queries,
    // or until 3 fail in a row), then "*CLS". True when "No error" was seen.
    bool ClearErrorQueue();
    bool SysWrite(const char* command);
    bool SysRead(char* destination, int size);
    bool SysQuery(const char* command, char* reply);
    bool SysQueryLen(const char* command, char* reply, int count);
    bool SysClear();
    // 1 when the previous address was not 0; acts at the next OpenGpib.
    int SetAddress(int address);

    static constexpr int kCmdBufSize = 100;

    CGpibDevice* m_pGpibDevice;
    char* m_pszCmdBuf;
    unsigned int m_uiRfBand;
};
