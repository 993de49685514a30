// GSMWT4400 transmitter members: EMA values of an EGPRS packet connection,
// phase and frequency error of a GSM call, and the combined Tx results of
// either, from the averaged transmitter array measurement.

#include <talvane/GSMWT4400.h>

#include "GsmBus.h"
#include "TransmitterFetch.h"

#include <src/platform/Sleep.h>

#include <cstring>

namespace {

constexpr int kEmaCount = 30;
// Func_GetEDGE_TxAll measures over a fixed count into a larger buffer, and
// recognises a measurement that the tester gave up on by its reply text.
constexpr int kEdgeTxAllCount = 20;
constexpr int kEdgeTxAllReplySize = 2048;
constexpr talvane::FixedWait kEdgeTxAllSettle{{"GSMWT4400::Func_GetEDGE_TxAll", "before the measurement"}, 200,
                                               false};
const char kFetchTimeout[] = "FETCH Timeout";
constexpr int kTimeoutIndicator = 9999;
constexpr float kTimeoutValue = -9999.0f;

}  // namespace

using talvane::tx::FetchAveraged;

int GSMWT4400::Func_EmaSet()
{
    m_nEdgeTxCount = kEmaCount;
    return 1;
}

int GSMWT4400::Func_GetEma(float* ema1, float* ema2, float* ema3, float* ema4, float* ema5)
{
    return FetchAveraged(*this, talvane::tx::kEgprsTxLayout, talvane::tx::kEmaMap, m_nMeasSlot,
                         {ema1, ema2, ema3, ema4, ema5});
}

int GSMWT4400::Func_GetPhase_FERQ(float* result1, float* result2, float* result3)
{
    return FetchAveraged(*this, talvane::tx::kGsmTxLayout, talvane::tx::kPhaseFerqMap, 1,
                         {result1, result2, result3});
}

int GSMWT4400::Func_GetGSMTx_All(int* pvt, float* result2, float* result1, float* result3)
{
    return FetchAveraged(*this, talvane::tx::kGsmTxLayout, talvane::tx::kGsmTxAllMap, 1,
                         {pvt, result2, result1, result3}, true);
}

int GSMWT4400::Func_GetEDGE_TxAll(int* pvt, float* pvl, float* ema1, float* ema2, float* ema3, float* ema4,
                                  float* ema5)
{
    namespace tx = talvane::tx;
    namespace exchange = talvane::exchange;
    if (!talvane::gsm::HasManager(*this))
        return 0;
    char reply[tx::kReplySize + 1] = {};
    talvane::gsm::Query(*this, "*OPC?", reply);  // waits for the tester; the answer does not matter
    if (!DrainErrorQueue(reply))
        return 0;
    talvane::Sleep(kEdgeTxAllSettle);

    char measurement[kEdgeTxAllReplySize + 1] = {};
    if (!tx::ComposeMeasurement(*this, tx::kEgprsTxLayout.format, kEdgeTxAllCount))
        return 0;
    exchange::ArrayFetch fetch = tx::DriverFetch(*this, exchange::Send::Query, exchange::kAverageStatistic, reply);
    fetch.measurementReply = measurement;
    fetch.measurementCount = kEdgeTxAllReplySize;
    bool timedOut = false;
    const auto measured = [&measurement, &timedOut] {
        timedOut = std::strstr(measurement, kFetchTimeout) != nullptr;
        return !timedOut;
    };
    talvane::gsm::DriverLink link(*this);
    exchange::ReplyFields fields;
    const exchange::FetchOutcome outcome =
        exchange::FetchFields(link, fetch, tx::LayoutMinimum(*this, tx::kEgprsTxLayout), fields, measured);
    if (timedOut) {
        // Like the fields of a reply, the marks skip a result the host left null.
        tx::Out(pvt).Store(kTimeoutIndicator);
        for (float* value : {pvl, ema1, ema2, ema3, ema4, ema5})
            tx::Out(value).Store(kTimeoutValue);
        return 0;
    }
    // The queue is drained after the average, whatever its field count.
    if (outcome == exchange::FetchOutcome::Failed || !DrainErrorQueue(reply) ||
        outcome != exchange::FetchOutcome::Complete)
        return 0;
    return tx::StoreFields(fields, tx::GroupBase(m_nMeasSlot, tx::kEgprsTxLayout.groupSize), tx::kEdgeTxAllMap,
                           {pvt, pvl, ema1, ema2, ema3, ema4, ema5})
               ? 1
               : 0;
}
