#pragma once
// The simulated tester's state behind its command set: the settings that the
// commands change, the handset on the cell, the error queue, the noise, and
// the results of the last measurements that ":CALC:MAV?" and the fetches read.
// One message is executed at a time, at the bus clock's time.

#include "ErrorQueue.h"
#include "Handset.h"
#include "Noise.h"
#include "Radio.h"
#include "Scenario.h"
#include "StatusRegisters.h"

#include <map>
#include <string>
#include <vector>

namespace sim {

// Call systems in the order of their choice table ("CONF:CSYS").
enum CallSystem : long { kSystemNone = 0, kSystemGenerator, kSystemGsm, kSystemGprs, kSystemEgprs };

// Every setting a command changes. Tester types: 0 GSM9001800, 1 GSM9001900.
// Choices hold the index into their table (on/off: 0 off, 1 on).
struct TesterState {
    long system = kSystemNone;
    long gsmType = 0;
    long egprsType = 0;
    long gsmBch = 20;
    long gsmTch = 62;
    long gprsBch = 20;
    long egprsBch = 20;
    long egprsPdtch = 62;
    double gsmLevel = -60.0;
    double gprsLevel = -60.0;
    double egprsLevel = -60.0;
    long gsmLac = 1;
    long gsmPowerLevel = 5;
    long berLoop = 1;  // 0 NONR, 1 RES, 2 FAST
    long berCount = 2000;
    long egprsAttach = 0;
    long egprsBsSlots = 1;
    long egprsMsSlots = 1;
    long egprsSlotLevels[4] = {5, 5, 5, 5};
    long generatorState = 0;
    long generatorModulation = 1;  // 0 none, 1 GMSK, 2 8-PSK
    long generatorSignal = 1;      // 0 continuous wave, 1 bursts
    double generatorFrequency = 935.2e6;
    double generatorLevel = -60.0;
    double analyserFrequency = 890.2e6;
    long expectedLevel = 30;
    long phaseLength = 147;
    long couplingState = 0;
    std::string couplingName;                  // the table in force, as given
    std::map<std::string, LossTable> tables;   // by name in upper case: names are case-insensitive
};

// What the handset transmits that the analyser can see.
struct Uplink {
    bool present = false;
    Band band = Band::None;
    long channel = 0;
    double megahertz = 0.0;
    int slots = 1;
    long levels[4] = {5, 5, 5, 5};
    bool psk8 = false;
};

// A completed array measurement: one record of fields per burst measured.
struct ArrayResult {
    bool valid = false;
    std::vector<std::vector<double>> records;
};

struct BerResult {
    bool valid = false;
    double classIb = 0.0;   // %
    double classII = 0.0;   // %
    double erasure = 0.0;   // frame erasure ratio, %
    int kind = -1;          // 0 "BER:ALL", 1 "RBER:ALL", 2 "FBER"
};

class TesterModel {
public:
    explicit TesterModel(const Scenario& scenario);

    // Runs one program message; true with the reply (without terminator) when
    // it held queries.
    bool Execute(const std::string& message, std::string& reply);

    // Lets bus time pass inside the tester (a measurement waiting for bursts).
    void Wait(unsigned long milliseconds);
    unsigned long long Now() const { return m_now; }

    CellKind CellOf(long system) const;
    // The cell level in force for the current call system, in dBm.
    double CellLevel() const;
    // The level that reaches the handset from the cell, after the cable.
    double DownlinkAtHandset() const;
    double PathLoss(double megahertz) const;
    // The loss the tester adds back from its coupling table, when switched on.
    double CouplingLoss(double megahertz) const;
    // None while the handset is in a handover.
    Uplink ActiveUplink() const;
    // A measurement waits for the handset's bursts: for the end of a handover
    // in progress, when it ends within the time the measurement waits.
    void AwaitHandover();
    // Sets every setting, result and the handset back to their defaults.
    void Preset();
    // Queues an error and sets its event in the standard event status register.
    void Report(int code, const std::string& detail = std::string());
    // The status byte, with MAV while a reply is queued or (for "*STB?") an
    // earlier query of the message being executed has answered.
    int StatusByte(bool replyQueued) const;
    bool ReplyPending() const { return m_replyPending; }

    Scenario scenario;
    TesterState state;
    Handset handset;
    ErrorQueue errors;
    StatusRegisters status;
    Noise noise;
    ArrayResult lastArray;
    BerResult lastBer;

private:
    // Brings the handset up to the bus clock; a call it lost is queued as an
    // "IDLE mode" error.
    void CatchUp();

    unsigned long long m_now = 0;
    bool m_replyPending = false;
};

}  // namespace sim
