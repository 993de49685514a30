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

    // RF set-up and simple measurements for non-signalling calibration. Each
    // formats its lines into m_pszCmdBuf and sends them one at a time; several
    // results are fixed whatever the tester answered, and callers rely on them.
    bool SetModeTest();                       // result of its last write
    bool SetRfBand(unsigned int band);        // true for codes 0-3
    bool SetTestFunction(unsigned int kind);  // true for kinds 0 and 1
    bool SetCellPower(int level);             // always false
    bool SetRfFreq(int channel, bool generator, bool offset, bool side);
    bool SetRfOffset(float frequency1, float loss1, float frequency2, float loss2);
    int MeasureTxPwr(int expectedLevel, float* result);  // always 0
    bool MeasTxPwrArray();                               // always false
    bool SetTxPwrMeasParam();                            // always true
    int MeasurePhase(float* result);                     // always 0
    bool TchSetting(int channel);                        // always true

    static constexpr int kCmdBufSize = 100;

    CGpibDevice* m_pGpibDevice;
    char* m_pszCmdBuf;
    unsigned int m_uiRfBand;
};
