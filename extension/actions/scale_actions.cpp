// The scales that follow receiver parameters: the level bar (its limit
// moves up by the attenuator's 30 dB while that is in), the tone-level bar
// around the tone threshold, the IF panorama below its reference level, the
// bandwidth display a quarter beyond the bandwidth on each side, and the
// digital-scan graph (zoomed below the level limit, or centred on 0 in
// difference mode).

#include <array>

#include "extension/actions/action_values.h"
#include "extension/actions/parameter_actions.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using namespace kernel;
using namespace actions;

// These names go to report together with the outcome of the routine they belong to.
constexpr OperationName kLevelLimitsNormalName{kExtensionSource, "Extension - actionSetLevelLimitsNormal"};
constexpr OperationName kLevelLimitsToneName{kExtensionSource, "Extension - actionSetLevelLimitsTone"};
constexpr OperationName kIfPanLimitsName{kExtensionSource, "Extension - actionSetIfPanLimits"};
constexpr OperationName kBandwidthName{kExtensionSource, "Extension - actionSetBandwidth"};
constexpr OperationName kRfPanValLimitName{kExtensionSource, "Extension - actionRfPanValLimit"};

// Parameters 229, 230, 231, 235, 236 and 251 each take three elements: the lower end, the upper
// end and a third value that differs by scale. Parameters 249 and 250 take the marks of the two
// level bars.
constexpr std::int16_t kBandwidthScale = 229;
constexpr std::int16_t kLevelScale = 230;
constexpr std::int16_t kToneLevelScale = 231;
constexpr std::int16_t kScanLevelScale = 235;
constexpr std::int16_t kScanSquelchScale = 236;
constexpr std::int16_t kLevelMarks = 249;
constexpr std::int16_t kToneLevelMarks = 250;
constexpr std::int16_t kPanoramaScale = 251;

constexpr std::int16_t kAttenuation = 30;
// The highest level mark lies 90 above the low end, so it stays inside this span; a smaller span
// or more marks would need checking against each other.
constexpr std::int16_t kLevelSpan = 98;
constexpr std::int16_t kToneHalfSpan = 16;
constexpr std::int16_t kZoomMargin = 10;

// The sum is formed as int and then cut to 16 bits without a check, so callers must keep it within
// -32768 to 32767.
std::int16_t sum(int a, int b) { return static_cast<std::int16_t>(a + b); }

// Sets the marks and ends of the level bar. With a low limit of -10 and the attenuator in, low
// becomes 20, the marks 30, 50, 70, 90 and 110, and the scale 20 to 118.
Result setLevelLimitsNormal() {
    std::int16_t low = 0;
    std::int16_t attenuatorIn = 0;
    if (const Result r = readInt16(PAR_BAR_LOW_LIMIT, 0, kDbMicrovolt, low); isFailure(r)) return r;
    if (const Result r = readInt16(PAR_ATTENUATOR_ACTIVE, 0, kNone, attenuatorIn); isFailure(r)) return r;
    // The attenuator value is used as a factor, 0 or 1, which is why the derived
    // PAR_ATTENUATOR_ACTIVE is read and not the setting itself.
    low = sum(low, kAttenuation * attenuatorIn);
    std::array<std::int16_t, 5> marks{};
    for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = sum(low, 20 * static_cast<int>(i) + 10);
    // Marks are placed and updated before the scale; if this fails, the scale keeps its old
    // values.
    if (const Result r = placeScale(kLevelMarks, std::span<const std::int16_t>(marks), kDbMicrovolt); isFailure(r)) {
        return r;
    }
    const std::array<std::int16_t, 3> scale{low, sum(low, kLevelSpan), low};
    return placeScale(kLevelScale, std::span<const std::int16_t>(scale), kDbMicrovolt);
}

Result setLevelLimitsTone() {
    std::int16_t threshold = 0;
    if (const Result r = readInt16(PAR_TONE_THRESHOLD, 0, kDbMicrovolt, threshold); isFailure(r)) return r;
    const std::int16_t low = sum(threshold, -kToneHalfSpan);
    std::array<std::int16_t, 9> marks{};
    // Nine marks 4 apart cover exactly twice the half span of 16, ends included, so these three
    // numbers have to change together. A threshold of 40 gives marks from 24 to 56 with the middle
    // one on 40.
    for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = sum(low, 4 * static_cast<int>(i));
    if (const Result r = placeScale(kToneLevelMarks, std::span<const std::int16_t>(marks), kDbMicrovolt);
        isFailure(r)) {
        return r;
    }
    const std::array<std::int16_t, 3> scale{low, sum(threshold, kToneHalfSpan), low};
    return placeScale(kToneLevelScale, std::span<const std::int16_t>(scale), kDbMicrovolt);
}

