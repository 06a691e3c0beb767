// Text output and layout. Glyph widths come from the fonts' glyph index, so
// that the tests hold whatever the glyphs look like.

#include <string>
#include <utility>

#include "graphics/text/font.h"
#include "graphics/text/typograph.h"
#include "input/text/text.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing {
namespace text_output_test {

using kernel::kDone;
using kernel::kHandedBack;

// A Numview whose number codes print the code's own text: "%[N42]" prints
// "42", "%[N%[N1]]" prints a number code.
struct EchoNumview {
    // Copies the code's text up to the bracket that closes it. For "%[N1]]" the inner '[' raises
    // depth to 1, so the first ']' is copied and lowers it to 0, and the second one ends the loop.
    // The output is "%[N1]" with length 5.
    static kernel::Result parseView(kernel::Instance, kernel::Argument argument) {
        input::ParseViewRequest& request = kernel::recordAt<input::ParseViewRequest>(argument);
        auto* out = static_cast<char*>(request.output);
        std::uint8_t length = 0;
        int depth = 0;
        while (request.reader->lookAhead[0] != 0 && (request.reader->lookAhead[0] != ']' || depth > 0)) {
            if (request.reader->lookAhead[0] == '[') ++depth;
            if (request.reader->lookAhead[0] == ']') --depth;
            out[length++] = request.reader->lookAhead[0];
            input::stepTextReader(*request.reader);
        }
        // Steps over the closing bracket, so that the layout goes on with the character after the
        // code.
        input::stepTextReader(*request.reader);
        // The terminator is written but not counted in outputLength.
        out[length] = 0;
        request.outputLength = length;
        return kernel::kHandedBack;
    }
    // Slot 9 of the twelve is parseView, and the others fall to translator_error. The descriptor
    // is built from this array, so the array has to be defined before it.
    static inline const std::array<kernel::Method, 12> slots =
        kernel::methodSlots<12>(kernel::translator_error, {{9, parseView}});
    static inline const kernel::ModuleDescriptor descriptor =
        kernel::describeModule(kernel::kModuleKind, kernel::kAllMethodsLocked, slots);
};

class TextOutputTest : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        installSheetAndWindow0();
        ASSERT_EQ(openContext(2, 0), kDone);
        ASSERT_EQ(graphic_clear(2, kNoArgument), kDone);
        ASSERT_EQ(showWindow(0), kDone);
        FakeText::texts[4] = "AB";
        FakeText::texts[5] = "%{T4}";
        kernel::registerModule(33, &EchoNumview::descriptor);
    }
    void TearDown() override {
        kernel::registerModule(33, nullptr);
        GraphicsTest::TearDown();
    }

    // The five values are context 2, the text number, the view, x and the baseline, in the order
    // the record expects.
    static kernel::Result textOutLite(int text, int view, int x, int baseline) {
        return typograph_textOutLite(kWholeModule, Record{}.i16(2).i16(text).i16(view).i16(x).i16(baseline).argument());
    }

    // Lays a string out with a view from (x, y) and draws it on context 2.
    static kernel::Result lay(const std::string& text, int view, int x = 100, int y = 30,
                              kernel::Instance instance = kWholeModule, std::uint8_t reuse = 0) {
        // The request holds only a pointer to the characters, so the string must live until the
        // call returns. The -1 is the stop index and means that the whole text is laid out.
        TextOutRequest request{TextSource{2,
                                          TextOutFlag::view | TextOutFlag::string | TextOutFlag::position,
                                          nullptr, 0, static_cast<std::int16_t>(view), -1, text.c_str(),
                                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), reuse},
                               0, 0, {}};
        return typograph_textOut(instance, kernel::argumentOf(&request));
    }

    // Lays a string out without drawing it.
    static kernel::Result measure(const std::string& text) {
        // Nothing is drawn, so a text far wider than the window can be measured without being
        // refused by the clip. A handed-back result is turned into kDone, so that tests compare it
        // as they do for lay.
        TextExtentQuery query{
            TextSource{2, TextOutFlag::view | TextOutFlag::string | TextOutFlag::position, nullptr, 0, 0, -1,
                       text.c_str(), 0, 10, 0},
            {}, {}, 0, 0, 0, 0, 0, 0};
        const kernel::Result result = typograph_queryTextExtent(kWholeModule, kernel::argumentOf(&query));
        return result == kHandedBack ? kDone : result;
    }

    // There is one layout for all calls. Read a segment before the next text is laid out, since
    // that may replace it.
    static const TextLayout& area() { return typograph_layout(); }
    static const TextSegment& segment(int n) { return area().segments[static_cast<std::size_t>(n)]; }
    static std::string characters(int n) { return segment(n).characters; }

    // The advance of a text in a proportional font.
    static int widthOf(const std::string& text, int fontNumber) {
        // Spacing is added after every character, the last one included. Tests that need the text
        // without that final column subtract 1.
        FontInfo font{};
        EXPECT_EQ(font_info(static_cast<kernel::Instance>(fontNumber), kernel::argumentOf(&font)), kHandedBack);
        int width = 0;
        for (const char c : text) width += font_glyphEntry(font, static_cast<std::uint8_t>(c)).width + font.spacing;
        return width;
    }

    // Answers the new instance number, which the call writes into the second field of the record,
    // or the code of the refusal.
    static kernel::Result install(int parent) {
        Record request = Record{}.i16(parent).i16(0);
        const kernel::Result result = typograph_install(kNewInstance, request.argument());
        return result == kHandedBack ? request.i16At(2) : result;
    }
};

