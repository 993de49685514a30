#pragma once
// The transmitter array fetches of GSMWT4400 and the layouts of their replies.
// Every transmitter member asks the tester for an array measurement, asks for
// a statistic of that array (":CALC:MAV?" or ":CALC:MMAX?"), splits the reply
// at commas and copies chosen fields into the caller's variables, through the
// averaged-array fetch of the exchange layer (exchange/ArrayFetch.h). Here is
// the driver's side of it: the measurement line composed into m_szCmd, the
// fetch as the driver sends it, and the two whole sequences, the averaged
// fetch and the combined run that measures again while the reply is short.
// The members differ in the field map they read through, which is data:
// which field goes to which out-parameter, converted how, and how many fields
// the slot group must hold.

#include <talvane/GSMWT4400.h>
#include <talvane/Strings.h>

#include <src/exchange/ArrayFetch.h>
#include <src/exchange/ReplyFields.h>

#include <cstddef>
#include <initializer_list>

namespace talvane {
namespace tx {

// Local reply buffers of the transmitter members (read count; one more byte
// stays NUL so that the reply is always a terminated text).
constexpr int kReplySize = 1024;

// How a field becomes the value of its out-parameter.
enum class Conversion {
    Number,            // the field's number as the tester gave it
    NonZero,           // 1 when the number is not 0.0, else 0
    TruncatedNonZero,  // 1 when the number truncated toward zero is not 0, else 0
};

// One out-parameter of a member: its place in the member's argument list
// (from 0), the field that fills it counted from the start of the slot group,
// and the conversion.
struct Field {
    int out;
    int position;
    Conversion conversion;
};

// The fields one member reads, in the order its out-parameters are written,
// and the number of fields the slot group must hold from its first field.
struct FieldMap {
    const Field* fields;
    std::size_t count;
    int extent;
};

template <std::size_t N>
constexpr FieldMap MakeFieldMap(const Field (&fields)[N], int extent)
{
    return FieldMap{fields, N, extent};
}

// An out-parameter of any of the types the transmitter members take.
class Out {
public:
    Out(float* target) : m_float(target) {}
    Out(double* target) : m_double(target) {}
    Out(int* target) : m_int(target) {}
    void Store(double value) const;

private:
    float* m_float = nullptr;
    double* m_double = nullptr;
    int* m_int = nullptr;
};

using Outs = std::initializer_list<Out>;

// A transmitter array reply: the measurement query with "%d" for its count,
// the member that holds the count, and the number of fields per configured
// uplink slot (0: a single group read from field 0).
struct ArrayLayout {
    const char* format;
    int GSMWT4400::*count;
    int groupSize;
};

// GSM ":MEAS:ARR:RFTX:ALL? %d": one group of 19 or more fields.
extern const ArrayLayout kGsmTxLayout;
// EGPRS ":MEAS:EGPR:ARR:RFTX:ALL? %d": 17 fields for each uplink slot.
extern const ArrayLayout kEgprsTxLayout;

// Fields of the GSM transmitter array reply.
extern const FieldMap kPhaseFerqMap;  // fields 0, 1, 2
extern const FieldMap kGsmTxAllMap;   // indicator of field 6; fields 1, 0, 2
extern const FieldMap kGsmPvtMap;     // indicator of field 6
extern const FieldMap kGsmRfTxMap;    // fields 0 to 18, field 6 as indicator

// Fields of one slot group of the EGPRS transmitter array reply.
extern const FieldMap kEmaMap;        // positions 0, 1, 2, 4, 3
extern const FieldMap kEdgeTxAllMap;  // truncated indicator of 8; 7; 0, 1, 2, 4, 3
extern const FieldMap kEgprsPvtMap;   // truncated indicator of position 8
extern const FieldMap kEgprsPvlMap;   // position 7
extern const FieldMap kEdgeRfTxMap;   // positions 0 to 16, position 8 as indicator

// The output RF spectrum replies: modulation (averaged) and switching
// transients (maximum), in the GSM form and per 23-field slot group in the
// EGPRS form.
struct OrfsForm {
    const char* modulationFormat;
    const char* switchingFormat;
    int groupSize;
    FieldMap modulation;
    FieldMap switching;
};
extern const OrfsForm kOrfsGsm;
extern const OrfsForm kOrfsEgprs;

// Formats the measurement line with its count into m_szCmd. False without a
// manager or when the line does not fit m_szCmd.
bool ComposeMeasurement(GSMWT4400& driver, const char* format, int count);

// The driver's averaged-array fetch: the line that m_szCmd holds, sent as how
// says (a query's reply read into reply and not looked at), then the
// statistic asked as a query whose reply lands in reply (kReplySize bytes).
exchange::ArrayFetch DriverFetch(GSMWT4400& driver, exchange::Send how, const char* statistic, char* reply);

// The measurement line of format with its count written, then the statistic
// asked into reply (kReplySize bytes), split into fields that must number at
// least minimum. Failed without a manager, when the line does not fit m_szCmd
// or at the first failed step.
exchange::FetchOutcome MeasureAndFetch(GSMWT4400& driver, const char* format, int count, const char* statistic,
                                       char* reply, long long minimum, exchange::ReplyFields& fields);

// The first field of the group of a 1-based slot.
long long GroupBase(int slot, int groupSize);

// Writes the out-parameters of map from the group that starts at field base,
// when the reply holds every field of the group (base up to base + extent);
// otherwise writes nothing and returns false.
bool StoreFields(const exchange::ReplyFields& fields, long long base, const FieldMap& map, Outs outs);

// The fields a reply of the layout must hold for the configured uplink slots.
long long LayoutMinimum(const GSMWT4400& driver, const ArrayLayout& layout);

// The averaged array fetch: the measurement query of the layout with its
// count, ":CALC:MAV?", the split, the field-count test and the out-parameters
// of map from the group of slot. With checkConnection the connection check
// runs between the two queries and a call gone idle ends the fetch.
// 1 on success, 0 on failure.
int FetchAveraged(GSMWT4400& driver, const ArrayLayout& layout, const FieldMap& map, int slot, Outs outs,
                  bool checkConnection = false);

// A combined transmitter run: the measurement line of the layout as a write,
// ":CALC:MAV?" and the split, repeated up to m_nRetryCount more times while
// the reply holds too few fields; the out-parameters of map from the first
// group of the first complete reply. 1 on success, 0 on failure.
int RunUntilComplete(GSMWT4400& driver, const ArrayLayout& layout, const FieldMap& map, Outs outs);

}  // namespace tx
}  // namespace talvane
