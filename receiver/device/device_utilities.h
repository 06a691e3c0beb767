#pragma once
// Small operations of the receiver object that several callers share:
// finding a usable memory channel, looking an antenna path up by its name,
// exchanging the tuning contexts when the demodulation changes group, and
// a callback that does nothing.

#include <cstdint>

namespace receiver {

class CDevice;

// The memory channel answered when every channel holds settings.
inline constexpr std::int16_t kNoUsableChannel = -2;

// From the current memory channel upward, wrapping after the highest, the
// first channel that holds no settings (state 0 or 1); kNoUsableChannel
// when every channel holds settings. Works on the current receiver object.
std::int16_t FindFreeMemoryChannel();

// The antenna path whose stored name equals `name` (trailing blanks
// ignored on both sides, case-sensitive), or -1; a missing, empty or
// all-blank name finds nothing. The name's trailing blanks are cut off in
// the caller's buffer.
std::int16_t FindAntennaByName(const CDevice& device, char* name);

// Demodulation groups: 3, 4, 5 (CW, USB, LSB) and 0, 1, 2, 6 (FM, AM,
// PULSE, IQ). When the demodulation changes group, the frequency step and
// knob progression in use are kept as the old group's context and the new
// group's context is taken into use.
void SwitchTuningContext(CDevice& device, std::int32_t oldDemodulation, std::int32_t newDemodulation);

// A callback with no effect.
void NoOperation();

}  // namespace receiver
