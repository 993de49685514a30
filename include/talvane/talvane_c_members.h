/* The list of the C functions over the members of CTalvaneTool and GSMWT4400:
   one row per public member function, one row per public data member. This
   file holds only rows; talvane_c.h includes it once to declare the C
   functions, and the library includes it once more to define them, so a
   member added to a class is added to the C API in one row here.

   How to read a row (the class column is "tool" for CTalvaneTool, "gsm" for
   GSMWT4400, and gives the prefix talvane_tool_ or talvane_gsm_):

   TALVANE_C_MEMBER(class, result, name, Member, (parameters), (arguments))
       result talvane_<class>_<name>(parameters);
       calls Member(arguments) on the handle, the first parameter. The
       parameters are the whole C parameter list, handle first; a CString
       argument of the member is a const char* here (null reads as "").
   TALVANE_C_MEMBER_OWN(class, result, name, Member, (parameters))
       result talvane_<class>_<name>(parameters);
       the C form differs from the member's (a callback for a CStringArray,
       an int for an enum, a row count for a table); defined by hand.
   TALVANE_C_FIELD(class, type, name, m_Member)
       type talvane_<class>_get_m_<name>(const handle*);
       bool talvane_<class>_set_m_<name>(handle*, type value);
   TALVANE_C_FIELD_READ(class, type, name, m_Member)
       the getter only: the object owns what the member points at.
   TALVANE_C_FIELD_ARRAY(class, type, name, m_Member, bound)
       type talvane_<class>_get_m_<name>(const handle*, int index);
       bool talvane_<class>_set_m_<name>(handle*, int index, type value);
       index 0 to bound - 1; another index reads 0 (false) and sets nothing.
   TALVANE_C_FIELD_TEXT(class, name, m_Member, bound)
       bool talvane_<class>_get_m_<name>(const handle*, char* text, int size);
       copies at most size - 1 characters of the member's text (which is
       never read past bound bytes) and a NUL; read-only.

   The name is the member's in snake case, without GSMWT4400's "Func_"
   prefix; a data member's without "m_" and its type letters (m_nMeasSlot:
   meas_slot). A null handle gives 0 (false, a null pointer) and does
   nothing; no exception leaves a function, a failure gives the same 0.
   Rows start on a line of their own: the build reads the exported names
   from this file. */

/* ------------------------------------------------------------------------ */
/* CTalvaneTool: fail code                                                  */
/* text: room for 42 bytes. */
TALVANE_C_MEMBER(tool, bool, sys_get_m_ui_gpib_fail_code, SYS_Get_m_uiGpibFailCode, (talvane_tool* tool, char* text), (text))
TALVANE_C_MEMBER(tool, void, sys_set_m_ui_gpib_fail_code, SYS_Set_m_uiGpibFailCode, (talvane_tool* tool, bool failed), (failed))

/* CTalvaneTool: pass-through to the manager */
TALVANE_C_MEMBER(tool, bool, sys_open_gpib, SysOpenGpib, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, sys_close_gpib, SysCloseGpib, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, sys_clear, SysClear, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, sys_write, SysWrite, (talvane_tool* tool, const char* command), (command))
TALVANE_C_MEMBER(tool, bool, sys_read, SysRead, (talvane_tool* tool, char* destination, int size), (destination, size))
TALVANE_C_MEMBER(tool, bool, set_mode_test, SetModeTest, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, set_rf_band, SetRfBand, (talvane_tool* tool, unsigned int band), (band))
TALVANE_C_MEMBER(tool, bool, set_test_function, SetTestFunction, (talvane_tool* tool, unsigned int kind), (kind))
TALVANE_C_MEMBER(tool, bool, set_cell_power, SetCellPower, (talvane_tool* tool, int level), (level))
TALVANE_C_MEMBER(tool, bool, set_rf_anal_freq, SetRfAnalFreq, (talvane_tool* tool, int channel), (channel))
TALVANE_C_MEMBER(tool, bool, set_rf_gen_freq, SetRfGenFreq, (talvane_tool* tool, int channel, bool generator, bool offset, bool side), (channel, generator, offset, side))
TALVANE_C_MEMBER(tool, bool, set_rf_offset, SetRfOffset, (talvane_tool* tool, float frequency1, float loss1, float frequency2, float loss2), (frequency1, loss1, frequency2, loss2))
TALVANE_C_MEMBER(tool, bool, measure_tx_pwr, MeasureTxPwr, (talvane_tool* tool, int expectedLevel, float* result), (expectedLevel, result))
TALVANE_C_MEMBER(tool, bool, measure_phase, MeasurePhase, (talvane_tool* tool, float* result), (result))
TALVANE_C_MEMBER(tool, bool, set_tx_pwr_meas_param, SetTxPwrMeasParam, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, set_address, SET_Address, (talvane_tool* tool, int address, int ignored), (address, ignored))
TALVANE_C_MEMBER(tool, bool, set_gpib_write, SET_GpibWrite, (talvane_tool* tool, const char* command), (command))

