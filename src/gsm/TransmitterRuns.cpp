// GSMWT4400 combined transmitter runs: every result of one transmitter array
// measurement in one call, measuring again while the reply is short.

#include <talvane/GSMWT4400.h>

#include "TransmitterFetch.h"

using talvane::tx::RunUntilComplete;

int GSMWT4400::Func_RfTxMeasurements(double* r1, double* r2, double* r3, double* r4, double* r5, double* r6,
                                     int* pvt, double* r8, double* r9, double* r10, double* r11, double* r12,
                                     double* r13, double* r14, double* r15, double* r16, double* r17,
                                     double* r18, double* r19)
{
    return RunUntilComplete(*this, talvane::tx::kGsmTxLayout, talvane::tx::kGsmRfTxMap,
                            {r1, r2, r3, r4, r5, r6, pvt, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17, r18,
                             r19});
}

// Always the first slot group, whatever slot is measured elsewhere.
int GSMWT4400::Func_EDGE_RfTxMeasurements(double* r1, double* r2, double* r3, double* r4, double* r5,
                                          double* r6, double* r7, double* r8, int* pvt, double* r10,
                                          double* r11, double* r12, double* r13, double* r14, double* r15,
                                          double* r16, double* r17)
{
    return RunUntilComplete(*this, talvane::tx::kEgprsTxLayout, talvane::tx::kEdgeRfTxMap,
                            {r1, r2, r3, r4, r5, r6, r7, r8, pvt, r10, r11, r12, r13, r14, r15, r16, r17});
}
