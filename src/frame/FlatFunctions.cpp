// The flat functions: each a thin wrapper over one operation of g_GpibManager,
// its result turned into exactly 0 or 1.

#include <talvane/Flat.h>

#include "Globals.h"

extern "C" {

bool GpibBandSet(int band)
{
    // Stored first so that codes the manager will not select (4-7 and above)
    // still govern later tuning.
    g_GpibManager.m_uiRfBand = static_cast<unsigned int>(band);
    return g_GpibManager.SetRfBand(static_cast<unsigned int>(band));
}

bool GpibCellPower(int level)
{
    g_GpibManager.SetCellPower(level);
    return false;
}

bool GpibClear(void) { return g_GpibManager.SysClear(); }

bool GpibConnect(void) { return g_GpibManager.OpenGpib(); }

bool GpibDisConnect(void)
{
    g_GpibManager.CloseGpib();
    return true;
}

bool GpibRead(char* destination, int size) { return g_GpibManager.SysRead(destination, size); }

bool GpibReset(void) { return g_GpibManager.ClearErrorQueue(); }

bool GpibRfAnalFreq(int channel) { return g_GpibManager.SetRfFreq(channel, false, false, false); }

bool GpibRfGenFreq(int channel, bool offset, bool side)
{
    return g_GpibManager.SetRfFreq(channel, true, offset, side);
}

bool GpibRfOffset(float frequency1, float loss1, float frequency2, float loss2)
{
    return g_GpibManager.SetRfOffset(frequency1, loss1, frequency2, loss2);
}

bool GpibRxSetting(void) { return false; }

bool GpibSetAddress(int /*ignored*/) { return true; }

bool GpibTchSetting(int channel)
{
    g_GpibManager.TchSetting(channel);
    return true;
}

bool GpibTestFunction(int kind) { return g_GpibManager.SetTestFunction(static_cast<unsigned int>(kind)); }

bool GpibTestMode(int /*ignored*/) { return true; }

bool GpibTxPhaseMeasure(float* result)
{
    g_GpibManager.MeasurePhase(result);
    return false;
}

int GpibTxPwrMeasure(int expectedLevel, float* result) { return g_GpibManager.MeasureTxPwr(expectedLevel, result); }

bool GpibTxPwrSetting(void)
{
    g_GpibManager.SetTxPwrMeasParam();
    return true;
}

bool GpibWrite(const char* command) { return g_GpibManager.SysWrite(command); }

}  // extern "C"
