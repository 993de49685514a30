// The channel-to-frequency rule: every band row at both ends of its ranges,
// the refused neighbours, the fallback row and the generator shift, checked
// against lines worked out by hand from the band table (uplink narrowed to
// single precision, Hz printed with two decimals).

#include <src/gpib/ChannelRule.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kBufSize = 100;
// Put into the buffer before a call, so that a refusal can be told from a line written: no tuning
// line reads like this.
const char kUntouched[] = "untouched";

struct RuleCase {
    unsigned int band;
    int channel;
    const char* analyser;   // nullptr: refused
    const char* generator;  // nullptr: refused
};

// Channel 975 in band 0 is 890 + 0.2 x (975 - 1024) = 880.2 MHz. The nearest single precision
// value is 880.20001221, hence 880200012.21 Hz. The generator adds the duplex distance after that
// narrowing, 45 MHz here, so both columns end in the same odd hertz. In bands 1 and 3 the
// distances are 95 and 80 MHz. The fallback rows have none, which is why their columns agree. Code
// 4294967295 is what -1 becomes as an unsigned int.
const RuleCase kRuleCases[] = {
    // E-GSM 900: 975-1023 then 0-124
    {0u, 975, "RFAN:FREQ 880200012.21", "RFG:FREQ 925200012.21"},
    {0u, 1023, "RFAN:FREQ 889799987.79", "RFG:FREQ 934799987.79"},
    {0u, 0, "RFAN:FREQ 890000000.00", "RFG:FREQ 935000000.00"},
    {0u, 124, "RFAN:FREQ 914799987.79", "RFG:FREQ 959799987.79"},
    {0u, 37, "RFAN:FREQ 897400024.41", "RFG:FREQ 942400024.41"},
    {0u, 974, nullptr, nullptr},
    {0u, 125, nullptr, nullptr},
    {0u, -1, nullptr, nullptr},
    // DCS 1800: 512-885
    {1u, 512, "RFAN:FREQ 1710199951.17", "RFG:FREQ 1805199951.17"},
    {1u, 885, "RFAN:FREQ 1784799926.76", "RFG:FREQ 1879799926.76"},
    {1u, 698, "RFAN:FREQ 1747399902.34", "RFG:FREQ 1842399902.34"},
    {1u, 511, nullptr, nullptr},
    {1u, 886, nullptr, nullptr},
    // GSM 850: 128-251
    {2u, 128, "RFAN:FREQ 824200012.21", "RFG:FREQ 869200012.21"},
    {2u, 251, "RFAN:FREQ 848799987.79", "RFG:FREQ 893799987.79"},
    {2u, 160, "RFAN:FREQ 830600036.62", "RFG:FREQ 875600036.62"},
    {2u, 127, nullptr, nullptr},
    {2u, 252, nullptr, nullptr},
    // PCS 1900: 512-810, same numbers as DCS 1800, other frequencies
    {3u, 512, "RFAN:FREQ 1850199951.17", "RFG:FREQ 1930199951.17"},
    {3u, 810, "RFAN:FREQ 1909799926.76", "RFG:FREQ 1989799926.76"},
    {3u, 698, "RFAN:FREQ 1887399902.34", "RFG:FREQ 1967399902.34"},
    {3u, 511, nullptr, nullptr},
    {3u, 811, nullptr, nullptr},
    // GSM 450: 259-293
    {4u, 259, "RFAN:FREQ 450600006.10", "RFG:FREQ 460600006.10"},
    {4u, 293, "RFAN:FREQ 457399993.90", "RFG:FREQ 467399993.90"},
    {4u, 258, nullptr, nullptr},
    {4u, 294, nullptr, nullptr},
    // GSM 480: 306-340
    {5u, 306, "RFAN:FREQ 479000000.00", "RFG:FREQ 489000000.00"},
    {5u, 340, "RFAN:FREQ 485799987.79", "RFG:FREQ 495799987.79"},
    {5u, 305, nullptr, nullptr},
    {5u, 341, nullptr, nullptr},
    // R-GSM 900: 955-1023 then 0-124; the shared channels print as E-GSM 900
    {6u, 955, "RFAN:FREQ 876200012.21", "RFG:FREQ 921200012.21"},
    {6u, 974, "RFAN:FREQ 880000000.00", "RFG:FREQ 925000000.00"},
    {6u, 975, "RFAN:FREQ 880200012.21", "RFG:FREQ 925200012.21"},
    {6u, 1023, "RFAN:FREQ 889799987.79", "RFG:FREQ 934799987.79"},
    {6u, 0, "RFAN:FREQ 890000000.00", "RFG:FREQ 935000000.00"},
    {6u, 37, "RFAN:FREQ 897400024.41", "RFG:FREQ 942400024.41"},
    {6u, 124, "RFAN:FREQ 914799987.79", "RFG:FREQ 959799987.79"},
    {6u, 954, nullptr, nullptr},
    {6u, 125, nullptr, nullptr},
    {6u, -1, nullptr, nullptr},
    // GSM 750: 438-511; any other channel falls back to channel x 0.2 MHz
    {7u, 438, "RFAN:FREQ 747200012.21", "RFG:FREQ 777200012.21"},
    {7u, 511, "RFAN:FREQ 761799987.79", "RFG:FREQ 791799987.79"},
    {7u, 437, "RFAN:FREQ 87400001.53", "RFG:FREQ 87400001.53"},
    {7u, 512, "RFAN:FREQ 102400001.53", "RFG:FREQ 102400001.53"},
    {7u, 100, "RFAN:FREQ 20000000.00", "RFG:FREQ 20000000.00"},
    {7u, 0, "RFAN:FREQ 0.00", "RFG:FREQ 0.00"},
    {7u, -5, "RFAN:FREQ -1000000.00", "RFG:FREQ -1000000.00"},
    // codes above 7: the fallback row for every channel
    {8u, 100, "RFAN:FREQ 20000000.00", "RFG:FREQ 20000000.00"},
    {9u, 100, "RFAN:FREQ 20000000.00", "RFG:FREQ 20000000.00"},
    {4294967295u, 1, "RFAN:FREQ 200000.00", "RFG:FREQ 200000.00"},
};

