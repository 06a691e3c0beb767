/*
 * Turns PPP frames into byte-stuffed serial data and back. Both directions run the same check
 * sequence over the unstuffed bytes: FrameEncode updates it before put escapes a byte, FrameDecode
 * after an escape is undone. No state is kept between calls, so a chunk must hold the frame from
 * just after its opening flag.
 */
#include "links/ppp/ppp_framing.h"

#include <array>

namespace links::ppp {
namespace ppp_framing_detail {

// The table of the reflected polynomial x^16 + x^12 + x^5 + 1.
constexpr std::array<std::uint16_t, 256> makeFcsTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = b;
        for (int i = 0; i < 8; ++i) v = (v & 1) != 0 ? (v >> 1) ^ 0x8408 : v >> 1;
        table[b] = static_cast<std::uint16_t>(v);
    }
    return table;
}
constexpr std::array<std::uint16_t, 256> kFcsTable = makeFcsTable();

constexpr std::uint16_t step(std::uint16_t fcs, std::uint8_t byte) {
    return static_cast<std::uint16_t>((fcs >> 8) ^ kFcsTable[(fcs ^ byte) & 0xFF]);
}

bool mustEscape(std::uint8_t byte, std::uint32_t accm) {
    // With accm 0x000A0000, bits 17 and 19 are set, so 0x11 and 0x13 are escaped and 0x12 goes out
    // bare.
    return byte == kFlag || byte == kEscape || (byte < 0x20 && ((accm >> byte) & 1) != 0);
}

std::size_t put(std::uint8_t byte, std::uint32_t accm, std::uint8_t* at) {
    if (!mustEscape(byte, accm)) {
        *at = byte;
        return 1;
    }
    at[0] = kEscape;
    at[1] = static_cast<std::uint8_t>(byte ^ kEscapeBit);
    return 2;
}

}  // namespace ppp_framing_detail

std::uint16_t FcsUpdate(std::uint16_t fcs, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) fcs = ppp_framing_detail::step(fcs, byte);
    return fcs;
}

std::size_t FrameEncode(std::span<const std::uint8_t> frame, std::uint32_t accm, std::span<std::uint8_t> out) {
    using ppp_framing_detail::put;
    // put writes without a bounds check, so the worst case is demanded up front: 4 frame bytes
    // need 2 * 6 + 2 = 14.
    if (out.size() < FramedBytesAtMost(frame.size())) return 0;
    std::uint8_t* at = out.data();
    *at++ = kFlag;
    std::uint16_t fcs = kFcsInitial;
    for (const std::uint8_t byte : frame) {
        fcs = ppp_framing_detail::step(fcs, byte);
        at += put(byte, accm, at);
    }
    fcs = static_cast<std::uint16_t>(~fcs);
    at += put(static_cast<std::uint8_t>(fcs & 0xFF), accm, at);
    at += put(static_cast<std::uint8_t>(fcs >> 8), accm, at);
    *at++ = kFlag;
    return static_cast<std::size_t>(at - out.data());
}

Deframed FrameDecode(std::span<const std::uint8_t> chunk, std::uint32_t accm, std::size_t longest,
                     std::span<std::uint8_t> out) {
    std::size_t count = 0;
    std::uint16_t fcs = kFcsInitial;
    bool escaped = false;
    bool tooLong = false;
    for (const std::uint8_t raw : chunk) {
        if (raw == kFlag) break;
        if (raw < 0x20 && ((accm >> raw) & 1) != 0) continue;
        if (raw == kEscape && !escaped) {
            escaped = true;
            continue;
        }
        const auto byte = static_cast<std::uint8_t>(escaped ? raw ^ kEscapeBit : raw);
        escaped = false;
        // Tested before the byte is taken, so exactly `longest` bytes still pass.
        if (count == longest) {
            tooLong = true;
            break;
        }
        fcs = ppp_framing_detail::step(fcs, byte);
        // Bytes beyond `out` still count and enter the check sequence.
        if (count < out.size()) out[count] = byte;
        ++count;
    }
    // With fewer than 2 bytes, count - 2 would wrap round to a huge length.
    const bool stored = !tooLong && count >= 2 && count - 2 <= out.size();
    return {stored ? count - 2 : 0, stored && fcs == kFcsGoodResidue, tooLong};
}

}  // namespace links::ppp
