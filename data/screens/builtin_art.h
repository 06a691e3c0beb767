#pragma once
// The nine built-in fonts and the 20 built-in images as ROM tables, made at
// build time by tools/screen_art from their character art in
// data/screens/fonts and data/screens/images.

#include <array>
#include <cstddef>
#include <cstdint>

namespace romdata {

inline constexpr std::size_t kBuiltInFonts = 9;
inline constexpr std::size_t kBuiltInImages = 20;

// A font table entry: the font's kind (0 banded, 1 whole), its 20-byte
// big-endian header, its glyph index (4 bytes a glyph: u16 bitmap offset,
// u8 width, u8 band flags) and the bitmap block the offsets count from.
struct BuiltInFont {
    std::uint8_t kind;
    const std::uint8_t* header;
    const std::uint8_t* glyphIndex;
    const std::uint8_t* glyphBitmaps;
};

// One plain plane: rows of (width + 7) / 8 bytes, top row first.
struct BuiltInImage {
    std::uint16_t width;
    std::uint16_t height;
    const std::uint8_t* data;
    std::uint32_t dataBytes;
};

extern const std::array<BuiltInFont, kBuiltInFonts> kFontTable;
extern const std::array<BuiltInImage, kBuiltInImages> kImageTable;

}  // namespace romdata
