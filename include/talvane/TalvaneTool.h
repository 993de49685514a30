#pragma once
// CTalvaneTool: the calibration tool. A host creates one, opens the bus through
// it, sets the tester up for GSM or EGPRS transmitter calibration, measures, and
// destroys it. The tool talks to the tester through a command layer of its own
// (a CGpibManager) and keeps a GSMWT4400 built over that layer alive with it.
// Members return true for success; a member that fails records a fail code in
// m_uiGpibFailCode, which SYS_Get_m_uiGpibFailCode turns into a fixed text and
// resets. A line that would carry a number that is not finite (NaN, an
// infinity) is never sent; the member fails, recording fail code 2 where it
// records codes. Copies of a tool talk through the same manager, command buffer and
// driver object as their source; the last tool holding them releases them.
// The data members are public: hosts read and set them.

#include <talvane/Export.h>
#include <talvane/Strings.h>

class CGpibManager;
class GSMWT4400;

class TALVANE_API CTalvaneTool {
public:
    static constexpr int kCmdBufSize = 100;

    // Creates the manager, the 100-byte command buffer and the driver object;
    // sends nothing. The new manager resets the process-wide bus descriptor,
    // so the bus is opened through the tool after it exists.
    CTalvaneTool();
    CTalvaneTool(const CTalvaneTool& other);
    CTalvaneTool& operator=(const CTalvaneTool& other);
    // Takes the process-wide bus device off line, whoever opened it.
    virtual ~CTalvaneTool();

    // --- fail code ----------------------------------------------------------
    // Writes the text of codes 0 to 18 (at most 42 bytes with the NUL) into
    // text; codes without a text leave it untouched. True only for code 0.
    // Resets the code to 0 in every case but a null text, which gives false
    // and keeps the code.
    bool SYS_Get_m_uiGpibFailCode(char* text);
    // true sets code 1 ("can't open"), false clears the code.
    void SYS_Set_m_uiGpibFailCode(bool failed);

    // --- pass-through to the manager (no fail code) -------------------------
    bool SysOpenGpib();
    bool SysCloseGpib();
    bool SysClear();
    bool SysWrite(const char* command);
    // At most size - 1 characters and a NUL; size 0 or less, or a null
    // destination, reads nothing. A null command is not sent.
    bool SysRead(char* destination, int size);
    bool SetModeTest();
    // These tune by the manager's own band, not by m_uiRfBand.
    bool SetRfBand(unsigned int band);
    bool SetTestFunction(unsigned int kind);
    bool SetCellPower(int level);  // always false
    bool SetRfAnalFreq(int channel);
    bool SetRfGenFreq(int channel, bool generator, bool offset, bool side);
    bool SetRfOffset(float frequency1, float loss1, float frequency2, float loss2);
    // Always false; *result is set, and a null result sends nothing.
    bool MeasureTxPwr(int expectedLevel, float* result);
    bool MeasurePhase(float* result);
    bool SetTxPwrMeasParam();                             // always true
    // The primary address for the next open; the second argument is ignored.
    bool SET_Address(int address, int ignored);
    bool SET_GpibWrite(const char* command);

    // --- GSM calibration ----------------------------------------------------
    // 0 GSM signalling, 1 unchanged, 2 generator with GMSK bursts, 3 generator
    // with a continuous wave. True only while the fail code is 0.
    bool GSM_SetModeTest(unsigned int mode);
    // Bands 0 to 3 (E-GSM 900, DCS 1800, GSM 850, PCS 1900).
    bool GSM_BandSet(unsigned int band);
    // Generator level after generator mode, cell level otherwise, in dBm.
    bool GSM_SetCellPower(int level);
    // Generator tuned to the downlink after generator mode, traffic channel
    // otherwise.
    bool GSM_SetRfCh(int channel);
    // Tunes by m_uiRfBand: the generator to the downlink, shifted by offsetMhz
    // (down when side is true) when offset is true, or the analyser to the
    // uplink. False, nothing sent, for a channel outside the band, and with
    // fail code 2 for a shifted frequency that is not finite.
    bool GSM_RfFreq(int channel, bool generator, bool offset, bool side, float offsetMhz);
    bool GSM_RfAnalFreq(int channel);
    // The mobile's power in dBm, read once more when the first reading is
    // below -150 dBm. A null power: false, nothing sent, no fail code (as for
    // every out-pointer of the tool).
    bool GSM_TxPwrMeasure(float expectedLevel, float* power);
    // Peak phase error; always false, the value is still stored.
    bool GSM_MeasurePhase(float* phase);
    bool GSM_SetExpPow(double expectedLevel);  // writes nothing; true
    bool GSM_TxPwrSetting();                   // writes nothing; true
    bool SYS_Preset();                         // writes nothing; true
    bool SYS_Clear();
    // Fills the coupling-loss table "deruzu.cpl" with count pairs and switches
    // coupling on, or only switches it off. The first pair is always sent, so
    // both arrays hold at least one entry whatever the count. A value that is
    // not finite sends nothing and records fail code 2; a null array while
    // switching on sends nothing and gives false.
    bool SYS_RfOffsetSet(bool on, const float* first, const float* second, int count);
    // Makes sure the tester's call system is GSM; other systems are refused.
    bool SYS_ChangeAppForm(bool otherSystem);
    // Makes sure the tester has the EDGE option; false checks nothing.
    bool SYS_CHECK_Firmware(bool check);

