#pragma once
// The asynchronous HDLC-like framing of PPP frames on a serial line: the
// 16-bit frame check sequence (table-driven), the byte stuffing with the
// control-character map, and the unframing of one received chunk.

#include <cstddef>
#include <cstdint>
#include <span>

namespace links::ppp {

inline constexpr std::uint8_t kFlag = 0x7E;
inline constexpr std::uint8_t kEscape = 0x7D;
inline constexpr std::uint8_t kEscapeBit = 0x20;
inline constexpr std::uint16_t kFcsInitial = 0xFFFF;
inline constexpr std::uint16_t kFcsGoodResidue = 0xF0B8;

std::uint16_t FcsUpdate(std::uint16_t fcs, std::span<const std::uint8_t> bytes);

// Frames `frame` (address, control, protocol, information) into `out`: an
// opening flag, the stuffed bytes, the complemented check sequence (low byte
// first, stuffed too) and a closing flag. Bytes below 0x20 are escaped when
// their bit is set in `accm`. Answers the framed length, or 0 when `out`
// cannot hold the worst case of this frame.
std::size_t FrameEncode(std::span<const std::uint8_t> frame, std::uint32_t accm, std::span<std::uint8_t> out);
// The largest framed length of a frame of `frameBytes`.
constexpr std::size_t FramedBytesAtMost(std::size_t frameBytes) { return 2 * (frameBytes + 2) + 2; }

struct Deframed {
    std::size_t length;   // bytes of the frame without its check sequence
    bool fcsGood;         // the check sequence holds
    bool tooLong;         // more than `longest` bytes came before the flag
};
// Unstuffs `chunk` up to its first flag (or its end) into `out`: an escape
// takes the next byte XOR 0x20, bytes below 0x20 set in `accm` are line
// noise and dropped. At most `longest` bytes (the frame and its check
// sequence) make a frame; the check sequence itself is never stored, so
// `out` needs room for `longest` - 2 bytes only.
Deframed FrameDecode(std::span<const std::uint8_t> chunk, std::uint32_t accm, std::size_t longest,
                     std::span<std::uint8_t> out);

}  // namespace links::ppp
