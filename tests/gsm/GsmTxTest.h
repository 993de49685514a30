#pragma once
// The fixture of the GSMWT4400 transmitter tests: a driver over an open
// manager on the simulated bus, a tester that answers the measurement lines
// and the statistic queries as each test scripts them, the exchange as the
// command lines written and the sleeps, and the transmitter members as
// uniform calls whose out-parameters come back as a list of numbers.

#include <tests/support/BusTest.h>

#include <src/gpib/GpibManager.h>

#include <talvane/GSMWT4400.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace talvane_test {

// What an out-parameter holds before the call: a member that writes nothing
// leaves every value at kUnset.
constexpr double kUnset = -777.0;

using Values = std::vector<double>;

// A transmitter member called with fresh out-parameters (all kUnset), which
// come back in argument order.
struct TxMember {
    const char* name;
    std::function<int(GSMWT4400&, Values&)> call;
};

extern const TxMember kGetEma, kGetPhaseFerq, kGetGsmTxAll, kGetEdgeTxAll, kGetPvt, kGetGsmPvt, kGetPvl,
    kGetGsmPvl, kGetOrfs, kRfTxMeasurements, kEdgeRfTxMeasurements;
// Every member above, for rules that hold for all of them.
std::vector<TxMember> AllTxMembers();

// A reply of count fields, field i holding i + 0.5 unless overridden, with the
// tester's line feed.
std::string Fields(int count, const std::map<int, std::string>& overrides = {});

class GsmTx : public BusTest {
protected:
    void SetUp() override;

    // The command lines written since SetUp (with " ERR ..." when the write
    // failed) and the sleeps, in order.
    std::vector<std::string> Exchange() const;
    // The tester answers the measurement line (its reply is not looked at)
    // and then the averaged values.
    void Measures(const std::string& command, const std::string& averaged);

    CGpibManager manager;
    GSMWT4400 gsm{&manager};
};

}  // namespace talvane_test
