// Fields on the screen: construction, parameter actions, drawing on the
// display frame, selection, and the services editors use.

#include <algorithm>
#include <cstring>
#include <string>

#include "screens/fields/field_graphics.h"
#include "screens/fields/field_state.h"
#include "tests/screens/fields/field_fixture.h"

namespace screens::field_testing {
namespace field_screen_test {

using kernel::argumentOf;

// The instance numbers index the definition table; SetUp fills 10 to 18 before each test. Single
// tests below also claim 19, 40 and 41, so a new shared field needs a number outside these.
constexpr Instance kLabel = 10;      // "MGC OFF" at (40, 20)
constexpr Instance kBox = 11;        // an empty label 16 by 4 at (8, 8)
constexpr Instance kStatus = 12;     // screen text 148 + module status 0
constexpr Instance kLevel = 13;      // MGC level through view 70
constexpr Instance kSelected = 14;   // inverse (style 17) while squelch state is 1
constexpr Instance kOwnWindow = 15;  // "SQU OFF" alone on window 9
constexpr Instance kBlinking = 16;   // an empty label 8 by 2 at (8, 30), style 12: inverse blinks
constexpr Instance kEveryEvent = 17;  // module status 1 as text, redrawn at every display event
constexpr Instance kWritten = 18;     // nothing of its own, 41 by 10 at (40, 20), text at (60, 28)

// SetUp only writes definitions. A field reaches the display when a test constructs it inside
// withFields, so a test may still change its entry first, as the last tests do.
class FieldScreenTest : public FieldTest {
protected:
    void SetUp() override {
        // Runs first, so that nothing the base sets up can replace the entries assigned below.
        FieldTest::SetUp();
        table[kLabel] = labelAt(173, 40, 20, 41, 10);
        table[kBox] = labelAt(100, 8, 8, 16, 4);
        // The presentation is an index into this list, not a style number: presentation 1 leads to
        // style 4, 2 to style 7 and 3 to style 8.
        table[kBox].styles = {0, 4, 7, 8, 9, 6};
        // The arguments run parameter, view, first text, then x, y, width and height. The shown
        // text is the first text plus the value, so value 2 shows text 150.
        table[kStatus] = valueAt(8, -6, 148, 120, 20, 40, 10);
        table[kStatus].styles = {0, 0, 0, 0, 6, 6};
        table[kLevel] = valueAt(12, 70, kNumberOnly, 120, 40, 40, 10);
        table[kSelected] = labelAt(174, 40, 40, 41, 10);
        // The offset counts from the field's left edge: 40 + 20 puts the text at x 60.
        table[kSelected].textXOffset = 20;
        table[kSelected].flags |= 0x10;  // redrawn at once
        table[kSelected].selectors = 0x44;
        table[kSelected].selectParameter = 16;
        // Value 1 of parameter 16 picks the second entry, 17, which is the only inverting style in
        // this list.
        table[kSelected].styles = {0, 17, 0, 0, 4, 4};
        table[kOwnWindow] = labelAt(174, 0, 0, 41, 10);
        table[kOwnWindow].flags |= 0x08;
        // The position (0, 0) above is relative to this window, not to the display, so tests must
        // look for the field where window 9 lies.
        table[kOwnWindow].window = 9;
        table[kBlinking] = labelAt(100, 8, 30, 8, 2);
        // All six entries are alike, so the field blinks whichever presentation it is constructed
        // with.
        table[kBlinking].styles = {12, 12, 12, 12, 12, 12};
        table[kEveryEvent] = valueAt(8, -6, 148, 160, 40, 40, 10);
        // The field shares parameter 8 with kStatus but watches element 1 instead of 0, so a test
        // can change one of them without touching the other.
        table[kEveryEvent].elementIndex = 1;
        // Assigned rather than or-ed, unlike the flags above, so that none of valueAt's own flags
        // remain and a change alone does not redraw the field.
        table[kEveryEvent].flags = 0x25;  // watched, redrawn at display events
        // This is the same rectangle as kLabel's, so a test that compares pictures should not have
        // both on the display at once.
        table[kWritten] = fieldAt(40, 20, 41, 10);
        table[kWritten].textXOffset = 20;
    }

