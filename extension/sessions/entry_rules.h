#pragma once
// The rules of a typed number: which parameter element the key that ends
// the entry sends it to, in which unit it was typed, whether it is applied
// at all, and the tuning raster that the frequency key snaps to.

#include <cstdint>
#include <optional>

#include "extension/core/state.h"

namespace extension::sessions {

namespace EntryKey {
inline constexpr std::int16_t decimalPoint = 46;
inline constexpr std::int16_t firstUnit = 279;   // MHz or s
inline constexpr std::int16_t secondUnit = 280;  // kHz or ms
inline constexpr std::int16_t enter = 320;
inline constexpr std::int16_t cancel = 321;
inline constexpr std::int16_t manualGain = 430;
inline constexpr std::int16_t squelch = 431;
inline constexpr std::int16_t tone = 432;
inline constexpr std::int16_t store = 445;
inline constexpr std::int16_t recall = 446;
inline constexpr std::int16_t knobLock = 448;
inline constexpr std::int16_t frequency = 449;
inline constexpr std::int16_t memory = 450;
inline constexpr std::int16_t antenna = 452;
}  // namespace EntryKey

// Bits of a grouping field's flag word that decide whether a typed value
// is applied.
namespace EntryFlag {
inline constexpr std::uint16_t always = 0x01;
inline constexpr std::uint16_t zeroByDecimalPoint = 0x10;
inline constexpr std::uint16_t zeroOnly = 0x20;
}  // namespace EntryFlag

enum class Replay : std::uint8_t { never, always, unlessAdjusting };

struct EntryTarget {
    std::int16_t parameter;  // kernel::kNone: nothing is placed
    std::uint16_t element;
    std::uint16_t flags;
    Replay replay;
    std::int16_t switchParameter;  // of a knob-adjust target, else kernel::kNone
};

EntryTarget entryTargetFor(std::int16_t endKey, const ExtensionState& state);

// The unit a number is typed in for a parameter of `parameterUnit`;
// kernel::kNone: the parameter's own.
std::int16_t entryUnitFor(std::int16_t parameterUnit, std::int16_t endKey);

struct Applying {
    bool applied;
    bool decimalPointMark;
};
Applying applyingOf(std::uint16_t flags, double entered, std::int16_t startKey);

// The frequency on the step raster, both in kHz; nothing when the step is 0
// or the nearest raster point lies below one step.
std::optional<double> snappedToRaster(double frequencyKHz, double stepKHz);

}  // namespace extension::sessions
