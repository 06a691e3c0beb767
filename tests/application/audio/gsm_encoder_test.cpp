// The speech encoder: silence from the reset state, the bit layout of a
// block of two frames, and on voiced-like input that its parameters stay
// within their widths, that coding is deterministic from reset, and that
// the long-term predictor, whose correlation runs on the simulated
// communication processor, finds the pitch period.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "application/audio/gsm_encoder.h"
#include "dsp/dsp_fixture.h"

namespace application {
namespace {

constexpr std::array<std::uint32_t, 8> kLarWidths{6, 6, 5, 5, 4, 4, 3, 3};

// The widths of a frame's parameters in their order in a block.
std::vector<std::pair<std::int16_t, std::uint32_t>> fieldsOf(const GsmFrameParameters& frame) {
    std::vector<std::pair<std::int16_t, std::uint32_t>> fields;
    for (std::size_t i = 0; i < 8; ++i) fields.emplace_back(frame.LARc[i], kLarWidths[i]);
    for (std::size_t k = 0; k < 4; ++k) {
        fields.emplace_back(frame.Nc[k], 7);
        fields.emplace_back(frame.bc[k], 2);
        fields.emplace_back(frame.Mc[k], 2);
        fields.emplace_back(frame.xmaxc[k], 6);
        for (std::size_t i = 0; i < 13; ++i) fields.emplace_back(frame.xMc[k * 13 + i], 3);
    }
    return fields;
}

// Reads `width` bits from `position` on, least significant bit first.
std::int16_t bitsAt(const std::vector<std::uint8_t>& block, std::uint32_t position, std::uint32_t width) {
    std::int16_t value = 0;
    for (std::uint32_t bit = 0; bit < width; ++bit, ++position) {
        if ((block[position / 8] >> (position % 8) & 1) != 0) value = static_cast<std::int16_t>(value | 1 << bit);
    }
    return value;
}

// A frame set with every field distinct within its width.
GsmFrameParameters countingFrame(std::int16_t seed) {
    GsmFrameParameters frame;
    const auto put = [](std::int16_t value, std::uint32_t width) {
        return static_cast<std::int16_t>(value & ((1 << width) - 1));
    };
    std::int16_t next = seed;
    for (std::size_t i = 0; i < 8; ++i) frame.LARc[i] = put(next++, kLarWidths[i]);
    for (std::size_t k = 0; k < 4; ++k) {
        frame.Nc[k] = put(next++, 7);
        frame.bc[k] = put(next++, 2);
        frame.Mc[k] = put(next++, 2);
        frame.xmaxc[k] = put(next++, 6);
        for (std::size_t i = 0; i < 13; ++i) frame.xMc[k * 13 + i] = put(next++, 3);
    }
    return frame;
}

// Voiced-like input: a decaying oscillation restarted every `period`
// samples, so that the residual carries a pulse per period.
std::vector<std::int16_t> voiced(std::size_t frames, int period, double amplitude) {
    std::vector<std::int16_t> samples;
    for (std::size_t n = 0; n < frames * kSpeechFrameSamples; ++n) {
        const double t = static_cast<double>(static_cast<int>(n) % period);
        samples.push_back(static_cast<std::int16_t>(amplitude * std::exp(-t / 12.0) * std::cos(t * 0.9)));
    }
    return samples;
}

// Codes the samples with an encoder from reset. The signal-processing
// area holds one correlation job and is never given back while the
// firmware runs; between encoders here it is, as at a new start.
std::vector<GsmFrameParameters> encode(const std::vector<std::int16_t>& samples) {
    modules::CpmDspState.nextFree = modules::CpmDspState.areaBase;
    modules::CpmDspState.count = 0;
    CGsmEncoder encoder;
    encoder.SetUpDsp();
    std::vector<GsmFrameParameters> frames;
    for (std::size_t start = 0; start + kSpeechFrameSamples <= samples.size(); start += kSpeechFrameSamples) {
        encoder.EncodeFrame(samples.data() + start, frames.emplace_back());
    }
    return frames;
}

bool operator==(const GsmFrameParameters& a, const GsmFrameParameters& b) {
    return a.LARc == b.LARc && a.Nc == b.Nc && a.bc == b.bc && a.Mc == b.Mc && a.xmaxc == b.xmaxc && a.xMc == b.xMc;
}

class GsmEncoderTest : public modules::testing::DspTest {};

TEST_F(GsmEncoderTest, SilenceFromResetHasTheShortestLagAndNoGain) {
    inReceiver([] {
        const std::vector<GsmFrameParameters> frames = encode(std::vector<std::int16_t>(kSpeechFrameSamples, 0));
        ASSERT_EQ(frames.size(), 1u);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(frames[0].Nc[k], 40) << k;
            EXPECT_EQ(frames[0].bc[k], 0) << k;
        }
    });
}

TEST_F(GsmEncoderTest, TwoFramesFillTheBlockBitByBitFromByteZeroUp) {
    const GsmFrameParameters a = countingFrame(1);
    GsmFrameParameters b = countingFrame(7);
    b.LARc[0] = 0x2A;
    std::vector<std::uint8_t> block(kSpeechPairBytes, 0xFF);  // both halves overwrite what was there
    CGsmEncoder::PackFirstFrame(block.data(), a);
    CGsmEncoder::PackSecondFrame(block.data(), b);
    EXPECT_EQ(block[32] >> 4, 0xA) << "frame B's first four bits in the high half of byte 32";
    EXPECT_EQ(block[33] & 0x03, 0b10) << "and its next two in byte 33";
    EXPECT_EQ(block[0], (a.LARc[0] | a.LARc[1] << 6) & 0xFF);
    std::uint32_t position = 0;
    for (const GsmFrameParameters* frame : std::initializer_list<const GsmFrameParameters*>{&a, &b}) {
        for (const auto& [value, width] : fieldsOf(*frame)) {
            EXPECT_EQ(bitsAt(block, position, width), value) << "bit " << position;
            position += width;
        }
    }
    EXPECT_EQ(position, 520u);
}

TEST_F(GsmEncoderTest, TheFirstFrameLeavesTheSecondHalfToTheSecond) {
    std::vector<std::uint8_t> block(kSpeechPairBytes, 0);
    CGsmEncoder::PackSecondFrame(block.data(), countingFrame(3));
    const std::vector<std::uint8_t> second(block.begin() + 33, block.end());
    CGsmEncoder::PackFirstFrame(block.data(), countingFrame(5));
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 33, block.end()), second);
    EXPECT_EQ(block[32] & 0xF0, 0) << "byte 32 is assigned; the second frame completes it";
}

