// Fields on the screen: construction, parameter actions, drawing on the
// display frame, selection, and the services editors use.

#include <cstring>

#include "tests/screens/fields/field_fixture.h"

namespace screens::field_testing {
namespace {

using kernel::argumentOf;

constexpr Instance kLabel = 10;      // "MGC OFF" at (40, 20)
constexpr Instance kBox = 11;        // an empty label 16 by 4 at (8, 8)
constexpr Instance kStatus = 12;     // screen text 148 + module status 0
constexpr Instance kLevel = 13;      // MGC level through view 70
constexpr Instance kSelected = 14;   // inverse (style 17) while squelch state is 1
constexpr Instance kOwnWindow = 15;  // "SQU OFF" alone on window 9

class FieldScreenTest : public FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        table[kLabel] = labelAt(173, 40, 20, 41, 10);
        table[kBox] = labelAt(100, 8, 8, 16, 4);
        table[kBox].styles = {0, 4, 7, 8, 9, 6};
        table[kStatus] = valueAt(8, -6, 148, 120, 20, 40, 10);
        table[kStatus].styles = {0, 0, 0, 0, 6, 6};
        table[kLevel] = valueAt(12, 70, kNumberOnly, 120, 40, 40, 10);
        table[kSelected] = labelAt(174, 40, 40, 41, 10);
        table[kSelected].selectors = 0x44;
        table[kSelected].selectParameter = 16;
        table[kSelected].styles = {0, 17, 0, 0, 4, 4};
        table[kOwnWindow] = labelAt(174, 0, 0, 41, 10);
        table[kOwnWindow].flags |= 0x08;
        table[kOwnWindow].window = 9;
    }

    static std::vector<std::string> rows(int y, int count, int x, int width) {
        std::vector<std::string> picture;
        for (int row = y; row < y + count; ++row) picture.push_back(frameRow(row, x, width));
        return picture;
    }
};

TEST_F(FieldScreenTest, ConstructKindAndModeDecideStateActionsAndDrawing) {
    struct Case {
        std::int16_t kind;
        std::uint8_t mode;
        std::uint8_t state;
        bool actions;
        std::uint8_t level;
    };
    withFields([&] {
        for (const Case& c : {Case{2, 1, 1, false, 0}, Case{3, 1, 2, false, 0}, Case{10, 1, 2, false, 0},
                              Case{2, 2, 3, false, 2}, Case{3, 2, 4, true, 2}, Case{10, 3, 4, true, 3},
                              Case{2, 3, 3, false, 3}}) {
            ASSERT_EQ(control(kLevel, ControlCode::construct, c.mode, c.kind), 0) << c.kind << " " << int(c.mode);
            EXPECT_EQ(field_objectState(kLevel), c.state) << c.kind << " " << int(c.mode);
            EXPECT_EQ(field_actionsRegistered(kLevel), c.actions) << c.kind << " " << int(c.mode);
            EXPECT_EQ(field_drawingLevel(kLevel), c.level) << c.kind << " " << int(c.mode);
            ASSERT_EQ(control(kLevel, ControlCode::destruct, 0), 0);
            EXPECT_EQ(field_objectState(kLevel), 0);
            EXPECT_FALSE(field_actionsRegistered(kLevel));
        }
        EXPECT_EQ(control(kLevel, ControlCode::construct, 2, 7), FieldCode::unknownMethod);
        EXPECT_EQ(control(kLevel, ControlCode::show, 2), FieldCode::notAllowed);
        EXPECT_EQ(control(kLevel, ControlCode::hide, 2), 0);
        EXPECT_EQ(control(kLevel, ControlCode::construct, 4, 3), FieldCode::badMode);
        ASSERT_EQ(control(kLevel, ControlCode::construct, 2, 2), 0);
        EXPECT_EQ(control(kLevel, ControlCode::construct, 2, 2), FieldCode::notAllowed);
        EXPECT_EQ(field_remove(kLevel, kNoArgument), FieldCode::constructed);
    });
}

// The empty label's mark in the styles its presentation picks: drawn on
// window 0 and brought to the display.
TEST_F(FieldScreenTest, TheMarksOfInverseFrameAndCrossStylesAsTheyReachTheDisplay) {
    withFields([&] {
        ASSERT_EQ(control(kBox, ControlCode::construct, 3, 2, 1), 0);  // style 1: style 4, inverse
        EXPECT_EQ(rows(7, 6, 6, 20), (std::vector<std::string>{
                                         "....................",
                                         "..################..",
                                         "..################..",
                                         "..################..",
                                         "..################..",
                                         "....................",
                                     }));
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

}  // namespace
}  // namespace screens::field_testing
