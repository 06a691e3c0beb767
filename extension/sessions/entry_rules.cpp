/*
 * Fixed tables and the shared extension state settle where a typed number goes and whether it
 * counts. The key that ends the entry picks a target, and a flag word decides on applying the
 * value. Units are found by range, and frequencies are snapped in whole hertz. Nothing here
 * changes the state; a unit or raster point that cannot be found comes back as kNone or an empty
 * optional.
 */
#include "extension/sessions/entry_rules.h"

#include <array>
#include <limits>

#include "paramdb/descriptors/receiver_parameters.h"

namespace extension::sessions {
namespace {

using kernel::kNone;

struct EndKeyRow {
    std::int16_t key;
    std::int16_t parameter;
    Replay replay;
    std::int16_t switchParameter;
};

constexpr std::array<EndKeyRow, 7> kEndKeys{{
    {EntryKey::manualGain, PAR_MGC_LEVEL, Replay::unlessAdjusting, PAR_GAIN_CONTROL_MODE},
    {EntryKey::squelch, PAR_SQUELCH_THRESHOLD, Replay::unlessAdjusting, PAR_SQUELCH_STATE},
    {EntryKey::tone, PAR_TONE_THRESHOLD, Replay::unlessAdjusting, PAR_TONE_STATE},
    {EntryKey::store, PAR_MEMORY_STORE, Replay::never, kNone},
    {EntryKey::recall, PAR_MEMORY_CHANNEL, Replay::always, kNone},
    {EntryKey::frequency, PAR_FREQUENCY, Replay::never, kNone},
    {EntryKey::memory, PAR_MEMORY_CHANNEL, Replay::never, kNone},
}};

constexpr std::uint16_t kApplyAlways = EntryFlag::always;

bool endsGroupingEdit(std::int16_t key) {
    return key == EntryKey::enter || key == EntryKey::firstUnit || key == EntryKey::secondUnit;
}

// Unit numbers: a range of the parameter's unit, the unit typed by
// default, and those of the two unit keys.
struct UnitRow {
    std::int16_t first;
    std::int16_t last;
    std::int16_t typed;
    std::int16_t withFirstUnitKey;
    std::int16_t withSecondUnitKey;
};

constexpr std::array<UnitRow, 5> kEntryUnits{{
    {4, 16, 12, 12, 11},   // frequency: MHz, kHz
    {32, 46, 37, 37, 37},  // level: dBµV
    {19, 31, 24, 24, 24},  // voltage: mV
    {47, 59, 53, 53, 52},  // time: s, ms
    {0, 2, 1, 1, 1},       // ratio
}};

// Hz of a value in kHz, rounded; nothing outside the 32-bit range.
std::optional<std::uint32_t> wholeHertz(double kiloHertz) {
    const double hertz = kiloHertz * 1000 + 0.5;
    // The negated test also turns away NaN, and it must precede the cast, which is undefined for a
    // double out of range.
    if (!(hertz >= 0 && hertz < static_cast<double>(std::numeric_limits<std::uint32_t>::max()))) return std::nullopt;
    return static_cast<std::uint32_t>(hertz);
}

}  // namespace

EntryTarget entryTargetFor(std::int16_t endKey, const ExtensionState& state) {
    for (const EndKeyRow& row : kEndKeys) {
        if (row.key == endKey) return {row.parameter, 0, kApplyAlways, row.replay, row.switchParameter};
    }
    // Only keys without a row in kEndKeys get here, so the squelch key keeps its own target even
    // during a grouping edit. Once stopGrpEditor has set groupEditParameter to kNone, ENTER and
    // the unit keys fall through to the knob's parameter.
    if (endsGroupingEdit(endKey) && state.groupEditParameter != kNone) {
        return {state.groupEditParameter, static_cast<std::uint16_t>(state.groupEditElement),
                static_cast<std::uint16_t>(state.groupEditFlags), Replay::never, kNone};
    }
    return {state.knobParameter, 0, kApplyAlways, Replay::never, kNone};
}

std::int16_t entryUnitFor(std::int16_t parameterUnit, std::int16_t endKey) {
    for (const UnitRow& row : kEntryUnits) {
        // Both bounds belong to the range: unit 10 gives 11 with the second unit key and 12 with
        // ENTER, while unit 17 is in no row and ends as kNone.
        if (parameterUnit < row.first || parameterUnit > row.last) continue;
        if (endKey == EntryKey::firstUnit) return row.withFirstUnitKey;
        if (endKey == EntryKey::secondUnit) return row.withSecondUnitKey;
        return row.typed;
    }
    return kNone;
}

Applying applyingOf(std::uint16_t flags, double entered, std::int16_t startKey) {
    // With flags 0x10, a zero begun with the decimal point is marked and applied; one begun with
    // another key is neither.
    const bool mark =
        (flags & EntryFlag::zeroByDecimalPoint) != 0 && entered == 0 && startKey == EntryKey::decimalPoint;
    const bool applied =
        (flags & EntryFlag::always) != 0 || ((flags & EntryFlag::zeroOnly) != 0 && entered == 0) || mark;
    return {applied, mark};
}

std::optional<double> snappedToRaster(double frequencyKHz, double stepKHz) {
    const std::optional<std::uint32_t> f = wholeHertz(frequencyKHz);
    const std::optional<std::uint32_t> s = wholeHertz(stepKHz);
    if (!f || !s || *s == 0) return std::nullopt;
    // Widened so that a frequency near the top of the range cannot wrap.
    const std::uint64_t r = (static_cast<std::uint64_t>(*f) + *s / 2) / *s * *s;
    // For 100.013 kHz on a 0.025 kHz step, (100013 + 12) / 25 * 25 gives 100025 Hz. A frequency of
    // 10 Hz rounds down to 0 on that raster and is refused here.
    if (r < *s) return std::nullopt;
    return static_cast<double>(r) / 1000;
}

}  // namespace extension::sessions
