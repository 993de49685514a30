#include "BusTest.h"

namespace talvane_test {

void RecordSleep(unsigned long milliseconds, int alertable, void* /*context*/)
{
    simbus::RecordSleep(milliseconds, alertable != 0);
}

unsigned long long BusClock(void* /*context*/) { return simbus::Now() * 1000ULL; }

int RecordMessageBox(const char* text, void* /*context*/)
{
    simbus::Note("msgbox " + simbus::Quote(text));
    return 1;
}

void BusTest::SetUp()
{
    simbus::Reset();
    TalvaneSetSleepHook(&RecordSleep, nullptr);
    TalvaneSetClockHook(&BusClock, nullptr);
    TalvaneSetMessageBoxHook(&RecordMessageBox, nullptr);
    tester = simbus::AttachScripted(4);
}

void BusTest::TearDown() { tester.reset(); }

std::string Sent(const std::string& command, int descriptor)
{
    return "ibwrt " + std::to_string(descriptor) + " " + simbus::Quote(command);
}

std::string Read(long count, const std::string& bytes, int descriptor)
{
    return "ibrd " + std::to_string(descriptor) + " " + std::to_string(count) + " " + simbus::Quote(bytes);
}

}  // namespace talvane_test
