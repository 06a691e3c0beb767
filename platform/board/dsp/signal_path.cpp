/*
 * Simulates what a receiver measures at its tuned frequency from a scene of carriers and noise.
 * Each measurement takes the carriers from allCarriers, sums or compares their power inside a
 * window with carrierPower, and sets that against noisePower; sums are made in linear power and
 * turned into dBuV at the end. Time decides which carriers are on: audioSample is given it, the
 * other measurements ask the host clock. All random parts come from one generator state that
 * jitter advances, so the order and number of calls shape the readings that follow.
 */
#include "platform/board/dsp/signal_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/ose/ose_host.h"

namespace board {
namespace {

// How far above its mean power each detector sees noise, and how much a
// reading jitters (dB) when noise fills the filter.
constexpr double kNoisePeakFactor = 3.5;
constexpr double kAverageJitterDb = 0.5;
constexpr double kFastJitterDb = 1.5;
// The spread of one spectrum value of pure noise, as a share of its power.
constexpr double kSpectrumSpread = 0.5;
constexpr double kBeatToneHz = 1000;
// How far from the tuned frequency the test generator's lines are looked
// at: wider than any filter or panorama span that measures them.
constexpr double kGeneratorWindowHz = 20e6;

// The 1 is added in 64 bits, so no seed gives a zero state, not even 0 or 0xFFFFFFFF. The
// generator in jitter could never leave zero.
std::uint64_t seedState(std::uint32_t seed) { return (std::uint64_t{seed} + 1) * 0x9E3779B97F4A7C15ull; }

double sine(double frequencyHz, std::uint64_t timeUs) {
    return std::sin(2 * std::numbers::pi * frequencyHz * static_cast<double>(timeUs) * 1e-6);
}

}  // namespace

// The floor keeps the logarithm finite: zero power reads as -300 dBuV.
double toDbuv(double power) { return 10 * std::log10(std::max(power, 1e-30)); }
double toPower(double dbuv) { return std::pow(10.0, dbuv / 10); }

// The seed is read from scene_, not from the parameter, which has been moved from by then; this
// relies on scene_ being declared before noiseState_.
SignalPath::SignalPath(SignalScene scene) : scene_(std::move(scene)), noiseState_(seedState(scene_.seed)) {}

void SignalPath::setScene(SignalScene scene) {
    scene_ = std::move(scene);
    noiseState_ = seedState(scene_.seed);
    // The tuned frequency may stay the same, so only emptying the list makes allCarriers build it
    // again from the new scene.
    withGenerator_.clear();
}

// The merged list is cached, as the measurements ask for it often, spectrum once per bin. The
// reference and pointers into the list last only until it is rebuilt or the scene changes.
const std::vector<Carrier>& SignalPath::allCarriers() const {
    if (!testGenerator_.isOn()) return scene_.carriers;
    if (generatorTunedHz_ != tunedHz_ || withGenerator_.empty()) {
        withGenerator_ = scene_.carriers;
        const std::vector<Carrier> lines = testGenerator_.linesNear(static_cast<double>(tunedHz_), kGeneratorWindowHz);
        withGenerator_.insert(withGenerator_.end(), lines.begin(), lines.end());
        generatorTunedHz_ = tunedHz_;
    }
    return withGenerator_;
}

// An xorshift64* step. The top 53 bits of the product, divided by 2^52, run from 0 to just under
// 2, so the result runs from -1 to just under 1.
double SignalPath::jitter() {
    noiseState_ ^= noiseState_ >> 12;
    noiseState_ ^= noiseState_ << 25;
    noiseState_ ^= noiseState_ >> 27;
    const std::uint64_t draw = noiseState_ * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(draw >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

// A carrier's power is spread evenly over its bandwidth; a carrier without
// bandwidth is a single line.
double SignalPath::carrierPower(const Carrier& carrier, double lowHz, double highHz, std::uint64_t timeUs) const {
    if (!carrier.onAt(timeUs)) return 0;
    const double power = toPower(carrier.levelDbuv);
    if (carrier.bandwidthHz <= 0) {
        // The upper edge is left out, so a line on the border of two neighbouring spectrum bins
        // counts in one of them only.
        return carrier.frequencyHz >= lowHz && carrier.frequencyHz < highHz ? power : 0;
    }
    const double low = std::max(lowHz, carrier.frequencyHz - carrier.bandwidthHz / 2);
    const double high = std::min(highHz, carrier.frequencyHz + carrier.bandwidthHz / 2);
    // The share is the overlap over the carrier's own width: a 10 kHz carrier with 4 kHz inside
    // the window gives 0.4 of its power. Without overlap, high is not above low.
    return high > low ? power * (high - low) / carrier.bandwidthHz : 0;
}

double SignalPath::noisePower(double bandwidthHz) const {
    // Noise power grows with bandwidth: a tenth of the scene's noise bandwidth holds a tenth of
    // the power, 10 dB less.
    return toPower(scene_.noiseDbuv) * bandwidthHz / scene_.noiseBandwidthHz;
}

const Carrier* SignalPath::strongest(double bandwidthHz, double* power, std::uint64_t timeUs) const {
    const double centre = static_cast<double>(tunedHz_);
    const Carrier* found = nullptr;
    *power = 0;
    for (const Carrier& carrier : allCarriers()) {
        const double inside = carrierPower(carrier, centre - bandwidthHz / 2, centre + bandwidthHz / 2, timeUs);
        // The strict comparison leaves null when no carrier has power in the filter, and keeps the
        // first of equals.
        if (inside > *power) {
            *power = inside;
            found = &carrier;
        }
    }
    return found;
}

double SignalPath::level(double bandwidthHz, Detector detector, double offsetHz) {
    const std::uint64_t timeUs = ose::host::now_us();
    const double centre = static_cast<double>(tunedHz_) + offsetHz;
    double carriers = 0;
    for (const Carrier& carrier : allCarriers()) {
        double power = carrierPower(carrier, centre - bandwidthHz / 2, centre + bandwidthHz / 2, timeUs);
        // The envelope peaks at 1 + depth in voltage, hence the square in power: a depth of 0.5
        // gives 2.25, about 3.5 dB more.
        if (detector == Detector::peak && carrier.modulation == Modulation::am) power *= std::pow(1 + carrier.depth, 2);
        carriers += power;
    }
    double noise = noisePower(bandwidthHz);
    // Taken before the peak factor raises the noise. With carriers at 99 times the noise the share
    // is 0.01, so a strong signal reads almost steadily.
    const double noiseShare = noise / (noise + carriers);
    if (detector == Detector::peak) noise *= kNoisePeakFactor;
    const double spread = detector == Detector::fast ? kFastJitterDb : kAverageJitterDb;
    return toDbuv(carriers + noise) + jitter() * spread * noiseShare;
}

ModulationReading SignalPath::modulation(double bandwidthHz) {
    double power = 0;
    const Carrier* carrier = strongest(bandwidthHz, &power, ose::host::now_us());
    // A carrier must stand above the filter's noise to be reported; a wider filter lets in more
    // noise and can hide a weak one.
    if (carrier == nullptr || power <= noisePower(bandwidthHz)) {
        // Noise alone moves the meters at random.
        return {false, jitter() * bandwidthHz / 4, std::abs(jitter()), std::abs(jitter()) * bandwidthHz / 4,
                std::abs(jitter()) * std::numbers::pi};
    }
    ModulationReading reading{true, carrier->frequencyHz - static_cast<double>(tunedHz_), 0, 0, 0};
    switch (carrier->modulation) {
        case Modulation::am:
            reading.amDepth = carrier->depth;
            break;
        case Modulation::fm:
            reading.fmDeviationHz = carrier->deviation;
            // Phase deviation is frequency deviation over tone: 3,000 Hz at a 1,000 Hz tone is 3
            // radians. The PM case goes the other way.
            reading.phaseDeviation = carrier->deviation / carrier->toneHz;
            break;
        case Modulation::pm:
            reading.fmDeviationHz = carrier->deviation * carrier->toneHz;
            reading.phaseDeviation = carrier->deviation;
            break;
        default:
            break;
    }
    return reading;
}

std::vector<double> SignalPath::spectrum(double spanHz, int count, int averaged, double bias) {
    const std::uint64_t timeUs = ose::host::now_us();
    std::vector<double> values(static_cast<std::size_t>(std::max(count, 0)));
    // One value has no bin width, since count - 1 would be 0, so it returns as 0.
    if (count < 2) return values;
    const double bin = spanHz / (count - 1);
    const double noise = noisePower(bin);
    const double spread = kSpectrumSpread / std::sqrt(std::max(averaged, 1));
    // An odd count puts a bin exactly on the tuned frequency: of 401 values, index 200.
    const int centreIndex = (count - 1) / 2;
    for (int k = 0; k < count; ++k) {
        const double f = static_cast<double>(tunedHz_) + (k - centreIndex) * bin;
        // The floor of 0.05 keeps a strongly negative bias from taking the noise to zero or below.
        double power = noise * std::max(0.05, 1 + spread * (jitter() + bias));
        for (const Carrier& carrier : allCarriers()) power += carrierPower(carrier, f - bin / 2, f + bin / 2, timeUs);
        values[static_cast<std::size_t>(k)] = toDbuv(power);
    }
    return values;
}

double SignalPath::audioSample(double bandwidthHz, int demodulation, std::uint64_t timeUs) {
    double power = 0;
    const Carrier* carrier = strongest(bandwidthHz, &power, timeUs);
    const double noise = noisePower(bandwidthHz);
    // The root turns a power share into an amplitude share: a carrier at 99 times the noise leaves
    // 0.1.
    const double noiseShare = std::sqrt(noise / (noise + power));
    double signal = 0;
    if (carrier != nullptr) {
        const double offset = carrier->frequencyHz - static_cast<double>(tunedHz_);
        switch (demodulation) {
            case 0:
                if (carrier->modulation == Modulation::fm || carrier->modulation == Modulation::pm) {
                    const double deviation = carrier->modulation == Modulation::fm
                                                 ? carrier->deviation
                                                 : carrier->deviation * carrier->toneHz;
                    // Loudness follows how much of the filter the deviation fills: 3 kHz in a 12
                    // kHz filter gives 0.5, and 1 is the limit.
                    signal = std::min(1.0, 2 * deviation / bandwidthHz) * sine(carrier->toneHz, timeUs);
                }
                break;
            case 1:
            case 2:
                if (carrier->modulation == Modulation::am) signal = carrier->depth * sine(carrier->toneHz, timeUs);
                break;
            case 6:
                signal = 0.5 * sine(offset, timeUs);
                break;
            default:
                // CW, USB and LSB, and numbers not listed, land here: a carrier 300 Hz off is
                // heard at 1,300 Hz.
                signal = 0.5 * sine(std::abs(offset) + kBeatToneHz, timeUs);
                break;
        }
    }
    // Without a carrier the share is 1, so only noise of up to half scale remains.
    return signal * (1 - noiseShare) + 0.5 * noiseShare * jitter();
}

}  // namespace board