// The manager's line for one tuning, or kUntouched when the rule refused it.
std::string ManagerLine(unsigned int band, int channel, unsigned char generator, unsigned char offset = 0,
                        unsigned char side = 0)
{
    char buffer[kBufSize];
    // Copies the NUL as well, so the buffer is a proper string even when the rule writes nothing
    // into it.
    std::memcpy(buffer, kUntouched, sizeof kUntouched);
    const bool tuned = talvane::ChannelTuningLine(band, channel, generator, offset, side, buffer, sizeof buffer);
    const std::string line(buffer);
    // The result and the buffer must tell the same story: true with a new line, or false with the
    // buffer untouched. This is checked for each tuning that goes through this helper.
    EXPECT_EQ(tuned, line != kUntouched);
    return line;
}

TEST(ChannelRule, EveryBandRowPrintsItsUplinkAndDownlinkOrRefuses)
{
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE("band " + std::to_string(c.band) + " channel " + std::to_string(c.channel));
        // The same channel is tuned as analyser and then as generator, so a row proves both the
        // uplink and the duplex distance. A null column stands for a refusal and is compared with
        // the untouched marker.
        EXPECT_EQ(ManagerLine(c.band, c.channel, 0), c.analyser ? c.analyser : kUntouched);
        EXPECT_EQ(ManagerLine(c.band, c.channel, 1), c.generator ? c.generator : kUntouched);
    }
}

TEST(ChannelRule, RefusedChannelLeavesFrequencyUntouched)
{
    // Starts from a negative value that the call must leave alone; channel 200 is in the gap of
    // band 0, so the call has no frequency to give.
    double mhz = -1.0;
    EXPECT_FALSE(talvane::ChannelFrequencyMhz(0, 200, 1, 0, 0, talvane::kManagerShiftMhz, mhz));
    EXPECT_EQ(mhz, -1.0);
}

TEST(ChannelRule, GeneratorShiftAppliesOnlyWhenOffsetIsExactlyOne)
{
    struct ShiftCase {
        unsigned char generator, offset, side;
        const char* line;
    };
    // All rows tune channel 37 of band 0, whose downlink is 942.4 MHz, printed as 942400024.41.
    // Taking off 0.067 MHz gives 942333024.41 and adding it gives 942467024.41. The generator byte
    // counts as set for any value but 0, whereas offset must be exactly 1 and side exactly 0 or 1
    // for a shift.
    const ShiftCase cases[] = {
        {1, 1, 1, "RFG:FREQ 942333024.41"},    // down 0.067 MHz
        {1, 1, 0, "RFG:FREQ 942467024.41"},    // up 0.067 MHz
        {1, 1, 2, "RFG:FREQ 942400024.41"},    // side neither 0 nor 1: no shift
        {1, 1, 255, "RFG:FREQ 942400024.41"},
        {1, 0, 1, "RFG:FREQ 942400024.41"},
        {1, 2, 1, "RFG:FREQ 942400024.41"},    // offset not exactly 1: no shift
        {1, 255, 0, "RFG:FREQ 942400024.41"},
        {2, 1, 1, "RFG:FREQ 942333024.41"},    // any non-zero generator byte
        {0, 1, 1, "RFAN:FREQ 897400024.41"},   // the analyser ignores both
        {0, 1, 0, "RFAN:FREQ 897400024.41"},
        {0, 0, 2, "RFAN:FREQ 897400024.41"},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE("generator " + std::to_string(c.generator) + " offset " + std::to_string(c.offset) + " side " +
                     std::to_string(c.side));
        EXPECT_EQ(ManagerLine(0, 37, c.generator, c.offset, c.side), c.line);
    }
}

