#pragma once
// The fixture of every bus test: a fresh simulated bus with a scripted tester
// at address 4, the library's sleeps and message boxes recorded into the bus
// transcript in virtual time, the library's clock the bus clock, and a
// readable view of that transcript.

#include <talvane/Hooks.h>

#include <sim/bus/SimBus.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace talvane_test {

void RecordSleep(unsigned long milliseconds, int alertable, void* context);
int RecordMessageBox(const char* text, void* context);
// The bus clock in microseconds, as the library's clock hook.
unsigned long long BusClock(void* context);

class BusTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The transcript since the fixture started (or since the last Forget()).
    std::vector<std::string> Transcript() const { return sim::bus::Transcript(); }
    void Forget() { sim::bus::ClearTranscript(); }

    std::shared_ptr<sim::bus::ScriptedDevice> tester;
};

// Quotes text as the transcript does: Sent("*IDN?") is "ibwrt 1 \"*IDN?\"".
std::string Sent(const std::string& command, int descriptor = 1);
std::string Read(long count, const std::string& bytes, int descriptor = 1);

}  // namespace talvane_test
