#pragma once
// The flat functions: plain C entry points over the library's global manager,
// the simplest way for a host to connect, tune the generator and analyser, take
// the two simple measurements and read back replies. A bool result is one byte,
// exactly 0 or 1. Several results are fixed whatever the tester answered:
// GpibCellPower, GpibRxSetting and GpibTxPhaseMeasure always give false,
// GpibDisConnect, GpibSetAddress, GpibTchSetting, GpibTestMode and
// GpibTxPwrSetting always true, GpibTxPwrMeasure always 0. GpibRfOffset with
// a value that is not finite sends nothing and gives false; the two
// measurements send nothing when their result pointer is null.

#include <talvane/Export.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* Stores the band code whatever it is (codes 4-7 are reachable only this way),
   then selects bands 0-3 and tunes generator and analyser to the reference channel. */
TALVANE_API bool GpibBandSet(int band);
TALVANE_API bool GpibCellPower(int level);
TALVANE_API bool GpibClear(void);
TALVANE_API bool GpibConnect(void);
TALVANE_API bool GpibDisConnect(void);
/* At most size - 1 characters of the reply and a NUL; a size of 0 or less,
   or a null destination, reads nothing, leaves the reply with the tester and
   gives false. */
TALVANE_API bool GpibRead(char* destination, int size);
/* Drains the tester's error queue; true once a reply held "No error". */
TALVANE_API bool GpibReset(void);
TALVANE_API bool GpibRfAnalFreq(int channel);
TALVANE_API bool GpibRfGenFreq(int channel, bool offset, bool side);
TALVANE_API bool GpibRfOffset(float frequency1, float loss1, float frequency2, float loss2);
TALVANE_API bool GpibRxSetting(void);
/* Does nothing: the argument is ignored and the address stays 4. */
TALVANE_API bool GpibSetAddress(int ignored);
TALVANE_API bool GpibTchSetting(int channel);
TALVANE_API bool GpibTestFunction(int kind);
/* Does nothing: the argument is ignored. */
TALVANE_API bool GpibTestMode(int ignored);
TALVANE_API bool GpibTxPhaseMeasure(float* result);
TALVANE_API int GpibTxPwrMeasure(int expectedLevel, float* result);
TALVANE_API bool GpibTxPwrSetting(void);
/* A null command sends nothing and gives false. */
TALVANE_API bool GpibWrite(const char* command);

#ifdef __cplusplus
}
#endif