TEST(ChannelRule, FallbackGeneratorTakesTheShiftWithoutDuplex)
{
    // The fallback gives 100 x 0.2 = 20 MHz, and the shift alone takes it to 19.933. The next line
    // is the contrast, a real band with both parts: 824.2 + 45 + 0.067 = 869.267 MHz.
    EXPECT_EQ(ManagerLine(7, 100, 1, 1, 1), "RFG:FREQ 19933000.00");
    EXPECT_EQ(ManagerLine(2, 128, 1, 1, 0), "RFG:FREQ 869267012.21");
}

TEST(ChannelRule, ExtendedAndRailwayGsmAgreeOnEverySharedChannel)
{
    // The loop runs one channel past each end of the numbering, -1 and 1024, and takes in the gap
    // between 124 and 975.
    for (int channel = -1; channel <= 1024; ++channel) {
        SCOPED_TRACE(channel);
        const std::string egsm = ManagerLine(0, channel, 0);
        // Channels that band 0 refuses are passed over, because band 6 may accept them: 955 to 974
        // belong to band 6 alone.
        if (egsm != kUntouched) {
            EXPECT_EQ(ManagerLine(6, channel, 0), egsm);
        }
    }
}

TEST(ChannelRule, CallerShiftAndLeadingColonForTheToolsTuning)
{
    // Unlike the manager's cases, these give the size of the shift themselves and call the
    // frequency and the formatting steps one after the other.
    struct ToolCase {
        unsigned int band;
        int channel;
        bool generator, offset, side;
        double shiftMhz;
        const char* line;
    };
    // In the first row 1710.2 + 95 - 0.5 = 1804.7 MHz, with the single precision remainder still
    // in the last digits. The third row has no offset and the fourth tunes the analyser, so in
    // both the 0.5 MHz must have no effect.
    const ToolCase cases[] = {
        {1, 512, true, true, true, 0.5, ":RFG:FREQ 1804699951.17"},
        {0, 0, true, true, false, 0.067, ":RFG:FREQ 935067000.00"},
        {0, 0, true, false, true, 0.5, ":RFG:FREQ 935000000.00"},
        {0, 1, false, true, true, 0.5, ":RFAN:FREQ 890200012.21"},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.line);
        double mhz = 0.0;
        // Stops the test on a refusal, since mhz would then still be 0 and formatting it would
        // prove nothing.
        ASSERT_TRUE(talvane::ChannelFrequencyMhz(c.band, c.channel, c.generator, c.offset, c.side, c.shiftMhz, mhz));
        char buffer[kBufSize];
        ASSERT_TRUE(talvane::FormatTuningLine(buffer, sizeof buffer, c.generator, mhz, talvane::TuningPrefix::Colon));
        EXPECT_STREQ(buffer, c.line);
    }
}

TEST(ChannelRule, LineThatDoesNotFitLeavesTheBufferAsItWas)
{
    // The line has 21 characters, so the array has 22 bytes, and the marker with its NUL fits in
    // as well.
    char buffer[sizeof "RFG:FREQ 942400024.41"];  // exactly the line and its NUL
    std::memcpy(buffer, kUntouched, sizeof kUntouched);
    // With a size of 21 there is room for the characters but not for the NUL. The call must then
    // refuse and leave the marker whole, not write a shortened line. One byte more, in the call
    // after it, is enough.
    EXPECT_FALSE(talvane::ChannelTuningLine(0, 37, 1, 0, 0, buffer, sizeof buffer - 1));
    EXPECT_STREQ(buffer, kUntouched);
    EXPECT_TRUE(talvane::ChannelTuningLine(0, 37, 1, 0, 0, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "RFG:FREQ 942400024.41");
}

}  // namespace
