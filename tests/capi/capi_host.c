/* capi_host: a station's host program in C over the C API of TalvaneDLL, as
   the tests build it against an installed library. It calibrates with a
   CTalvaneTool (generator mode, the mobile's power), sets up a GSM call
   with a GSMWT4400 over a manager of its own (connect, GSM cell, call) and
   measures the phase and frequency error, reading and setting a few data
   members on the way, and prints each result on a line of its own. The
   driver is whatever TALVANE_GPIB_LIBRARY names.
   With the argument "call" it runs the GSM call set-up only.
   Exit status: 0 everything done, 1 a step failed, 2 the tester could not
   be opened. */

#include <talvane/talvane_c.h>

#include <stdio.h>
#include <string.h>

enum { kChannel = 62, kPowerLevel = 5 };

static void PrintPiece(const char* piece, void* context)
{
    int* count = (int*)context;
    printf("%spiece \"%s\"", *count == 0 ? "" : ", ", piece);
    ++*count;
}

/* The tool in generator mode on GSM 900 channel 62, and the mobile's power. */
static int Calibrate(void)
{
    char failText[TALVANE_TOOL_FAIL_TEXT_SIZE] = "";
    float power = 0.0f;
    int pieces = 0;
    int measured;
    unsigned int code;
    talvane_tool* tool = talvane_tool_create();
    if (!tool || !talvane_tool_sys_open_gpib(tool)) {
        fprintf(stderr, "capi_host: the tool cannot open the tester\n");
        talvane_tool_destroy(tool);
        return 2;
    }
    printf("tool generator: %d\n",
           talvane_tool_gsm_band_set(tool, 0) && talvane_tool_gsm_set_mode_test(tool, 2) &&
               talvane_tool_gsm_set_rf_ch(tool, kChannel) && talvane_tool_gsm_set_cell_power(tool, -60) &&
               talvane_tool_gsm_rf_anal_freq(tool, kChannel));
    printf("tool test mode: %d\n", talvane_tool_get_m_test_mode(tool));
    measured = talvane_tool_gsm_tx_pwr_measure(tool, 33.0f, &power);
    printf("tool power: %d %.2f dBm\n", measured, power);
    talvane_tool_set_m_meas_burst(tool, 3);
    printf("tool measured burst: %d\n", talvane_tool_get_m_meas_burst(tool));
    code = talvane_tool_get_m_gpib_fail_code(tool);
    printf("tool fail code: %u %s\n", code,
           talvane_tool_sys_get_m_ui_gpib_fail_code(tool, failText) ? failText : "(failed)");
    printf("tool driver retries: %d\n", talvane_gsm_get_m_retry_count(talvane_tool_get_m_gsmwt4400(tool)));
    printf("tool split: ");
    talvane_tool_string_token(tool, "-1.25,33.10,,OK", ",", PrintPiece, &pieces, 1);
    printf(" (%d)\n", pieces);
    talvane_tool_sys_close_gpib(tool);
    talvane_tool_destroy(tool);
    return measured ? 0 : 1;
}

/* A GSM call on channel 62 at -60 dBm, power level 5, and its phase and
   frequency error. */
static int Call(void)
{
    float rms = 0.0f, peak = 0.0f, hertz = 0.0f;
    char line[TALVANE_GSM_CMD_SIZE] = "";
    int connected, measured;
    CGpibManager* manager = TalvaneCreateGpibManager();
    talvane_gsm* gsm = talvane_gsm_create(manager);
    if (!gsm || talvane_gsm_connect(gsm, 0) != 1) {
        fprintf(stderr, "capi_host: the driver cannot open the tester\n");
        talvane_gsm_destroy(gsm);
        TalvaneDestroyGpibManager(manager);
        return 2;
    }
    printf("gsm cell: %d\n", talvane_gsm_set_instrument_sys(gsm, TALVANE_SYST_GSM_9001800, kChannel, -60.0f));
    printf("gsm system: %d\n", talvane_gsm_get_m_syst_type(gsm));
    printf("gsm power level: %d\n", talvane_gsm_gsm_ms_txl1(gsm, kPowerLevel));
    connected = talvane_gsm_gsm_connect(gsm);
    printf("gsm call connected: %d\n", connected);
    measured = connected && talvane_gsm_get_phase_ferq(gsm, &rms, &peak, &hertz);
    printf("gsm phase error: %d rms %.2f peak %.2f deg, frequency error %.2f Hz\n", measured, rms, peak, hertz);
    talvane_gsm_get_m_cmd(gsm, line, (int)sizeof line);
    printf("gsm last line: %s\n", line);
    talvane_gsm_set_m_meas_slot(gsm, 2);
    printf("gsm measured slot: %d\n", talvane_gsm_get_m_meas_slot(gsm));
    printf("gsm switching flags: %d %d\n", talvane_gsm_set_m_orfs_tran_sel(gsm, TALVANE_GSM_ORFS_TRAN_FLAGS - 1, true),
           talvane_gsm_set_m_orfs_tran_sel(gsm, TALVANE_GSM_ORFS_TRAN_FLAGS, true));
    talvane_gsm_relase_call(gsm);
    talvane_gsm_disconnect(gsm);
    talvane_gsm_destroy(gsm);
    TalvaneDestroyGpibManager(manager);
    return measured ? 0 : 1;
}

int main(int argc, char** argv)
{
    int status = 0;
    const int callOnly = argc > 1 && strcmp(argv[1], "call") == 0;
    printf("library %s\n", talvane_version());
    if (!callOnly)
        status = Calibrate();
    if (status == 0)
        status = Call();
    return status;
}
