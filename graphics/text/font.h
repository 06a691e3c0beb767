#pragma once
// Font (module 8): the bitmap fonts of the front panel. The glyph artwork
// of the nine built-in fonts is not in the firmware yet; one authored font
// (5 by 7 pixel characters on a baseline in a 6 by 8 cell, ASCII 0x20 to
// 0x7E and the micro sign 0xE6 of the display code page) stands in for all
// nine font numbers. Codes without a glyph of their own show the
// replacement glyph, a box.
//
// Built: Init, Install (with the metric checks) and the Error slots; the
// glyphs for text output. Not built: Remove, Info, Height, Width, Space,
// GetCharacter, banded fonts, the cursor and fill glyphs.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kFontModule = 8;
inline constexpr std::int16_t kFonts = 9;

namespace FontCode {
enum : Result {
    badBands = 1803,
    badWidths = 1805,
    noStyle = 1806,
    notInitialised = 1808,
    badFont = 1809,
    alreadyInstalled = 1810,
    summaryForAll = 1812,
    notInstalled = 1814,
    notWholeModule = 1815,
    noOperation = 1828,
    argumentGiven = 1829,
};
}

struct FontMetrics {
    std::uint8_t height;
    std::uint8_t ascent;
    std::uint8_t descent;
    std::uint8_t topBand;
    std::uint8_t middleBand;
    std::uint8_t lowerBand;
    std::uint8_t lineGap;
    std::uint8_t nominalWidth;
    std::uint8_t maximumWidth;
    std::uint8_t spacing;
    std::uint8_t style;  // bit 0 proportional cells, bit 1 fixed cells
};

// What Install tells about one font it installed.
struct FontInstallInfo {
    std::uint8_t height;
    std::uint8_t lineGap;
    std::uint8_t maximumWidth;
    std::uint8_t reserved;
    std::uint8_t style;
    std::uint8_t flags;
};

// A glyph as text output draws it: `height` rows of one byte, the glyph's
// columns from the most significant bit, followed by its blank spacing.
struct Glyph {
    const std::uint8_t* rows;
    std::uint8_t width;  // glyph width plus spacing
};

Result font_init(Instance instance, Argument argument);
// Instance: a font 0 to 8 or -2 for all; argument -1, or a FontInstallInfo
// to fill for a single font.
Result font_install(Instance instance, Argument argument);
Result font_error(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor fontDescriptor;

// The metrics of an installed font; reports under "Font - Info".
Result font_metrics(Instance font, const FontMetrics*& metrics);
Glyph font_glyph(std::uint16_t code);

}  // namespace graphics
