// The averaged transmitter array fetch, read through the field maps of the GSM
// and EGPRS layouts: lines sent, fields taken from the stated positions into
// the out-parameters in argument order, field-count boundaries, empty and
// non-numeric fields, the two power-versus-time indicator rules, and members
// that have no manager.

#include "GsmTxTest.h"

namespace talvane_test {
namespace {

using testing::ElementsAre;

const char kGsmMeasure[] = ":MEAS:ARR:RFTX:ALL? 10";
const char kEgprsMeasure[] = ":MEAS:EGPR:ARR:RFTX:ALL? 10";
const char kEdgeTxAllMeasure[] = ":MEAS:EGPR:ARR:RFTX:ALL? 20";

// The tester answers both transmitter array lines and the averaged values.
class TxFetch : public GsmTx {
protected:
    void Averages(const std::string& averaged)
    {
        Measures(kGsmMeasure, averaged);
        Measures(kEgprsMeasure, averaged);
        Measures(kEdgeTxAllMeasure, averaged);
    }
};

struct LayoutCase {
    const TxMember& member;
    int multiSlot;
    int measSlot;
    std::vector<std::string> exchange;
    Values values;
};

void CheckLayoutCase(GSMWT4400& gsm, const LayoutCase& c, const std::function<std::vector<std::string>()>& exchange)
{
    SCOPED_TRACE(std::string(c.member.name) + " slots " + std::to_string(c.multiSlot) + "/" +
                 std::to_string(c.measSlot));
    gsm.m_nMultiSlot = c.multiSlot;
    gsm.m_nMeasSlot = c.measSlot;
    sim::bus::ClearTranscript();
    Values values;
    EXPECT_EQ(c.member.call(gsm, values), 1);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(exchange(), c.exchange);
}

TEST_F(TxFetch, GsmMembersReadTheirFieldsOfTheOneGroupWhateverSlotIsMeasured)
{
    Averages(Fields(19));
    const std::vector<std::string> fetch = {kGsmMeasure, ":CALC:MAV?"};
    const LayoutCase cases[] = {
        {kGetPhaseFerq, 1, 1, fetch, {0.5, 1.5, 2.5}},
        {kGetPhaseFerq, 2, 2, fetch, {0.5, 1.5, 2.5}},
        {kGetGsmTxAll, 1, 1, {kGsmMeasure, ":SYST:ERR?", ":CALC:MAV?"}, {1, 1.5, 0.5, 2.5}},
        {kGetGsmPvt, 2, 2, fetch, {1}},
        {kRfTxMeasurements, 1, 1, fetch,
         {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 1, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5, 13.5, 14.5, 15.5, 16.5, 17.5, 18.5}},
    };
    for (const LayoutCase& c : cases)
        CheckLayoutCase(gsm, c, [this] { return Exchange(); });
}

TEST_F(TxFetch, EgprsMembersReadTheGroupOfTheMeasuredSlot)
{
    // Slot 1 reports power versus time, slot 2 does not.
    Averages(Fields(34, {{8, "1.0"}, {25, "0.9"}}));
    const std::vector<std::string> fetch = {kEgprsMeasure, ":CALC:MAV?"};
    const std::vector<std::string> txAll = {"*OPC?",           ":SYST:ERR?", "sleep 200", kEdgeTxAllMeasure,
                                            ":CALC:MAV?", ":SYST:ERR?"};
    const Values firstGroup = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 1, 9.5, 10.5, 11.5, 12.5, 13.5, 14.5, 15.5, 16.5};
    const LayoutCase cases[] = {
        {kGetEma, 1, 1, fetch, {0.5, 1.5, 2.5, 4.5, 3.5}},
        {kGetEma, 2, 2, fetch, {17.5, 18.5, 19.5, 21.5, 20.5}},
        {kGetPvt, 2, 1, fetch, {1}},
        {kGetPvt, 2, 2, fetch, {0}},
        {kGetPvl, 1, 1, fetch, {7.5}},
        {kGetPvl, 2, 2, fetch, {24.5}},
        {kGetEdgeTxAll, 1, 1, txAll, {1, 7.5, 0.5, 1.5, 2.5, 4.5, 3.5}},
        {kGetEdgeTxAll, 2, 2, txAll, {0, 24.5, 17.5, 18.5, 19.5, 21.5, 20.5}},
        {kEdgeRfTxMeasurements, 1, 1, fetch, firstGroup},
        {kEdgeRfTxMeasurements, 2, 2, fetch, firstGroup},
    };
    for (const LayoutCase& c : cases)
        CheckLayoutCase(gsm, c, [this] { return Exchange(); });
}

TEST_F(TxFetch, RepliesWithTooFewFieldsForTheSlotsGiveZeroAndWriteNothing)
{
    struct Case {
        const TxMember& member;
        int multiSlot;
        int measSlot;
        int fields;
        int result;
    };
    const Case cases[] = {
        {kGetPhaseFerq, 1, 1, 18, 0},   {kGetPhaseFerq, 1, 1, 19, 1},
        {kGetGsmTxAll, 1, 1, 18, 0},    {kGetGsmTxAll, 1, 1, 19, 1},
        {kGetGsmPvt, 1, 1, 18, 0},      {kGetGsmPvt, 3, 3, 19, 1},
        {kRfTxMeasurements, 1, 1, 18, 0}, {kRfTxMeasurements, 1, 1, 19, 1},
        {kGetEma, 1, 1, 16, 0},         {kGetEma, 1, 1, 17, 1},
        {kGetEma, 2, 1, 33, 0},         {kGetEma, 2, 1, 34, 1},
        // The measured slot past the configured ones: its group must be there.
        {kGetEma, 1, 2, 17, 0},         {kGetEma, 1, 2, 33, 0},
        {kGetEma, 1, 2, 34, 1},         {kGetEma, 1, 0, 17, 0},
        {kGetEma, 0, 1, 16, 0},         {kGetEma, 0, 1, 17, 1},
        {kGetPvt, 2, 2, 33, 0},         {kGetPvt, 2, 2, 34, 1},
        {kGetPvl, 1, 3, 50, 0},         {kGetPvl, 3, 3, 51, 1},
        {kGetEdgeTxAll, 2, 1, 33, 0},   {kGetEdgeTxAll, 1, 2, 17, 0},
        {kGetEdgeTxAll, 2, 2, 34, 1},   {kEdgeRfTxMeasurements, 2, 1, 33, 0},
        {kEdgeRfTxMeasurements, 2, 2, 34, 1}, {kEdgeRfTxMeasurements, 0, 1, 16, 0},
        {kEdgeRfTxMeasurements, 0, 1, 17, 1}, {kEdgeRfTxMeasurements, 1, 5, 17, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member.name) + " slots " + std::to_string(c.multiSlot) + "/" +
                     std::to_string(c.measSlot) + ", " + std::to_string(c.fields) + " fields");
        Averages(Fields(c.fields));
        gsm.m_nMultiSlot = c.multiSlot;
        gsm.m_nMeasSlot = c.measSlot;
        Values values;
        EXPECT_EQ(c.member.call(gsm, values), c.result);
        if (c.result == 0)
            EXPECT_EQ(values, Values(values.size(), kUnset));
        else
            EXPECT_EQ(std::count(values.begin(), values.end(), kUnset), 0);
    }
}