TEST_F(TextOutputTest, ANewLineStartsTheNextLineAtTheStartAndAlignsEachLine) {
    ASSERT_EQ(lay("AB%nCD", 0, 10, 20), kDone);
    ASSERT_EQ(area().segmentCount, 2);
    EXPECT_EQ(characters(0), "AB");
    EXPECT_EQ(characters(1), "CD");
    EXPECT_EQ(segment(0).rect.x, 10);
    EXPECT_EQ(segment(1).rect.x, 10);
    // The y passed in is the baseline. Font 0 has an ascent of 6, a height of 7 and no line gap,
    // so the first line starts at row 14 and the second at row 21.
    EXPECT_EQ(segment(0).rect.y, 20 - 6);
    EXPECT_EQ(segment(1).rect.y, 20 - 6 + 7);
    ASSERT_EQ(lay("AB%nCD", 1, 100, 20), kDone);
    // View 1 centres each line on x by its own width. With an advance of 11, the line would start
    // (11 - 1) / 2 = 5 columns to the left, at 95.
    EXPECT_EQ(segment(0).rect.x, 100 - (widthOf("AB", 0) - 1) / 2);
    EXPECT_EQ(segment(1).rect.x, 100 - (widthOf("CD", 0) - 1) / 2);
}

TEST_F(TextOutputTest, TheCharacterBufferAndTheSegmentsHaveTheirLimits) {
    EXPECT_EQ(measure(std::string(1023, 'i')), kDone);
    EXPECT_EQ(measure(std::string(1024, 'i')), TypographCode::bufferFull);
    std::string nineteen;
    // Each view code starts a new segment even though the view stays the same, so 19 repetitions
    // give 19 segments and one more is refused.
    for (int i = 0; i < 19; ++i) nineteen += "%[V0]i";
    EXPECT_EQ(measure(nineteen), kDone);
    EXPECT_EQ(area().segmentCount, 19);
    EXPECT_EQ(measure(nineteen + "%[V0]i"), TypographCode::tooManySegments);
}

TEST_F(TextOutputTest, CodesArePlacedOrRefused) {
    EXPECT_EQ(lay("%x", 0), TypographCode::badCode);
    EXPECT_EQ(lay("%[Q]", 0), TypographCode::badCode);
    ASSERT_EQ(lay("5%%", 0), kDone);
    EXPECT_EQ(characters(0), "5%");
    // This text includes itself, so only the depth limit ends the nesting.
    FakeText::texts[6] = "%{T6}";
    EXPECT_EQ(textOutLite(6, 0, 10, 20), input::TextCode::includeTooDeep);
    EXPECT_EQ(textOutLite(5, 0, 10, 20), kDone);
    EXPECT_EQ(characters(0), "AB");
}

TEST_F(TextOutputTest, ANumberCodeIsLaidOutAsTextButNotWithinANumber) {
    ASSERT_EQ(lay("x%[N42]y", 0), kDone);
    EXPECT_EQ(characters(0), "x42y");
    // The echo answers the outer code with "%[N1]", which is itself a number code, and that is
    // refused while a number is being laid out.
    EXPECT_EQ(lay("x%[N%[N1]]y", 0), TypographCode::numberInNumber);
}

