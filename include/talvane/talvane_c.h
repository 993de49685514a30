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
   Text: a CString argument is a const char* (null reads as the empty
   string); text the library fills is a char* with the size the member's
   comment gives; a CStringArray the library fills is a callback called once
   per piece, in order (talvane_piece_callback).

   The member functions are declared from the list in
   talvane/talvane_c_members.h: each row there is one function (or a getter
   and a setter), written as its result, its name and its whole C parameter
   list; that file says how to read a row. The preprocessor turns each row
   into an ordinary C prototype, e.g.

     bool talvane_tool_gsm_rf_freq(talvane_tool* tool, int channel, bool generator,
                                   bool offset, bool side, float offsetMhz);
     int talvane_gsm_get_gsm_tx_all(talvane_gsm* gsm, int* pvt, float* result2,
                                    float* result1, float* result3);
     int talvane_gsm_get_m_meas_slot(const talvane_gsm* gsm);
     bool talvane_gsm_set_m_meas_slot(talvane_gsm* gsm, int value);

   (`cc -E -P` of this header shows all of them). */

#include <talvane/Export.h>
#include <talvane/Hooks.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* In a host's view the functions carry no attribute of visibility or
   import, so that the preprocessor gives plain C prototypes: on Linux none
   is needed, and on Windows the import library links a plain declaration.
   The library itself exports them. On Windows they are __cdecl whatever the
   host's default calling convention. */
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

/* The cell systems of GSMWT4400 (its enum instr_SystType_Id). */
#define TALVANE_SYST_GSM_9001800 1
#define TALVANE_SYST_GSM_9001900 2
#define TALVANE_SYST_RF_GEN 3
#define TALVANE_SYST_GPRS_1 4
#define TALVANE_SYST_GPRS_2 5
#define TALVANE_SYST_EGPRS_9001800 6
#define TALVANE_SYST_EGPRS_9001900 7

/* Sizes of the members' buffers and arrays. */
#define TALVANE_TOOL_CMD_BUF_SIZE 100   /* CTalvaneTool::kCmdBufSize, m_pszCmdBuf */
#define TALVANE_TOOL_FAIL_TEXT_SIZE 42  /* the text of SYS_Get_m_uiGpibFailCode */
#define TALVANE_GSM_CMD_SIZE 400        /* GSMWT4400::kCmdSize, m_szCmd */
#define TALVANE_GSM_ORFS_TRAN_FLAGS 27  /* m_bOrfsTranSel */
#define TALVANE_GSM_ORFS_MOD_FLAGS 23   /* m_bOrfsModSel */
#define TALVANE_GSM_VAL_ROW 20          /* a row of GetVal */

/* --- handles ------------------------------------------------------------- */
/* Null when the tool could not be made. Sends nothing. */
TALVANE_C_API talvane_tool* TALVANE_CDECL talvane_tool_create(void);
/* Takes the process-wide bus device off line, as the class's destructor. */
TALVANE_C_API void TALVANE_CDECL talvane_tool_destroy(talvane_tool* tool);
TALVANE_C_API talvane_tool* TALVANE_CDECL talvane_tool_copy(const talvane_tool* tool);
TALVANE_C_API bool TALVANE_CDECL talvane_tool_assign(talvane_tool* tool, const talvane_tool* other);

/* A driver over a manager from TalvaneCreateGpibManager (or a tool's); the
   manager must outlive the driver, which never deletes it. Over a null
   manager every member that would reach the bus fails and sends nothing. */
TALVANE_C_API talvane_gsm* TALVANE_CDECL talvane_gsm_create(CGpibManager* manager);
TALVANE_C_API void TALVANE_CDECL talvane_gsm_destroy(talvane_gsm* gsm);
TALVANE_C_API talvane_gsm* TALVANE_CDECL talvane_gsm_copy(const talvane_gsm* gsm);
TALVANE_C_API bool TALVANE_CDECL talvane_gsm_assign(talvane_gsm* gsm, const talvane_gsm* other);

/* --- the library --------------------------------------------------------- */
/* The fixed text that SYS_Get_m_uiGpibFailCode gives for code (codes 0 to
   18), or null for a code without a text. Resets no tool's code. */
TALVANE_C_API const char* TALVANE_CDECL talvane_fail_code_text(unsigned int code);
/* "1.0.0.1": the version of the library. */
TALVANE_C_API const char* TALVANE_CDECL talvane_version(void);

/* --- the members, from the list ------------------------------------------ */
#define TALVANE_C_MEMBER(cls, result, name, member, params, args) \
    TALVANE_C_API result TALVANE_CDECL talvane_##cls##_##name params;
#define TALVANE_C_MEMBER_OWN(cls, result, name, member, params) \
    TALVANE_C_API result TALVANE_CDECL talvane_##cls##_##name params;
#define TALVANE_C_FIELD(cls, type, name, member) \
    TALVANE_C_API type TALVANE_CDECL talvane_##cls##_get_m_##name(const talvane_##cls* cls); \
    TALVANE_C_API bool TALVANE_CDECL talvane_##cls##_set_m_##name(talvane_##cls* cls, type value);
#define TALVANE_C_FIELD_READ(cls, type, name, member) \
    TALVANE_C_API type TALVANE_CDECL talvane_##cls##_get_m_##name(const talvane_##cls* cls);
#define TALVANE_C_FIELD_ARRAY(cls, type, name, member, bound) \
    TALVANE_C_API type TALVANE_CDECL talvane_##cls##_get_m_##name(const talvane_##cls* cls, int index); \
    TALVANE_C_API bool TALVANE_CDECL talvane_##cls##_set_m_##name(talvane_##cls* cls, int index, type value);
#define TALVANE_C_FIELD_TEXT(cls, name, member, bound) \
    TALVANE_C_API bool TALVANE_CDECL talvane_##cls##_get_m_##name(const talvane_##cls* cls, char* text, int size);

#include <talvane/talvane_c_members.h>

#undef TALVANE_C_MEMBER
#undef TALVANE_C_MEMBER_OWN
#undef TALVANE_C_FIELD
#undef TALVANE_C_FIELD_READ
#undef TALVANE_C_FIELD_ARRAY
#undef TALVANE_C_FIELD_TEXT

#ifdef __cplusplus
}
#endif