/* CTalvaneTool: GSM calibration */
TALVANE_C_MEMBER(tool, bool, gsm_set_mode_test, GSM_SetModeTest, (talvane_tool* tool, unsigned int mode), (mode))
TALVANE_C_MEMBER(tool, bool, gsm_band_set, GSM_BandSet, (talvane_tool* tool, unsigned int band), (band))
TALVANE_C_MEMBER(tool, bool, gsm_set_cell_power, GSM_SetCellPower, (talvane_tool* tool, int level), (level))
TALVANE_C_MEMBER(tool, bool, gsm_set_rf_ch, GSM_SetRfCh, (talvane_tool* tool, int channel), (channel))
TALVANE_C_MEMBER(tool, bool, gsm_rf_freq, GSM_RfFreq, (talvane_tool* tool, int channel, bool generator, bool offset, bool side, float offsetMhz), (channel, generator, offset, side, offsetMhz))
TALVANE_C_MEMBER(tool, bool, gsm_rf_anal_freq, GSM_RfAnalFreq, (talvane_tool* tool, int channel), (channel))
TALVANE_C_MEMBER(tool, bool, gsm_tx_pwr_measure, GSM_TxPwrMeasure, (talvane_tool* tool, float expectedLevel, float* power), (expectedLevel, power))
TALVANE_C_MEMBER(tool, bool, gsm_measure_phase, GSM_MeasurePhase, (talvane_tool* tool, float* phase), (phase))
TALVANE_C_MEMBER(tool, bool, gsm_set_exp_pow, GSM_SetExpPow, (talvane_tool* tool, double expectedLevel), (expectedLevel))
TALVANE_C_MEMBER(tool, bool, gsm_tx_pwr_setting, GSM_TxPwrSetting, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, sys_preset, SYS_Preset, (talvane_tool* tool), ())
/* SYS_Clear writes "*CLR" and records fail code 2 when that fails; the
   name sys_clear is SysClear's, the manager's device clear. */
TALVANE_C_MEMBER(tool, bool, sys_clear_tested, SYS_Clear, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, sys_rf_offset_set, SYS_RfOffsetSet, (talvane_tool* tool, bool on, const float* first, const float* second, int count), (on, first, second, count))
TALVANE_C_MEMBER(tool, bool, sys_change_app_form, SYS_ChangeAppForm, (talvane_tool* tool, bool otherSystem), (otherSystem))
TALVANE_C_MEMBER(tool, bool, sys_check_firmware, SYS_CHECK_Firmware, (talvane_tool* tool, bool check), (check))

