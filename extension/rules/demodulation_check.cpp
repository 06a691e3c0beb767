// A demodulation proposed on the front panel is refused when the selected
// bandwidth is too wide for it: demodulations 0 to 2 always pass, CW (3) up
// to bandwidth index 5 (6 kHz), USB, LSB and IQ (4 to 6) up to index 3.
// Stepping on from the current demodulation into a refused one falls back
// to FM (0) with a notice that says why; any other refusal answers CW where
// the bandwidth allows it, else demodulation 2.

#include <array>
#include <cstring>
#include <string_view>

#include "extension/rules/rule_answers.h"
#include "extension/rules/rule_steps.h"
#include "extension/rules/rules.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using rules::RuleSteps;

constexpr std::int16_t kCw = 3;
constexpr std::int16_t kFirstDemodulation = 0;
constexpr std::int16_t kWidestWithoutCw = 2;
constexpr std::int16_t kWidestForSideband = 3;  // bandwidth index
constexpr std::int16_t kWidestForCw = 5;

constexpr std::size_t kNoticeBytes = 40;
constexpr std::array<std::uint8_t, kNoticeBytes> noticeText(std::string_view text) {
    std::array<std::uint8_t, kNoticeBytes> bytes{};
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
    return bytes;
}
constexpr std::array<std::uint8_t, kNoticeBytes> kNarrowBandwidthNotice =
    noticeText("BANDW.< 6KHZ REQUIRED FOR THIS MODUL.");

bool bandwidthAllows(std::int16_t demodulation, std::int16_t bandwidthIndex) {
    return bandwidthIndex <= kWidestForSideband || (bandwidthIndex <= kWidestForCw && demodulation <= kCw) ||
           demodulation <= kWidestWithoutCw;
}

}  // namespace

std::int16_t rules_checkDemodulation(std::int16_t, const paramdb::DrainEvent* event) {
    std::int16_t proposed = 0;
    std::memcpy(&proposed, event->value, sizeof proposed);
    RuleSteps steps;
    const std::int16_t current = steps.read16(PAR_DEMODULATION);
    const std::int16_t bandwidthIndex = steps.read16(PAR_BANDWIDTH_INDEX);
    if (steps.failed()) return steps.result();
    if (bandwidthAllows(proposed, bandwidthIndex)) return rules::answerCheck(*event, proposed, rules::kAccepted);
    if (proposed == current + 1) {
        steps.writeRun(PAR_NOTICE_TEXT, 0, 1, kNarrowBandwidthNotice, rules::RuleChange::shown);
        if (steps.failed()) return steps.result();
        return rules::answerCheck(*event, kFirstDemodulation, rules::kRefusedWithNotice);
    }
    const std::int16_t fallback = bandwidthIndex <= kWidestForCw ? kCw : kWidestWithoutCw;
    return rules::answerCheck(*event, fallback, rules::kRefused);
}

}  // namespace extension
