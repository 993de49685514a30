// The handset's physical model and the measurement records built from it.

#include "Measurements.h"

#include "ScpiNumber.h"

#include <algorithm>
#include <cmath>

namespace sim {

// Names for the positions of a GSM transmitter record: entry i describes the i-th value AddGsmTx
// pushes, so the two must change together, as must the size 19 in the header.
const char* const kGsmTxFields[19] = {
    "phase error rms (deg)", "phase error peak (deg)", "frequency error (Hz)", "burst power (dBm)",
    "timing error (bit)", "frequency error (ppm)", "power versus time (1 within the mask)",
    "rising edge margin (dB)", "falling edge margin (dB)", "useful part flatness (dB)",
    "origin offset (dBc)", "I/Q imbalance (dB)", "modulation spectrum -400 kHz (dBc)",
    "modulation spectrum +400 kHz (dBc)", "switching spectrum -400 kHz (dBm)",
    "switching spectrum +400 kHz (dBm)", "burst power minimum (dBm)", "burst power maximum (dBm)",
    "carrier power, useful part (dBm)"};

const char* const kEgprsTxFields[17] = {
    "EVM rms (%)", "EVM peak (%)", "EVM 95th percentile (%)", "origin offset suppression (dB)",
    "frequency error (Hz)", "magnitude error rms (%)", "phase error rms (deg)",
    "power versus level (dBm)", "power versus time (1 within the mask)", "rising edge margin (dB)",
    "falling edge margin (dB)", "timing error (bit)", "amplitude droop (dB)", "I/Q imbalance (dB)",
    "burst power minimum (dBm)", "burst power maximum (dBm)", "uplink slot"};

// The field order of a spectrum record. Each distance from the carrier needs a row in kSpectrum,
// because SpectrumAt answers an unlisted one with the carrier's row.
const int kSpectrumOffsetsKHz[23] = {-1800, -1600, -1400, -1200, -1000, -800, -600, -400, -250, -200, -100, 0,
                                     100,   200,   250,   400,   600,   800,   1000,  1200,  1400,  1600, 1800};

namespace {

// Unit property keys for UnitGaussian.
enum UnitKey : std::uint32_t {
    // The gaps leave room for what is added to a key: a band number for frequency, band x 64 plus
    // level for calibration. Two properties sharing a key would share a draw, and changing a key
    // changes every unit's value for it.
    kKeyFrequency = 1000,
    kKeyPhase = 2000,
    kKeyEvm = 3000,
    kKeyReceiver = 4000,
    kKeyCalibration = 10000,
};

struct SpectrumRow {
    int offsetKHz;         // absolute offset
    double modulationDbc;  // due to modulation, GMSK
    double switchingDbc;   // due to switching transients, relative to the carrier
};

// A sound handset at 33 dBm keeps its switching transients some 3 dB below the
// GSM 900 maxima (-23 dBm at 400 kHz, -26 at 600, -32 at 1200, -36 at 1800).
const SpectrumRow kSpectrum[] = {
    {0, 0.0, 0.0},        {100, 0.5, -10.0},    {200, -33.0, -20.0}, {250, -37.0, -24.0},
    {400, -65.0, -59.0},  {600, -71.0, -62.0},  {800, -72.0, -64.0}, {1000, -73.0, -66.0},
    {1200, -74.0, -68.0}, {1400, -75.0, -69.0}, {1600, -75.5, -70.0}, {1800, -76.0, -72.0},
};

const SpectrumRow& SpectrumAt(int offsetKHz)
{
    const int distance = offsetKHz < 0 ? -offsetKHz : offsetKHz;
    for (const SpectrumRow& row : kSpectrum)
        if (row.offsetKHz == distance)
            return row;
    return kSpectrum[0];
}

// The enum's order is part of the keys: reordering Band would give each handset other frequency
// and calibration offsets.
std::uint32_t BandKey(Band band) { return static_cast<std::uint32_t>(band); }

// One handset in kMarginalEvery of a batch named by serials is marginal: its
// GSM 900 PCL 5 calibration error lies just inside that level's 2 dB
// tolerance (kMarginalEdgeDb, give or take kMarginalSpreadDb, high or low),
// so that the run's noise decides its verdict and a retest may pass where
// the first run failed, as a few handsets of every batch do. A run without a
// serial has none.
constexpr std::uint32_t kMarginalEvery = 40;
constexpr long kMarginalLevel = 5;
constexpr double kMarginalEdgeDb = 1.99;
constexpr double kMarginalSpreadDb = 0.01;

// The handset's calibration error at the band and level.
double Calibration(const Scenario& scenario, Band band, long level)
{
    const std::uint32_t unit = UnitSeed(scenario);
    // Each band owns 64 keys and the mask keeps a level inside them: E-GSM 900 at level 5 gives
    // 10000 + 1 x 64 + 5 = 10069.
    const std::uint32_t key = kKeyCalibration + BandKey(band) * 64 + static_cast<std::uint32_t>(level & 63);
    // The choice, and the side below, rest on the unit seed alone, so a given serial is marginal
    // in every run or in none.
    const bool marginal = !scenario.handsetSerial.empty() && (unit >> 8) % kMarginalEvery == 0 &&
                          band == Band::Egsm900 && level == kMarginalLevel;
    if (!marginal)
        return UnitGaussian(unit, key, 0.4);
    // A generator of its own, seeded from unit and key, repeats the same edge at each call and
    // leaves model.noise where it was.
    Noise edge(unit ^ key);
    const double side = (unit >> 16) % 2 == 0 ? 1.0 : -1.0;
    // A draw of 0.25 gives 1.99 - 0.5 x 0.01 = 1.985 dB, or -1.985 on the low side; the magnitude
    // stays between 1.98 and 2.00.
    return side * (kMarginalEdgeDb + (2.0 * edge.Uniform() - 1.0) * kMarginalSpreadDb);
}

// What the tester reads for a burst of that slot: the handset's power with its
// calibration error, less the cable, plus what the coupling table adds back.
double SeenPower(TesterModel& model, const Uplink& uplink, int slot)
{
    const long level = uplink.levels[slot];
    const double calibration = Calibration(model.scenario, uplink.band, level);
    const double power = NominalPowerDbm(uplink.band, level, uplink.psk8) + calibration;
    // A coupling table that matches the cable cancels its loss. With 1.4 dB of real loss and 1.0
    // dB in the table, 33 dBm reads as 32.6 before noise.
    return power - model.PathLoss(uplink.megahertz) + model.CouplingLoss(uplink.megahertz) + model.noise.Gaussian(0.03);
}

double UnitFrequencyOffset(const TesterModel& model, const Uplink& uplink)
{
    // The 12 Hz deviation holds at 900 MHz and grows with the carrier: a draw of 10 Hz becomes 20
    // Hz at 1800 MHz.
    return UnitGaussian(UnitSeed(model.scenario), kKeyFrequency + BandKey(uplink.band), 12.0) * uplink.megahertz / 900.0;
}

double PhaseRms(TesterModel& model)
{
    return 1.6 + std::fabs(UnitGaussian(UnitSeed(model.scenario), kKeyPhase, 0.3)) + model.noise.Gaussian(0.08);
}

void AddGsmTx(TesterModel& model, const Uplink& uplink, std::vector<double>& fields)
{
    // Each draw advances the model's one generator, so adding, dropping or moving a draw changes
    // the later readings for a seed. The values drawn into locals first are those that feed
    // several fields.
    Noise& n = model.noise;
    const double power = SeenPower(model, uplink, 0);
    const double phaseRms = PhaseRms(model);
    const double frequency = UnitFrequencyOffset(model, uplink) + n.Gaussian(6.0);
    const double rising = 3.0 + n.Gaussian(0.3);
    const double falling = 3.2 + n.Gaussian(0.3);
    fields.push_back(phaseRms);
    fields.push_back(phaseRms * 3.2 + n.Gaussian(0.3));
    fields.push_back(frequency);
    fields.push_back(power);
    fields.push_back(n.Gaussian(0.1));
    // Hz divided by MHz is ppm directly: 90 Hz at 900 MHz is 0.1 ppm.
    fields.push_back(frequency / uplink.megahertz);
    fields.push_back(rising > 0.0 && falling > 0.0 ? 1.0 : 0.0);
    fields.push_back(rising);
    fields.push_back(falling);
    fields.push_back(0.4 + std::fabs(n.Gaussian(0.1)));
    fields.push_back(-38.0 + n.Gaussian(1.0));
    fields.push_back(-40.0 + n.Gaussian(1.0));
    fields.push_back(SpectrumAt(-400).modulationDbc + n.Gaussian(0.5));
    fields.push_back(SpectrumAt(400).modulationDbc + n.Gaussian(0.5));
    // Modulation is relative to the carrier but switching is reported in dBm, so the carrier's
    // power is added: 33 - 59 = -26 dBm at 400 kHz.
    fields.push_back(power + SpectrumAt(-400).switchingDbc + n.Gaussian(0.5));
    fields.push_back(power + SpectrumAt(400).switchingDbc + n.Gaussian(0.5));
    fields.push_back(power - 0.2 - std::fabs(n.Gaussian(0.05)));
    fields.push_back(power + 0.2 + std::fabs(n.Gaussian(0.05)));
    fields.push_back(power + n.Gaussian(0.02));
}

void AddEgprsTx(TesterModel& model, const Uplink& uplink, int slot, std::vector<double>& fields)
{
    Noise& n = model.noise;
    const double power = SeenPower(model, uplink, slot);
    const double evm = 3.2 + std::fabs(UnitGaussian(UnitSeed(model.scenario), kKeyEvm, 0.5)) + n.Gaussian(0.15);
    const double rising = 2.8 + n.Gaussian(0.3);
    const double falling = 3.0 + n.Gaussian(0.3);
    fields.push_back(evm);
    // Peak, percentile, magnitude and phase figures all scale from the one rms draw, so a poor
    // burst looks poor in each: 3.2 % rms gives a peak near 9.3 %.
    fields.push_back(evm * 2.9 + n.Gaussian(0.4));
    fields.push_back(evm * 1.7 + n.Gaussian(0.2));
    fields.push_back(42.0 + n.Gaussian(1.0));
    fields.push_back(UnitFrequencyOffset(model, uplink) + n.Gaussian(6.0));
    fields.push_back(evm * 0.7 + n.Gaussian(0.1));
    fields.push_back(evm * 0.55 + n.Gaussian(0.05));
    fields.push_back(power);
    fields.push_back(rising > 0.0 && falling > 0.0 ? 1.0 : 0.0);
    fields.push_back(rising);
    fields.push_back(falling);
    fields.push_back(n.Gaussian(0.1));
    fields.push_back(0.1 + std::fabs(n.Gaussian(0.05)));
    fields.push_back(-40.0 + n.Gaussian(1.0));
    fields.push_back(power - 0.3 - std::fabs(n.Gaussian(0.05)));
    fields.push_back(power + 0.3 + std::fabs(n.Gaussian(0.05)));
    fields.push_back(static_cast<double>(slot + 1));
}

void AddSpectrum(TesterModel& model, const Uplink& uplink, int slot, bool switching, std::vector<double>& fields)
{
    const double power = SeenPower(model, uplink, slot);
    const double psk8Penalty = uplink.psk8 ? 3.0 : 0.0;
    for (int offset : kSpectrumOffsetsKHz) {
        const SpectrumRow& row = SpectrumAt(offset);
        // The carrier is the modulation spectrum's own reference, so its field holds just this
        // small noise around 0 dB; in a switching record the same field is the burst power.
        const double noise = offset == 0 ? model.noise.Gaussian(0.02) : model.noise.Gaussian(0.4);
        if (switching)
            fields.push_back(power + row.switchingDbc + noise);
        else
            fields.push_back(offset == 0 ? noise : row.modulationDbc + psk8Penalty + noise);
    }
}

}  // namespace

std::vector<double> MeasureRecord(TesterModel& model, ArrayKind kind, const Uplink& uplink)
{
    std::vector<double> fields;
    switch (kind) {
    case ArrayKind::GsmTx:
        AddGsmTx(model, uplink, fields);
        break;
    case ArrayKind::GsmPower:
        // Only the two power kinds look at uplink.present; without a burst they answer kNoBurstDbm
        // and draw no noise.
        fields.push_back(uplink.present ? SeenPower(model, uplink, 0) : kNoBurstDbm);
        break;
    case ArrayKind::EgprsTx:
        for (int slot = 0; slot < uplink.slots; ++slot)
            AddEgprsTx(model, uplink, slot, fields);
        break;
    case ArrayKind::EgprsPower: {
        std::vector<double> powers;
        for (int slot = 0; slot < uplink.slots; ++slot)
            powers.push_back(uplink.present ? SeenPower(model, uplink, slot) : kNoBurstDbm);
        double sum = 0.0;
        for (double p : powers)
            sum += p;
        fields.push_back(static_cast<double>(uplink.slots));
        // The mean is taken over the dBm figures: 30 and 20 give 25. The summary needs at least
        // one slot, for this division and for the two element searches.
        fields.push_back(sum / static_cast<double>(powers.size()));
        fields.push_back(*std::min_element(powers.begin(), powers.end()));
        fields.push_back(*std::max_element(powers.begin(), powers.end()));
        fields.push_back(static_cast<double>(model.state.expectedLevel));
        fields.push_back(0.0);
        fields.insert(fields.end(), powers.begin(), powers.end());
        break;
    }
    case ArrayKind::Modulation:
    case ArrayKind::Switching:
        for (int slot = 0; slot < uplink.slots; ++slot)
            AddSpectrum(model, uplink, slot, kind == ArrayKind::Switching, fields);
        break;
    }
    return fields;
}

double MeasureFrequencyError(TesterModel& model, const Uplink& uplink)
{
    return UnitFrequencyOffset(model, uplink) + model.noise.Gaussian(6.0);
}

double MeasurePeakPhaseError(TesterModel& model, const Uplink& /*uplink*/)
{
    return PhaseRms(model) * 3.2 + model.noise.Gaussian(0.3);
}

BerResult MeasureBer(TesterModel& model, long frames)
{
    const double level = model.DownlinkAtHandset();
    // Ten times the errors for each 3 dB below the sensitivity, up to 50 %: with a sensitivity of
    // -108 dBm, a level of -105 gives 0.24 %, -108 gives 2.4 and -111 gives 24.
    const double classII = std::min(50.0, 2.4 * std::pow(10.0, (model.scenario.sensitivityDbm - level) / 3.0));
    // Errors counted over the frames: class II has 78 bits a frame, class Ib 132.
    auto count = [&](double percent, double units) {
        const double expected = percent / 100.0 * units;
        // The scatter grows with the square root of the expected count, so more frames give a
        // steadier ratio. 100 frames at 2.4 % expect 187.2 errors in 7800 bits; 190 counted reads
        // 2.44 %. Rounding and the floor at 0 keep it a possible count.
        const double counted = std::max(0.0, std::round(expected + model.noise.Gaussian(std::sqrt(expected))));
        return units > 0.0 ? 100.0 * counted / units : 0.0;
    };
    const double n = static_cast<double>(frames);
    BerResult result;
    result.valid = true;
    result.classII = count(classII, n * 78.0);
    result.classIb = count(classII * 0.16, n * 132.0);
    result.erasure = count(std::min(100.0, classII * 0.05), n);
    return result;
}

long RxLevelReport(TesterModel& model)
{
    const double offset = UnitGaussian(UnitSeed(model.scenario), kKeyReceiver, 1.0);
    // A level of -110 dBm is report 0 and each dB is one step, rounded down: -84.6 dBm gives 25
    // before offset and noise.
    const double rxlev = std::floor(model.DownlinkAtHandset() + 110.0 + offset + model.noise.Gaussian(0.3));
    return static_cast<long>(std::clamp(rxlev, 0.0, 63.0));
}

std::string FormatRecord(const std::vector<double>& fields, int decimals)
{
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            text += ',';
        text += FormatFixed(fields[i], decimals);
    }
    return text;
}

std::vector<double> Combine(const std::vector<std::vector<double>>& records, bool maximum)
{
    if (records.empty())
        return {};
    std::vector<double> result = records.front();
    // The first record sets the width, so extra fields of a later one are ignored. The maximum
    // goes by signed value: -30 and 10 give 10.
    for (std::size_t r = 1; r < records.size(); ++r)
        for (std::size_t i = 0; i < result.size() && i < records[r].size(); ++i)
            result[i] = maximum ? std::max(result[i], records[r][i]) : result[i] + records[r][i];
    if (!maximum)
        for (double& value : result)
            value /= static_cast<double>(records.size());
    return result;
}

}  // namespace sim
