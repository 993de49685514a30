// Every command line the library sends, with one representative argument
// each, is accepted by the simulated tester: sent in the state in which the
// library sends it, it leaves the error queue empty and, for a query, answers.

#include <sim/tester/Commands.h>
#include <sim/tester/TesterProbe.h>

#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The state the library has brought the tester to before it sends a line.
enum class Context {
    Any,             // a tester just switched on
    Generator,       // non-signalling, the analyser on the handset's channel
    GsmCall,         // GSM cell with the call connected
    GsmLoop,         // ... and the test loop closed
    EgprsAttached,   // EGPRS cell, the handset attached
    EgprsTransfer,   // ... and transferring
};

struct LibraryLine {
    Context context;
    const char* setup;  // a line sent before, or nullptr
    const char* line;
};

// Grouped by the operations that send them; formats with their argument filled in.
const LibraryLine kLibraryLines[] = {
    // Connection, error queue, pass-through.
    {Context::Any, nullptr, "*IDN?"},
    {Context::Any, nullptr, ":SYST:ERR?"},
    {Context::Any, nullptr, "*CLS"},
    {Context::Any, nullptr, "*CLR"},
    {Context::Any, nullptr, "*OPT?"},
    {Context::Any, nullptr, "*OPC?"},
    // Manager RF set-up and measurements.
    {Context::Any, nullptr, "CONF:CSYS NON"},
    {Context::Any, nullptr, "CONF:CSYS GEN"},
    {Context::Any, nullptr, "RFG:MOD NO"},
    {Context::Any, nullptr, "RFG:STAT ON"},
    {Context::Any, nullptr, "RFG:STYP CWAV"},
    {Context::Any, nullptr, "RFG:STYP BURS"},
    {Context::Any, nullptr, "RFG:LEV -60.00"},
    {Context::Any, nullptr, "RFG:FREQ 942400024.41"},
    {Context::Any, nullptr, "RFAN:FREQ 897400024.41"},
    {Context::Any, nullptr, "CONF:COUPLOSS:DATA \"Deruzu.cpl\",  900.00, 1.50,960.00, 2.25"},
    {Context::Any, nullptr, "CONF:COUP:NAME \"Deruzu.cpl\" "},
    {Context::Any, nullptr, "CONF:COUP:STAT ON"},
    {Context::Any, nullptr, "CONF:MEAS:LEV:EXP 30"},
    {Context::Generator, nullptr, "MEAS:ARR:RFTX:FPOW 10"},
    {Context::Generator, "MEAS:ARR:RFTX:FPOW 10", "CALC:MAV?"},
    {Context::Generator, nullptr, ":MEAS:RFTX:FREQ?"},
    // Calibration tool, GSM.
    {Context::Any, nullptr, ":CONF:CSYS NONE"},
    {Context::Any, nullptr, "CONF:CSYS GSM"},
    {Context::Any, nullptr, ":CONF:CSYS GEN;:RFG:STAT ON"},
    {Context::Any, nullptr, ":RFG:MOD GMSK"},
    {Context::Any, nullptr, ":RFG:STYP BURS"},
    {Context::Any, nullptr, ":RFG:STYP CWAV"},
    {Context::Any, nullptr, ":CONF:GSM:TYPE GSM9001800"},
    {Context::Any, nullptr, ":CONF:GSM:TYPE GSM9001900"},
    {Context::Any, nullptr, ":RFG:LEV -60.00"},
    {Context::Any, nullptr, ":CONF:GSM:BS:LEVEL -60.00"},
    {Context::Any, nullptr, ":CONF:GSM:BS:TCH:ARFC 62"},
    {Context::Any, nullptr, ":RFG:MOD NO"},
    {Context::Any, nullptr, ":RFG:FREQ 935067000.00"},
    {Context::Any, nullptr, ":RFAN:FREQ 890200012.21"},
    {Context::Generator, nullptr, "MEAS:ARR:RFTX:POW? 10"},
    {Context::Generator, "MEAS:ARR:RFTX:POW? 10", ":CALC:MAV?"},
    {Context::Generator, nullptr, ":MEAS:RFTX:PPEA?"},
    {Context::Any, nullptr, "CONF:COUP:STAT OFF"},
    {Context::Any, nullptr, "CONF:COUPLOSS:DATA \"deruzu.cpl\",900.00,1.50,960.00,2.00 "},
    {Context::Any, nullptr, ":CONF:CSYS?"},
    {Context::Any, nullptr, ":CONF:CSYS NONE;:CONF:CSYS GSM"},
    // Calibration tool, EGPRS.
    {Context::Any, nullptr, ":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800"},
    {Context::Any, nullptr, ":CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001900"},
    {Context::Any, nullptr, ":CONF:EGPR:BS:BCH:ARFC 62"},
    {Context::Any, nullptr, ":CONFIGURE:EGPR:BS:PDTCH:ARFC 62"},
    {Context::Any, nullptr, "CONF:EGPR:MSTA:PSL 3"},
    {Context::Any, nullptr, ":CONF:EGPR:BS:MSL 2"},
    {Context::Any, nullptr, "CONF:EGPR:MSTA:PLEV 5"},
    {Context::EgprsTransfer, nullptr, ":MEAS:EGPR:ARR:RFTX:POW? 10"},
    {Context::EgprsTransfer, ":MEAS:EGPR:ARR:RFTX:POW? 10", ":CALC:MAV?"},
    // Signalling driver, configuration.
    {Context::Any, nullptr, ":CONF:MEAS:PHAS:LENG 145"},
    {Context::Any, nullptr, "CONF:CSYS NONE;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001800"},
    {Context::Any, nullptr, "CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPR:TYPE GSM9001800"},
    {Context::Any, nullptr, "CONF:CSYS NONE;:CONF:CSYS EGPR;:CONF:EGPR:TYPE GSM9001900"},
    {Context::Any, nullptr, ":CONF:CSYS NON;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001800"},
    {Context::Any, nullptr, ":CONF:CSYS NON;:CONF:CSYS GSM;:CONF:GSM:TYPE GSM9001900"},
    {Context::Any, nullptr, ":CONF:CSYS NON;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001800"},
    {Context::Any, nullptr, ":CONF:CSYS NON;:CONF:CSYS EGPR;:CONF:EGPRS:TYPE GSM9001900"},
    {Context::Any, nullptr, ":CONFIGURE:EGPRS:BS:BCH:ARFC 62"},
    {Context::Any, nullptr, ":CONF:EGPR:TYPE GSM9001900"},
    {Context::Any, nullptr, ":CONF:EGPR:TYPE GSM9001800"},
    {Context::Any, nullptr, "CONF:CSYS?"},
    {Context::Any, nullptr, ":CONF:GSM:BS:LEV -70.50"},
    {Context::Any, nullptr, ":CONF:GPRS:BS:LEV -70.50"},
    {Context::Any, nullptr, ":CONF:EGPR:BS:LEV -70.50"},
    {Context::Any, nullptr, ":CONFIGURE:GPRS:BS:BCH:ARFC 62"},
    {Context::Any, nullptr, ":CONF:GSM:BS:BCH:ARFC 62"},
    {Context::Any, nullptr, ":CONF:EGPR:BS:MSL 3"},
    {Context::Any, nullptr, ":CONF:EGPR:MSTA:MSL 2"},
    {Context::Any, nullptr, "CONF:GSM:MSTA:PLEV 5"},
    {Context::Any, nullptr, ":CONF:GSM:ASSALL 62,5"},
    {Context::Any, nullptr, "CONF:EGPR:MSTA:PSL 3,3,3,3"},
    {Context::Any, nullptr,
     "CONF:COUPLOSS:DATA \"Deruzu.cpl\",880.00,1.50,915.00,1.50,925.00,2.00,960.00,2.00,"
     "1710.00,3.00,1785.00,3.00,1805.00,0.25,1880.00,0.25"},
    {Context::Any, nullptr, "CONF:COUPLOSS:NAME \"Deruzu.cpl\""},
    // Signalling driver, call control.
    {Context::Any, nullptr, ":STAT:OPER:SIGN:COND?"},
    {Context::Any, nullptr, ":CONF:GSM:BS:LAI:LAC 1"},
    {Context::EgprsAttached, nullptr, "CONF:EGPR:BS:ATT ON"},
    {Context::Any, nullptr, "STAT:OPER:SIGN:EGPRS:COND?"},
    {Context::Any, nullptr, "CONF:EGPR:MSTA:MSL 1"},
    {Context::Any, nullptr, ":CONF:EGPR:BS:MSL 1"},
    {Context::EgprsAttached, nullptr, ":CALL:EGPR:MODE TX"},
    {Context::EgprsTransfer, nullptr, ":CALL:EGPR:MODE STOP"},
    {Context::EgprsAttached, nullptr, ":CALL:EGPR:MODE DET"},
    {Context::Any, nullptr, "STAT:OPER:SIGN:EGPR:COND?"},
    {Context::Any, nullptr, ":STAT:OPER:SIGN:EGPR:COND?"},
    {Context::Any, nullptr, " STAT:OPER:SIGN:EGPR:COND?"},
    {Context::GsmCall, nullptr, ":CALL:BSR"},
    // Signalling driver, receiver.
    {Context::Any, nullptr, ":CONF:GSM:BS:LEVEL -105.0"},
    {Context::Any, nullptr, ":CONFIGURE:GSM:BER:LOOP NONR"},
    {Context::Any, nullptr, ":CONFIGURE:GSM:BER:LOOP RES"},
    {Context::Any, nullptr, ":CONFIGURE:GSM:BER:LOOP FAST"},
    {Context::Any, nullptr, "CONFIGURE:GSM:BER:LOOP NONR"},
    {Context::Any, nullptr, "CONF:GSM:BER:COUNT 2000"},
    {Context::Any, nullptr, "CONF:GSM:BER:COUNT 10000"},
    {Context::GsmCall, nullptr, ":CALL:LOOP ON"},
    {Context::GsmLoop, nullptr, ":MEAS:RFRX:BER:ALL"},
    {Context::GsmLoop, nullptr, ":MEAS:RFRX:RBER:ALL"},
    {Context::GsmLoop, nullptr, ":MEAS:RFRX:FBER"},
    {Context::GsmLoop, ":MEAS:RFRX:BER:ALL", ":FETCH:RFRX:BER:ALL?"},
    {Context::GsmLoop, ":MEAS:RFRX:RBER:ALL", ":FETCH:RFRX:RBER:ALL?"},
    {Context::GsmLoop, ":MEAS:RFRX:FBER", ":FETCH:RFRX:FBER?"},
    {Context::GsmCall, nullptr, ":CALL:MSIN:RXL?"},
    // Signalling driver, transmitter.
    {Context::GsmCall, nullptr, ":MEAS:ARR:RFTX:ALL? 10"},
    {Context::GsmCall, ":MEAS:ARR:RFTX:ALL? 10", ":CALC:MAV?"},
    {Context::GsmCall, nullptr, ":MEAS:ARR:RFTX:POW 10"},
    {Context::GsmCall, nullptr, ":MEAS:ARR:RFSP:ACPM:MOD 10"},
    {Context::GsmCall, ":MEAS:ARR:RFSP:ACPM:TRAN 10", ":CALC:MMAX?"},
    {Context::EgprsTransfer, nullptr, ":MEAS:EGPR:ARR:RFTX:ALL? 20"},
    {Context::EgprsTransfer, nullptr, ":MEAS:EGPR:ARR:RFSP:ACPM:MOD 20"},
    {Context::EgprsTransfer, nullptr, ":MEAS:EGPR:ARR:RFSP:ACPM:TRAN 10"},
};

