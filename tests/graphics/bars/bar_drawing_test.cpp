// The bars' values and drawing: scaling with halves rounded away from zero,
// the incremental paint of a filled bar for every kind of move, elements
// without a value, clipping of rectangles, lines and images to the bar's
// area, the columns of the many-element bars and the element ranges that
// parameter changes reach, Scale's refusals and ReportDrawRequest.

#include <optional>

#include "tests/graphics/bars/bar_fixture.h"

namespace graphics::testing {
namespace bar_drawing_test {

using kernel::kDone;
using kernel::Result;

constexpr std::int16_t kLevel = 22;
constexpr std::uint8_t kUnmapped = 0xC2;

TEST_F(BarTest, ALevelBarFillsFromItsReferenceLineToTheScaledValue) {
    // Pixel start 100, end 198, range 98; low -100, high 1000, reference -100.
    ASSERT_EQ(control(5, BarOperation::install), kDone);
    EXPECT_EQ(row(40, 100, 99), run('#', 50) + run('.', 49)) << "450: offset 49, filled 101 to 149";
    EXPECT_EQ(row(41, 100, 99), row(40, 100, 99));
    EXPECT_EQ(set(kLevel, 0, 300), kDone);
    EXPECT_EQ(row(40, 100, 99), run('#', 37) + run('.', 62)) << "300: offset round(35.6) = 36";
    EXPECT_FALSE(anythingOutside(100, 40, 99, 2));
}

TEST_F(BarTest, AnUpwardColumnRoundsHalfAwayFromZero) {
    // Start 49, end 18, R = -31: half-way is round(-15.5) = -16.
    FakeParameters::values[60][0] = 50;
    ASSERT_EQ(control(11, BarOperation::install), kDone);
    EXPECT_EQ(column(32, 18, 32), run('.', 15) + run('#', 16) + "#") << "rows 33 to 48 and the reference row";
    EXPECT_EQ(column(33, 18, 32), run('.', 31) + "#") << "an element at the reference";
}

TEST_F(BarTest, AScaleChangeRedrawsTheBarsOnTheirNewScale) {
    ASSERT_EQ(control(5, BarOperation::install), kDone);
    FakeParameters::values[kLevelScale] = {-100, 450, -100};
    ASSERT_EQ(FakeParameters::change(kLevelScale, 0, 2), kDone);
    EXPECT_EQ(row(40, 100, 99), run('#', 99)) << "450 is now the high end";

    // An exclusive-or bar whose reference moves takes its old picture away
    // before it draws the new one.
    FakeParameters::values[60][0] = 50;
    ASSERT_EQ(control(11, BarOperation::install), kDone);
    FakeParameters::values[kPanoramaScale] = {0, 100, 50};
    ASSERT_EQ(FakeParameters::change(kPanoramaScale, 2, 1), kDone);
    EXPECT_EQ(column(32, 18, 32), run('.', 15) + "#" + run('.', 16)) << "at the reference: its line alone";
    EXPECT_EQ(column(33, 18, 32), run('.', 15) + run('#', 17)) << "0 lies 16 rows below the reference";
}

// Offsets of bar 5 with low 0, high 98 and reference 50: one pixel a unit
// from the reference line at x 150.
constexpr int kBase = 150;
std::string levelPicture(std::optional<int> offset) {
    std::string pixels(99, '.');
    if (!offset) return pixels;
    pixels[kBase - 100] = '#';
    const int from = *offset < 0 ? kBase + *offset : kBase + 1;
    for (int i = 0; i < std::abs(*offset); ++i) pixels[static_cast<std::size_t>(from - 100 + i)] = '#';
    return pixels;
}

struct MoveCase {
    std::optional<int> from;
    std::optional<int> to;
};

TEST_F(BarTest, AFilledBarRepaintsOnlyTheStripBetweenItsOldAndItsNewEnd) {
    const std::vector<MoveCase> cases{{5, 3},  {3, 5},  {-3, 4},  {4, -3}, {0, -7}, {-7, 0},  {-7, -2},
                                      {-2, -9}, {9, 2}, {6, 6},   {4, std::nullopt}, {-4, std::nullopt},
                                      {std::nullopt, 6}, {std::nullopt, -6}, {std::nullopt, std::nullopt},
                                      {48, -50}, {-50, 48}};
    const auto apply = [](std::optional<int> offset) {
        if (offset) {
            FakeParameters::statuses.erase({kLevel, 0});
            FakeParameters::values[kLevel][0] = 50 + *offset;
        } else {
            FakeParameters::statuses[{kLevel, 0}] = kUnmapped;
        }
    };
    for (const MoveCase& c : cases) {
        const std::string name = (c.from ? std::to_string(*c.from) : "none") + " to " +
                                 (c.to ? std::to_string(*c.to) : "none");
        FakeParameters::values[kLevelScale] = {0, 98, 50};
        apply(c.from);
        ASSERT_EQ(control(5, BarOperation::install), kDone) << name;
        ASSERT_EQ(row(40, 100, 99), levelPicture(c.from.value_or(0))) << name << ": a full paint draws the line";
        // A mark beyond both ends survives: nothing but the strip is painted.
        ASSERT_EQ(graphic_putPixel(kReader, Record{}.i16(190).i16(41).argument()), kDone);
        apply(c.to);
        ASSERT_EQ(FakeParameters::change(kLevel, 0, 1), kDone) << name;
        // Losing its value, the element loses its reference line too.
        const std::optional<int> shown = c.to ? c.to : c.from ? std::nullopt : std::optional<int>{0};
        EXPECT_EQ(row(40, 100, 99), levelPicture(shown)) << name;
        EXPECT_EQ(row(41, 190, 1), c.from == 48 ? "." : "#") << name;
        ASSERT_EQ(control(5, BarOperation::remove), kDone);
        ASSERT_EQ(graphic_clear(kReader, kNoArgument), kDone);
    }
}

TEST_F(BarTest, DrawingStaysInsideTheBarsArea) {
    // Bar 5 cuts its rectangle; bar 0's marker (3 by 2, one left of the
    // value) goes whole or not at all; bar 15's line is drawn only inside.
    FakeParameters::values[kLevel][0] = 5000;
    ASSERT_EQ(control(5, BarOperation::install), kDone);
    EXPECT_EQ(row(40, 100, 100), run('#', 99) + ".");
    ASSERT_EQ(control(0, BarOperation::install), kDone);
    EXPECT_EQ(row(35, 120, 5), ".###.") << "0 in -50 to 50: position 122";
    EXPECT_EQ(set(104, 0, 50), kDone);
    EXPECT_EQ(row(35, 140, 5), ".###.") << "at the high end the marker still fits";
    EXPECT_EQ(set(104, 0, 60), kDone);
    EXPECT_EQ(row(35, 100, 50), run('.', 50)) << "beyond it the marker would stick out: not drawn";
    ASSERT_EQ(control(15, BarOperation::install), kDone);
    FakeParameters::values[17][0] = 50;
    ASSERT_EQ(FakeParameters::change(17, 0, 1), kDone);
    EXPECT_EQ(row(33, 32, 131), run('#', 131));
    EXPECT_EQ(set(17, 0, 200), kDone);
    EXPECT_EQ(row(33, 32, 131), run('.', 131)) << "the line moved out of the area is not drawn";
}

TEST_F(BarTest, ASquelchMarkKeepsOutFromUnderAWindowStandingAboveIt) {
    // The top strip over window 0, rows 0 to 10, as the screens have it.
    // The mark (3 by 5, its tip on the value, two rows above it) of the
    // small panorama (bar 17, graph rows 12 to 43) would reach under it at
    // the top of the scale: it keeps to the graph's rows, cut; the large
    // panorama's (bar 14, rows 18 to 49) has room, and so has the small
    // one's below its graph.
    ASSERT_EQ(window_install(6, windowArgs(0, 0, 240, 11).argument()), kDone);
    ASSERT_EQ(showWindow(6), kDone);
    FakeParameters::values[17][0] = 100;
    ASSERT_EQ(control(17, BarOperation::install), kDone);
    ASSERT_EQ(control(14, BarOperation::install), kDone);
    const auto mark = [](int x, int y) { return column(x, y, 5) + column(x + 1, y, 5) + column(x + 2, y, 5); };
    EXPECT_EQ(mark(94, 10), "..###" "..##." "..#..");
    EXPECT_EQ(mark(163, 16), "#####" ".###." "..#..");
    EXPECT_EQ(set(17, 0, 0), kDone);
    EXPECT_EQ(mark(94, 10), run('.', 15)) << "the cut mark is erased whole";
    EXPECT_EQ(mark(94, 41), "#####" ".###." "..#..");
}

TEST_F(BarTest, AValueChangeReachesOnlyTheShownElementsOfAManyColumnBar) {
    ASSERT_EQ(control(19, BarOperation::install), kDone);
    FakeParameters::reads.clear();
    ASSERT_EQ(FakeParameters::change(85, 200, 11), kDone);
    EXPECT_TRUE(FakeParameters::reads.empty()) << "elements 200 to 210 lie beyond the 190 columns";
    ASSERT_EQ(FakeParameters::change(85, 100, 201), kDone);
    ASSERT_EQ(FakeParameters::reads.size(), 90U);
    EXPECT_EQ(FakeParameters::reads.front(), (std::pair<std::int16_t, std::uint16_t>{85, 100}));
    EXPECT_EQ(FakeParameters::reads.back(), (std::pair<std::int16_t, std::uint16_t>{85, 189}));
    FakeParameters::values[85][150] = 100;
    ASSERT_EQ(FakeParameters::change(85, 150, 1), kDone);
    EXPECT_EQ(column(2 + 150, 14, 35), run('#', 35)) << "column 150 full height";
    EXPECT_EQ(column(2 + 149, 14, 35), run('.', 34) + "#");
}

TEST_F(BarTest, ScaleRefusesBothAndNeitherSelector) {
    BarInstallRequest install{0, 0, 0, {BarValueType::int16, 37, {}, {}}, {kAbsentRecord, 0, {}, {}}, {-1, -1}, {}};
    install.horizontal.high[0] = 100;
    ASSERT_EQ(bar_install(5, kernel::argumentOf(&install)), kDone);
    BarScaleRequest request{0, 0, install.horizontal, {kAbsentRecord, 0, {}, {}}, {kAbsentRecord, {}},
                            {kAbsentRecord, {}}};
    EXPECT_EQ(bar_scale(5, kernel::argumentOf(&request)), 2733);
    request.selector = BarScaleSelector::horizontal | BarScaleSelector::vertical;
    EXPECT_EQ(bar_scale(5, kernel::argumentOf(&request)), 2726);
    request.selector = BarScaleSelector::vertical;
    EXPECT_EQ(bar_scale(5, kernel::argumentOf(&request)), 2732);
    request.selector = BarScaleSelector::horizontal;
    EXPECT_EQ(bar_scale(5, kernel::argumentOf(&request)), kDone);
    request.level = 2;
    EXPECT_EQ(bar_scale(5, kernel::argumentOf(&request)), 2721) << "the caller's scale paints nothing";
}

TEST_F(BarTest, ReportDrawRequestComputesWithoutPaintingAndConsumesTheChange) {
    ASSERT_EQ(control(5, BarOperation::install, 0), kDone);
    std::uint8_t answer = 0;
    EXPECT_EQ(bar_reportDrawRequest(5, kernel::argumentOf(&answer)), 1);
    EXPECT_EQ(answer, kBarNeedsDrawing);
    EXPECT_EQ(bar_reportDrawRequest(5, kernel::argumentOf(&answer)), 1);
    EXPECT_EQ(answer, kBarNeedsDrawing) << "a bar without actions reads again; nothing was drawn";
    EXPECT_EQ(row(40, 100, 99), run('.', 99));
    ASSERT_EQ(withLevel(bar_draw, 5, 2), kDone);
    EXPECT_EQ(row(40, 100, 99), run('#', 50) + run('.', 49));
    EXPECT_EQ(bar_reportDrawRequest(5, kernel::argumentOf(&answer)), 1);
    EXPECT_EQ(answer, kBarUpToDate);
}

TEST_F(BarTest, ScalingOutOfRangeIsRefusedAndDrawsNothing) {
    for (const auto& limits : {std::vector<double>{7, 7, 7}, std::vector<double>{0, 0x4000, 0}}) {
        FakeParameters::values[kLevelScale] = limits;
        EXPECT_EQ(control(5, BarOperation::install), 2718) << limits[1];
    }
    FakeParameters::values[kLevelScale] = {0, 1, 0};
    FakeParameters::values[kLevel][0] = 400;
    ASSERT_EQ(control(5, BarOperation::install), kDone);
    EXPECT_EQ(row(40, 100, 100), run('#', 99) + ".") << "far beyond the high end: the bar full, not wrapped";
}

}  // namespace bar_drawing_test
}  // namespace graphics::testing
