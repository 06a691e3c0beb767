/*
 * Tests the font module through its numbered methods: the metrics of nine fonts, which codes have
 * glyphs, the bitmaps built for single characters, and the refusals. Each test starts from a reset
 * error store and freshly installed fonts. The helpers wrap a record around a call and return it
 * filled in, so the tests compare fields of that record with fixed values or with the font's own
 * glyph index.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "graphics/text/font.h"
#include "kernel/core/error_store.h"
#include "platform/ose/ose_host.h"
#include "tests/kernel/error_store_reading.h"

namespace graphics::testing {
namespace font_test {

using kernel::argumentOf;
using kernel::kDone;
using kernel::kHandedBack;
using kernel::kNoArgument;
using kernel::kWholeModule;

// The fonts must be initialised before they are installed, and the error store is reset before
// both. The simulated kernel is a member, so it exists before SetUp makes its first call.
class FontTest : public ::testing::Test, protected kernel::testing::ErrorStoreReading {
protected:
    void SetUp() override {
        ASSERT_EQ(kernel::returns_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(font_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(font_install(kWholeModule, kNoArgument), kDone);
    }

    // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. After
    // a failed call the test therefore goes on with whatever the zeroed record holds.
    static FontInfo info(int font) {
        FontInfo record{};
        EXPECT_EQ(font_info(static_cast<kernel::Instance>(font), argumentOf(&record)), kHandedBack);
        return record;
    }

    // The request goes in with a null bitmap pointer, so the rows that the tests read lie in
    // memory supplied by font_getCharacter.
    static GlyphRequest character(int font, std::uint16_t code, std::uint8_t cellMode) {
        GlyphRequest request{code, cellMode, 0, 0, nullptr, 0};
        EXPECT_EQ(font_getCharacter(static_cast<kernel::Instance>(font), argumentOf(&request)), kHandedBack);
        return request;
    }

    // The glyph index has four bytes per glyph, with the width in byte 2; a width of 0 means that
    // the code has no glyph. The range check must come first, or a code below firstCode would give
    // a negative index. For '1' (49) in a font that starts at 32, the byte read is 4 * 17 + 2 =
    // 70.
    static bool hasOwnGlyph(const FontInfo& font, std::uint16_t code) {
        return code >= font.firstCode && code <= font.lastCode &&
               font.glyphIndex[4 * (code - font.firstCode) + 2] != 0;
    }

private:
    ose::host::Kernel kernel_{{.clock = ose::host::ClockMode::fast}};
};

// The metric table the glyph artwork must keep.
struct Metrics {
    int kind, height, ascent, descent, top, middle, lower, gap, nominal, maximum, spacing, style, first, last,
        glyphs;
};
// The row number is the font number, so the order matters and kFonts must not exceed the nine
// rows.
constexpr std::array<Metrics, 9> kMetrics{{
    {1, 7, 6, 1, 1, 2, 3, 0, 4, 11, 1, 1, 0, 255, 259},
    {1, 9, 7, 2, 0, 2, 5, 1, 5, 9, 1, 1, 0, 255, 259},
    {1, 14, 12, 2, 2, 3, 7, 2, 7, 15, 2, 1, 0, 255, 259},
    {0, 9, 7, 2, 0, 2, 5, 1, 9, 12, 2, 1, 0, 255, 259},
    {1, 21, 17, 4, 3, 4, 10, 0, 13, 18, 2, 1, 0, 255, 259},
    {1, 27, 22, 5, 4, 5, 13, 1, 14, 23, 3, 1, 0, 255, 259},
    {1, 7, 6, 1, 1, 2, 3, 0, 6, 6, 0, 2, 0, 255, 259},
    {0, 7, 6, 1, 1, 2, 3, 0, 4, 11, 1, 1, 32, 33, 5},
    {0, 9, 7, 2, 0, 2, 5, 1, 5, 9, 1, 1, 32, 59, 31},
}};

TEST_F(FontTest, EveryFontKeepsItsMetricsAndEveryGlyphFitsItsCell) {
    for (int f = 0; f < kFonts; ++f) {
        SCOPED_TRACE("font " + std::to_string(f));
        const Metrics& m = kMetrics[static_cast<std::size_t>(f)];
        const FontInfo font = info(f);
        EXPECT_EQ((std::array<int, 14>{font.kind, font.height, font.ascent, font.descent, font.topBand,
                                       font.middleBand, font.lowerBand, font.lineGap, font.nominalWidth,
                                       font.maximumWidth, font.spacing, font.style, font.firstCode, font.lastCode}),
                  (std::array<int, 14>{m.kind, m.height, m.ascent, m.descent, m.top, m.middle, m.lower, m.gap,
                                       m.nominal, m.maximum, m.spacing, m.style, m.first, m.last}));
        // This places the replacement glyph second to last. Font 8 has 31 glyphs from code 32 on,
        // so its replacement code is 32 + 31 - 2 = 61.
        EXPECT_EQ(font.replacementCode - font.firstCode + 2, m.glyphs);
        EXPECT_EQ((std::array<int, 3>{font.underline, font.reserved, font.flags}), (std::array<int, 3>{1, 0, 0xFF}));
        for (int g = 0; g < m.glyphs; ++g) {
            const int width = font.glyphIndex[4 * g + 2];
            // Spacing counts towards the maximum width except for the last glyph.
            EXPECT_LE(width + (g == m.glyphs - 1 ? 0 : font.spacing), font.maximumWidth) << "glyph " << g;
        }
    }
}

// Fonts 5, 7 and 8 are left out of the loop: 5 holds only figures and a few signs, and the code
// ranges of 7 and 8 end at 33 and 59.
TEST_F(FontTest, TheRepertoireFollowsEachFontsPurpose) {
    for (const int f : {0, 1, 2, 3, 4, 6}) {
        SCOPED_TRACE("font " + std::to_string(f));
        const FontInfo font = info(f);
        for (std::uint16_t code = 0; code < 32; ++code) EXPECT_FALSE(hasOwnGlyph(font, code)) << code;
        for (std::uint16_t code = 32; code < 127; ++code) EXPECT_TRUE(hasOwnGlyph(font, code)) << code;
        EXPECT_TRUE(hasOwnGlyph(font, 0xE6));  // the micro sign of the display's code page
    }
    const FontInfo figures = info(5);
    const std::string own = " +,-.0123456789";
    for (std::uint16_t code = 0; code < 256; ++code) {
        // Code 0 is not found, because find does not look at the string's terminator.
        EXPECT_EQ(hasOwnGlyph(figures, code), own.find(static_cast<char>(code)) != std::string::npos) << code;
    }
}

// Font 8 ends at code 59, so 'A' (65) takes its replacement, 8 pixels plus 1 of spacing. A row of
// 9 pixels needs two bytes, hence row * 2. Font 3 covers code 1 but has no glyph for it, and its
// replacement is empty: only the 2 columns of spacing remain, in one byte per row.
TEST_F(FontTest, ACodeWithoutAGlyphTakesTheReplacement) {
    const GlyphRequest block = character(8, 'A', CellMode::proportional);
    EXPECT_EQ(block.width, 8 + 1);
    EXPECT_EQ(block.height, 9);
    for (int row = 0; row < 9; ++row) EXPECT_EQ(block.bitmap[row * 2], 0xFF) << row;
    const GlyphRequest nothing = character(3, 0x01, CellMode::proportional);
    EXPECT_EQ(nothing.width, 0 + 2);
    for (int row = 0; row < 9; ++row) EXPECT_EQ(nothing.bitmap[row], 0) << row;
}

TEST_F(FontTest, HeightAnswersTheCharactersOwnExtent) {
    struct Case {
        int font;
        char code;
        int ascent;
        int descent;
    };
    // The ascents expected here are smaller than the fonts' own, for example 5 against 6 in font 0
    // and 10 against 12 in font 2, so answering with the font's metrics would fail.
    for (const Case c : {Case{0, 'A', 5, 0}, Case{3, ',', 5, 2}, Case{1, 'g', 5, 2}, Case{2, 'E', 10, 0}}) {
        CharacterHeightInfo height{static_cast<std::uint16_t>(c.code), 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(font_height(static_cast<kernel::Instance>(c.font), argumentOf(&height)), kHandedBack);
        EXPECT_EQ(height.characterAscent, c.ascent) << c.font << " " << c.code;
        EXPECT_EQ(height.characterDescent, c.descent) << c.font << " " << c.code;
    }
}

// The cell kind that was used is written back over the one requested. Font 3 is asked for a fixed
// cell and still answers with the glyph's own width plus its spacing of 2.
TEST_F(FontTest, GetCharacterTakesTheCellKindTheFontHas) {
    const GlyphRequest fixed = character(6, 'A', CellMode::fontsOwn);
    EXPECT_EQ((std::array<int, 3>{fixed.cellMode, fixed.modeStatus, fixed.width}), (std::array<int, 3>{2, 100, 6}));
    const GlyphRequest proportional = character(3, 'A', CellMode::fixed);
    EXPECT_EQ((std::array<int, 2>{proportional.cellMode, proportional.modeStatus}), (std::array<int, 2>{1, 101}));
    EXPECT_EQ(proportional.width, info(3).glyphIndex[4 * 'A' + 2] + 2);
}

TEST_F(FontTest, ABandedCharacterIsAssembledFromItsBands) {
    // Font 8's "1" has no middle-band ink above it: the rows of missing
    // bands come from the blank fill glyph.
    const FontInfo font = info(8);
    // Reading bitmap[row] takes one byte per row, which holds only while the cell is at most 8
    // pixels wide.
    const GlyphRequest one = character(8, '1', CellMode::proportional);
    int inked = 0;
    for (int row = 0; row < one.height; ++row) inked += one.bitmap[row] != 0 ? 1 : 0;
    EXPECT_GT(inked, 3);
    const GlyphRequest cursor = character(8, kCursorCode, CellMode::proportional);
    for (int row = 0; row < font.height; ++row) EXPECT_NE(cursor.bitmap[row], 0) << "the I-beam is full height";
}

// Installing the whole module again is accepted, while installing a single installed font is not.
// Font 4 is removed first so that its install can succeed and hand back a summary, which repeats
// row 4 of kMetrics. After font_init there is no current font, so kCurrentInstance is refused as a
// bad font.
TEST_F(FontTest, InstallAndTheQueriesRefuseWhatTheyMust) {
    EXPECT_EQ(font_install(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(font_install(3, kNoArgument), FontCode::alreadyInstalled);
    FontInstallInfo summary{};
    EXPECT_EQ(font_install(kWholeModule, argumentOf(&summary)), FontCode::summaryForAll);
    EXPECT_EQ(font_remove(4, kNoArgument), kDone);
    EXPECT_EQ(font_install(4, argumentOf(&summary)), kHandedBack);
    EXPECT_EQ((std::array<int, 6>{summary.height, summary.lineGap, summary.maximumWidth, summary.reserved,
                                  summary.style, summary.flags}),
              (std::array<int, 6>{21, 0, 18, 0, 1, 0xFF}));
    FontInfo record{};
    EXPECT_EQ(font_info(kWholeModule, argumentOf(&record)), FontCode::wholeModuleRefused);
    EXPECT_EQ(font_info(0, kNoArgument), FontCode::noArgument);
    EXPECT_EQ(font_info(9, argumentOf(&record)), FontCode::badFont);
    EXPECT_EQ(font_remove(2, kNoArgument), kDone);
    EXPECT_EQ(font_info(2, argumentOf(&record)), FontCode::notInstalled);
    EXPECT_EQ(font_error(0, kNoArgument), FontCode::noOperation);
    ASSERT_EQ(font_init(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(font_info(kernel::kCurrentInstance, argumentOf(&record)), FontCode::badFont);
    EXPECT_EQ(storedLabels().back(), "Font - Info");
}

}  // namespace font_test
}  // namespace graphics::testing