TEST_F(TxFetch, EmptyOrMalformedRepliesGiveZeroForEveryFieldReader)
{
    for (const char* averaged : {"\n", ",\n", "garbage\n", "1.5,2.5,3.5\n"}) {
        Averages(averaged);
        for (const TxMember& member : AllTxMembers()) {
            if (std::string(member.name) == "Func_GetGsm_Pvl" || std::string(member.name) == "Func_GetOrfs")
                continue;  // not readers of the transmitter array layouts
            SCOPED_TRACE(std::string(member.name) + " on " + sim::bus::Quote(averaged));
            Values values;
            EXPECT_EQ(member.call(gsm, values), 0);
            EXPECT_EQ(values, Values(values.size(), kUnset));
        }
    }
}

TEST_F(TxFetch, EmptyFieldsKeepTheirPlacesAndTextWithoutANumberReadsAsZero)
{
    Averages(Fields(19, {{0, "1.5"}, {1, ""}, {2, "2.5"}, {6, "n/a"}}));
    Values values;
    EXPECT_EQ(kGetPhaseFerq.call(gsm, values), 1);
    EXPECT_THAT(values, ElementsAre(1.5, 0.0, 2.5));
    EXPECT_EQ(kGetGsmTxAll.call(gsm, values), 1);
    EXPECT_THAT(values, ElementsAre(0, 0.0, 1.5, 2.5));
}

TEST_F(TxFetch, EachMemberKeepsItsOwnPowerVersusTimeIndicatorRule)
{
    // The GSM readers and the combined EGPRS run compare with 0.0; the EGPRS
    // readers truncate toward zero first.
    struct Case {
        const TxMember& member;
        int field;
        const char* text;
        double indicator;
    };
    const Case cases[] = {
        {kGetGsmPvt, 6, "0.9", 1},          {kGetGsmPvt, 6, "0", 0},
        {kGetGsmPvt, 6, "-0.0", 0},         {kGetGsmTxAll, 6, "0.5", 1},
        {kRfTxMeasurements, 6, "0.5", 1},   {kRfTxMeasurements, 6, "0.0", 0},
        {kGetPvt, 8, "0.9", 0},             {kGetPvt, 8, "1.0", 1},
        {kGetPvt, 8, "-0.9", 0},            {kGetPvt, 8, "-1", 1},
        {kGetPvt, 8, "1e30", 1},            {kGetEdgeTxAll, 8, "0.5", 0},
        {kGetEdgeTxAll, 8, "-1", 1},        {kEdgeRfTxMeasurements, 8, "0.5", 1},
        {kEdgeRfTxMeasurements, 8, "0", 0},
    };
    const auto indicatorPlace = [](const TxMember& member) {
        const std::string name = member.name;
        return name == "Func_RfTxMeasurements" ? 6 : name == "Func_EDGE_RfTxMeasurements" ? 8 : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member.name) + " on " + c.text);
        Averages(Fields(19, {{c.field, c.text}}));
        Values values;
        ASSERT_EQ(c.member.call(gsm, values), 1);
        EXPECT_EQ(values[static_cast<std::size_t>(indicatorPlace(c.member))], c.indicator);
    }
}

// A driver made with the protected constructor has no manager.
class Unmanaged : public GSMWT4400 {
public:
    Unmanaged() = default;
};

TEST_F(TxFetch, WithoutAManagerEveryMemberGivesZeroAndSendsNothing)
{
    Unmanaged unmanaged;
    for (const TxMember& member : AllTxMembers()) {
        SCOPED_TRACE(member.name);
        Values values;
        EXPECT_EQ(member.call(unmanaged, values), 0);
        EXPECT_EQ(values, Values(values.size(), kUnset));
    }
    EXPECT_THAT(Transcript(), ElementsAre());
}

}  // namespace
}  // namespace talvane_test