/* CTalvaneTool: EGPRS calibration */
TALVANE_C_MEMBER(tool, bool, egprs_pdtch_band, EGPRS_PdtchBand, (talvane_tool* tool, unsigned int band), (band))
TALVANE_C_MEMBER(tool, bool, egprs_bch, EGPRS_BCH, (talvane_tool* tool, int channel), (channel))
TALVANE_C_MEMBER(tool, bool, egprs_tch, EGPRS_TCH, (talvane_tool* tool, int channel), (channel))
TALVANE_C_MEMBER(tool, bool, egprs_pdtch_tch, EGPRS_PdtchTch, (talvane_tool* tool, int channel), (channel))
TALVANE_C_MEMBER(tool, bool, egprs_ms_tx_lev, EGPRS_MsTxLev, (talvane_tool* tool, int level), (level))
TALVANE_C_MEMBER(tool, bool, egprs_pdtch_m_slot_config, EGPRS_PdtchMSlotConfig, (talvane_tool* tool, const char* pattern), (pattern))
TALVANE_C_MEMBER(tool, bool, egprs_pdtch_ms_tx_level_burst, EGPRS_PdtchMsTxLevelBurst, (talvane_tool* tool, int burst, int level), (burst, level))
TALVANE_C_MEMBER(tool, bool, egprs_pdtch_m_slot_meas_burst, EGPRS_PdtchMSlotMeasBurst, (talvane_tool* tool, int burst), (burst))
TALVANE_C_MEMBER(tool, bool, egprs_set_etxp_count, EGPRS_SetEtxpCount, (talvane_tool* tool, int count), (count))
TALVANE_C_MEMBER(tool, bool, egprs_fetc_etxp, EGPRS_FetcEtxp, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, egprs_tx_pwr_measure, EGPRS_TxPwrMeasure, (talvane_tool* tool, int unused, float* power), (unused, power))
TALVANE_C_MEMBER(tool, bool, egprs_init_etxp, EGPRS_InitEtxp, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, egprs_mod_manual_burst, EGPRS_ModManualBurst, (talvane_tool* tool, const char* unused), (unused))
TALVANE_C_MEMBER(tool, bool, egprs_pdtch_mcs, EGPRS_PdtchMcs, (talvane_tool* tool, const char* unused), (unused))
TALVANE_C_MEMBER(tool, bool, init_done_meas, InitDoneMeas, (talvane_tool* tool, const char* unused), (unused))
TALVANE_C_MEMBER(tool, bool, egprs_set_etxp_trig, EGPRS_SetEtxpTrig, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, egprs_set_etxp_trig_qual, EGPRS_SetEtxpTrigQual, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, egprs_set_etxp_cont, EGPRS_SetEtxpCont, (talvane_tool* tool, const char* unused), (unused))
TALVANE_C_MEMBER(tool, bool, egprs_set_etxp_count_state, EGPRS_SetEtxpCountState, (talvane_tool* tool, const char* unused), (unused))
TALVANE_C_MEMBER(tool, bool, egprs_set_etxp_trig_delay, EGPRS_SetEtxpTrigDelay, (talvane_tool* tool, const char* unused), (unused))
TALVANE_C_MEMBER(tool, bool, wcdma_tx_pwr_meas_setting_p, WCDMA_TxPwrMeasSettingP, (talvane_tool* tool), ())
TALVANE_C_MEMBER(tool, bool, wcdma_all_controller_auto_enable, WCDMA_AllControllerAutoEnable, (talvane_tool* tool, bool unused), (unused))
TALVANE_C_MEMBER(tool, bool, wcdma_mode_set, WCDMA_ModeSet, (talvane_tool* tool, unsigned int unused), (unused))
TALVANE_C_MEMBER(tool, bool, wcdma_req_ms_pow_amp, WCDMA_ReqMsPowAmp, (talvane_tool* tool, float unused), (unused))
TALVANE_C_MEMBER(tool, bool, wcdma_set_exp_pow, WCDMA_SetExpPow, (talvane_tool* tool, float unused), (unused))
TALVANE_C_MEMBER(tool, bool, wcdma_set_cell_power, WCDMA_Set_CellPower, (talvane_tool* tool, int unused), (unused))
TALVANE_C_MEMBER(tool, bool, wcdma_rf_gen, WCDMA_RfGen, (talvane_tool* tool, int unused1, int unused2), (unused1, unused2))
TALVANE_C_MEMBER(tool, bool, wcdma_set_ch, WCDMA_SetCh, (talvane_tool* tool, bool unused1, unsigned int unused2), (unused1, unused2))
TALVANE_C_MEMBER(tool, bool, wcdma_tx_meas_chan_pow, WCDMA_TxMeasChanPow, (talvane_tool* tool, float unused, float* power), (unused, power))
TALVANE_C_MEMBER(tool, bool, wcdma_tx_meas_thermal_pow, WCDMA_TxMeasThermalPow, (talvane_tool* tool, float unused, float* power), (unused, power))
TALVANE_C_MEMBER(tool, void, extract_apc_data, ExtractApcData, (talvane_tool* tool, char* data, int* count, float* values), (data, count, values))
/* Calls piece once for each piece, in order (a null piece: they are dropped). */
TALVANE_C_MEMBER_OWN(tool, void, string_token, StringToken, (talvane_tool* tool, const char* source, const char* delimiter, talvane_piece_callback piece, void* context, int keepEmpty))

