#pragma once
// GSMWT4400: the signalling test driver. A host builds one over a CGpibManager
// and calls its Func_ members to configure a GSM, GPRS or EGPRS cell on the
// tester, to bring up, hand over and release calls and packet transfer, and to
// measure the mobile's receiver and transmitter. Members return 1 for success
// and 0 for failure unless their comment says otherwise. A line that would
// carry a number that is not finite (NaN, an infinity) is never sent: the
// tester could not read it, and the member fails. The data members are
// public: hosts read and set them (m_nMeasSlot, or m_eSystType to resume a
// tester that is already configured). A member with a single result, and
// Func_AmptdOffset and Func_GetOrfs with their arrays, fail with nothing sent
// when a pointer is null; the members with a list of separate results skip a
// result left null and store the others.

#include <talvane/Export.h>
#include <talvane/Strings.h>

class CGpibManager;

// The cell the driver takes the tester to be set to. The odd/even pairs name
// the tester types GSM9001800 and GSM9001900. The type is int-wide and any int
// value may be held; members treat values outside 1 to 7 as no known system.
enum instr_SystType_Id : int {
    SYST_GSM_9001800 = 1,
    SYST_GSM_9001900 = 2,
    SYST_RF_GEN = 3,
    SYST_GPRS_1 = 4,
    SYST_GPRS_2 = 5,
    SYST_EGPRS_9001800 = 6,
    SYST_EGPRS_9001900 = 7
};

class TALVANE_API GSMWT4400 {
public:
    static constexpr int kCmdSize = 400;
    static constexpr int kOrfsTranFlags = 27;
    static constexpr int kOrfsModFlags = 23;

    // Uses the manager for every bus access; never deletes it.
    explicit GSMWT4400(CGpibManager* manager);
    GSMWT4400(const GSMWT4400& other);
    GSMWT4400& operator=(const GSMWT4400& other);
    virtual ~GSMWT4400();

    // --- connection, reset and initial conditions --------------------------
    int Func_Connect(int unused);
    int Func_Disconnect();
    int Func_Reset();
    int Func_InitMT();
    int Func_InitCnd();
    int Func_Gsm_InitCnd();
    int Func_EDGE_InitCnd();
    int Func_CLS();

    // --- system, band, cell level, channels --------------------------------
    // 1 for types 1, 2, 6 and 7 whatever the tester answered; 0 for others,
    // and 0 with nothing sent for a level that is not finite.
    int Func_Set_Instrument_Sys(instr_SystType_Id type, int channel, float level);
    // "PCS" selects GSM9001900, any other text GSM9001800, both as EGPRS.
    int Func_Ptband(const CString& band);
    int Func_CellBand(const CString& band);
    int Func_SetCp(float level);
    int Func_Set_TrafficChannel(int channel);
    void Func_SetGSMChannel(int channel);

    // --- multislot, MS power, coupling loss ---------------------------------
    int Func_MslCfg(const CString& slots);
    int Func_MslCfg(int downlinkSlots, int uplinkSlots);
    int Func_MsTxl1(int powerLevel);
    int Func_Gsm_MsTxl1(int powerLevel);
    int Func_Gsm_SetChanPwrLev(int channel, int powerLevel);
    // Always 1.
    int Func_Set_EDGE_PSL(int level);
    int Func_CkDone(const char* unused);
    int Func_McsSet(int unused);
    // Four losses (made positive in the caller's array) over eight frequency
    // points, as the coupling-loss table "Deruzu.cpl".
    int Func_AmptdOffset(float* losses, const float* frequencies);

    // --- call control ------------------------------------------------------
    int Func_GSM_Connect();
    int Func_CkAtt();
    int Func_CkTran();
    int Func_EDGE_CkTran();
    // Hands the packet connection over to the band, channel and MS power level.
    int Func_HO(const CString& band, int channel, int powerLevel);
    void Func_RelaseCall();
    int Func_PdataStop();
    // Always 1.
    int Func_EDGE_Detach();
    // 1 when the error queue emptied, 0 when the call fell back to idle.
    int Func_CheckConnStatus();
    // Returns when the packet transfer is running (or the poll gives up).
    void Func_CheckEDGECondition();

