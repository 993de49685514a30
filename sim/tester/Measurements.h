#pragma once
// The measurements of the simulated tester and the layouts of their replies,
// with values from a small physical model of the handset: output power by band
// and power control level with the unit's own calibration error, the real
// cable loss less what the coupling table gives back, frequency and phase
// error, EVM figures, a power-versus-time verdict, spectrum levels, a bit
// error ratio that rises towards the handset's sensitivity and an RX level
// report that follows the cell level.
//
// Array replies, one record per burst (":CALC:MAV?" averages the records,
// ":CALC:MMAX?" takes the largest value of each field):
//   GSM transmitter   19 fields (kGsmTxFields)
//   EGPRS transmitter 17 fields per uplink slot (kEgprsTxFields), slot by slot
//   spectra           23 fields per slot, one per offset of kSpectrumOffsetsKHz
//   GSM power         1 field: burst power in dBm
//   EGPRS power       6 fields (slots, mean, min, max, expected, 0) then the
//                     power of each slot
// BER fetch: class Ib ratio %, class II ratio %, frame erasure ratio %.

#include "TesterModel.h"

#include <string>
#include <vector>

namespace sim {

enum class ArrayKind { GsmTx, GsmPower, EgprsTx, EgprsPower, Modulation, Switching };

extern const char* const kGsmTxFields[19];
extern const char* const kEgprsTxFields[17];
extern const int kSpectrumOffsetsKHz[23];

// The power of a GSM reading when no burst was found.
constexpr double kNoBurstDbm = -200.0;

// One record of the kind for the handset's current uplink.
std::vector<double> MeasureRecord(TesterModel& model, ArrayKind kind, const Uplink& uplink);
double MeasureFrequencyError(TesterModel& model, const Uplink& uplink);
double MeasurePeakPhaseError(TesterModel& model, const Uplink& uplink);
BerResult MeasureBer(TesterModel& model, long frames);
long RxLevelReport(TesterModel& model);

// Fields joined by commas with two decimals each.
std::string FormatRecord(const std::vector<double>& fields, int decimals = 2);
// Field by field mean (or maximum) of the records.
std::vector<double> Combine(const std::vector<std::vector<double>>& records, bool maximum);

}  // namespace sim
