#pragma once
// The formats of the remote audio stream, one row per remote audio mode
// (0 to 13): the sample rate and channel count the IF signal processor is
// set to, the bits per sample sent (8: offset binary), the stream's bytes
// per second (descriptive only) and the size of one block, which is one
// frame of all channels or, in mode 13, one coded pair of speech frames.

#include <array>
#include <cstdint>

namespace romdata {

struct AudioModeRow {
    std::uint32_t samplesPerSecond;
    std::uint16_t bitsPerSample;
    std::uint16_t channels;
    std::uint32_t bytesPerSecond;
    std::uint8_t blockSize;
};

inline constexpr std::size_t kAudioModes = 14;
// The mode whose blocks are pairs of coded speech frames.
inline constexpr std::int16_t kSpeechAudioMode = 13;

extern const std::array<AudioModeRow, kAudioModes> kAudioModeTable;

}  // namespace romdata
