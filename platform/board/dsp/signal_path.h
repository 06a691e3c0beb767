#pragma once
// The signal at the receiver's tuned frequency, as the signal processors
// see it: the scene's carriers and noise, seen through a filter of a given
// bandwidth around the tuned frequency (or around a frequency near it).
// Levels are dBuV at the antenna input; the analog modules' gains between
// the antenna and a processor are the path's `gains()`, which the
// processors' programs add before they scale levels into their words.
//
// The front-end models tell the path where the receiver is tuned
// (`tune`); until one does, it is tuned to the receiver's power-on
// frequency, 100 MHz. Noise is drawn from a seeded generator, so a run
// gives the same readings every time.

#include <cstdint>
#include <vector>

#include "platform/board/dsp/path_gains.h"
#include "platform/board/dsp/signal_scene.h"
#include "platform/board/dsp/test_generator.h"

namespace board {

enum class Detector : std::uint8_t { average, peak, fast };

// What the demodulator and the modulation meters find at the tuned
// frequency.
struct ModulationReading {
    bool carrier;            // a carrier stands above the noise in the filter
    double offsetHz;         // of the strongest carrier from the tuned frequency
    double amDepth;          // 0 to 1
    double fmDeviationHz;    // peak
    double phaseDeviation;   // peak, radians
};

class SignalPath {
public:
    static constexpr std::uint64_t kPowerOnFrequencyHz = 100'000'000;

    explicit SignalPath(SignalScene scene = {});

    void tune(std::uint64_t frequencyHz) { tunedHz_ = frequencyHz; }
    std::uint64_t tunedFrequency() const { return tunedHz_; }
    const SignalScene& scene() const { return scene_; }
    void setScene(SignalScene scene);
    // The preselector's test generator, whose lines join the scene's
    // carriers while it is on.
    TestGenerator& testGenerator() { return testGenerator_; }
    PathGains& gains() { return gains_; }
    const PathGains& gains() const { return gains_; }

    // The level in a filter of `bandwidthHz` centred `offsetHz` from the
    // tuned frequency, as the detector shows it, with the noise's jitter.
    double level(double bandwidthHz, Detector detector, double offsetHz = 0);
    ModulationReading modulation(double bandwidthHz);
    // `count` spectrum values (dBuV per bin) over `spanHz` centred on the
    // tuned frequency; the bins are span / (count - 1) wide. `averaged`
    // spectra per value take the noise's spread down; `bias` moves the
    // noise by that many of its standard deviations (MIN and MAX traces).
    std::vector<double> spectrum(double spanHz, int count, int averaged, double bias);
    // Demodulated audio at `timeUs`: a sample in -1 to 1 for the
    // demodulation (the receiver's demodulation numbers: 0 FM, 1 AM,
    // 2 PULSE, 3 CW, 4 USB, 5 LSB, 6 IQ).
    double audioSample(double bandwidthHz, int demodulation, std::uint64_t timeUs);

    // A uniform draw in -1 to 1 from the path's generator.
    double jitter();

private:
    double carrierPower(const Carrier& carrier, double lowHz, double highHz, std::uint64_t timeUs) const;
    double noisePower(double bandwidthHz) const;
    const Carrier* strongest(double bandwidthHz, double* power, std::uint64_t timeUs) const;
    // The scene's carriers, with the test generator's lines near the tuned
    // frequency while it is on.
    const std::vector<Carrier>& allCarriers() const;

    SignalScene scene_;
    TestGenerator testGenerator_;
    mutable std::vector<Carrier> withGenerator_;
    mutable std::uint64_t generatorTunedHz_ = 0;
    PathGains gains_;
    std::uint64_t tunedHz_ = kPowerOnFrequencyHz;
    std::uint64_t noiseState_;
};

// 10 log10 of a power in uV^2, and back.
double toDbuv(double power);
double toPower(double dbuv);

}  // namespace board
