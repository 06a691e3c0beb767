/*
 * Turns divider words into the frequencies at which the oscillator can lock, and picks one. follow
 * must supply the plan and curves first; without a plan no word yields a lock point. wordWritten
 * computes the candidates, keeps them and locks at the one nearest to the running oscillator; a
 * later fastLock chooses again among the kept candidates, by the pre-tune. Both end in
 * lockNearest, which alone moves the oscillator, and tuningVoltage reads the curve where that left
 * it.
 */
#include "platform/board/analog/synthesizer_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace board {
namespace {

// 192,000,000 x 2^36 and 64 x 384,000,000: the word is K / (L - Q) in its
// bits 47 to 3, Q = 64 (S + 192 MHz / R) / N.
constexpr std::uint64_t kWordNumerator = 0xB71B000000000000ull;
constexpr std::uint64_t kWordLimit = 24'576'000'000ull;
constexpr std::uint64_t kReferenceHz = 192'000'000;
constexpr std::uint32_t kBandEdgesMhz[] = {4600, 5600};
// How far from the inverse's rounding a lock point's hertz may lie.
constexpr std::int64_t kRoundingHz = 2;

int bandOfMhz(std::uint32_t mhz) { return mhz < kBandEdgesMhz[0] ? 0 : mhz < kBandEdgesMhz[1] ? 1 : 2; }

// The curve's value at `mhz`, straight between its points, its ends beyond
// them.
double curveValue(const OscillatorCurve& curve, double mhz) {
    if (curve.values.empty() || curve.stepMhz == 0) return 0;
    const double place = (mhz - curve.firstMhz) / curve.stepMhz;
    // Must come before the cast below, as converting a negative double to an unsigned type is
    // undefined.
    if (place <= 0) return curve.values.front();
    const auto k = static_cast<std::size_t>(place);
    if (k + 1 >= curve.values.size()) return curve.values.back();
    // With points every 50 MHz from 3500, 3575 gives place 1.5, so the result is halfway between
    // values[1] and values[2].
    const double share = place - static_cast<double>(k);
    return curve.values[k] + share * (curve.values[k + 1] - curve.values[k]);
}

}  // namespace

std::optional<int> oscillatorBandOf(std::uint8_t registerByte) {
    // Each band code has exactly one of the three bits clear; 0x65 masks to 0x60, which is band 0.
    switch (registerByte & 0x70) {
        case 0x60: return 0;
        case 0x50: return 1;
        case 0x30: return 2;
        default: return std::nullopt;
    }
}

std::uint64_t synthesizerWordOf(std::uint64_t synthesizerHz, int n, int r) {
    if (n <= 0 || r <= 0) return 0;
    const std::uint64_t q = ((synthesizerHz + kReferenceHz / static_cast<std::uint64_t>(r)) << 6) /
                            static_cast<std::uint64_t>(n);
    // Keeps the divisor below from being zero or wrapping. At 3,566,700,000 Hz with R 4, N 9 gives
    // 3,614,700,000 / 9, above 384 MHz, so the answer is 0; N 10 still fits.
    if (q >= kWordLimit) return 0;
    return (kWordNumerator / (kWordLimit - q)) << 3;
}

// One entry per MHz, as the plan's rows hold them; the last row closes the
// plan and holds at its own start only.
void SynthesizerModel::follow(std::vector<DividerPlanRow> plan, std::array<OscillatorCurve, 3> curves) {
    entries_.clear();
    curves_ = std::move(curves);
    if (plan.empty()) return;
    firstMhz_ = plan.front().startMhz;
    // Rows must ascend for an entry's index to match its MHz. Rows starting at 3500 and 3503 give
    // three entries from the first and, if the second is the last, one more for 3503.
    for (std::size_t i = 0; i + 1 < plan.size(); ++i) {
        for (std::uint32_t mhz = plan[i].startMhz; mhz < plan[i + 1].startMhz; ++mhz) {
            entries_.push_back({plan[i].n, plan[i].r});
        }
    }
    entries_.push_back({plan.back().n, plan.back().r});
    for (std::vector<int>& dividers : dividersOfR_) dividers.clear();
    const auto [lowest, highest] =
        std::minmax_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.n < b.n; });
    lowestN_ = lowest->n;
    highestN_ = highest->n;
    for (const Entry& entry : entries_) {
        if (entry.r >= dividersOfR_.size()) continue;
        std::vector<int>& dividers = dividersOfR_[entry.r];
        if (std::find(dividers.begin(), dividers.end(), entry.n) == dividers.end()) dividers.push_back(entry.n);
    }
}

// The frequency a word stands for with N and R is perN x N - offset.
std::optional<SynthesizerModel::WordTerms> SynthesizerModel::termsOf(std::uint64_t word, int r) const {
    const auto divisor = static_cast<long double>(word >> 3);
    if (entries_.empty() || divisor == 0 || r <= 0 || static_cast<std::size_t>(r) >= dividersOfR_.size()) return std::nullopt;
    // Undoes synthesizerWordOf: word >> 3 is K / (L - Q), so Q is L - K / divisor, and Q / 64 is
    // the oscillator plus the offset, per unit of N.
    return WordTerms{(static_cast<long double>(kWordLimit) - kWordNumerator / divisor) / 64,
                     static_cast<long double>(kReferenceHz / static_cast<std::uint64_t>(r))};
}