/* CTalvaneTool: data members */
TALVANE_C_FIELD(tool, int, tx_level_burst, m_nTxLevelBurst)
TALVANE_C_FIELD(tool, int, meas_burst, m_nMeasBurst)
TALVANE_C_FIELD(tool, int, ms_tx_level, m_nMsTxLevel)
TALVANE_C_FIELD(tool, int, etxp_count, m_nEtxpCount)
TALVANE_C_FIELD(tool, int, m_slot_config, m_nMSlotConfig)
TALVANE_C_FIELD_TEXT(tool, cmd_buf, m_pszCmdBuf, TALVANE_TOOL_CMD_BUF_SIZE)
TALVANE_C_FIELD(tool, int, test_mode, m_nTestMode)
TALVANE_C_FIELD(tool, bool, mode_test, m_bModeTest)
TALVANE_C_FIELD(tool, unsigned int, gpib_fail_code, m_uiGpibFailCode)
TALVANE_C_FIELD(tool, unsigned int, rf_band, m_uiRfBand)
TALVANE_C_FIELD_READ(tool, CGpibManager*, gpib_manager, m_pGpibManager)
/* The tool's own driver object: valid while the tool lives; never hand it
   to talvane_gsm_destroy. */
TALVANE_C_FIELD_READ(tool, talvane_gsm*, gsmwt4400, m_pGSMWT4400)

/* ------------------------------------------------------------------------ */
/* GSMWT4400: connection, reset and initial conditions                      */
TALVANE_C_MEMBER(gsm, int, connect, Func_Connect, (talvane_gsm* gsm, int unused), (unused))
TALVANE_C_MEMBER(gsm, int, disconnect, Func_Disconnect, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, reset, Func_Reset, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, init_mt, Func_InitMT, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, init_cnd, Func_InitCnd, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, gsm_init_cnd, Func_Gsm_InitCnd, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, edge_init_cnd, Func_EDGE_InitCnd, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, cls, Func_CLS, (talvane_gsm* gsm), ())

/* GSMWT4400: system, band, cell level, channels */
/* type: one of TALVANE_SYST_; any int is passed on. */
TALVANE_C_MEMBER_OWN(gsm, int, set_instrument_sys, Func_Set_Instrument_Sys, (talvane_gsm* gsm, int type, int channel, float level))
TALVANE_C_MEMBER(gsm, int, ptband, Func_Ptband, (talvane_gsm* gsm, const char* band), (band))
TALVANE_C_MEMBER(gsm, int, cell_band, Func_CellBand, (talvane_gsm* gsm, const char* band), (band))
TALVANE_C_MEMBER(gsm, int, set_cp, Func_SetCp, (talvane_gsm* gsm, float level), (level))
TALVANE_C_MEMBER(gsm, int, set_traffic_channel, Func_Set_TrafficChannel, (talvane_gsm* gsm, int channel), (channel))
TALVANE_C_MEMBER(gsm, void, set_gsm_channel, Func_SetGSMChannel, (talvane_gsm* gsm, int channel), (channel))

/* GSMWT4400: multislot, MS power, coupling loss */
/* The two overloads of Func_MslCfg: a slot text such as "D2U2", and counts. */
TALVANE_C_MEMBER(gsm, int, msl_cfg_text, Func_MslCfg, (talvane_gsm* gsm, const char* slots), (slots))
TALVANE_C_MEMBER(gsm, int, msl_cfg, Func_MslCfg, (talvane_gsm* gsm, int downlinkSlots, int uplinkSlots), (downlinkSlots, uplinkSlots))
TALVANE_C_MEMBER(gsm, int, ms_txl1, Func_MsTxl1, (talvane_gsm* gsm, int powerLevel), (powerLevel))
TALVANE_C_MEMBER(gsm, int, gsm_ms_txl1, Func_Gsm_MsTxl1, (talvane_gsm* gsm, int powerLevel), (powerLevel))
TALVANE_C_MEMBER(gsm, int, gsm_set_chan_pwr_lev, Func_Gsm_SetChanPwrLev, (talvane_gsm* gsm, int channel, int powerLevel), (channel, powerLevel))
TALVANE_C_MEMBER(gsm, int, set_edge_psl, Func_Set_EDGE_PSL, (talvane_gsm* gsm, int level), (level))
TALVANE_C_MEMBER(gsm, int, ck_done, Func_CkDone, (talvane_gsm* gsm, const char* unused), (unused))
TALVANE_C_MEMBER(gsm, int, mcs_set, Func_McsSet, (talvane_gsm* gsm, int unused), (unused))
/* losses: 4 values; frequencies: 8 points. */
TALVANE_C_MEMBER(gsm, int, amptd_offset, Func_AmptdOffset, (talvane_gsm* gsm, float* losses, const float* frequencies), (losses, frequencies))