    // --- receiver ------------------------------------------------------------
    int Func_GetGsmBer(float* ber);
    int Func_InitBerMeasure();
    int Func_FetchBerValue(float* ber);
    int Func_GetGsmRxReport(float* level);
    // Block error ratio: not measured; always 0, nothing sent.
    int Func_BlerSet();
    int Func_BlerCnd();
    int Func_GetBler(float* bler);

    // --- transmitter: modulation, phase and frequency error ------------------
    int Func_EmaSet();
    int Func_GetEma(float* ema1, float* ema2, float* ema3, float* ema4, float* ema5);
    int Func_GetPhase_FERQ(float* result1, float* result2, float* result3);
    int Func_GetGSMTx_All(int* pvt, float* result2, float* result1, float* result3);
    int Func_GetEDGE_TxAll(int* pvt, float* pvl, float* ema1, float* ema2, float* ema3, float* ema4,
                           float* ema5);

    // --- transmitter: power versus time and level, ORFS --------------------
    int Func_PvlSet();
    int Func_PvtSet();
    int Func_OrfsSet();
    int Func_GetPvt(int* pvt);
    int Func_GetGsmPvt(int* pvt);
    int Func_GetPvl(float* pvl);
    int Func_GetGsm_Pvl(float* power);
    // First: four switching-transient values; second: four modulation values.
    int Func_GetOrfs(float* switching, float* modulation);

    // --- transmitter: all results of one array measurement ------------------
    int Func_RfTxMeasurements(double* r1, double* r2, double* r3, double* r4, double* r5, double* r6,
                              int* pvt, double* r8, double* r9, double* r10, double* r11, double* r12,
                              double* r13, double* r14, double* r15, double* r16, double* r17,
                              double* r18, double* r19);
    int Func_EDGE_RfTxMeasurements(double* r1, double* r2, double* r3, double* r4, double* r5,
                                   double* r6, double* r7, double* r8, int* pvt, double* r10,
                                   double* r11, double* r12, double* r13, double* r14, double* r15,
                                   double* r16, double* r17);

    // --- reply splitting -------------------------------------------------------
    // Appends the pieces of source between delimiters (empty: ",") to pieces;
    // empty pieces between two delimiters only when keepEmpty is non-zero.
    void StringToken(CString source, CString delimiter, CStringArray& pieces, int keepEmpty);
    // Splits text at commas into rows of 20 characters; fields are cut to 19.
    // The table needs a row for every comma plus one. A null text or table:
    // nothing is written.
    void GetVal(const char* text, char (*rows)[20]);

    // --- state ---------------------------------------------------------------
    int m_nRetryCount = 5;
    int m_nMultiSlot = 1;
    int m_nMeasSlot = 1;
    int m_nEdgeTxCount = 10;
    int m_nPvlCount = 10;
    instr_SystType_Id m_eSystType = SYST_EGPRS_9001800;
    int m_nGsmTxCount = 10;
    int m_nPvtCount = 10;
    int m_nOrfsTranCount = 10;
    int m_nOrfsModCount = 10;
    int m_nBerType = 1;
    int m_nBerCount = 2000;
    double m_dCellLevel = -60.0;
    bool m_bOrfsTranSel[kOrfsTranFlags] = {};
    bool m_bOrfsModSel[kOrfsModFlags] = {};
    char m_szCmd[kCmdSize] = {};
    CGpibManager* m_pGpibManager = nullptr;

protected:
    // No manager: every member that would reach the bus fails and sends nothing.
    GSMWT4400();

    // Queries ":SYST:ERR?" into buffer until a reply holds "No error", at most
    // 32 times or until 3 queries fail in a row. readCount 0 reads with
    // SysQuery (up to 400 bytes), else with SysQueryLen and that count. True
    // when "No error" was seen. A negative readCount leaves no room for a
    // reply: the drain ends at once, as at its bound, with nothing sent and
    // the buffer neither written nor read; the result is false.
    bool DrainErrorQueue(char* buffer, int readCount = 0);
};