TEST_F(GsmEncoderTest, CodedParametersStayWithinTheirWidthsAndRepeatFromReset) {
    inReceiver([] {
        std::vector<std::int16_t> noise;
        std::uint32_t state = 1;
        for (std::size_t n = 0; n < 6 * kSpeechFrameSamples; ++n) {
            state = state * 1'103'515'245u + 12'345u;
            noise.push_back(static_cast<std::int16_t>(state >> 16));
        }
        const std::vector<std::int16_t> inputs[] = {voiced(6, 57, 3000.0), voiced(6, 57, 32767.0), noise};
        for (const std::vector<std::int16_t>& samples : inputs) {
            const std::size_t input = static_cast<std::size_t>(&samples - inputs);
            const std::vector<GsmFrameParameters> first = encode(samples);
            const std::vector<GsmFrameParameters> second = encode(samples);
            ASSERT_EQ(first.size(), 6u);
            for (std::size_t f = 0; f < first.size(); ++f) {
                EXPECT_TRUE(first[f] == second[f]) << "input " << input << " frame " << f;
                for (const auto& [value, width] : fieldsOf(first[f])) {
                    EXPECT_GE(value, 0);
                    EXPECT_LT(value, 1 << width);
                }
                for (std::int16_t lag : first[f].Nc) {
                    EXPECT_GE(lag, 40);
                    EXPECT_LE(lag, 120);
                }
            }
        }
    });
}

// With a pitch period of 97 samples the predictor takes its lag from the
// previous period: result j of the correlation job is lag 120 - j, so a
// lag read the wrong way round would come out as 63.
TEST_F(GsmEncoderTest, TheLongTermPredictorFindsThePitchPeriod) {
    inReceiver([] {
        const std::vector<GsmFrameParameters> frames = encode(voiced(8, 97, 12000.0));
        int predicted = 0;
        for (std::size_t f = 2; f < frames.size(); ++f) {
            for (std::size_t k = 0; k < 4; ++k) {
                if (frames[f].bc[k] < 2) continue;
                ++predicted;
                EXPECT_EQ(frames[f].Nc[k], 97) << "frame " << f << " sub-segment " << k;
            }
        }
        EXPECT_GE(predicted, 8);
    });
}

// The coded blocks of a fixed input: voiced-like speech under a little
// seeded noise, twenty frames into ten blocks, pinned by their bytes'
// 64-bit FNV-1a hash, so that a faster encoder is known to code the same.
TEST_F(GsmEncoderTest, TheBlocksOfAFixedInputStayAsTheyWere) {
    std::vector<std::int16_t> samples = voiced(20, 57, 9000);
    std::uint32_t state = 12345;
    for (std::int16_t& sample : samples) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<std::int16_t>(sample + static_cast<std::int16_t>((state >> 16) % 401) - 200);
    }
    std::uint64_t hash = 0xCBF29CE484222325ull;
    inReceiver([&] {
        const std::vector<GsmFrameParameters> frames = encode(samples);
        ASSERT_EQ(frames.size(), 20u);
        for (std::size_t f = 0; f < frames.size(); f += 2) {
            std::vector<std::uint8_t> block(kSpeechPairBytes, 0);
            CGsmEncoder::PackFirstFrame(block.data(), frames[f]);
            CGsmEncoder::PackSecondFrame(block.data(), frames[f + 1]);
            for (const std::uint8_t byte : block) hash = (hash ^ byte) * 0x100000001B3ull;
        }
    });
    EXPECT_EQ(hash, 0xD43CD56201E978B2ull);
}

}  // namespace
}  // namespace application
