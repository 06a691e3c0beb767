// The text cursor: prepared on a layout with character indexes, drawn and
// removed in exclusive or, moved between lines by its middle column, and
// standing on an included text as a whole. Positions are measured with
// the fonts' glyph widths, so the tests hold whatever the glyphs look like.

#include <string>

#include "graphics/text/font.h"
#include "graphics/text/typograph.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing {
namespace text_cursor_test {

using kernel::kDone;
using kernel::kHandedBack;

class TextCursorTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        ASSERT_EQ(openContext(2, 0), kDone);
        ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
        FakeText::texts[4] = "XY";
        Record request = Record{}.i16(2).i16(0);
        ASSERT_EQ(typograph_install(kNewInstance, request.argument()), kHandedBack);
        instance = request.i16At(2);
    }

    TextCursorRequest request(const char* text, std::uint8_t styleOrDirection, int index) const {
        return TextCursorRequest{TextSource{2, TextOutFlag::view | TextOutFlag::string | TextOutFlag::position,
                                            nullptr, 0, 0, -1, text, 20, 20, 0},
                                 styleOrDirection, static_cast<std::int16_t>(index), 0};
    }
    // Prepares the cursor; answers the style answer, or the failure.
    kernel::Result prepare(const char* text, std::uint8_t style, int index) const {
        TextCursorRequest r = request(text, style, index);
        const kernel::Result result = typograph_prepareTextCursor(instance, kernel::argumentOf(&r));
        return result == kHandedBack ? r.styleAnswer : result;
    }
    kernel::Result update(std::uint8_t action) const {
        return typograph_updateTextCursor(instance, kernel::argumentOf(&action));
    }
    // Moves the cursor to the line above (0) or below (1); answers the index.
    kernel::Result move(const char* text, std::uint8_t direction, int from) const {
        TextCursorRequest r = request(text, direction, from);
        const kernel::Result result = typograph_queryTextCursorPosition(instance, kernel::argumentOf(&r));
        return result == kHandedBack ? r.index : result;
    }
    TextCursorInfo info() const {
        TextCursorInfo answer{};
        EXPECT_EQ(typograph_getCursorInfo(instance, kernel::argumentOf(&answer)), kHandedBack);
        return answer;
    }
    // Every pixel of window 0's bitmap, as '#' and '.'.
    static std::string pixels() {
        GraphicContext* context = nullptr;
        EXPECT_EQ(graphic_enter(2, kNoArgument, false, context), kDone);
        std::string all;
        for (std::int16_t y = 0; y < 64; ++y) {
            for (std::int16_t x = 0; x < 240; ++x) {
                GetPixelRecord read{context->bitmap, x, y, 0};
                rasterCall(read);
                all += (read.colour & 1) != 0 ? '#' : '.';
            }
        }
        return all;
    }
    static int widthOf(char c) {
        FontInfo font{};
        EXPECT_EQ(font_info(typograph_layout().segments[0].view.font, kernel::argumentOf(&font)), kHandedBack);
        return (typograph_layout().segments[0].view.flags & TextStyle::proportional) != 0
                   ? font_glyphEntry(font, static_cast<std::uint8_t>(c)).width + font.spacing
                   : font.maximumWidth;
    }

    kernel::Instance instance = 0;
};

TEST_F(TextCursorTest, ShowingTwiceDrawsOnceAndTogglingTwiceRestoresThePixels) {
    EXPECT_EQ(update(CursorAction::show), TypographCode::cursorNotPrepared);
    const std::string before = pixels();
    ASSERT_EQ(prepare("AB", CursorStyle::box, 0), CursorStyle::box);
    EXPECT_EQ(update(CursorAction::show), kHandedBack);
    const std::string shown = pixels();
    EXPECT_NE(shown, before);
    EXPECT_EQ(update(CursorAction::show), kDone);
    EXPECT_EQ(pixels(), shown);
    EXPECT_EQ(info().shown, 1);
    EXPECT_EQ(update(0), kHandedBack);
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(update(CursorAction::hide), kDone);
    for (const std::uint8_t style : {CursorStyle::glyph, CursorStyle::underline}) {
        ASSERT_EQ(prepare("AB", style, 1), style);
        EXPECT_EQ(update(0), kHandedBack);
        EXPECT_NE(pixels(), before) << int{style};
        EXPECT_EQ(update(0), kHandedBack);
        EXPECT_EQ(pixels(), before) << int{style};
    }
}