TEST_F(TextOutputTest, ABoxWrapsOrTruncatesAtItsEdge) {
    // The code ending in c20 continues the text on a new line at the starting column, one font
    // height of 7 further down; the one ending in t20 cuts it off and keeps a single segment.
    ASSERT_EQ(lay("%[VLbc20]iiiiiiiiiiiiiiii", 0, 10, 20), kDone);
    ASSERT_GE(area().segmentCount, 2);
    EXPECT_EQ(segment(1).rect.x, 10);
    EXPECT_EQ(segment(1).rect.y, segment(0).rect.y + 7);
    EXPECT_LE(segment(0).rect.width, 21);
    ASSERT_EQ(lay("%[VLbt20]iiiiiiiiiiiiiiiiiii", 0, 10, 20), kDone);
    EXPECT_EQ(area().segmentCount, 1);
    EXPECT_LE(segment(0).rect.width, 21);
    ASSERT_EQ(lay("%[VLbt20]iiiiiiiiiiiiiiiiiii%[VHpa5]AB", 0, 10, 20), kDone);
    EXPECT_EQ(characters(area().segmentCount - 1), "AB");
    // The text after a cut-off box is still laid out. The 5 counts from the starting column, so
    // "AB" begins at 10 + 5 = 15 and not where the box ended.
    EXPECT_EQ(segment(area().segmentCount - 1).rect.x, 15);
}

TEST_F(TextOutputTest, JustificationAtAFillCharacterAlignsThePointOnTheAnchor) {
    ASSERT_EQ(lay("12.5", 16, 100, 20), kDone);
    ASSERT_EQ(area().segmentCount, 2);
    EXPECT_EQ(characters(0), "12.");
    EXPECT_EQ(characters(1), "5");
    // The text is split after the point. The last column of "12." falls on the anchor at 100, and
    // the remainder starts in the next column, 101.
    EXPECT_EQ(segment(0).rect.x + widthOf("12.", 0) - 1, 100);
    EXPECT_EQ(segment(1).rect.x, 101);
}

TEST_F(TextOutputTest, TopJustificationPutsTheTopRowOnTheAnchor) {
    ASSERT_EQ(lay("Ag", 22, 10, 20), kDone);
    // With a baseline view the top row would be 20 - 6 = 14; here it is the given y itself.
    EXPECT_EQ(segment(0).rect.y, 20);
    EXPECT_EQ(area().extent.y, 20);
}

TEST_F(TextOutputTest, TheDefaultViewIsView1) {
    // View -6 must land where view 1 would, centred on 120, while view 0 starts at 120.
    ASSERT_EQ(textOutLite(0, -6, 120, 20), kDone);
    EXPECT_EQ(segment(0).rect.x, 120 - (widthOf("AB", 0) - 1) / 2);
    ASSERT_EQ(textOutLite(0, 0, 120, 20), kDone);
    EXPECT_EQ(segment(0).rect.x, 120);
}

TEST_F(TextOutputTest, AStartUpTextIsDrawnOnItsBaseline) {
    ASSERT_EQ(textOutLite(0, 0, 10, 20), kDone);
    // The drawing reaches the frame only with this update. With baseline 20 the cell covers rows
    // 14 to 20, so rows 13 and 21, just outside it, must stay empty.
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    const std::string ink = frameRow(19, 10, widthOf("AB", 0));
    EXPECT_NE(ink.find('#'), std::string::npos);
    EXPECT_EQ(frameRow(13, 0, 240), std::string(240, '.'));
    EXPECT_EQ(frameRow(21, 0, 240), std::string(240, '.'));
}

TEST_F(TextOutputTest, TextOutsideTheClipFailsWhileClippingIsOff) {
    EXPECT_EQ(textOutLite(0, 0, 235, 20), GraphicCode::outsideClip);
    // The same failure is reported at three levels, innermost first.
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Graphic - TextOut", "Typograph-textOut",
                                                        "Typograph - textOutLite"}));
    EXPECT_EQ(textOutLite(40, 0, 0, 20), 2202);
}