Result setIfPanLimits() {
    std::int16_t reference = 0;
    std::int16_t range = 0;
    if (const Result r = readInt16(PAR_IFPAN_REF_LEVEL, 0, kDbMicrovolt, reference); isFailure(r)) return r;
    if (const Result r = readInt16(PAR_IFPAN_RANGE, 0, kDbMicrovolt, range); isFailure(r)) return r;
    // The reference level is the top of the scale and the range is taken downwards from it:
    // reference 80 and range 60 give 20 to 80.
    const std::int16_t bottom = sum(reference, -range);
    const std::array<std::int16_t, 3> scale{bottom, reference, bottom};
    return placeScale(kPanoramaScale, std::span<const std::int16_t>(scale), kDbMicrovolt);
}

// Integer division truncates toward zero, as the display's limits expect
// (150 Hz gives -112..112).
Result setBandwidth() {
    // Held in 32 bits because a bandwidth in hertz can exceed what 16 bits hold.
    std::int32_t bandwidth = 0;
    if (const Result r = readInt32(PAR_BANDWIDTH, kHertz, bandwidth); isFailure(r)) return r;
    const std::int32_t quarter = bandwidth / 4;
    // Half and quarter are truncated separately, and truncation toward zero keeps both ends
    // symmetric: 15 Hz gives 7 + 3, so -10 to 10. The third value is the centre, 0.
    const std::array<std::int32_t, 3> scale{-bandwidth / 2 - quarter, bandwidth / 2 + quarter, 0};
    return placeScale(kBandwidthScale, std::span<const std::int32_t>(scale), kHertz);
}

// Outside difference mode the graph reaches down from the limit: limit 60 and range 40 give 20 to
// 60 with a third value of 10, the zoom margin below the bottom. In difference mode the limit has
// no effect, and a range of 40 gives -20 to 20 around 0.
Result setRfPanValLimit() {
    std::int16_t range = 0;
    std::int16_t limit = 0;
    std::int16_t differenceMode = 0;
    if (const Result r = readInt16(PAR_DSCAN_DISPLAY_RANGE, 0, kDbMicrovolt, range); isFailure(r)) return r;
    if (const Result r = readInt16(PAR_DSCAN_LEVEL_LIMIT, 0, kDbMicrovolt, limit); isFailure(r)) return r;
    if (const Result r = readInt16(PAR_DSCAN_DIFF_MODE, 0, kNone, differenceMode); isFailure(r)) return r;
    const std::int16_t bottom = sum(limit, -range);
    const std::array<std::int16_t, 3> scale =
        differenceMode == 0 ? std::array<std::int16_t, 3>{bottom, limit, sum(bottom, -kZoomMargin)}
                            : std::array<std::int16_t, 3>{static_cast<std::int16_t>(-range / 2),
                                                          static_cast<std::int16_t>(range / 2), 0};
    const std::span<const std::int16_t> values(scale);
    // Both scales receive the same values, and both are placed before either is updated. Whatever
    // the first update sets off therefore finds the two in agreement, which two calls of
    // placeScale would not ensure.
    if (const Result r = placeArray(kScanLevelScale, values, kDbMicrovolt); isFailure(r)) return r;
    if (const Result r = placeArray(kScanSquelchScale, values, kDbMicrovolt); isFailure(r)) return r;
    if (const Result r = update(kScanLevelScale, 0, 3); isFailure(r)) return r;
    return update(kScanSquelchScale, 0, 3);
}

}  // namespace

// As in the other actions below, instance and argument serve only the report, so the routine can
// be run without a real change, as at the start.
Result extension_actionSetLevelLimitsNormal(Instance instance, Argument argument) {
    return report(setLevelLimitsNormal(), kLevelLimitsNormalName, instance, argument);
}

Result extension_actionSetLevelLimitsTone(Instance instance, Argument argument) {
    return report(setLevelLimitsTone(), kLevelLimitsToneName, instance, argument);
}

Result extension_actionSetIfPanLimits(Instance instance, Argument argument) {
    return report(setIfPanLimits(), kIfPanLimitsName, instance, argument);
}

Result extension_actionSetBandwidth(Instance instance, Argument argument) {
    return report(setBandwidth(), kBandwidthName, instance, argument);
}

Result extension_actionRfPanValLimit(Instance instance, Argument argument) {
    return report(setRfPanValLimit(), kRfPanValLimitName, instance, argument);
}

}  // namespace extension
