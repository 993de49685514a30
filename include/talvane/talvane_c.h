#pragma once
/* talvane_c.h: the C API of TalvaneDLL, for hosts that cannot use its C++
   classes (a host built with another C++ compiler, a LabVIEW call-library
   node, a Python script through ctypes). Every member of CTalvaneTool and
   GSMWT4400 is a C function over an opaque handle; the functions are plain
   C99, cdecl, and exported under their plain names on Windows too. A C host
   includes this header alone: it brings the sleep and message-box hooks and
   the manager factory (talvane/Hooks.h) with it; the flat functions
   (talvane/Flat.h) may be included beside it. The umbrella TalvaneDLL.h
   does not include it: a C++ host has the classes themselves.

   Handles:
   - talvane_tool is a CTalvaneTool, talvane_gsm a GSMWT4400. A handle from
     talvane_tool_create, talvane_gsm_create or a _copy function is the
     host's, freed with the matching _destroy; the driver of a tool
     (talvane_tool_get_m_gsmwt4400) stays the tool's.
   - talvane_tool_copy gives a new tool that talks through the same manager,
     command buffer and driver object as its source (the last tool holding
     them releases them); talvane_gsm_copy a new driver with the source's
     state over the same manager. The _assign functions are the classes'
     assignments.
   - A null handle gives 0 (false, a null pointer) and does nothing.
   Results: a bool is one byte, exactly 0 or 1, as in the flat functions;
   members that give 1 or 0 give an int. No C++ exception leaves a function:
   one that fails (out of memory) gives the same 0.
   Threads: the library keeps process-wide state (the device descriptor,
   the last status words, the global manager) and serves one thread at a
   time, as the instrument does. A host that calls it from several threads
   holds one lock of its own around every call.
   Text: a CString argument is a const char* (null reads as the empty
   string); text the library fills is a char* with the size the member's
   comment gives; a CStringArray the library fills is a callback called once
   per piece, in order (talvane_piece_callback).

   Names: a member function's C name is its name in snake case, without
   GSMWT4400's "Func_" prefix, after the class's prefix talvane_tool_ or
   talvane_gsm_; its first parameter is the handle, the others are the
   member's, in order. A data member m_nMeasSlot has talvane_gsm_get_m_meas_slot
   and talvane_gsm_set_m_meas_slot (the name without "m_" and its type
   letters); an array's take an index (0 to the bound - 1; another index
   reads 0 and sets nothing); a text member has a getter only, which copies
   at most size - 1 characters and a NUL.

   The constants and prototypes below are written by src/capi/generate.py
   from the rows of src/capi/CApi.rows. */

#include <talvane/Export.h>
#include <talvane/Hooks.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* In a host's view the functions carry no attribute of visibility or
   import, so that they are plain C prototypes: on Linux none is needed, and
   on Windows the import library links a plain declaration. The library
   itself exports them. On Windows they are __cdecl whatever the host's
   default calling convention. */
#if defined(TALVANE_BUILDING)
#define TALVANE_C_API TALVANE_API
#else
#define TALVANE_C_API
#endif
#if defined(_WIN32)
#define TALVANE_CDECL __cdecl
#else
#define TALVANE_CDECL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct talvane_tool talvane_tool;
typedef struct talvane_gsm talvane_gsm;

/* One piece of a split text, NUL-terminated; valid during the call only. */
typedef void (TALVANE_CDECL* talvane_piece_callback)(const char* piece, void* context);

/* begin of the lines written by src/capi/generate.py from src/capi/CApi.rows: edit that, not these lines */

/* --- the cell systems of GSMWT4400 (its enum instr_SystType_Id) ----------- */
#define TALVANE_SYST_GSM_9001800 1
#define TALVANE_SYST_GSM_9001900 2
#define TALVANE_SYST_RF_GEN 3
#define TALVANE_SYST_GPRS_1 4
#define TALVANE_SYST_GPRS_2 5
#define TALVANE_SYST_EGPRS_9001800 6
#define TALVANE_SYST_EGPRS_9001900 7