TEST_F(TextOutputTest, InstancesAreTakenAndGivenBackAtTheHeadOfTheFreeList) {
    for (int i = 0; i < kTextInstances; ++i) ASSERT_EQ(install(2), i);
    EXPECT_EQ(install(2), TypographCode::allInUse);
    EXPECT_EQ(typograph_remove(3, kNoArgument), kDone);
    EXPECT_EQ(typograph_remove(3, kNoArgument), TypographCode::notInstalled);
    EXPECT_EQ(typograph_remove(25, kNoArgument), TypographCode::beyondTable);
    // All instances but 3 are still taken, so the next install has to return that number.
    EXPECT_EQ(install(2), 3);
}

// A layout is reused only if the same instance made the last one. Instance 0 asks for reuse while
// instance 1 owns the layout, so "CD" is laid out anew; asked again, now as owner, it keeps "CD"
// and ignores "EF". A layout for the whole module takes the ownership away again.
TEST_F(TextOutputTest, AReusedLayoutBelongsToItsInstance) {
    ASSERT_EQ(install(2), 0);
    ASSERT_EQ(install(2), 1);
    ASSERT_EQ(lay("AB", 0, 10, 20, 1), kDone);
    EXPECT_EQ(area().owner, 1);
    ASSERT_EQ(lay("CD", 0, 10, 20, 0, 1), kDone);
    EXPECT_EQ(characters(0), "CD");
    ASSERT_EQ(lay("EF", 0, 10, 20, 0, 1), kDone);
    EXPECT_EQ(characters(0), "CD");
    ASSERT_EQ(lay("GH", 0, 10, 20), kDone);
    EXPECT_EQ(area().owner, kWholeModule);
    EXPECT_EQ(lay("AB", 0, 10, 20, 7), TypographCode::notInstalled);
}

TEST_F(TextOutputTest, TheExtentQueryMeasuresWithoutDrawing) {
    // The two 7s are neither 0 nor 1, so a checked answer that the call left untouched would fail
    // the comparison.
    TextExtentQuery query{TextSource{2, TextOutFlag::view | TextOutFlag::string | TextOutFlag::position |
                                            TextOutFlag::testOverlaps,
                                     nullptr, 0, 0, -1, "AB", 10, 20, 0},
                          {0, 0, 240, 64}, {}, 0, 0, 0, 7, 7, 0};
    ASSERT_EQ(typograph_queryTextExtent(kWholeModule, kernel::argumentOf(&query)), kHandedBack);
    EXPECT_EQ(query.extent.x, 10);
    // The extent covers the full advance, with the spacing after the last character, unlike the
    // width used for centring.
    EXPECT_EQ(query.extent.width, widthOf("AB", 0) - 0);
    EXPECT_EQ((std::array<int, 4>{query.fitsHorizontally, query.fitsVertically, query.anyOverlap,
                                  query.nonEmptyOverlap}),
              (std::array<int, 4>{1, 1, 0, 0}));
    // The window is updated before the frame is read, so an empty row shows that nothing was drawn
    // and not merely that the frame is out of date.
    ASSERT_EQ(window_update(0, kNoArgument), kDone);
    EXPECT_EQ(frameRow(19, 0, 240), std::string(240, '.'));
}

// Indexes count the top-level text's bytes, also after an included text.
TEST_F(TextOutputTest, TheStopIndexEndsTheLayoutAtATopLevelCharacter) {
    for (const auto& [text, expected] : {std::pair{"ABCD", "ABC"}, std::pair{"%{T4}CD", "ABC"}}) {
        // The stop index is the last byte of the text, and that character is left out. In
        // "%{T4}CD" the include takes bytes 0 to 4, C is 5 and D is 6; stopping at 6 leaves "AB"
        // from text 4 and then "C".
        TextOutRequest request{TextSource{2, TextOutFlag::view | TextOutFlag::string | TextOutFlag::position, nullptr,
                                          0, 0, static_cast<std::int16_t>(std::string(text).size() - 1), text, 10, 20,
                                          0},
                               0, 0, {}};
        ASSERT_EQ(typograph_textOut(kWholeModule, kernel::argumentOf(&request)), kDone);
        EXPECT_EQ(characters(0), expected) << text;
    }
}

}  // namespace text_output_test
}  // namespace graphics::testing
