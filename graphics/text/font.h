#pragma once
// Font (module 8): the nine built-in bitmap fonts of the front panel. The
// tables are ROM data (data/screens/builtin_art.h, made from character art
// at build time); Install checks a font's header before it is used, and
// the methods answer its metrics and hand out the bitmap of one character.
//
// A glyph is selected by its code within the font's first..last codes;
// 0xFFFF selects the cursor glyph, any other code (and a code whose own
// glyph has width 0) the replacement glyph. Whole fonts (kind 1) store all
// rows of a glyph with its spacing columns and are used in place; banded
// fonts (kind 0) store only the bands a glyph occupies, and GetCharacter
// assembles the character in the font's glyph buffer, valid until the next
// GetCharacter of the same font.
//
// Records with addresses are passed as the C++ structs below; the others
// are byte-packed as the callers store them.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kFontModule = 8;
inline constexpr std::int16_t kFonts = 9;
inline constexpr std::uint16_t kCursorCode = 0xFFFF;

namespace FontCode {
enum : Result {
    badBands = 1803,
    badGlyphCount = 1804,
    badWidths = 1805,
    noStyle = 1806,
    badFlagByte = 1807,
    notInitialised = 1808,
    badFont = 1809,
    alreadyInstalled = 1810,
    summaryForAll = 1812,
    badKind = 1813,
    notInstalled = 1814,
    notWholeModule = 1815,
    noArgument = 1819,
    wholeModuleRefused = 1820,
    badCellMode = 1827,
    noOperation = 1828,
    argumentGiven = 1829,
};
}

namespace FontKind {
enum : std::uint8_t { banded = 0, whole = 1 };
}
namespace FontStyle {
enum : std::uint8_t { proportional = 0x01, fixedCells = 0x02 };
}
namespace CellMode {
enum : std::uint8_t { fontsOwn = 0, proportional = 1, fixed = 2 };
}
// Band flags of a glyph index entry.
namespace GlyphBand {
enum : std::uint8_t { top = 0x08, middle = 0x04, lower = 0x02, descender = 0x01 };
}
// Mode status of GetCharacter.
inline constexpr std::uint8_t kFixedCellsTaken = 100;
inline constexpr std::uint8_t kProportionalTaken = 101;

struct FontInstallInfo {
    std::uint8_t height;
    std::uint8_t lineGap;
    std::uint8_t maximumWidth;
    std::uint8_t reserved;
    std::uint8_t style;
    std::uint8_t flags;
};

struct FontInfo {
    std::uint8_t kind;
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
    std::uint8_t underline;
    std::uint8_t reserved;
    std::uint8_t style;
    std::uint8_t flags;
    std::uint8_t firstCode;
    std::uint8_t lastCode;
    std::uint16_t replacementCode;  // replacementCode - firstCode indexes the replacement glyph
    const std::uint8_t* glyphIndex;   // 4 bytes a glyph: u16 offset, u8 width, u8 band flags
    const std::uint8_t* glyphBitmaps;
};

struct CharacterHeightInfo {
    std::uint16_t code;
    std::uint8_t fontHeight;
    std::uint8_t fontAscent;
    std::uint8_t characterAscent;
    std::uint8_t fontDescent;
    std::uint8_t characterDescent;
    std::uint8_t lineGap;
};

struct CharacterWidthInfo {
    std::uint16_t code;
    std::uint8_t maximumWidth;
    std::uint8_t glyphWidth;
    std::uint8_t nominalWidth;
    std::uint8_t maximumWidthAgain;
};

struct FillGlyphInfo {
    std::uint8_t height;
    std::uint8_t width;
    std::uint8_t lineGap;
    std::uint8_t spacing;
    const std::uint8_t* bitmap;
};

struct GlyphRequest {
    std::uint16_t code;
    std::uint8_t cellMode;  // in and out
    std::uint8_t height;
    std::uint8_t width;
    const std::uint8_t* bitmap;
    std::uint8_t modeStatus;  // 1, or kFixedCellsTaken / kProportionalTaken
};

Result font_init(Instance instance, Argument argument);
// Instance: a font 0 to 8 or -2 for all; argument -1, or a FontInstallInfo
// to fill for a single font.
Result font_install(Instance instance, Argument argument);
Result font_remove(Instance instance, Argument argument);
Result font_error(Instance instance, Argument argument);
Result font_info(Instance instance, Argument argument);          // FontInfo; answers 1
Result font_height(Instance instance, Argument argument);        // CharacterHeightInfo; answers 1
Result font_width(Instance instance, Argument argument);         // CharacterWidthInfo; answers 1
Result font_space(Instance instance, Argument argument);         // FillGlyphInfo; answers 1
Result font_getCharacter(Instance instance, Argument argument);  // GlyphRequest; answers 1

extern const kernel::ModuleDescriptor fontDescriptor;

// The glyph index entry of a code in a font (by the selection rule above).
struct GlyphEntry {
    std::uint16_t offset;
    std::uint8_t width;
    std::uint8_t bands;
};
GlyphEntry font_glyphEntry(const FontInfo& font, std::uint16_t code);

}  // namespace graphics