void Bring(sim::TesterProbe& probe, Context context)
{
    const sim::Scenario& s = probe.Model().scenario;
    switch (context) {
    case Context::Any:
        break;
    case Context::Generator:
        probe.Write("CONF:CSYS GEN");
        probe.Write("RFAN:FREQ 897400024.41");
        break;
    case Context::GsmCall:
    case Context::GsmLoop:
        probe.Write("CONF:CSYS GSM");
        probe.Pass(s.campDelay + s.callSetUp.most);
        if (context == Context::GsmLoop) {
            probe.Write(":CALL:LOOP ON");
            probe.Pass(s.loopDelay);
        }
        break;
    case Context::EgprsAttached:
    case Context::EgprsTransfer:
        probe.Write("CONF:CSYS EGPR");
        probe.Write("CONF:EGPR:BS:ATT ON");
        probe.Pass(s.campDelay + s.attachTime.most);
        if (context == Context::EgprsTransfer) {
            probe.Write(":CALL:EGPR:MODE TX");
            probe.Pass(s.transferStart.most);
        }
        break;
    }
}

TEST(SimTesterWalk, AcceptsEveryLibraryCommandLine)
{
    for (const LibraryLine& row : kLibraryLines) {
        SCOPED_TRACE(row.line);
        sim::TesterProbe probe;
        Bring(probe, row.context);
        if (row.setup)
            probe.Write(row.setup);
        ASSERT_EQ(probe.NextError(), "0,\"No error\"") << "while bringing the tester to the line's state";
        const std::string line = row.line;
        if (line.find('?') != std::string::npos)
            EXPECT_NE(probe.Query(line), sim::kNoReply);
        else
            probe.Write(line);
        EXPECT_EQ(probe.NextError(), "0,\"No error\"");
    }
}

TEST(SimTesterWalk, EveryTableHeaderIsListed)
{
    const std::vector<std::string> headers = sim::CommandHeaders();
    EXPECT_NE(std::find(headers.begin(), headers.end(), "CONFigure:CSYStem[?]"), headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(), "STATus:OPERation:SIGNalling:EGPRs:CONDition?"), headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(), "CONFigure:GSM:BS:LEVel[?]"), headers.end());
}

}  // namespace