/* GSMWT4400: call control */
TALVANE_C_MEMBER(gsm, int, gsm_connect, Func_GSM_Connect, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, ck_att, Func_CkAtt, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, ck_tran, Func_CkTran, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, edge_ck_tran, Func_EDGE_CkTran, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, ho, Func_HO, (talvane_gsm* gsm, const char* band, int channel, int powerLevel), (band, channel, powerLevel))
TALVANE_C_MEMBER(gsm, void, relase_call, Func_RelaseCall, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, pdata_stop, Func_PdataStop, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, edge_detach, Func_EDGE_Detach, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, check_conn_status, Func_CheckConnStatus, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, void, check_edge_condition, Func_CheckEDGECondition, (talvane_gsm* gsm), ())

/* GSMWT4400: receiver */
TALVANE_C_MEMBER(gsm, int, get_gsm_ber, Func_GetGsmBer, (talvane_gsm* gsm, float* ber), (ber))
TALVANE_C_MEMBER(gsm, int, init_ber_measure, Func_InitBerMeasure, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, fetch_ber_value, Func_FetchBerValue, (talvane_gsm* gsm, float* ber), (ber))
TALVANE_C_MEMBER(gsm, int, get_gsm_rx_report, Func_GetGsmRxReport, (talvane_gsm* gsm, float* level), (level))
TALVANE_C_MEMBER(gsm, int, bler_set, Func_BlerSet, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, bler_cnd, Func_BlerCnd, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, get_bler, Func_GetBler, (talvane_gsm* gsm, float* bler), (bler))

/* GSMWT4400: transmitter, modulation, phase and frequency error */
TALVANE_C_MEMBER(gsm, int, ema_set, Func_EmaSet, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, get_ema, Func_GetEma, (talvane_gsm* gsm, float* ema1, float* ema2, float* ema3, float* ema4, float* ema5), (ema1, ema2, ema3, ema4, ema5))
TALVANE_C_MEMBER(gsm, int, get_phase_ferq, Func_GetPhase_FERQ, (talvane_gsm* gsm, float* result1, float* result2, float* result3), (result1, result2, result3))
TALVANE_C_MEMBER(gsm, int, get_gsm_tx_all, Func_GetGSMTx_All, (talvane_gsm* gsm, int* pvt, float* result2, float* result1, float* result3), (pvt, result2, result1, result3))
TALVANE_C_MEMBER(gsm, int, get_edge_tx_all, Func_GetEDGE_TxAll, (talvane_gsm* gsm, int* pvt, float* pvl, float* ema1, float* ema2, float* ema3, float* ema4, float* ema5), (pvt, pvl, ema1, ema2, ema3, ema4, ema5))

/* GSMWT4400: transmitter, power versus time and level, ORFS */
TALVANE_C_MEMBER(gsm, int, pvl_set, Func_PvlSet, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, pvt_set, Func_PvtSet, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, orfs_set, Func_OrfsSet, (talvane_gsm* gsm), ())
TALVANE_C_MEMBER(gsm, int, get_pvt, Func_GetPvt, (talvane_gsm* gsm, int* pvt), (pvt))
TALVANE_C_MEMBER(gsm, int, get_gsm_pvt, Func_GetGsmPvt, (talvane_gsm* gsm, int* pvt), (pvt))
TALVANE_C_MEMBER(gsm, int, get_pvl, Func_GetPvl, (talvane_gsm* gsm, float* pvl), (pvl))
TALVANE_C_MEMBER(gsm, int, get_gsm_pvl, Func_GetGsm_Pvl, (talvane_gsm* gsm, float* power), (power))
/* switching: 4 values; modulation: 4 values. */
TALVANE_C_MEMBER(gsm, int, get_orfs, Func_GetOrfs, (talvane_gsm* gsm, float* switching, float* modulation), (switching, modulation))