std::vector<std::uint64_t> SynthesizerModel::lockPoints(std::uint64_t word, int r, int band) const {
    std::vector<std::uint64_t> points;
    const std::optional<WordTerms> terms = termsOf(word, r);
    if (!terms) return points;
    const auto [perN, offset] = *terms;
    const auto runsThere = [&](std::int64_t hz, int n) {
        // Negative hertz, and then MHz below the plan, are turned away before the unsigned cast
        // and subtraction could wrap them.
        if (hz < 0) return false;
        const auto mhz = static_cast<std::uint32_t>(hz / 1'000'000);
        if (mhz < firstMhz_ || mhz - firstMhz_ >= entries_.size() || bandOfMhz(mhz) != band) return false;
        const Entry& entry = entries_[mhz - firstMhz_];
        return entry.n == n && entry.r == r;
    };
    for (const int n : dividersOfR_[static_cast<std::size_t>(r)]) {
        const std::int64_t estimate = std::llround(perN * n - offset);
        std::optional<std::int64_t> found;
        for (std::int64_t hz = estimate - kRoundingHz; hz <= estimate + kRoundingHz && !found; ++hz) {
            // The integer divisions drop remainders, so the estimate may miss slightly; the lowest
            // neighbour that encodes back to exactly this word is taken.
            if (runsThere(hz, n) && synthesizerWordOf(static_cast<std::uint64_t>(hz), n, r) == word) found = hz;
        }
        // A word no driver of ours writes lands at its nearest hertz.
        if (!found && runsThere(estimate, n)) found = estimate;
        if (found) points.push_back(static_cast<std::uint64_t>(*found));
    }
    // The dividers stand in the order the plan first uses them, so the points need not come out
    // ascending.
    std::sort(points.begin(), points.end());
    return points;
}

std::vector<std::uint64_t> SynthesizerModel::rampStarts(std::uint64_t word, int r) const {
    std::vector<std::uint64_t> starts;
    const std::optional<WordTerms> terms = termsOf(word, r);
    if (!terms) return starts;
    const long double lowestHz = static_cast<long double>(firstMhz_) * 1e6;
    const long double highestHz = static_cast<long double>(firstMhz_ + entries_.size()) * 1e6;
    // N runs over the whole range, whether or not a row pairs it with R, and the band is not
    // checked. A perN of zero or less puts every hz below zero, so whatever passes the range test
    // is already ascending.
    for (int n = lowestN_; n <= highestN_; ++n) {
        const long double hz = terms->perN * n - terms->offset;
        if (hz >= lowestHz && hz < highestHz) starts.push_back(static_cast<std::uint64_t>(std::llround(hz)));
    }
    return starts;
}

std::optional<std::uint64_t> SynthesizerModel::wordWritten(std::uint64_t word, int r, int band) {
    // Replaces the candidates even when there are none, so fastLock cannot choose from an older
    // word.
    lockPoints_ = sweeping_ ? rampStarts(word, r) : lockPoints(word, r, band);
    return lockNearest(static_cast<double>(oscillatorHz_), band);
}

// The lock point whose place on the band's tuning curve is nearest to the
// pre-tune.
std::optional<std::uint64_t> SynthesizerModel::fastLock(std::uint8_t pretune, int band) {
    if (lockPoints_.empty() || band < 0 || band > 2) return std::nullopt;
    const OscillatorCurve& curve = curves_[static_cast<std::size_t>(band)];
    const auto distance = [&](std::uint64_t hz) {
        return std::abs(curveValue(curve, static_cast<double>(hz) / 1e6) - pretune);
    };
    const auto nearest = std::min_element(lockPoints_.begin(), lockPoints_.end(),
                                          [&](std::uint64_t a, std::uint64_t b) { return distance(a) < distance(b); });
    // This frequency is itself a candidate, at distance zero, so lockNearest picks it.
    return lockNearest(static_cast<double>(*nearest), band);
}

std::optional<double> SynthesizerModel::tuningVoltage() const {
    if (!lockedBand_) return std::nullopt;
    return curveValue(curves_[static_cast<std::size_t>(*lockedBand_)], static_cast<double>(oscillatorHz_) / 1e6);
}

std::optional<std::uint64_t> SynthesizerModel::lockNearest(double fromHz, int band) {
    if (lockPoints_.empty()) return std::nullopt;
    const auto distance = [fromHz](std::uint64_t hz) { return std::abs(static_cast<double>(hz) - fromHz); };
    const std::uint64_t locked = *std::min_element(
        lockPoints_.begin(), lockPoints_.end(), [&](std::uint64_t a, std::uint64_t b) { return distance(a) < distance(b); });
    // Below the first IF the unsigned difference would wrap, so the oscillator stays where it was.
    // A lock at 3,566,700,000 Hz answers 100,000,000.
    if (locked < kFirstIfHz) return std::nullopt;
    oscillatorHz_ = locked;
    if (band >= 0 && band <= 2) lockedBand_ = band;
    return locked - kFirstIfHz;
}

}  // namespace board