    // --- EGPRS calibration --------------------------------------------------
    bool EGPRS_PdtchBand(unsigned int band);
    bool EGPRS_BCH(int channel);
    bool EGPRS_TCH(int channel);
    bool EGPRS_PdtchTch(int channel);
    bool EGPRS_MsTxLev(int level);
    // A downlink/uplink slot pattern such as "D2U2".
    bool EGPRS_PdtchMSlotConfig(const CString& pattern);
    bool EGPRS_PdtchMsTxLevelBurst(int burst, int level);
    bool EGPRS_PdtchMSlotMeasBurst(int burst);
    bool EGPRS_SetEtxpCount(int count);
    // Starts the power-array measurement; EGPRS_TxPwrMeasure fetches it.
    bool EGPRS_FetcEtxp();
    // The averaged power of burst m_nMeasBurst, in dBm.
    bool EGPRS_TxPwrMeasure(int unused, float* power);

    // Accepted and done without a word to the tester.
    bool EGPRS_InitEtxp();
    bool EGPRS_ModManualBurst(const CString& unused);
    bool EGPRS_PdtchMcs(const CString& unused);
    bool InitDoneMeas(const char* unused);

    // Not supported on this tester: each records fail code 241 and fails.
    bool EGPRS_SetEtxpTrig();
    bool EGPRS_SetEtxpTrigQual();
    bool EGPRS_SetEtxpCont(const CString& unused);
    bool EGPRS_SetEtxpCountState(const CString& unused);
    bool EGPRS_SetEtxpTrigDelay(const CString& unused);
    bool WCDMA_TxPwrMeasSettingP();
    bool WCDMA_AllControllerAutoEnable(bool unused);
    bool WCDMA_ModeSet(unsigned int unused);
    bool WCDMA_ReqMsPowAmp(float unused);
    bool WCDMA_SetExpPow(float unused);
    bool WCDMA_Set_CellPower(int unused);
    bool WCDMA_RfGen(int unused1, int unused2);
    bool WCDMA_SetCh(bool unused1, unsigned int unused2);
    bool WCDMA_TxMeasChanPow(float unused, float* power);
    bool WCDMA_TxMeasThermalPow(float unused, float* power);
    void ExtractApcData(char* const data, int* count, float* values);

    // Appends the pieces of source between delimiters (empty: ",") to pieces.
    void StringToken(CString source, CString delimiter, CStringArray& pieces, int keepEmpty);

    int m_nTxLevelBurst;
    int m_nMeasBurst;
    int m_nMsTxLevel;
    int m_nEtxpCount;
    int m_nMSlotConfig;
    char* m_pszCmdBuf;
    // 0 nothing set up, 1 and 2 signalling (GSM9001800, GSM9001900), 3 generator.
    int m_nTestMode;
    bool m_bModeTest;
    unsigned int m_uiGpibFailCode;
    unsigned int m_uiRfBand;
    CGpibManager* m_pGpibManager;
    GSMWT4400* m_pGSMWT4400;

private:
    struct Shared;
    void Release();

    // The manager, buffer and driver object this tool holds, with the count of
    // tools holding them.
    Shared* m_pShared;
};