/* --- sizes of the members' buffers and arrays ----------------------------- */
#define TALVANE_TOOL_CMD_BUF_SIZE 100  /* CTalvaneTool::kCmdBufSize, m_pszCmdBuf */
#define TALVANE_TOOL_FAIL_TEXT_SIZE 42  /* the text of SYS_Get_m_uiGpibFailCode */
#define TALVANE_GSM_CMD_SIZE 400  /* GSMWT4400::kCmdSize, m_szCmd */
#define TALVANE_GSM_ORFS_TRAN_FLAGS 27  /* m_bOrfsTranSel */
#define TALVANE_GSM_ORFS_MOD_FLAGS 23  /* m_bOrfsModSel */
#define TALVANE_GSM_VAL_ROW 20  /* a row of GetVal */

/* --- handles -------------------------------------------------------------- */
/* Null when the tool could not be made. Sends nothing. */
TALVANE_C_API talvane_tool* TALVANE_CDECL talvane_tool_create(void);
/* Takes the process-wide bus device off line, as the class's destructor. */
TALVANE_C_API void TALVANE_CDECL talvane_tool_destroy(talvane_tool* tool);
/* A tool over the same manager, command buffer and driver object. */
TALVANE_C_API talvane_tool* TALVANE_CDECL talvane_tool_copy(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_assign(talvane_tool* tool, const talvane_tool* other);
/* A driver over a manager from TalvaneCreateGpibManager (or a tool's); the
   manager must outlive the driver, which never deletes it. Over a null
   manager every member that would reach the bus fails and sends nothing. */
TALVANE_C_API talvane_gsm* TALVANE_CDECL talvane_gsm_create(CGpibManager* manager);
TALVANE_C_API void TALVANE_CDECL talvane_gsm_destroy(talvane_gsm* gsm);
/* A driver with the source's state over the same manager. */
TALVANE_C_API talvane_gsm* TALVANE_CDECL talvane_gsm_copy(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_assign(talvane_gsm* gsm, const talvane_gsm* other);

/* --- the library ---------------------------------------------------------- */
/* The fixed text that SYS_Get_m_uiGpibFailCode gives for code (codes 0 to
   18), or null for a code without a text. Resets no tool's code. */
TALVANE_C_API const char* TALVANE_CDECL talvane_fail_code_text(unsigned int code);
/* "1.0.0.1": the version of the library. */
TALVANE_C_API const char* TALVANE_CDECL talvane_version(void);

/* --- CTalvaneTool: fail code ---------------------------------------------- */
/* text: room for 42 bytes (codes without a text leave it untouched). True
   only for code 0. Resets the code to 0 in every case. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_get_m_ui_gpib_fail_code(talvane_tool* tool, char* text);
/* true sets code 1 ("can't open"), false clears the code. */
TALVANE_C_API void TALVANE_CDECL talvane_tool_sys_set_m_ui_gpib_fail_code(talvane_tool* tool, bool failed);

/* --- CTalvaneTool: pass-through to the manager (no fail code) ------------- */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_open_gpib(talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_close_gpib(talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_clear(talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_write(talvane_tool* tool, const char* command);
/* At most size - 1 characters and a NUL; size 0 or less, or a null destination, reads nothing. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_read(talvane_tool* tool, char* destination, int size);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_mode_test(talvane_tool* tool);
/* This and the tuning below go by the manager's own band, not by m_uiRfBand. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_rf_band(talvane_tool* tool, unsigned int band);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_test_function(talvane_tool* tool, unsigned int kind);
/* Always false. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_cell_power(talvane_tool* tool, int level);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_rf_anal_freq(talvane_tool* tool, int channel);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_rf_gen_freq(talvane_tool* tool, int channel, bool generator,
                                                              bool offset, bool side);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_rf_offset(talvane_tool* tool, float frequency1, float loss1,
                                                            float frequency2, float loss2);
/* Always false; *result is set. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_measure_tx_pwr(talvane_tool* tool, int expectedLevel,
                                                             float* result);
/* Always false; *result is set. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_measure_phase(talvane_tool* tool, float* result);
/* Always true. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_tx_pwr_meas_param(talvane_tool* tool);
/* The primary address for the next open; the second argument is ignored. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_address(talvane_tool* tool, int address, int ignored);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_gpib_write(talvane_tool* tool, const char* command);

/* --- CTalvaneTool: GSM calibration ---------------------------------------- */
/* 0 GSM signalling, 1 unchanged, 2 generator with GMSK bursts, 3 generator
   with a continuous wave. True only while the fail code is 0. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_gsm_set_mode_test(talvane_tool* tool, unsigned int mode);
/* Bands 0 to 3 (E-GSM 900, DCS 1800, GSM 850, PCS 1900). */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_gsm_band_set(talvane_tool* tool, unsigned int band);
/* Generator level after generator mode, cell level otherwise, in dBm. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_gsm_set_cell_power(talvane_tool* tool, int level);
/* Generator tuned to the downlink after generator mode, traffic channel otherwise. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_gsm_set_rf_ch(talvane_tool* tool, int channel);
/* Tunes by m_uiRfBand: the generator to the downlink, shifted by offsetMhz
   (down when side is true) when offset is true, or the analyser to the
   uplink. False, nothing sent, for a channel outside the band. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_gsm_rf_freq(talvane_tool* tool, int channel, bool generator,
                                                          bool offset, bool side, float offsetMhz);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_gsm_rf_anal_freq(talvane_tool* tool, int channel);
/* The mobile's power in dBm, read once more when the first reading is below -150 dBm. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_gsm_tx_pwr_measure(talvane_tool* tool, float expectedLevel,
                                                                 float* power);
/* Peak phase error; always false, the value is still stored. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_gsm_measure_phase(talvane_tool* tool, float* phase);
/* Writes nothing; true. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_gsm_set_exp_pow(talvane_tool* tool, double expectedLevel);
/* Writes nothing; true. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_gsm_tx_pwr_setting(talvane_tool* tool);
/* Writes nothing; true. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_preset(talvane_tool* tool);
/* SYS_Clear writes "*CLR" and records fail code 2 when that fails; the
   name sys_clear is SysClear's, the manager's device clear. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_clear_tested(talvane_tool* tool);
/* Fills the coupling-loss table with count pairs and switches coupling on,
   or only switches it off; both arrays hold at least one entry whatever the count. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_rf_offset_set(talvane_tool* tool, bool on,
                                                                const float* first, const float* second,
                                                                int count);
/* Makes sure the tester's call system is GSM; other systems are refused. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_change_app_form(talvane_tool* tool, bool otherSystem);
/* Makes sure the tester has the EDGE option; false checks nothing. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_sys_check_firmware(talvane_tool* tool, bool check);

/* --- CTalvaneTool: EGPRS calibration -------------------------------------- */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_pdtch_band(talvane_tool* tool, unsigned int band);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_bch(talvane_tool* tool, int channel);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_tch(talvane_tool* tool, int channel);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_pdtch_tch(talvane_tool* tool, int channel);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_ms_tx_lev(talvane_tool* tool, int level);
/* A downlink/uplink slot pattern such as "D2U2". */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_pdtch_m_slot_config(talvane_tool* tool,
                                                                        const char* pattern);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_pdtch_ms_tx_level_burst(talvane_tool* tool, int burst,
                                                                            int level);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_pdtch_m_slot_meas_burst(talvane_tool* tool, int burst);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_set_etxp_count(talvane_tool* tool, int count);
/* Starts the power-array measurement; egprs_tx_pwr_measure fetches it. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_fetc_etxp(talvane_tool* tool);
/* The averaged power of burst m_nMeasBurst, in dBm. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_tx_pwr_measure(talvane_tool* tool, int unused,
                                                                   float* power);
/* Accepted and done without a word to the tester (and the next three). */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_init_etxp(talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_mod_manual_burst(talvane_tool* tool, const char* unused);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_pdtch_mcs(talvane_tool* tool, const char* unused);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_init_done_meas(talvane_tool* tool, const char* unused);
/* Not supported on this tester: this and the rest of the part record fail code 241 and fail. */
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_set_etxp_trig(talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_set_etxp_trig_qual(talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_set_etxp_cont(talvane_tool* tool, const char* unused);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_set_etxp_count_state(talvane_tool* tool,
                                                                         const char* unused);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_egprs_set_etxp_trig_delay(talvane_tool* tool,
                                                                        const char* unused);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_wcdma_tx_pwr_meas_setting_p(talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_wcdma_all_controller_auto_enable(talvane_tool* tool,
                                                                               bool unused);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_wcdma_mode_set(talvane_tool* tool, unsigned int unused);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_wcdma_req_ms_pow_amp(talvane_tool* tool, float unused);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_wcdma_set_exp_pow(talvane_tool* tool, float unused);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_wcdma_set_cell_power(talvane_tool* tool, int unused);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_wcdma_rf_gen(talvane_tool* tool, int unused1, int unused2);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_wcdma_set_ch(talvane_tool* tool, bool unused1,
                                                           unsigned int unused2);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_wcdma_tx_meas_chan_pow(talvane_tool* tool, float unused,
                                                                     float* power);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_wcdma_tx_meas_thermal_pow(talvane_tool* tool, float unused,
                                                                        float* power);
TALVANE_C_API void TALVANE_CDECL talvane_tool_extract_apc_data(talvane_tool* tool, char* data, int* count,
                                                               float* values);
/* Calls piece once for each piece between delimiters (empty: ","), in order (a null piece: they are dropped). */
TALVANE_C_API void TALVANE_CDECL talvane_tool_string_token(talvane_tool* tool, const char* source,
                                                           const char* delimiter,
                                                           talvane_piece_callback piece, void* context,
                                                           int keepEmpty);

/* --- CTalvaneTool: data members ------------------------------------------- */
TALVANE_C_API int TALVANE_CDECL talvane_tool_get_m_tx_level_burst(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_m_tx_level_burst(talvane_tool* tool, int value);
TALVANE_C_API int TALVANE_CDECL talvane_tool_get_m_meas_burst(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_m_meas_burst(talvane_tool* tool, int value);
TALVANE_C_API int TALVANE_CDECL talvane_tool_get_m_ms_tx_level(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_m_ms_tx_level(talvane_tool* tool, int value);
TALVANE_C_API int TALVANE_CDECL talvane_tool_get_m_etxp_count(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_m_etxp_count(talvane_tool* tool, int value);
TALVANE_C_API int TALVANE_CDECL talvane_tool_get_m_m_slot_config(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_m_m_slot_config(talvane_tool* tool, int value);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_get_m_cmd_buf(const talvane_tool* tool, char* text, int size);
/* 0 nothing set up, 1 and 2 signalling (GSM9001800, GSM9001900), 3 generator. */
TALVANE_C_API int TALVANE_CDECL talvane_tool_get_m_test_mode(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_m_test_mode(talvane_tool* tool, int value);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_get_m_mode_test(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_m_mode_test(talvane_tool* tool, bool value);
TALVANE_C_API unsigned int TALVANE_CDECL talvane_tool_get_m_gpib_fail_code(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_m_gpib_fail_code(talvane_tool* tool, unsigned int value);
TALVANE_C_API unsigned int TALVANE_CDECL talvane_tool_get_m_rf_band(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_set_m_rf_band(talvane_tool* tool, unsigned int value);
TALVANE_C_API CGpibManager* TALVANE_CDECL talvane_tool_get_m_gpib_manager(const talvane_tool* tool);
/* The tool's own driver object: valid while the tool lives; never hand it
   to talvane_gsm_destroy. */
TALVANE_C_API talvane_gsm* TALVANE_CDECL talvane_tool_get_m_gsmwt4400(const talvane_tool* tool);

/* --- GSMWT4400: connection, reset and initial conditions ------------------ */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_connect(talvane_gsm* gsm, int unused);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_disconnect(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_reset(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_init_mt(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_init_cnd(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_gsm_init_cnd(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_edge_init_cnd(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_cls(talvane_gsm* gsm);

/* --- GSMWT4400: system, band, cell level, channels ------------------------ */
/* type: one of TALVANE_SYST_; any int is passed on. 1 for types 1, 2, 6
   and 7 whatever the tester answered; 0 for others. */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_set_instrument_sys(talvane_gsm* gsm, int type, int channel,
                                                               float level);
/* "PCS" selects GSM9001900, any other text GSM9001800, both as EGPRS. */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_ptband(talvane_gsm* gsm, const char* band);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_cell_band(talvane_gsm* gsm, const char* band);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_set_cp(talvane_gsm* gsm, float level);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_set_traffic_channel(talvane_gsm* gsm, int channel);
TALVANE_C_API void TALVANE_CDECL talvane_gsm_set_gsm_channel(talvane_gsm* gsm, int channel);

/* --- GSMWT4400: multislot, MS power, coupling loss ------------------------ */
/* The overload of Func_MslCfg over a slot text such as "D2U2". */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_msl_cfg_text(talvane_gsm* gsm, const char* slots);
/* The overload of Func_MslCfg over counts. */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_msl_cfg(talvane_gsm* gsm, int downlinkSlots, int uplinkSlots);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_ms_txl1(talvane_gsm* gsm, int powerLevel);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_gsm_ms_txl1(talvane_gsm* gsm, int powerLevel);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_gsm_set_chan_pwr_lev(talvane_gsm* gsm, int channel,
                                                                 int powerLevel);
/* Always 1. */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_set_edge_psl(talvane_gsm* gsm, int level);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_ck_done(talvane_gsm* gsm, const char* unused);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_mcs_set(talvane_gsm* gsm, int unused);
/* losses: 4 values (made positive in place); frequencies: 8 points. */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_amptd_offset(talvane_gsm* gsm, float* losses,
                                                         const float* frequencies);

/* --- GSMWT4400: call control ---------------------------------------------- */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_gsm_connect(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_ck_att(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_ck_tran(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_edge_ck_tran(talvane_gsm* gsm);
/* Hands the packet connection over to the band, channel and MS power level. */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_ho(talvane_gsm* gsm, const char* band, int channel,
                                               int powerLevel);
TALVANE_C_API void TALVANE_CDECL talvane_gsm_relase_call(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_pdata_stop(talvane_gsm* gsm);
/* Always 1. */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_edge_detach(talvane_gsm* gsm);
/* 1 when the error queue emptied, 0 when the call fell back to idle. */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_check_conn_status(talvane_gsm* gsm);
/* Returns when the packet transfer is running (or the poll gives up). */
TALVANE_C_API void TALVANE_CDECL talvane_gsm_check_edge_condition(talvane_gsm* gsm);

/* --- GSMWT4400: receiver -------------------------------------------------- */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_gsm_ber(talvane_gsm* gsm, float* ber);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_init_ber_measure(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_fetch_ber_value(talvane_gsm* gsm, float* ber);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_gsm_rx_report(talvane_gsm* gsm, float* level);
/* Block error ratio: not measured; always 0, nothing sent (and the next two). */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_bler_set(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_bler_cnd(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_bler(talvane_gsm* gsm, float* bler);

/* --- GSMWT4400: transmitter, modulation, phase and frequency error -------- */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_ema_set(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_ema(talvane_gsm* gsm, float* ema1, float* ema2, float* ema3,
                                                    float* ema4, float* ema5);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_phase_ferq(talvane_gsm* gsm, float* result1, float* result2,
                                                           float* result3);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_gsm_tx_all(talvane_gsm* gsm, int* pvt, float* result2,
                                                           float* result1, float* result3);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_edge_tx_all(talvane_gsm* gsm, int* pvt, float* pvl,
                                                            float* ema1, float* ema2, float* ema3,
                                                            float* ema4, float* ema5);

/* --- GSMWT4400: transmitter, power versus time and level, ORFS ------------ */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_pvl_set(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_pvt_set(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_orfs_set(talvane_gsm* gsm);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_pvt(talvane_gsm* gsm, int* pvt);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_gsm_pvt(talvane_gsm* gsm, int* pvt);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_pvl(talvane_gsm* gsm, float* pvl);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_gsm_pvl(talvane_gsm* gsm, float* power);
/* switching: four switching-transient values; modulation: four modulation values. */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_orfs(talvane_gsm* gsm, float* switching, float* modulation);

/* --- GSMWT4400: all results of one array measurement ---------------------- */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_rf_tx_measurements(talvane_gsm* gsm, double* r1, double* r2,
                                                               double* r3, double* r4, double* r5, double* r6,
                                                               int* pvt, double* r8, double* r9, double* r10,
                                                               double* r11, double* r12, double* r13,
                                                               double* r14, double* r15, double* r16,
                                                               double* r17, double* r18, double* r19);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_edge_rf_tx_measurements(talvane_gsm* gsm, double* r1, double* r2,
                                                                    double* r3, double* r4, double* r5,
                                                                    double* r6, double* r7, double* r8,
                                                                    int* pvt, double* r10, double* r11,
                                                                    double* r12, double* r13, double* r14,
                                                                    double* r15, double* r16, double* r17);

/* --- GSMWT4400: reply splitting ------------------------------------------- */
/* Calls piece once for each piece between delimiters (empty: ","), in
   order, empty pieces between two delimiters only when keepEmpty is
   non-zero (a null piece: they are dropped). */
TALVANE_C_API void TALVANE_CDECL talvane_gsm_string_token(talvane_gsm* gsm, const char* source,
                                                          const char* delimiter, talvane_piece_callback piece,
                                                          void* context, int keepEmpty);
/* Splits text at commas into rows of TALVANE_GSM_VAL_ROW characters (fields
   cut to 19) and gives the number of rows written: one for every comma plus
   one. When rowCount is smaller than that, or text or rows is null, nothing
   is written and the result is 0. */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_val(talvane_gsm* gsm, const char* text,
                                                    char (*rows)[TALVANE_GSM_VAL_ROW], int rowCount);

/* --- GSMWT4400: data members ---------------------------------------------- */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_retry_count(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_retry_count(talvane_gsm* gsm, int value);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_multi_slot(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_multi_slot(talvane_gsm* gsm, int value);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_meas_slot(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_meas_slot(talvane_gsm* gsm, int value);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_edge_tx_count(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_edge_tx_count(talvane_gsm* gsm, int value);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_pvl_count(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_pvl_count(talvane_gsm* gsm, int value);
/* One of TALVANE_SYST_, or any other int (no known system). */
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_syst_type(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_syst_type(talvane_gsm* gsm, int value);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_gsm_tx_count(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_gsm_tx_count(talvane_gsm* gsm, int value);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_pvt_count(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_pvt_count(talvane_gsm* gsm, int value);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_orfs_tran_count(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_orfs_tran_count(talvane_gsm* gsm, int value);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_orfs_mod_count(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_orfs_mod_count(talvane_gsm* gsm, int value);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_ber_type(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_ber_type(talvane_gsm* gsm, int value);
TALVANE_C_API int TALVANE_CDECL talvane_gsm_get_m_ber_count(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_ber_count(talvane_gsm* gsm, int value);
TALVANE_C_API double TALVANE_CDECL talvane_gsm_get_m_cell_level(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_cell_level(talvane_gsm* gsm, double value);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_get_m_orfs_tran_sel(const talvane_gsm* gsm, int index);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_orfs_tran_sel(talvane_gsm* gsm, int index, bool value);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_get_m_orfs_mod_sel(const talvane_gsm* gsm, int index);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_orfs_mod_sel(talvane_gsm* gsm, int index, bool value);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_get_m_cmd(const talvane_gsm* gsm, char* text, int size);
/* The driver never deletes its manager. */
TALVANE_C_API CGpibManager* TALVANE_CDECL talvane_gsm_get_m_gpib_manager(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_set_m_gpib_manager(talvane_gsm* gsm, CGpibManager* value);
/* end of the lines written by src/capi/generate.py */

#ifdef __cplusplus
}
#endif