// Each segment keeps its indexes; the code that ends a line counts with it.
TEST_F(TextCursorTest, TheLayoutKeepsTheIndexesOfItsLines) {
    ASSERT_EQ(prepare("AB%nCD", CursorStyle::box, 0), CursorStyle::box);
    const TextLayout& area = typograph_layout();
    ASSERT_EQ(area.segmentCount, 2);
    EXPECT_EQ(std::vector<int>({area.cursors[0].firstIndex, area.cursors[0].lastIndex, area.cursors[0].lineEnd,
                                area.cursors[1].firstIndex, area.cursors[1].lastIndex, area.cursors[1].lineEnd}),
              std::vector<int>({0, 2, 1, 4, 5, 1}));
}

TEST_F(TextCursorTest, AnIndexAfterTheTextStandsAfterTheLastSegment) {
    ASSERT_EQ(prepare("AB", CursorStyle::box, 10), CursorStyle::box);
    const TextSegment& segment = typograph_layout().segments[0];
    const TextCursorInfo answer = info();
    EXPECT_EQ(answer.x, segment.rect.x + segment.rect.width + 1);
    EXPECT_EQ(answer.characterBox.x, answer.x - 1);
    FontInfo font{};
    ASSERT_EQ(font_info(segment.view.font, kernel::argumentOf(&font)), kHandedBack);
    EXPECT_EQ(answer.characterBox.width, widthOf(' ') - font.spacing + 2);
    ASSERT_EQ(prepare("AB", CursorStyle::box, 1), CursorStyle::box);
    EXPECT_EQ(info().x, segment.rect.x + widthOf('A'));
}

// The include code's indexes stand for the whole included text.
TEST_F(TextCursorTest, AnIncludedTextIsMarkedAndHighlightedAsAWhole) {
    const char* text = "A%{T4}B";
    const std::string before = pixels();
    for (const int index : {1, 3, 5}) {
        EXPECT_EQ(prepare(text, CursorStyle::box, index), CursorStyle::box | CursorStyle::onRange) << index;
    }
    const TextSegment& segment = typograph_layout().segments[0];
    EXPECT_EQ(info().characterBox.x, segment.rect.x + widthOf('A') - 1);
    EXPECT_EQ(update(CursorAction::show), kHandedBack);
    const std::string shown = pixels();
    const int left = segment.rect.x + widthOf('A');
    const int right = left + widthOf('X') + widthOf('Y') - 1;
    const std::size_t row = static_cast<std::size_t>(segment.rect.y + 1) * 240;
    EXPECT_EQ(shown.substr(row + left, right - left + 1), std::string(right - left + 1, '#'));
    EXPECT_EQ(shown[row + right + 1], before[row + right + 1]);
    EXPECT_EQ(shown[row + left - 1], before[row + left - 1]);
    EXPECT_EQ(prepare(text, CursorStyle::box, 6), CursorStyle::box);
    EXPECT_EQ(prepare(text, CursorStyle::box, 0), CursorStyle::box);
}

TEST_F(TextCursorTest, TheCursorMovesBetweenLinesByItsMiddleColumn) {
    const char* text = "AB%nAB%nA";
    ASSERT_EQ(prepare(text, CursorStyle::box, 1), CursorStyle::box);
    EXPECT_EQ(move(text, 0, 1), 1);  // up from the first line: unchanged
    EXPECT_EQ(move(text, 1, 1), 5);  // down: the B of the second line
    EXPECT_EQ(move(text, 1, 5), 9);  // down to a shorter line: after its last character
    EXPECT_EQ(move(text, 1, 9), 9);  // down from the last line: unchanged
    ASSERT_EQ(prepare(text, CursorStyle::box, 8), CursorStyle::box);
    EXPECT_EQ(move(text, 0, 8), 4);
}

}  // namespace text_cursor_test
}  // namespace graphics::testing
