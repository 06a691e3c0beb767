// The digital scan's start, stop, centre and span kept in step: the start
// and stop rules keep a span of at least 100 kHz, the centre and span rules
// keep the start at or above 100 kHz and the stop at or below 3 GHz. The
// marker search copies the centre into the receive frequency, or the
// frequency into the centre, whose own rule then runs.
//
// The values are unsigned 32-bit Hz and halving rounds down. Where a
// minimum would reach below 0 Hz (a stop under 100 kHz, a centre under
// 100 kHz) the result is worked out in signed 64 bits and held at 0 Hz, so
// it cannot wrap round to about 4.29 GHz.

#include <algorithm>
#include <cstdint>

#include "extension/rules/rule_steps.h"
#include "extension/rules/rules.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using rules::RuleSteps;
using rules::RuleChange::chained;
using rules::RuleChange::kept;

constexpr std::uint32_t kMinimumSpan = 100'000;
constexpr std::uint32_t kLowestStart = 100'000;
constexpr std::uint32_t kHighestStop = 3'000'000'000;
constexpr std::uint32_t kHalfRange = 0x7FFF'FFFF;

// Whether centre + span / 2 lies above the top, also where the sum passes 32 bits.
bool reachesAboveTop(std::uint32_t center, std::uint32_t span) {
    return center + span / 2 > kHighestStop || center / 2 + span / 4 > kHalfRange;
}

std::uint32_t atLeastZero(std::int64_t hertz) { return static_cast<std::uint32_t>(std::max<std::int64_t>(hertz, 0)); }

void writeSpanAndCenter(RuleSteps& steps, std::uint32_t start, std::uint32_t span) {
    steps.write32(PAR_DSCAN_SPAN, 0, span, kept);
    steps.write32(PAR_DSCAN_CENTER, 0, start + span / 2, kept);
}

void writeStartAndStop(RuleSteps& steps, std::uint32_t start, std::uint32_t stop) {
    steps.write32(PAR_DSCAN_START, 0, start, kept);
    steps.write32(PAR_DSCAN_STOP, 0, stop, kept);
}

}  // namespace

std::int16_t rules_dscanStart(std::int16_t, const paramdb::DrainEvent*) {
    RuleSteps steps;
    const std::uint32_t start = steps.read32(PAR_DSCAN_START);
    const std::uint32_t stop = steps.read32(PAR_DSCAN_STOP);
    std::uint32_t span = stop - start;
    if (stop < start || span < kMinimumSpan) {
        span = kMinimumSpan;
        steps.write32(PAR_DSCAN_STOP, 0, start + kMinimumSpan, kept);
    }
    writeSpanAndCenter(steps, start, span);
    return steps.result();
}

std::int16_t rules_dscanStop(std::int16_t, const paramdb::DrainEvent* event) {
    RuleSteps steps;
    std::uint32_t start = steps.read32(PAR_DSCAN_START);
    const std::uint32_t stop = steps.read32(PAR_DSCAN_STOP);
    if (stop < start || stop - start < kMinimumSpan) {
        start = atLeastZero(std::int64_t{stop} - kMinimumSpan);
        steps.write32(PAR_DSCAN_START, 0, start, kept);
    }
    writeSpanAndCenter(steps, start, stop - start);
    if (!steps.failed()) steps.take(rules_sendAnswer(*event));
    return steps.result();
}

std::int16_t rules_dscanCenter(std::int16_t, const paramdb::DrainEvent*) {
    RuleSteps steps;
    const std::uint32_t center = steps.read32(PAR_DSCAN_CENTER);
    std::uint32_t span = steps.read32(PAR_DSCAN_SPAN);
    std::uint32_t stop = center + span / 2;
    if (reachesAboveTop(center, span)) {
        stop = kHighestStop;
        span = 2 * (kHighestStop - center);
        steps.write32(PAR_DSCAN_SPAN, 0, span, kept);
    }
    std::uint32_t start = center - span / 2;
    if (start < kLowestStart || center < span / 2) {
        start = kLowestStart;
        span = atLeastZero(2 * (std::int64_t{center} - kLowestStart));
        steps.write32(PAR_DSCAN_SPAN, 0, span, kept);
        stop = start + span;
    }
    writeStartAndStop(steps, start, stop);
    return steps.result();
}

std::int16_t rules_dscanSpan(std::int16_t, const paramdb::DrainEvent*) {
    RuleSteps steps;
    const std::uint32_t center = steps.read32(PAR_DSCAN_CENTER);
    const std::uint32_t span = steps.read32(PAR_DSCAN_SPAN);
    std::uint32_t stop = center + span / 2;
    if (reachesAboveTop(center, span)) {
        stop = kHighestStop;
        steps.write32(PAR_DSCAN_CENTER, 0, kHighestStop - span / 2, kept);
    }
    std::uint32_t start = stop - span;
    if (start < kLowestStart || stop < span) {
        start = kLowestStart;
        steps.write32(PAR_DSCAN_CENTER, 0, span / 2 + kLowestStart, kept);
        stop = start + span;
    }
    writeStartAndStop(steps, start, stop);
    return steps.result();
}

std::int16_t rules_markerSearch(std::int16_t, const paramdb::DrainEvent*) {
    RuleSteps steps;
    if (steps.read16(PAR_DSCAN_MARKER_SEARCH) == 0) {
        const std::uint32_t center = steps.read32(PAR_DSCAN_CENTER);
        steps.write32(PAR_FREQUENCY, 0, center, kept);
    } else {
        const std::uint32_t frequency = steps.read32(PAR_FREQUENCY);
        steps.write32(PAR_DSCAN_CENTER, 0, frequency, chained);
    }
    return steps.result();
}

}  // namespace extension
