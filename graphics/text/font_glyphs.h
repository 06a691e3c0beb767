#pragma once
// The record type of the authored font's stored glyphs
// (data/screens/font_glyphs.h). A glyph is 8 rows of one byte, rows 0 to 6 above
// the baseline and row 7 for descenders; in each row the glyph's 5 columns
// take bits 7 to 3 and bit 2 is the blank spacing column.

#include <array>
#include <cstddef>
#include <cstdint>

namespace graphics {

inline constexpr std::size_t kGlyphRows = 8;
using GlyphRows = std::array<std::uint8_t, kGlyphRows>;

// Every glyph takes a cell 6 columns wide: 5 drawn, 1 blank.
inline constexpr std::uint8_t kGlyphCellWidth = 6;

inline constexpr std::uint16_t kFirstAsciiGlyph = 0x20;
inline constexpr std::size_t kAsciiGlyphs = 95;  // 0x20 to 0x7E
inline constexpr std::uint16_t kMicroSignCode = 0xE6;

struct FontGlyphs {
    std::array<GlyphRows, kAsciiGlyphs> ascii;
    GlyphRows microSign;
    GlyphRows replacement;  // every code without a glyph of its own
};

}  // namespace graphics
