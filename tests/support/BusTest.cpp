#include "BusTest.h"

namespace talvane_test {

void RecordSleep(unsigned long milliseconds, int alertable, void* /*context*/)
{
    sim::bus::RecordSleep(milliseconds, alertable != 0);
}

unsigned long long BusClock(void* /*context*/) { return sim::bus::Now() * 1000ULL; }

int RecordMessageBox(const char* text, void* /*context*/)
{
    sim::bus::Note("msgbox " + sim::bus::Quote(text));
    return 1;
}

void BusTest::SetUp()
{
    sim::bus::Reset();
    TalvaneSetSleepHook(&RecordSleep, nullptr);
    TalvaneSetClockHook(&BusClock, nullptr);
    TalvaneSetMessageBoxHook(&RecordMessageBox, nullptr);
    tester = sim::bus::AttachScripted(4);
}

void BusTest::TearDown() { tester.reset(); }

std::string Sent(const std::string& command, int descriptor)
{
    return "ibwrt " + std::to_string(descriptor) + " " + sim::bus::Quote(command);
}

std::string Read(long count, const std::string& bytes, int descriptor)
{
    return "ibrd " + std::to_string(descriptor) + " " + std::to_string(count) + " " + sim::bus::Quote(bytes);
}

}  // namespace talvane_test
