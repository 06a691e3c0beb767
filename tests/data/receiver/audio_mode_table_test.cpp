// The remote audio modes: after the silent mode 0, four 16-bit and 8-bit
// stereo and mono formats at each of 32000, 16000 and 8000 samples per
// second, whose bytes per second and block sizes follow from the format,
// and the coded-speech mode, one 65-byte block per 320 samples.

#include "data/receiver/audio_mode_table.h"

#include <gtest/gtest.h>

namespace romdata {
namespace {

TEST(AudioModeTableTest, PcmRowsFollowFromTheirFormatAndSpeechFromItsBlocks) {
    EXPECT_EQ(kAudioModeTable[0].samplesPerSecond, 0u);
    EXPECT_EQ(kAudioModeTable[0].blockSize, 0u);
    constexpr std::uint32_t kRates[] = {32000, 16000, 8000};
    for (std::size_t mode = 1; mode <= 12; ++mode) {
        const AudioModeRow& row = kAudioModeTable[mode];
        const std::size_t format = (mode - 1) % 4;  // 16-bit stereo, 16-bit mono, 8-bit stereo, 8-bit mono
        EXPECT_EQ(row.samplesPerSecond, kRates[(mode - 1) / 4]) << mode;
        EXPECT_EQ(row.bitsPerSample, format < 2 ? 16 : 8) << mode;
        EXPECT_EQ(row.channels, format % 2 == 0 ? 2 : 1) << mode;
        EXPECT_EQ(row.blockSize, row.bitsPerSample / 8 * row.channels) << mode;
        EXPECT_EQ(row.bytesPerSecond, row.samplesPerSecond * row.blockSize) << mode;
    }
    const AudioModeRow& speech = kAudioModeTable[kSpeechAudioMode];
    EXPECT_EQ(speech.samplesPerSecond, 8000u);
    EXPECT_EQ(speech.bitsPerSample, 16);
    EXPECT_EQ(speech.channels, 1);
    EXPECT_EQ(speech.blockSize, 65);
    EXPECT_EQ(speech.bytesPerSecond, speech.samplesPerSecond / 320 * speech.blockSize);
}

}  // namespace
}  // namespace romdata
