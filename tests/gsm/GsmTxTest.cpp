// The transmitter test fixture and the uniform calls of the members.

#include "GsmTxTest.h"

#include <tuple>

namespace talvane_test {
namespace {

// A member whose out-parameters are all single values.
template <typename... P>
TxMember Adapt(const char* name, int (GSMWT4400::*member)(P*...))
{
    // The lambda outlives Adapt, so it holds the member pointer by value. It builds one variable
    // per out-parameter, passes their addresses, and copies them out as doubles whatever the
    // result, so tests can see what a failing call wrote.
    return {name, [member](GSMWT4400& gsm, Values& values) {
                // The value -777 is exact in both int and float, so an untouched variable compares
                // equal to kUnset after the conversion back to double.
                std::tuple<P...> outs{static_cast<P>(kUnset)...};
                const int result = std::apply([&](P&... out) { return (gsm.*member)(&out...); }, outs);
                values = std::apply([](P&... out) { return Values{static_cast<double>(out)...}; }, outs);
                return result;
            }};
}

// Undoes the transcript's quoting and keeps what follows the closing quote, such as an error
// suffix: "a\"b" ERR becomes a"b ERR. The scan starts at 1 to skip the opening quote.
std::string Unquote(const std::string& quoted)
{
    std::string text;
    for (std::size_t i = 1; i < quoted.size(); ++i) {
        if (quoted[i] == '"')
            return text + quoted.substr(i + 1);
        // Takes the backslash and the next character together; otherwise an escaped quote would be
        // taken for the closing one.
        if (quoted[i] == '\\' && i + 1 < quoted.size()) {
            ++i;
            text += quoted[i] == 'n' ? '\n' : quoted[i] == 'r' ? '\r' : quoted[i];
        } else {
            text += quoted[i];
        }
    }
    return text;
}

// As the tester does (IEEE 488.2): a reply not read when the next message
// arrives is dropped, so a query sent as a plain write leaves nothing behind.
class Tester : public sim::bus::ScriptedDevice {
protected:
    void Handle(const std::string& message) override
    {
        // Must come before the base class handles the message, or it would throw away the reply
        // just produced.
        DropOutput();
        ScriptedDevice::Handle(message);
    }
};

}  // namespace

// These constants are visible to the other test files only because the header declares them
// extern; a const at namespace level is otherwise local to its file.
const TxMember kGetEma = Adapt("Func_GetEma", &GSMWT4400::Func_GetEma);
const TxMember kGetPhaseFerq = Adapt("Func_GetPhase_FERQ", &GSMWT4400::Func_GetPhase_FERQ);
const TxMember kGetGsmTxAll = Adapt("Func_GetGSMTx_All", &GSMWT4400::Func_GetGSMTx_All);
const TxMember kGetEdgeTxAll = Adapt("Func_GetEDGE_TxAll", &GSMWT4400::Func_GetEDGE_TxAll);
const TxMember kGetPvt = Adapt("Func_GetPvt", &GSMWT4400::Func_GetPvt);
const TxMember kGetGsmPvt = Adapt("Func_GetGsmPvt", &GSMWT4400::Func_GetGsmPvt);
const TxMember kGetPvl = Adapt("Func_GetPvl", &GSMWT4400::Func_GetPvl);
const TxMember kGetGsmPvl = Adapt("Func_GetGsm_Pvl", &GSMWT4400::Func_GetGsm_Pvl);
const TxMember kRfTxMeasurements = Adapt("Func_RfTxMeasurements", &GSMWT4400::Func_RfTxMeasurements);
const TxMember kEdgeRfTxMeasurements =
    Adapt("Func_EDGE_RfTxMeasurements", &GSMWT4400::Func_EDGE_RfTxMeasurements);
// Switching values first, then modulation values.
const TxMember kGetOrfs = {"Func_GetOrfs", [](GSMWT4400& gsm, Values& values) {
                               // Written by hand because Adapt passes the address of one value per
                               // parameter, while this member fills two arrays of four.
                               float switching[4] = {-777.0f, -777.0f, -777.0f, -777.0f};
                               float modulation[4] = {-777.0f, -777.0f, -777.0f, -777.0f};
                               const int result = gsm.Func_GetOrfs(switching, modulation);
                               values.assign(switching, switching + 4);
                               values.insert(values.end(), modulation, modulation + 4);
                               return result;
                           }};

// Returns copies, so their addresses differ from those of the constants above. A new member has to
// be added here by hand to come under the shared rules.
std::vector<TxMember> AllTxMembers()
{
    return {kGetEma, kGetPhaseFerq, kGetGsmTxAll, kGetEdgeTxAll, kGetPvt, kGetGsmPvt,
            kGetPvl, kGetGsmPvl, kGetOrfs, kRfTxMeasurements, kEdgeRfTxMeasurements};
}

// Fields(3, {{1, "42.25"}}) gives 0.5,42.25,2.5 and a line feed. An override at or beyond count
// has no effect, and a count of 0 gives the line feed alone.
std::string Fields(int count, const std::map<int, std::string>& overrides)
{
    std::string reply;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            reply += ',';
        const auto found = overrides.find(i);
        reply += found != overrides.end() ? found->second : std::to_string(i) + ".5";
    }
    return reply + "\n";
}

// Some tests call this again for each case, so it attaches a new tester every time. The replies
// are scripted before the manager opens, and the transcript is cleared afterwards so that opening
// leaves no lines in it. The driver is not rebuilt: its counts and settings carry over.
void GsmTx::SetUp()
{
    BusTest::SetUp();
    tester = std::make_shared<Tester>();
    sim::bus::Attach(4, tester);
    tester->Answer("*IDN?", "SIM,4400\n").Answer("*OPC?", "1\n").Answer(":SYST:ERR?", "0,\"No error\"\n");
    ASSERT_TRUE(manager.OpenGpib());
    Forget();
}

std::vector<std::string> GsmTx::Exchange() const
{
    const std::string written = "ibwrt 1 ";
    std::vector<std::string> lines;
    for (const std::string& line : Transcript()) {
        // Waits and reads are left out, so a test that cares about them has to look at Transcript.
        if (line.compare(0, written.size(), written) == 0)
            lines.push_back(Unquote(line.substr(written.size())));
        else if (line.compare(0, 5, "sleep") == 0)
            lines.push_back(line);
    }
    return lines;
}

void GsmTx::Measures(const std::string& command, const std::string& averaged)
{
    // Both measurement forms share the one average query, so the latest call decides the averaged
    // reply for both.
    tester->Answer(command, "0\n").Answer(":CALC:MAV?", averaged);
}

}  // namespace talvane_test