/* GSMWT4400: all results of one array measurement */
TALVANE_C_MEMBER(gsm, int, rf_tx_measurements, Func_RfTxMeasurements, (talvane_gsm* gsm, double* r1, double* r2, double* r3, double* r4, double* r5, double* r6, int* pvt, double* r8, double* r9, double* r10, double* r11, double* r12, double* r13, double* r14, double* r15, double* r16, double* r17, double* r18, double* r19), (r1, r2, r3, r4, r5, r6, pvt, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17, r18, r19))
TALVANE_C_MEMBER(gsm, int, edge_rf_tx_measurements, Func_EDGE_RfTxMeasurements, (talvane_gsm* gsm, double* r1, double* r2, double* r3, double* r4, double* r5, double* r6, double* r7, double* r8, int* pvt, double* r10, double* r11, double* r12, double* r13, double* r14, double* r15, double* r16, double* r17), (r1, r2, r3, r4, r5, r6, r7, r8, pvt, r10, r11, r12, r13, r14, r15, r16, r17))

/* GSMWT4400: reply splitting */
/* Calls piece once for each piece, in order (a null piece: they are dropped). */
TALVANE_C_MEMBER_OWN(gsm, void, string_token, StringToken, (talvane_gsm* gsm, const char* source, const char* delimiter, talvane_piece_callback piece, void* context, int keepEmpty))
/* Splits text at commas into rows of TALVANE_GSM_VAL_ROW characters (fields
   cut to 19) and gives the number of rows written: one for every comma plus
   one. When rowCount is smaller than that, or text or rows is null, nothing
   is written and the result is 0. */
TALVANE_C_MEMBER_OWN(gsm, int, get_val, GetVal, (talvane_gsm* gsm, const char* text, char (*rows)[TALVANE_GSM_VAL_ROW], int rowCount))

/* GSMWT4400: data members */
TALVANE_C_FIELD(gsm, int, retry_count, m_nRetryCount)
TALVANE_C_FIELD(gsm, int, multi_slot, m_nMultiSlot)
TALVANE_C_FIELD(gsm, int, meas_slot, m_nMeasSlot)
TALVANE_C_FIELD(gsm, int, edge_tx_count, m_nEdgeTxCount)
TALVANE_C_FIELD(gsm, int, pvl_count, m_nPvlCount)
/* One of TALVANE_SYST_, or any other int (no known system). */
TALVANE_C_FIELD(gsm, int, syst_type, m_eSystType)
TALVANE_C_FIELD(gsm, int, gsm_tx_count, m_nGsmTxCount)
TALVANE_C_FIELD(gsm, int, pvt_count, m_nPvtCount)
TALVANE_C_FIELD(gsm, int, orfs_tran_count, m_nOrfsTranCount)
TALVANE_C_FIELD(gsm, int, orfs_mod_count, m_nOrfsModCount)
TALVANE_C_FIELD(gsm, int, ber_type, m_nBerType)
TALVANE_C_FIELD(gsm, int, ber_count, m_nBerCount)
TALVANE_C_FIELD(gsm, double, cell_level, m_dCellLevel)
TALVANE_C_FIELD_ARRAY(gsm, bool, orfs_tran_sel, m_bOrfsTranSel, TALVANE_GSM_ORFS_TRAN_FLAGS)
TALVANE_C_FIELD_ARRAY(gsm, bool, orfs_mod_sel, m_bOrfsModSel, TALVANE_GSM_ORFS_MOD_FLAGS)
TALVANE_C_FIELD_TEXT(gsm, cmd, m_szCmd, TALVANE_GSM_CMD_SIZE)
/* The driver never deletes its manager. */
TALVANE_C_FIELD(gsm, CGpibManager*, gpib_manager, m_pGpibManager)
