#pragma once
// The knob session's editors, which the knob keys switch and the grouping
// editor parks while a grouping edits and gives back afterwards.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension::sessions {

namespace TuningMode {
inline constexpr std::int16_t locked = 0;
inline constexpr std::int16_t frequency = 1;
inline constexpr std::int16_t memory = 2;
inline constexpr std::int16_t antennaTable = 3;
}  // namespace TuningMode

struct Knob {
    std::int16_t editor;
    std::int16_t parameter;
    std::int16_t tuningMode;
    std::int16_t entryUnits;  // screen parameter 243 while the knob runs
    std::int16_t knobMode;    // 1: the controller gives the knob its progression
};

inline constexpr Knob kFrequencyTuning{6, PAR_FREQUENCY, TuningMode::frequency, 1, 1};
inline constexpr Knob kMemoryStepping{5, PAR_MEMORY_CHANNEL, TuningMode::memory, 0, 0};
inline constexpr Knob kAntennaStepping{7, PAR_ANTENNA_TABLE_INDEX, TuningMode::antennaTable, 0, 0};

// Screen parameter: the unit keys the entry window offers (0 none, 1
// frequency units, 2 time units).
inline constexpr std::int16_t kUnitKeysOffered = 243;

// Stops a running knob session; the knob's parameter stays recorded.
kernel::Result stopKnob();
// Tells the controller the knob's mode, starts the knob's editor and
// records it as the knob session.
kernel::Result startKnob(const Knob& knob);

}  // namespace extension::sessions
