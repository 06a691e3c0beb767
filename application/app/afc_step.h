#pragma once
// The arithmetic of one step of the automatic frequency control: whether
// the signal stands far enough above the noise to be followed, and the
// frequency a measured offset moves the receiver to.

#include <cstdint>

namespace application {

// The AFC follows a signal at least 3 dB (in 0.1 dB) above the noise.
inline constexpr std::int32_t kAfcMinimumSignalToNoise = 30;

// The signal-to-noise estimate in 0.1 dB of a corrected level: the noise
// is the thermal floor (-67 dBuV in 1 Hz) raised by the IF filter's noise
// bandwidth and the front end's noise value, all in 0.1 dB. The PEAK and
// FAST detectors (1, 2) read noise higher, so they need 10 dB more.
std::int32_t AfcSignalToNoise(std::int32_t level, std::int32_t noiseBandwidth, std::int32_t noiseValue,
                              std::int32_t detector);

// The frequency one AFC step tunes to from `frequency` with `offset` (Hz)
// measured in an IF bandwidth of `bandwidth` Hz: half the offset when it
// is more than a third of the bandwidth, else a quarter; rounded to the
// bandwidth's resolution and limited to the frequency range. An offset
// inside the dead band leaves the frequency as it is.
std::uint32_t AfcStepFrequency(std::uint32_t frequency, std::int32_t offset, std::int32_t bandwidth,
                               std::uint32_t minimum, std::uint32_t maximum);

}  // namespace application