    // Reads a rectangle of the display frame as one string per row, with '#' for a set pixel and
    // '.' for a clear one. Coordinates are those of the display, so a field on a shifted window
    // needs the window's position added.
    static std::vector<std::string> rows(int y, int count, int x, int width) {
        std::vector<std::string> picture;
        for (int row = y; row < y + count; ++row) picture.push_back(frameRow(row, x, width));
        return picture;
    }
};

// The kind decides how far a field can go and the mode how much is done now. Mode 1 draws nothing
// and leaves state 1 for kind 2 and state 2 for kinds 3 and 10. Modes 2 and 3 bring these to 3 and
// 4, and the drawing level equals the mode. Actions are registered in state 4 only.
TEST_F(FieldScreenTest, ConstructKindAndModeDecideStateActionsAndDrawing) {
    struct Case {
        std::int16_t kind;
        std::uint8_t mode;
        std::uint8_t state;
        bool actions;
        std::uint8_t level;
    };
    // An ASSERT that fails inside this lambda returns from the lambda, not from the test, so
    // everything that depends on the fields belongs inside it.
    withFields([&] {
        for (const Case& c : {Case{2, 1, 1, false, 0}, Case{3, 1, 2, false, 0}, Case{10, 1, 2, false, 0},
                              Case{2, 2, 3, false, 2}, Case{3, 2, 4, true, 2}, Case{10, 3, 4, true, 3},
                              Case{2, 3, 3, false, 3}}) {
            // The mode is cast for the message because a std::uint8_t would be streamed as a
            // character.
            ASSERT_EQ(control(kLevel, ControlCode::construct, c.mode, c.kind), 0) << c.kind << " " << int(c.mode);
            EXPECT_EQ(field_objectState(kLevel), c.state) << c.kind << " " << int(c.mode);
            EXPECT_EQ(field_actionsRegistered(kLevel), c.actions) << c.kind << " " << int(c.mode);
            EXPECT_EQ(field_drawingLevel(kLevel), c.level) << c.kind << " " << int(c.mode);
            // Each round must end unconstructed, since a second Construct on a constructed field
            // is refused with notAllowed, as checked further down.
            ASSERT_EQ(control(kLevel, ControlCode::destruct, 0), 0);
            EXPECT_EQ(field_objectState(kLevel), 0);
            EXPECT_FALSE(field_actionsRegistered(kLevel));
        }
        // The refused calls from here on must leave the field unconstructed, otherwise the valid
        // Construct after them would fail. Show needs a constructed field, while Hide accepts an
        // unconstructed one and returns 0.
        EXPECT_EQ(control(kLevel, ControlCode::construct, 2, 7), FieldCode::unknownMethod);
        EXPECT_EQ(control(kLevel, ControlCode::show, 2), FieldCode::notAllowed);
        EXPECT_EQ(control(kLevel, ControlCode::hide, 2), 0);
        EXPECT_EQ(control(kLevel, ControlCode::construct, 4, 3), FieldCode::badMode);
        ASSERT_EQ(control(kLevel, ControlCode::construct, 2, 2), 0);
        EXPECT_EQ(control(kLevel, ControlCode::construct, 2, 2), FieldCode::notAllowed);
        // Removal is refused as long as the field is constructed; it has to be destructed first.
        EXPECT_EQ(field_remove(kLevel, kNoArgument), FieldCode::constructed);
    });
}

// The empty label's mark in the styles its presentation picks: drawn on
// window 0 and brought to the display.
TEST_F(FieldScreenTest, TheMarksOfInverseFrameAndCrossStylesAsTheyReachTheDisplay) {
    withFields([&] {
        ASSERT_EQ(control(kBox, ControlCode::construct, 3, 2, 1), 0);  // style 1: style 4, inverse
        // The sample begins one row above and two columns left of the field, so its 16 by 4 pixels
        // fill columns 2 to 17 of rows 1 to 4 and anything drawn outside shows up in the margin.
        // The extra parentheses keep the preprocessor from splitting the list at its commas.
        EXPECT_EQ(rows(7, 6, 6, 20), (std::vector<std::string>{
                                         "....................",
                                         "..################..",
                                         "..################..",
                                         "..################..",
                                         "..################..",
                                         "....................",
                                     }));
        // The inside must come out clear, so a change of style has to erase the earlier inversion
        // and not just draw over it.
        ASSERT_EQ(select(kBox, 3, 2), 0);  // style 7, a frame
        EXPECT_EQ(rows(7, 6, 6, 20), (std::vector<std::string>{
                                         "....................",
                                         "..################..",
                                         "..#..............#..",
                                         "..#..............#..",
                                         "..################..",
                                         "....................",
                                     }));
        ASSERT_EQ(select(kBox, 3, 3), 0);  // style 8, a cross
        // Each diagonal crosses 16 columns in four rows, as runs of 3, 5, 5 and 3 pixels. In the
        // two middle rows the runs of 5 from both diagonals lie side by side and form one run of
        // 10.
        EXPECT_EQ(rows(7, 6, 6, 20), (std::vector<std::string>{
                                         "....................",
                                         "..###..........###..",
                                         ".....##########.....",
                                         ".....##########.....",
                                         "..###..........###..",
                                         "....................",
                                     }))
            << "the frame gone, the two diagonals corner to corner";
    });
}

// The same picture is compared through a change of the watched element, a change of another
// element, a change while offline and the return online, so each step relies on the value the step
// before it left.
TEST_F(FieldScreenTest, AnOnlineFieldFollowsItsParameterAndAnOfflineOneKeepsItsPicture) {
    withFields([&] {
        const auto picture = [] { return rows(20, 10, 120, 40); };
        ASSERT_EQ(control(kStatus, ControlCode::construct, 3, 3), 0);
        const auto unknown = picture();
        ASSERT_EQ(placeUpdate(8, 0, 1), 0);
        const auto ok = picture();
        EXPECT_NE(ok, unknown) << "text 149 replaces text 148";
        EXPECT_EQ(field_drawingLevel(kStatus), 3);
        // Value 2 would show text 150 if the field mixed up the elements, so an unchanged picture
        // proves that only element 0 counts.
        ASSERT_EQ(placeUpdate(8, 3, 2), 0);
        EXPECT_EQ(picture(), ok) << "element 3 is not shown";
        ASSERT_EQ(control(kStatus, ControlCode::offline, 0), 0);
        EXPECT_FALSE(field_actionsRegistered(kStatus));
        // This change is missed by the picture but not lost: the parameter keeps value 2, and
        // going online below draws it without another update.
        ASSERT_EQ(placeUpdate(8, 0, 2), 0);
        EXPECT_EQ(picture(), ok) << "offline: the picture stays";
        ASSERT_EQ(control(kStatus, ControlCode::online, 3), 0);
        EXPECT_TRUE(field_actionsRegistered(kStatus));
        EXPECT_EQ(field_objectState(kStatus), 4);
        EXPECT_NE(picture(), ok) << "online again, it shows text 150";
        ASSERT_EQ(placeUpdate(8, 0, 1), 0);
        EXPECT_EQ(picture(), ok);
        // A value whose text lies beyond the text table shows no text.
        ASSERT_EQ(placeUpdate(8, 0, 1000), 0);
        // 148 + 1000 gives text 1148. The update itself still succeeds, and the old text is
        // erased, leaving all 40 by 10 pixels clear.
        EXPECT_EQ(picture(), std::vector<std::string>(10, std::string(40, '.')));
    });
}

TEST_F(FieldScreenTest, ScreenInfoTellsStateRectangleAndTheViewsUnit) {
    withFields([&] {
        ScreenInfo info{};
        // The query succeeds with 1, not 0, and works on a field that is not constructed yet.
        ASSERT_EQ(field_getScreenInfo(kLevel, argumentOf(&info)), 1);
        EXPECT_EQ(info.screenState, 0);
        ASSERT_EQ(control(kLevel, ControlCode::construct, 2, 3), 0);
        ASSERT_EQ(field_getScreenInfo(kLevel, argumentOf(&info)), 1);
        // The numbering differs from field_objectState: a field of kind 3 constructed in mode 2
        // has object state 4 but screen state 3. Offline it drops to 2, while an unconstructed
        // field is 0 in both.
        EXPECT_EQ(info.screenState, 3);
        EXPECT_EQ((std::array{info.x, info.y, info.width, info.height}), (std::array<std::int16_t, 4>{120, 40, 40, 10}));
        EXPECT_EQ(info.parameter, 12);
        EXPECT_EQ(info.unit, 37) << "the view's own unit";
        EXPECT_EQ(info.window, 0);
        EXPECT_EQ(info.context, -6) << "its context lies on the window";
        ASSERT_EQ(control(kLevel, ControlCode::offline, 0), 0);
        ASSERT_EQ(field_getScreenInfo(kLevel, argumentOf(&info)), 1);
        EXPECT_EQ(info.screenState, 2);
    });
}

TEST_F(FieldScreenTest, TheSelectParameterPicksTheStyleAndAValueWithoutStyleFallsBackTo0) {
    withFields([&] {
        ASSERT_EQ(control(kSelected, ControlCode::construct, 3, 3), 0);
        // field_currentStyle gives the position in the definition's style list. Position 1 below
        // therefore stands for style 17, and position 4 for style 4 only because that entry
        // happens to hold 4.
        EXPECT_EQ(field_currentStyle(kSelected), 0);
        const auto plain = rows(40, 10, 40, 41);
        ASSERT_EQ(placeUpdate(16, 0, 1), 0);
        EXPECT_EQ(field_currentStyle(kSelected), 1);
        const auto inverted = rows(40, 10, 40, 41);
        // The expected picture is the plain one with every pixel swapped, so the test needs no
        // knowledge of the font and also covers the background around the text.
        std::vector<std::string> flipped = plain;
        for (std::string& row : flipped) {
            for (char& pixel : row) pixel = pixel == '#' ? '.' : '#';
        }
        EXPECT_EQ(inverted, flipped) << "style 17 inverts the whole field";
        // The fallback must also redraw: the picture has to equal the plain one again, not just
        // the reported position.
        ASSERT_EQ(placeUpdate(16, 0, 5), 0);
        EXPECT_EQ(field_currentStyle(kSelected), 0);
        EXPECT_EQ(rows(40, 10, 40, 41), plain);
        // The container's code: code 10 puts 4 into the high nibble.
        ASSERT_EQ(select(kSelected, 0, 10), 0);
        // The nibble is part of the presentation byte: 4 in the high half reads as 0x40, and the
        // style position in use becomes 4.
        EXPECT_EQ(field_presentation(kSelected), 0x40);
        EXPECT_EQ(field_currentStyle(kSelected), 4);
        EXPECT_EQ(select(kSelected, 0, 12), FieldCode::badSelectCode);
    });
}

TEST_F(FieldScreenTest, HideErasesASharedWindowsFieldAndHidesAnOwnWindow) {
    withFields([&] {
        ASSERT_EQ(control(kLabel, ControlCode::construct, 3, 2), 0);
        // Both fields of this test are 41 by 10, so one blank picture serves for the two.
        const std::vector<std::string> blank(10, std::string(41, '.'));
        EXPECT_NE(rows(20, 10, 40, 41), blank);
        ASSERT_EQ(withMode(field_hide, kLabel, 3), 0);
        // Hiding takes a field of kind 2 from state 3 back to 1, the state a Construct in mode 1
        // gives it. It stays constructed, so Show can bring it back without a new Construct.
        EXPECT_EQ(field_objectState(kLabel), 1);
        EXPECT_EQ(rows(20, 10, 40, 41), blank);
        ASSERT_EQ(withMode(field_show, kLabel, 3), 0);
        EXPECT_EQ(field_objectState(kLabel), 3);
        EXPECT_NE(rows(20, 10, 40, 41), blank);

        ASSERT_EQ(control(kOwnWindow, ControlCode::construct, 3, 3), 0);
        const auto shown = rows(0, 10, 115, 41);  // window 9 lies at (115, 0)
        EXPECT_NE(shown, blank);
        ASSERT_EQ(withMode(field_hide, kOwnWindow, 3), 0);
        // Only a difference from the shown picture is asked for here, not a blank area as for the
        // field on the shared window.
        EXPECT_NE(rows(0, 10, 115, 41), shown);
        ASSERT_EQ(control(kOwnWindow, ControlCode::destruct, 3), 0);
        // Installing succeeds only if number 9 is free; the next test shows that a second install
        // of the same window is refused with alreadyInstalled.
        EXPECT_EQ(graphics::window_install(9, kNoArgument), 0) << "Destruct removed the window";
    });
}

// A Construct whose visible part cannot be made leaves the field as it was:
// not shown, not registered.
TEST_F(FieldScreenTest, AConstructThatCannotMakeItsWindowLeavesTheFieldUnconstructed) {
    withFields([&] {
        // Taking window 9 beforehand makes the field's own install fail, and Construct hands the
        // window's code back unchanged.
        ASSERT_EQ(graphics::window_install(9, kNoArgument), 0);
        EXPECT_EQ(control(kOwnWindow, ControlCode::construct, 3, 3), graphics::WindowCode::alreadyInstalled);
        EXPECT_EQ(field_objectState(kOwnWindow), 0);
        EXPECT_FALSE(field_actionsRegistered(kOwnWindow));
        ASSERT_EQ(graphics::window_remove(9, kNoArgument), 0);
        // The same call now succeeds. Had the failed one left the field constructed, it would be
        // refused with notAllowed.
        EXPECT_EQ(control(kOwnWindow, ControlCode::construct, 3, 3), 0);
        EXPECT_EQ(field_objectState(kOwnWindow), 4);
    });
}

// The order is that of an editing session: sleep detaches the field from its parameter, the string
// is written and redrawn, and wake-up returns the field to the parameter's value.
TEST_F(FieldScreenTest, AnEditorWritesItsStringIntoASleepingFieldAndWakesItAgain) {
    withFields([&] {
        ASSERT_EQ(control(kLevel, ControlCode::construct, 3, 3), 0);
        const auto parameterPicture = rows(40, 10, 120, 40);
        ASSERT_EQ(field_sleep(kLevel, kNoArgument), 0);
        EXPECT_FALSE(field_actionsRegistered(kLevel));
        // The object state stays 4 during sleep, so it cannot tell a sleeping field from a waking
        // one; only the missing actions show the difference.
        EXPECT_EQ(field_objectState(kLevel), 4);
        // Putting a sleeping field to sleep again is harmless and also returns 0.
        EXPECT_EQ(field_sleep(kLevel, kNoArgument), 0);

        // As BinaryToString prints it: right-aligned by its view code.
        std::array<char, 9> typed{'%', '[', 'V', '2', ']', '1', '2', '3', 0};
        // The fields are the text, its length, the cursor kind and the cursor index. The length is
        // 8, the five characters of the view code plus three digits, without the terminating zero.
        WriteStringArgument write{typed.data(), 8, 1, 1};
        ASSERT_EQ(field_writeString(kLevel, argumentOf(&write)), 0);
        const auto edited = rows(40, 10, 120, 40);
        EXPECT_NE(edited, parameterPicture);
        // The field keeps its own copy: the editor's buffer may change.
        typed[5] = typed[6] = typed[7] = '9';
        // Show draws from what the field has stored. The buffer now reads 999, so a picture with
        // 123 can only come from the field's copy.
        ASSERT_EQ(withMode(field_show, kLevel, 3), 0);
        EXPECT_EQ(rows(40, 10, 120, 40), edited);
        // No text at all counts as fitting; below, 20 digits are too many for a field 40 pixels
        // wide.
        EditString fits{nullptr, 0};
        EXPECT_EQ(field_checkSize(kLevel, argumentOf(&fits)), 0);
        EditString tooLong{"12345678901234567890", 20};
        EXPECT_EQ(field_checkSize(kLevel, argumentOf(&tooLong)), FieldCode::doesNotFit);

        std::uint8_t mode = 7;
        // A bad mode is reported while the field sleeps and leaves it asleep, so the wake-up with
        // mode 3 still has its work to do.
        EXPECT_EQ(field_wakeup(kLevel, argumentOf(&mode)), FieldCode::badMode);
        mode = 3;
        ASSERT_EQ(field_wakeup(kLevel, argumentOf(&mode)), 0);
        EXPECT_TRUE(field_actionsRegistered(kLevel));
        EXPECT_NE(rows(40, 10, 120, 40), edited);
        mode = 7;
        EXPECT_EQ(field_wakeup(kLevel, argumentOf(&mode)), 0) << "awake: the mode is not looked at";
        // Without a text there is nothing to show on a field that is awake. On a sleeping field,
        // null means keep the written text and move the cursor, as the address and cursor tests
        // use it. The assignment yields write itself, whose address can then be taken.
        EXPECT_EQ(field_writeString(kLevel, argumentOf(&(write = {nullptr, 0, 1, 1}))), FieldCode::noString);
    });
}

// No field is constructed in this test: the conversions need just the definition and its view.
TEST_F(FieldScreenTest, ValuesAndStringsConvertThroughTheFieldsNumericView) {
    withFields([&] {
        input::NumberValue value{};
        value.value.type = input::NumberType::integer;
        // This is the unit that view 70 has of its own.
        value.value.unit = 37;
        value.value.value.integer = 42;
        std::array<char, 40> printed{};
        // The size is a limit on the way in and the printed length on the way out. The 39 leaves
        // one character of the 40 free.
        BinaryToStringArgument toString{&value, -6, 0, printed.data(), nullptr, 39};
        ASSERT_EQ(field_binaryToString(kLevel, argumentOf(&toString)), 1);
        // Only the digits are looked for, because the printed text can carry a view code and
        // padding around them.
        EXPECT_NE(std::string(printed.data(), toString.size).find("42"), std::string::npos)
            << std::string(printed.data(), toString.size);

        input::NumberValue read{};
        // The caller sets the type it wants before the conversion.
        read.value.type = input::NumberType::integer;
        StringToBinaryArgument toValue{&read, "-17", 3, -6};
        ASSERT_EQ(field_stringToBinary(kLevel, argumentOf(&toValue)), 1);
        EXPECT_EQ(read.value.value.integer, -17);

        ViewInfo info{};
        EXPECT_EQ(field_getViewInfo(kLevel, argumentOf(&info)), 1);
        EXPECT_EQ(info, (ViewInfo{1, 2, 3, 4, 5, 6, 7, 8})) << "the format's signs, point, separator, mark, blank";
        EXPECT_EQ(field_getViewInfo(kLabel, argumentOf(&info)), FieldCode::numericView) << "a label has no view";
        EXPECT_EQ(field_binaryToString(kLabel, argumentOf(&toString)), FieldCode::numericView);
    });
}

TEST_F(FieldScreenTest, TheToggleBlinksTheInversionInTheFieldsPhaseOnly) {
    withFields([&] {
        ASSERT_EQ(control(kBlinking, ControlCode::construct, 3, 2), 0);
        // The sample has one clear row above the field and one clear column on either side, so
        // rows 1 and 2 hold the field's 8 by 2 pixels.
        const std::vector<std::string> off{"..........", "..........", ".........."};
        const std::vector<std::string> on{"..........", ".########.", ".########."};
        EXPECT_EQ(rows(29, 3, 7, 10), off) << "phase 0: the field's blink phase is 1";
        // The toggle is addressed to the whole module, not to a field, and flips one phase: the
        // first call brings the field's phase 1, the second returns to 0.
        ASSERT_EQ(field_toggle(kWholeModule, kNoArgument), 0);
        EXPECT_EQ(rows(29, 3, 7, 10), on);
        ASSERT_EQ(field_toggle(kWholeModule, kNoArgument), 0);
        EXPECT_EQ(rows(29, 3, 7, 10), off);
    });
}

TEST_F(FieldScreenTest, DisplayEventsRedrawOnlyTheFieldsThatWaitForThem) {
    withFields([&] {
        ASSERT_EQ(control(kEveryEvent, ControlCode::construct, 3, 3), 0);
        ASSERT_EQ(control(kStatus, ControlCode::construct, 3, 3), 0);
        const auto before = rows(40, 10, 160, 40);
        // Element 1 belongs to kEveryEvent alone; kStatus watches element 0 and has nothing to
        // redraw here.
        ASSERT_EQ(placeUpdate(8, 1, 1), 0);
        EXPECT_EQ(rows(40, 10, 160, 40), before) << "not at the change";
        ASSERT_EQ(field_displayEvent(kWholeModule, kNoArgument), 0);
        EXPECT_NE(rows(40, 10, 160, 40), before) << "at the display event";
        EXPECT_EQ(field_drawingLevel(kStatus), 3) << "a field redrawn at once is left alone";
    });
}

TEST_F(FieldScreenTest, ShowTextAndSwitchUnitChangeWhatTheFieldShows) {
    withFields([&] {
        ASSERT_EQ(control(kLabel, ControlCode::construct, 3, 2), 0);
        const auto own = rows(20, 10, 40, 41);
        ShowTextArgument other{3, 175};
        ASSERT_EQ(field_showText(kLabel, argumentOf(&other)), 0);
        EXPECT_NE(rows(20, 10, 40, 41), own) << "TONE OFF";
        // With -6 in place of a text number the field drops the foreign text and goes back to its
        // definition's.
        ShowTextArgument back{3, -6};
        ASSERT_EQ(field_showText(kLabel, argumentOf(&back)), 0);
        EXPECT_EQ(rows(20, 10, 40, 41), own) << "its own text again";

        ASSERT_EQ(control(kLevel, ControlCode::construct, 3, 3), 0);
        SwitchUnitArgument same{3, kViewOwnUnit};
        EXPECT_EQ(field_switchUnit(kLevel, argumentOf(&same)), 0);
        EXPECT_EQ(field_drawingLevel(kLevel), 3) << "the same unit draws nothing";
        // A unit that cannot be used is refused with a code of its own, while the view's own unit
        // above is accepted even though nothing changes.
        SwitchUnitArgument bad{3, -5};
        EXPECT_EQ(field_switchUnit(kLevel, argumentOf(&bad)), FieldCode::badUnit);
        ASSERT_EQ(field_sleep(kLevel, kNoArgument), 0);
        ShowTextArgument stored{3, 175};
        // Taken after the field fell asleep, so that the comparison covers only what ShowText
        // does.
        const auto asleep = rows(40, 10, 120, 40);
        ASSERT_EQ(field_showText(kLevel, argumentOf(&stored)), 0);
        EXPECT_EQ(rows(40, 10, 120, 40), asleep) << "an asleep field only keeps the text";
    });
}

// A number that does not fit shows as a row of marks in its field rather
// than failing its drawing: one wider than its field (here two digits
// right-aligned in 8 columns at the window's left edge, which text output
// would refuse to draw), and one its view cannot print (view 70 has three
// integer digits). The marks start one column inside the field.
TEST_F(FieldScreenTest, ANumberThatDoesNotFitShowsARowOfMarks) {
    struct Case {
        const char* what;
        Instance field;
        std::int16_t y;
        std::int16_t width;
        std::int32_t value;
        std::vector<std::string> rows;  // the field's rows 1 to 5 (the mark's rows)
    };
    // A mark takes 5 columns and the row starts in column 1. A width of 8 has room for one mark,
    // as a second would end at column 11; a width of 17 holds three, which end at column 16.
    const std::vector<Case> cases{
        {"too wide for its field", kLevel, 40, 8, 42,
         {".#.#....", ".####...", ".#.#....", ".####...", ".#.#...."}},
        {"beyond its view's digits", kWritten, 20, 17, 1000,
         {".#.#..#.#..#.#...", ".####.####.####..", ".#.#..#.#..#.#...", ".####.####.####..", ".#.#..#.#..#.#..."}},
    };
    // Both entries are replaced for this test only, since SetUp writes them anew each time. Their
    // rows, 20 and 40, keep the fields apart while both stay constructed.
    for (const Case& c : cases) table[c.field] = valueAt(12, 70, kNumberOnly, 0, c.y, c.width, 10);
    withFields([&] {
        for (const Case& c : cases) {
            ASSERT_EQ(control(c.field, ControlCode::construct, 3, 3), 0) << c.what;
            input::NumberValue value{};
            value.value.type = input::NumberType::integer;
            value.value.unit = 37;
            value.value.value.integer = c.value;
            ShowValueArgument show{3, &value};
            // A value that does not fit is still a successful call; the marks are the only sign of
            // it.
            EXPECT_EQ(field_showValue(c.field, argumentOf(&show)), 0) << c.what;
            EXPECT_EQ(rows(c.y + 3, 5, 0, c.width), c.rows) << c.what;
        }
        EXPECT_EQ(std::count(systemErrors.begin(), systemErrors.end(), 2462), 0);
    });
}

// A number field shows its parameter down to its view's last digit, also
// where the parameter names a step for editing: the tuned frequency (view
// 47) on a 25 kHz tuning step and the memory channel (view 4) on a step of
// 1. The text the field draws is the one its view request prints, and its
// pixels are those of the same value shown through ShowValue, which prints
// with no second value at all.
TEST_F(FieldScreenTest, ANumberFieldShowsItsParameterInFullWhateverItsEditStep) {
    constexpr Instance kFrequency = 40;
    constexpr Instance kChannel = 41;
    for (const Instance field : {kFrequency, kChannel}) {
        table[field] = romdata::kFieldDefinitions[field];
        // The real definitions are used, but on window 0, so that their x and y are display
        // coordinates for rows.
        table[field].window = 0;
    }
    table[kChannel].y = 30;
    struct Case {
        Instance field;
        std::int16_t parameter;
        const char* text;
        input::NumberValueItem value;
    };
    input::NumberValueItem frequency{input::NumberType::fixedPoint, 12, 0, 0, {}};
    // The second number is the fraction in units of 2 to the power -31: 0.025 * 2147483648 =
    // 53687091.2, rounded up. Rounded down it would lie just below 0.025, and cutting it to six
    // digits would give 024 999.
    frequency.value.fixed = kernel::FixedPoint{100, 53687092};  // 100.025 MHz
    input::NumberValueItem channel{input::NumberType::integer, kernel::kNone, 0, 0, {}};
    channel.value.integer = 57;
    const std::vector<Case> cases{{kFrequency, 33, "%[V2]100.025 000", frequency}, {kChannel, 37, "%[V0]57", channel}};
    withFields([&] {
        std::uint32_t hertz = 100'025'000;
        std::uint32_t step = 25'000;
        paramdb::ParameterPlaceAccess tune{0, 10, 0, 0, &hertz, 4, 0};
        paramdb::ParameterPlaceAccess tuningStep{0, 10, 0, 0, &step, 4, 0};
        // The step is stored before the fields are drawn, so the expected 100.025 000 is printed
        // with the 25 kHz step in force and must still keep its last three digits.
        ASSERT_EQ(paramdb::parameter_place_update(128, argumentOf(&tuningStep)), 0);
        ASSERT_EQ(paramdb::parameter_place_update(33, argumentOf(&tune)), 0);
        ASSERT_EQ(placeUpdate(37, 0, 57), 0);
        for (const Case& c : cases) {
            // The text is checked in two stages: one call builds the request from the definition's
            // view, the other prints it. The limit of 255 is the largest length the std::uint8_t
            // below can hold.
            std::array<char, 48> request{};
            const std::size_t length = detail::viewRequestText(table[c.field].defaultNumericView, c.parameter, 0,
                                                               false, kNumberOnly, kViewOwnUnit, request);
            std::array<char, 256> printed{};
            std::uint8_t printedLength = 0;
            ASSERT_EQ(detail::parseViewRequest({request.data(), length}, printed.data(), 255, printedLength), 0);
            EXPECT_EQ(std::string(printed.data(), printedLength), c.text);

            ASSERT_EQ(control(c.field, ControlCode::construct, 3, 3), 0) << c.field;
            const FieldDefinition& d = table[c.field];
            // Must be taken before ShowValue, which draws over the same rectangle.
            const std::vector<std::string> fromParameter = rows(d.y, d.height, d.x, d.width);
            input::NumberValue value{c.value, 0, {}};
            ShowValueArgument show{3, &value};
            ASSERT_EQ(field_showValue(c.field, argumentOf(&show)), 0) << c.field;
            EXPECT_EQ(fromParameter, rows(d.y, d.height, d.x, d.width)) << c.text;
        }
    });
}

// A field on every element of an address shows it whole, each element
// through the view and dotted, as a remote query prints it; a change of any
// element redraws it. While an editor works on one element (the one it had
// the field convert), what it types or steps stands in that element's
// place, padded to its width, among the others; the cursor moves with it.
TEST_F(FieldScreenTest, AnAddressFieldShowsEveryElementDotted) {
    constexpr Instance kAddress = 19;
    constexpr std::int16_t kLanAddress = 158;  // four elements
    table[kAddress] = valueAt(kLanAddress, 62, kNumberOnly, 120, 40, 80, 10);
    table[kAddress].elementIndex = kAllElements;
    // The picture of the address as an editor writes it into the field.
    const auto written = [&](const char* address, int cursor = -1) {
        const std::string text = std::string("%[V2]") + address;
        // The cursor is counted within the address, and 5 is added for the characters of the view
        // code: position 11 is passed as 16.
        WriteStringArgument write{text.c_str(), static_cast<std::uint16_t>(text.size()), 1,
                                  static_cast<std::int16_t>(cursor < 0 ? -1 : 5 + cursor)};
        EXPECT_EQ(field_sleep(kAddress, kNoArgument), 0);
        EXPECT_EQ(field_writeString(kAddress, argumentOf(&write)), 0);
        const auto picture = rows(40, 10, 120, 80);
        std::uint8_t mode = 3;
        EXPECT_EQ(field_wakeup(kAddress, argumentOf(&mode)), 0);
        return picture;
    };
    withFields([&] {
        ASSERT_EQ(control(kAddress, ControlCode::construct, 3, 3), 0);
        const std::array<std::int16_t, 4> address{192, 168, 0, 2};
        for (std::uint16_t element = 0; element < address.size(); ++element) {
            ASSERT_EQ(placeUpdate(kLanAddress, element, address[element]), 0);
        }
        const auto shown = rows(40, 10, 120, 80);
        EXPECT_EQ(shown, written("192.168.000.002"));
        ASSERT_EQ(placeUpdate(kLanAddress, 2, 17), 0);
        EXPECT_EQ(rows(40, 10, 120, 80), written("192.168.017.002")) << "a change of the third element redraws it";

        struct Edit {
            std::uint16_t element;
            const char* typed;
            const char* shown;
            int end;  // where the typed digits end in what is shown
        };
        // A short entry is padded with blanks to three places, while typed zeros stay as they are.
        // An empty entry leaves three blanks, with the cursor after them at 15. The end for
        // element 2 is 11: eight characters for 192.168. and three for the element.
        for (const Edit& edit : {Edit{2, "%[V2]5", "192.168.  5.002", 11}, Edit{2, "%[V2]018", "192.168.018.002", 11},
                                 Edit{0, "%[V2]10", " 10.168.017.002", 3}, Edit{3, "%[V2]", "192.168.017.   ", 15}}) {
            SCOPED_TRACE(edit.typed);
            // Both pictures come first because written wakes the field at its end.
            const std::vector<std::string> expected = written(edit.shown);
            const std::vector<std::string> expectedWithCursor = written(edit.shown, edit.end);
            input::NumberValue value{};
            value.value.type = input::NumberType::integer;
            value.value.unit = -6;  // an address element has no unit
            value.value.value.integer = address[edit.element];
            std::array<char, 40> printed{};
            // The printed text is not looked at. The call is there to tell the field which element
            // the editor works on, and the strings written afterwards go into that element's
            // place.
            BinaryToStringArgument toString{&value, -6, edit.element, printed.data(), nullptr, 39};
            ASSERT_EQ(field_binaryToString(kAddress, argumentOf(&toString)), 1);
            ASSERT_EQ(field_sleep(kAddress, kNoArgument), 0);
            const std::string typed = edit.typed;
            WriteStringArgument write{typed.c_str(), static_cast<std::uint16_t>(typed.size()), 0, -1};
            ASSERT_EQ(field_writeString(kAddress, argumentOf(&write)), 0);
            EXPECT_EQ(rows(40, 10, 120, 80), expected);
            // The index refers to the typed string, view code included: 6 for one digit. The field
            // has to carry it over to the whole address, where it becomes 16 for element 2.
            write = {nullptr, 0, 1, static_cast<std::int16_t>(typed.size())};
            ASSERT_EQ(field_writeString(kAddress, argumentOf(&write)), 0);
            EXPECT_EQ(rows(40, 10, 120, 80), expectedWithCursor) << "the cursor behind the typed digits, in place";
            std::uint8_t mode = 3;
            ASSERT_EQ(field_wakeup(kAddress, argumentOf(&mode)), 0);
            // The typed digits were never stored in the parameter, so wake-up restores 017 in the
            // third place.
            EXPECT_EQ(rows(40, 10, 120, 80), written("192.168.017.002")) << "awake, the address shows whole again";
        }
    });
}

// A string written into a field is laid out by text output at the field's
// text position (x 60, baseline 28): in the font and the justification of
// its view code, the baseline row holding the descenders.
TEST_F(FieldScreenTest, AStringStandsInTheFontAndJustificationOfItsViewOnTheFieldsBaseline) {
    struct Case {
        const char* string;
        std::vector<std::string> picture;  // rows 21 to 29 from x 50
    };
    const std::string blank(21, '.');
    // Column 10 is x 60. V0 and V4 start there and run right, V2 ends just before it. V4's
    // characters are six rows high instead of five. The characters end in row 27, so the baseline
    // row 28 stays clear, as neither has a descender.
    const std::vector<Case> cases{
        {"%[V0]1L",
         {blank, blank, "...........#..#......", "..........##..#......", "...........#..#......", "...........#..#......",
          "..........###.###....", blank, blank}},
        {"%[V4]1L",
         {blank, "...........#..#......", "..........##..#......", "...........#..#......", "...........#..#......",
          "...........#..#......", "..........###.####...", blank, blank}},
        {"%[V2]1L",
         {blank, blank, "....#..#.............", "...##..#.............", "....#..#.............", "....#..#.............",
          "...###.###...........", blank, blank}},
    };
    withFields([&] {
        ASSERT_EQ(control(kWritten, ControlCode::construct, 3, 2), 0);
        // The strings follow each other on the same field, so each picture also shows that the one
        // before was erased.
        for (const Case& c : cases) {
            WriteStringArgument write{c.string, static_cast<std::uint16_t>(std::strlen(c.string)), 0, -1};
            ASSERT_EQ(field_writeString(kWritten, argumentOf(&write)), 0) << c.string;
            EXPECT_EQ(rows(21, 9, 50, 21), c.picture) << c.string;
        }
    });
}

// The edit cursor is text output's: kind 2 underlines the character at the
// cursor index (the view code takes none), the cursor toggle takes it away
// and brings it back, and a move of the cursor alone moves the underline.
TEST_F(FieldScreenTest, TheEditCursorUnderlinesTheCharacterAtItsIndexAndBlinks) {
    withFields([&] {
        ASSERT_EQ(control(kWritten, ControlCode::construct, 3, 2), 0);
        ASSERT_EQ(field_sleep(kWritten, kNoArgument), 0);
        WriteStringArgument write{"%[V0]1L", 7, 2, 1};
        ASSERT_EQ(field_writeString(kWritten, argumentOf(&write)), 0);
        // Rows 27 to 29 are the foot of the characters, the clear baseline row and the underline,
        // which lies in the field's last row. Index 1 is the L, although the string begins with
        // five characters of view code.
        EXPECT_EQ(rows(27, 3, 59, 9), (std::vector<std::string>{".###.###.", ".........", ".....###."}));
        ASSERT_EQ(field_cursorToggle(kWholeModule, kNoArgument), 0);
        EXPECT_EQ(frameRow(29, 59, 9), ".........");
        ASSERT_EQ(field_cursorToggle(kWholeModule, kNoArgument), 0);
        EXPECT_EQ(frameRow(29, 59, 9), ".....###.");
        // Null keeps the text written before and changes just the cursor, here to index 0.
        write = {nullptr, 0, 2, 0};
        ASSERT_EQ(field_writeString(kWritten, argumentOf(&write)), 0);
        EXPECT_EQ(frameRow(29, 59, 9), ".###.....") << "moved under the 1";
    });
}

}  // namespace field_screen_test
}  // namespace screens::field_testing
