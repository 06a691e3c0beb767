// Two coded frames in one 65-byte block: frame A in bits 0 to 259, frame
// B in bits 260 to 519, bits counted from the least significant bit of
// byte 0 upwards, every parameter least significant bit first.

#include <algorithm>
#include <array>

#include "application/audio/gsm_encoder.h"

namespace application {
namespace {

constexpr std::uint32_t kFrameBits = 260;
constexpr std::size_t kSharedByte = 32;
constexpr std::array<std::uint32_t, 8> kLarWidths{6, 6, 5, 5, 4, 4, 3, 3};
constexpr std::uint32_t kLagWidth = 7;
constexpr std::uint32_t kGainWidth = 2;
constexpr std::uint32_t kGridWidth = 2;
constexpr std::uint32_t kMaximumWidth = 6;
constexpr std::uint32_t kPulseWidth = 3;

// Collects the bits in a word and ORs them into the block a byte at a
// time; the bits below the first position are left as they are.
class BitWriter {
public:
    BitWriter(std::uint8_t* block, std::uint32_t position)
        : next_(block + position / 8), pendingBits_(position % 8) {}
    ~BitWriter() {
        if (pendingBits_ > 0) *next_ |= static_cast<std::uint8_t>(pending_);
    }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    void put(std::int16_t value, std::uint32_t width) {
        const std::uint32_t bits = static_cast<std::uint16_t>(value) & ((1u << width) - 1);
        pending_ |= std::uint64_t{bits} << pendingBits_;
        for (pendingBits_ += width; pendingBits_ >= 8; pendingBits_ -= 8, pending_ >>= 8) {
            *next_++ |= static_cast<std::uint8_t>(pending_);
        }
    }

private:
    std::uint8_t* next_;
    std::uint64_t pending_ = 0;
    std::uint32_t pendingBits_;
};

void PackFrame(std::uint8_t* block, std::uint32_t firstBit, const GsmFrameParameters& frame) {
    BitWriter writer(block, firstBit);
    for (std::size_t i = 0; i < kLarWidths.size(); ++i) writer.put(frame.LARc[i], kLarWidths[i]);
    for (std::size_t k = 0; k < kSubSegments; ++k) {
        writer.put(frame.Nc[k], kLagWidth);
        writer.put(frame.bc[k], kGainWidth);
        writer.put(frame.Mc[k], kGridWidth);
        writer.put(frame.xmaxc[k], kMaximumWidth);
        for (std::size_t i = 0; i < kPulsesPerSubSegment; ++i) {
            writer.put(frame.xMc[k * kPulsesPerSubSegment + i], kPulseWidth);
        }
    }
}

}  // namespace

void CGsmEncoder::PackFirstFrame(std::uint8_t* block, const GsmFrameParameters& frame) {
    std::fill(block, block + kSharedByte + 1, std::uint8_t{0});
    PackFrame(block, 0, frame);
}

void CGsmEncoder::PackSecondFrame(std::uint8_t* block, const GsmFrameParameters& frame) {
    block[kSharedByte] &= 0x0F;
    std::fill(block + kSharedByte + 1, block + kSpeechPairBytes, std::uint8_t{0});
    PackFrame(block, kFrameBits, frame);
}

}  // namespace application
