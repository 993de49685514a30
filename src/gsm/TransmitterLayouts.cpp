// The reply layouts of the transmitter members: the GSM and EGPRS transmitter
// array replies and the output RF spectrum replies, as field maps. Each row
// names the out-parameter (from 0), the field within the slot group and its
// conversion; rows stand in the order the out-parameters are written.

#include "TransmitterFetch.h"

namespace talvane {
namespace tx {
namespace {

constexpr Conversion N = Conversion::Number;
constexpr Conversion I = Conversion::NonZero;
constexpr Conversion T = Conversion::TruncatedNonZero;

// GSM transmitter array reply: one group, 19 fields or more.
constexpr int kGsmTxFields = 19;
const Field kPhaseFerq[] = {{0, 0, N}, {1, 1, N}, {2, 2, N}};
const Field kGsmTxAll[] = {{0, 6, I}, {1, 1, N}, {2, 0, N}, {3, 2, N}};
const Field kGsmPvt[] = {{0, 6, I}};
const Field kGsmRfTx[] = {
    {0, 0, N},   {1, 1, N},   {2, 2, N},   {3, 3, N},   {4, 4, N},   {5, 5, N},   {6, 6, I},
    {7, 7, N},   {8, 8, N},   {9, 9, N},   {10, 10, N}, {11, 11, N}, {12, 12, N}, {13, 13, N},
    {14, 14, N}, {15, 15, N}, {16, 16, N}, {17, 17, N}, {18, 18, N}};

// EGPRS transmitter array reply: 17 fields per uplink slot. Positions 0 to 4
// are the EMA values, 7 the power-versus-level value, 8 the power-versus-time
// indicator.
constexpr int kEgprsTxGroup = 17;
const Field kEma[] = {{0, 0, N}, {1, 1, N}, {2, 2, N}, {3, 4, N}, {4, 3, N}};
const Field kEdgeTxAll[] = {{2, 0, N}, {3, 1, N}, {4, 2, N}, {5, 4, N}, {6, 3, N}, {0, 8, T}, {1, 7, N}};
const Field kEgprsPvt[] = {{0, 8, T}};
const Field kEgprsPvl[] = {{0, 7, N}};
const Field kEdgeRfTx[] = {
    {0, 0, N},  {1, 1, N},   {2, 2, N},   {3, 3, N},   {4, 4, N},   {5, 5, N},
    {6, 6, N},  {7, 7, N},   {8, 8, I},   {9, 9, N},   {10, 10, N}, {11, 11, N},
    {12, 12, N}, {13, 13, N}, {14, 14, N}, {15, 15, N}, {16, 16, N}};

// Output RF spectrum: four values each, the modulation positions differing
// between the two forms, the switching positions the same. The EGPRS form
// reads the 23-field group of the measured slot.
constexpr int kOrfsEgprsGroup = 23;
const Field kOrfsGsmModulation[] = {{0, 7, N}, {1, 15, N}, {2, 5, N}, {3, 17, N}};
const Field kOrfsEgprsModulation[] = {{0, 15, N}, {1, 7, N}, {2, 16, N}, {3, 6, N}};
const Field kOrfsSwitching[] = {{0, 16, N}, {1, 10, N}, {2, 19, N}, {3, 7, N}};

}  // namespace

const ArrayLayout kGsmTxLayout = {":MEAS:ARR:RFTX:ALL? %d", &GSMWT4400::m_nGsmTxCount, 0};
const ArrayLayout kEgprsTxLayout = {":MEAS:EGPR:ARR:RFTX:ALL? %d", &GSMWT4400::m_nEdgeTxCount, kEgprsTxGroup};

const FieldMap kPhaseFerqMap = MakeFieldMap(kPhaseFerq, kGsmTxFields);
const FieldMap kGsmTxAllMap = MakeFieldMap(kGsmTxAll, kGsmTxFields);
const FieldMap kGsmPvtMap = MakeFieldMap(kGsmPvt, kGsmTxFields);
const FieldMap kGsmRfTxMap = MakeFieldMap(kGsmRfTx, kGsmTxFields);

const FieldMap kEmaMap = MakeFieldMap(kEma, kEgprsTxGroup);
const FieldMap kEdgeTxAllMap = MakeFieldMap(kEdgeTxAll, kEgprsTxGroup);
const FieldMap kEgprsPvtMap = MakeFieldMap(kEgprsPvt, kEgprsTxGroup);
const FieldMap kEgprsPvlMap = MakeFieldMap(kEgprsPvl, kEgprsTxGroup);
const FieldMap kEdgeRfTxMap = MakeFieldMap(kEdgeRfTx, kEgprsTxGroup);

// A list must reach the last position read: GSM modulation 18 fields, GSM
// switching 20; EGPRS modulation base + 17, switching base + 20.
const OrfsForm kOrfsGsm = {":MEAS:ARR:RFSP:ACPM:MOD %d", ":MEAS:ARR:RFSP:ACPM:TRAN %d", 0,
                           MakeFieldMap(kOrfsGsmModulation, 18), MakeFieldMap(kOrfsSwitching, 20)};
const OrfsForm kOrfsEgprs = {":MEAS:EGPR:ARR:RFSP:ACPM:MOD %d", ":MEAS:EGPR:ARR:RFSP:ACPM:TRAN %d",
                             kOrfsEgprsGroup, MakeFieldMap(kOrfsEgprsModulation, 17),
                             MakeFieldMap(kOrfsSwitching, 20)};

}  // namespace tx
}  // namespace talvane
