#pragma once
// FRONTEND 1's synthesizer as the signal reaching the antenna sees it: the
// frequency its oscillator locks at, and so the receive frequency (the
// oscillator less the first IF).
//
// The module is given the reference divider R and the oscillator band
// (register 3) and a 48-bit word (registers 5 and 4), but not the feedback
// divider N: a word locks the loop wherever the oscillator, divided by N,
// meets it, and for one word and R that can happen at several N, hundreds
// of MHz apart. Which of these lock points the oscillator settles at
// depends on where it comes from, as with the real loop:
//  - a new word pulls the running oscillator to the lock point nearest to
//    it (a small step of the driver keeps N and moves a few MHz);
//  - with the fast-lock bit set (a large step), the oscillator first runs
//    where its pre-tune voltage (DAC channel 0) puts it on the band's
//    tuning curve and then locks at the lock point nearest to that.
// The lock points of a word are those of the divider plan, the rows
// {start MHz, N, R} that hold from their start up to the next row's, which
// the board is given: for each N the plan runs with R, the oscillator
// frequency whose word is this one, where the plan runs that N and R in
// that band (band 0 below 4,600 MHz, band 1 below 5,600 MHz, band 2
// above).
//
// In sweep mode (register 0's sweep bit) the word is the divider ratio at
// the start of a ramp, the same ratio a word of the oscillator frequency
// there would carry, but N and R come from the sweep's own coarse plan, not
// from the divider plan: the ramp's start is taken at every N of the plan's
// range with R, and the oscillator goes to the one of these that a word or
// the pre-tune picks as above. From there the ramp (register 1) carries it
// up while the IF processor takes its trace, each point as the oscillator
// passes it (IfProgram).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace board {

struct DividerPlanRow {
    std::uint16_t startMhz;
    std::uint16_t n;
    std::uint16_t r;
};

// An oscillator band's tuning curve: the pre-tune value that puts the
// oscillator at firstMhz + k x stepMhz is values[k].
struct OscillatorCurve {
    std::uint16_t firstMhz = 0;
    std::uint16_t stepMhz = 0;
    std::vector<std::uint8_t> values;
};

inline constexpr std::uint64_t kFirstIfHz = 3'466'700'000;

// The oscillator band of register 3's band code (bits 6 to 4 of its byte
// before the register number); none for another code.
std::optional<int> oscillatorBandOf(std::uint8_t registerByte);

// The word that locks the oscillator at `synthesizerHz` with N and R.
std::uint64_t synthesizerWordOf(std::uint64_t synthesizerHz, int n, int r);

class SynthesizerModel {
public:
    static constexpr std::uint64_t kPowerOnSynthesizerHz = 100'000'000 + kFirstIfHz;

    void follow(std::vector<DividerPlanRow> plan, std::array<OscillatorCurve, 3> curves);
    bool following() const { return !entries_.empty(); }

    // The oscillator frequencies (Hz) at which the word locks with R in
    // the band, lowest first.
    std::vector<std::uint64_t> lockPoints(std::uint64_t word, int r, int band) const;
    // Sweep mode: the oscillator frequencies (Hz) at which a ramp of this
    // starting word starts with R, one for each N of the plan's range that
    // puts it within the plan, lowest first.
    std::vector<std::uint64_t> rampStarts(std::uint64_t word, int r) const;

    // Each answers the receive frequency when the oscillator has locked
    // (again), or none when it stays where it was.
    std::optional<std::uint64_t> wordWritten(std::uint64_t word, int r, int band);
    std::optional<std::uint64_t> fastLock(std::uint8_t pretune, int band);
    void sweepMode(bool on) { sweeping_ = on; }

    std::uint64_t synthesizerHz() const { return oscillatorHz_; }
    // Once the oscillator has locked, the loop holds its tuning voltage
    // where the oscillator needs it: the band's tuning curve at the
    // oscillator's frequency, in pre-tune steps. None before the first lock.
    std::optional<double> tuningVoltage() const;

private:
    struct Entry {
        std::uint16_t n;
        std::uint16_t r;
    };
    // A word with R stands for perN x N - offset Hz at each N.
    struct WordTerms {
        long double perN;
        long double offset;
    };

    std::optional<WordTerms> termsOf(std::uint64_t word, int r) const;

    std::optional<std::uint64_t> lockNearest(double fromHz, int band);

    std::vector<Entry> entries_;  // one per MHz from firstMhz_
    std::array<std::vector<int>, 16> dividersOfR_{};  // the N the plan runs with each R
    std::uint32_t firstMhz_ = 0;
    std::uint16_t lowestN_ = 0;
    std::uint16_t highestN_ = 0;
    std::array<OscillatorCurve, 3> curves_{};
    std::vector<std::uint64_t> lockPoints_;
    std::uint64_t oscillatorHz_ = kPowerOnSynthesizerHz;
    std::optional<int> lockedBand_;
    bool sweeping_ = false;
};

}  // namespace board
