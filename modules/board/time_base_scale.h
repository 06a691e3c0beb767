#pragma once
// The factors between the processor's time base and microseconds, and the
// short waits that spin on the time base.

#include <cstdint>

namespace modules {

inline constexpr std::uint32_t kTimeBaseFrequencyHz = 1'611'776;

// MicrosecondsPerTick := (10^6 << 32) / f and TicksPerMicrosecond :=
// (f << 32) / 10^6, both truncated (32.32 fixed point).
void SetTimeBaseScale(std::uint32_t frequency);

// Time-base ticks in `microseconds`, the product with TicksPerMicrosecond
// truncated to whole ticks.
std::uint64_t TicksIn(std::uint32_t microseconds);

// Busy waits: the caller keeps the processor until the time base has moved
// on by the ticks of `microseconds`, counted from `start` (a time-base
// reading) or from the call.
void SpinUntil(std::uint64_t start, std::uint32_t microseconds);
void SpinTicks(std::uint64_t start, std::uint64_t ticks);
void SpinFor(std::uint32_t microseconds);

}  // namespace modules
