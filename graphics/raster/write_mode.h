#pragma once
// Write modes and byte masks, the inner work of every drawing into a
// bitmap plane or the display frame.
//
// A write mode is a 4-bit logic code combining a source bit s with the
// destination bit d: bit 3 is the result for s = 1, d = 1, bit 2 for 1 and
// 0, bit 1 for 0 and 1, bit 0 for 0 and 0. Eight codes are implemented;
// every other code leaves the destination alone.
//
// Drawing works on whole bytes: a run of pixels in a row touches a left
// edge byte under a mask, whole bytes, and a right edge byte under a mask.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace graphics {

namespace WriteMode {
enum : std::uint8_t {
    nor = 1,
    notSource = 3,
    exclusiveOr = 6,
    nand = 7,
    conjunction = 8,
    equivalence = 9,
    copy = 12,
    disjunction = 14
};
}

constexpr bool isImplementedWriteMode(std::uint8_t mode) {
    using namespace WriteMode;
    return mode == nor || mode == notSource || mode == exclusiveOr || mode == nand || mode == conjunction ||
           mode == equivalence || mode == copy || mode == disjunction;
}

// The destination byte d after the mode, with m the mask of the pixels to
// change and s the source bits within m. Bits outside m never change.
template <std::uint8_t Mode>
constexpr std::uint8_t combineByte(std::uint8_t d, std::uint8_t m, std::uint8_t s) {
    using namespace WriteMode;
    int result = d;
    if constexpr (Mode == nor) result = m ^ (d | s);
    if constexpr (Mode == notSource) result = m ^ ((d & ~m) | s);
    if constexpr (Mode == exclusiveOr) result = d ^ s;
    if constexpr (Mode == nand) result = m ^ (d & (~m | s));
    if constexpr (Mode == conjunction) result = d & (~m | s);
    if constexpr (Mode == equivalence) result = m ^ d ^ s;
    if constexpr (Mode == copy) result = (d & ~m) | s;
    if constexpr (Mode == disjunction) result = d | s;
    return static_cast<std::uint8_t>(result);
}

template <std::uint8_t Mode>
using WriteModeConstant = std::integral_constant<std::uint8_t, Mode>;

// Calls body(WriteModeConstant<mode>{}) once for an implemented mode, so
// that the loops inside run without a choice per byte; does nothing for
// any other code.
template <typename Body>
void withWriteMode(std::uint8_t mode, Body&& body) {
    using namespace WriteMode;
    switch (mode) {
        case nor: body(WriteModeConstant<nor>{}); break;
        case notSource: body(WriteModeConstant<notSource>{}); break;
        case exclusiveOr: body(WriteModeConstant<exclusiveOr>{}); break;
        case nand: body(WriteModeConstant<nand>{}); break;
        case conjunction: body(WriteModeConstant<conjunction>{}); break;
        case equivalence: body(WriteModeConstant<equivalence>{}); break;
        case copy: body(WriteModeConstant<copy>{}); break;
        case disjunction: body(WriteModeConstant<disjunction>{}); break;
        default: break;
    }
}

constexpr std::uint8_t pixelMask(int x) { return static_cast<std::uint8_t>(0x80 >> (x & 7)); }

// The bytes a run of n >= 1 pixels from x touches in its row: from byte
// firstByte, a left edge byte under `left` (0: none), `wholeBytes` whole
// bytes, and a right edge byte under `right` (0: none). A run within one
// byte has that byte's mask as its left edge.
struct RunMasks {
    std::size_t firstByte;
    std::uint8_t left;
    int wholeBytes;
    std::uint8_t right;
};

constexpr RunMasks runMasks(int x, int n) {
    const int offset = x & 7;
    const auto firstByte = static_cast<std::size_t>(x >> 3);
    if (offset + n <= 8) {
        return {firstByte, static_cast<std::uint8_t>((0xFF >> offset) & (0xFF << (8 - offset - n))), 0, 0};
    }
    const int afterLeft = offset == 0 ? n : n - (8 - offset);
    const int rest = afterLeft % 8;
    return {firstByte, static_cast<std::uint8_t>(offset == 0 ? 0 : 0xFF >> offset), afterLeft / 8,
            static_cast<std::uint8_t>(rest == 0 ? 0 : 0xFF << (8 - rest))};
}

// Applies `touch(byte, mask, index)` to every byte of a run in `row`; the
// index counts the run's bytes from 0.
template <typename Touch>
void forEachRunByte(std::uint8_t* row, const RunMasks& masks, Touch&& touch) {
    std::uint8_t* byte = row + masks.firstByte;
    std::size_t index = 0;
    if (masks.left != 0) touch(*byte++, masks.left, index++);
    for (int whole = 0; whole < masks.wholeBytes; ++whole) touch(*byte++, std::uint8_t{0xFF}, index++);
    if (masks.right != 0) touch(*byte, masks.right, index);
}

// The eight source bits that start `bit` bits into a row of source bytes
// (a bit before the row's start, as for the first byte of a run that
// starts further right than its source, reads as 0); bytes beyond
// `lastByte` are not read and read as 0.
constexpr std::uint8_t sourceBitsAt(const std::uint8_t* row, int bit, int lastByte) {
    if (bit < 0) return static_cast<std::uint8_t>(row[0] >> -bit);
    const int index = bit >> 3;
    const int shift = bit & 7;
    const int high = row[index] << shift;
    const int low = shift != 0 && index < lastByte ? row[index + 1] >> (8 - shift) : 0;
    return static_cast<std::uint8_t>(high | low);
}

}  // namespace graphics
