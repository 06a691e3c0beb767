// The key tables, the text views and the numeric views against the counts
// and telling rows they are built to. (Every numeric view also passes
// Numview's install checks: the Numview tests install them all.)

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "data/screens/navigation/key_tables.h"
#include "data/screens/views/numeric_views.h"
#include "data/screens/views/text_views.h"

namespace romdata {
namespace key_and_view_tables_test {

using input::KeyCodeEntry;

// Compares the stored key code table, keyboard layouts, text views and numeric views with expected
// counts and sample rows. The key code table is indexed by code and gives a group and an index,
// while the layouts lead from a key's place on a plane to such a code. The tests share no state,
// and size checks stand before the reads that depend on them. Where a table is too large to
// repeat, rows are picked that would expose a shift or a swap.
TEST(KeyCodeTable, GroupsHoldTheirCountsWithConsecutiveIndexes) {
    // The counts add up to 532, which matches codes 0 to 531, the last of them among the telling
    // rows below. Groups 20 to 23 hold nothing, so an entry there would make the number of groups
    // wrong. A code moved to another group changes two counts here.
    const std::map<int, std::size_t> counts{{0, 10},  {1, 52},  {2, 42},  {3, 12},  {4, 13},  {5, 11},  {6, 12},
                                            {7, 72},  {8, 29},  {9, 16},  {10, 12}, {11, 7},  {12, 4},  {13, 36},
                                            {14, 26}, {15, 24}, {16, 32}, {17, 32}, {18, 32}, {19, 26}, {24, 32}};
    std::map<int, std::vector<std::uint16_t>> indexes;
    for (const KeyCodeEntry& entry : kKeyCodeTable) indexes[entry.group].push_back(entry.index);
    ASSERT_EQ(indexes.size(), counts.size());
    for (const auto& [group, count] : counts) {
        std::vector<std::uint16_t>& found = indexes[group];
        EXPECT_EQ(found.size(), count) << "group " << group;
        if (group == 24) continue;  // every control code stands at index 5
        // Codes need not run in index order: 'A' is a lower code than 'z' but has the higher
        // index. After sorting, each index must equal its position, so both a gap and a repeat
        // fail; 0, 1, 1, 3 fails at position 2.
        std::sort(found.begin(), found.end());
        for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], i) << "group " << group;
    }
    struct Row {
        int code;
        int group;
        int index;
    };
    const std::vector<Row> telling{{0, 24, 5},    {'0', 0, 0},   {'z', 1, 25},  {'A', 1, 26},   {94, 2, 0},
                                   {177, 2, 41},  {32, 3, 0},    {248, 3, 11},  {253, 4, 12},   {175, 5, 10},
                                   {213, 6, 11},  {127, 7, 0},   {256, 8, 0},   {320, 12, 0},   {321, 12, 1},
                                   {410, 16, 0},  {453, 17, 11}, {531, 19, 25}};
    for (const Row& row : telling) {
        EXPECT_EQ(kKeyCodeTable[static_cast<std::size_t>(row.code)].group, row.group) << row.code;
        EXPECT_EQ(kKeyCodeTable[static_cast<std::size_t>(row.code)].index, row.index) << row.code;
    }
}

TEST(KeyboardLayouts, ThePanelGridHoldsItsThirtySixKeysAndTheRelease) {
    ASSERT_EQ(kKeyboardLayouts[2].type, input::kPanelGridLayout);
    // Compares addresses, not contents: both layouts must refer to the same array, so a change to
    // one is a change to both.
    EXPECT_EQ(kKeyboardLayouts[2].codes.data(), kKeyboardLayouts[3].codes.data()) << "2 and 3 are the one panel";
    const auto& grid = kKeyboardLayouts[2].codes;
    ASSERT_EQ(grid.size(), 4 * 96u);
    // The count runs over all four planes. The five rows below hold 36 non-zero codes and the
    // single code on plane 2 makes 37, so every other place must be 0.
    EXPECT_EQ(std::count_if(grid.begin(), grid.end(), [](std::int16_t code) { return code != 0; }), 37);
    const std::int16_t rows[5][8] = {{432, 431, 430, 429, 428, 427, 426, 0},
                                     {442, 443, 444, 445, 446, 0, 0, 447},
                                     {410, 411, 412, 413, 414, 415, 321, 452},
                                     {448, '1', '2', '3', 449, '4', '5', '6'},
                                     {0, '7', '8', '9', 450, '.', '0', 320}};
    for (std::size_t row = 0; row < 5; ++row) {
        // A row is 12 places wide though 8 are compared here; the total count above covers the
        // other four. Row 4, column 7 is place 4 * 12 + 7 = 55.
        for (std::size_t column = 0; column < 8; ++column) EXPECT_EQ(grid[row * 12 + column], rows[row][column]);
    }
    // Plane 2, row 1, column 7 is place 211, the same position that holds 447 on plane 0.
    EXPECT_EQ(grid[2 * 96 + 1 * 12 + 7], 453);
}

TEST(KeyboardLayouts, ThePcKeyboardsCarryTheirTellingRowsAndEmptyUpperPlanes) {
    // Planes lie one after another with 128 scan codes each, so plane 3, scan 15 is place 3 * 128
    // + 15 = 399.
    const auto key = [](std::size_t layout, std::size_t plane, std::size_t scan) {
        return kKeyboardLayouts[layout].codes[plane * 128 + scan];
    };
    for (const std::size_t layout : {0u, 1u}) {
        ASSERT_EQ(kKeyboardLayouts[layout].type, input::kPcKeyboardLayout);
        // Must hold before any lookup: the highest place read is 6 * 128 + 127 = 895, the last of
        // the 896.
        ASSERT_EQ(kKeyboardLayouts[layout].codes.size(), 7 * 128u);
        EXPECT_EQ(key(layout, 0, 1), 321);
        EXPECT_EQ(key(layout, 0, 28), 320);
        EXPECT_EQ(key(layout, 0, 14), 256);
        EXPECT_EQ(key(layout, 0, 15), 260);
        EXPECT_EQ(key(layout, 0, 2), '1');
        EXPECT_EQ(key(layout, 0, 11), '0');
        EXPECT_EQ(key(layout, 0, 82), 257);
        EXPECT_EQ(key(layout, 0, 83), 258);
        EXPECT_EQ(key(layout, 3, 15), 486);
        // The four arrays run in parallel, one position per key: scan 72 gives 285, 301 and 299 on
        // planes 0, 1 and 2. The plane 1 codes are those of plane 0 plus 16, but plane 2 follows
        // no fixed distance, so its codes are listed too.
        const std::size_t keypad[] = {71, 72, 73, 75, 77, 79, 80, 81};
        const std::int16_t moves[] = {291, 285, 289, 287, 288, 292, 286, 290};
        const std::int16_t blocks[] = {307, 301, 305, 303, 304, 308, 302, 306};
        const std::int16_t further[] = {295, 299, 297, 293, 294, 296, 300, 298};
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(key(layout, 0, keypad[i]), moves[i]);
            EXPECT_EQ(key(layout, 1, keypad[i]), blocks[i]);
            EXPECT_EQ(key(layout, 2, keypad[i]), further[i]);
        }
        // Twelve neighbouring scan codes map to twelve neighbouring key codes on each of four
        // planes: scan 59 gives 410 and scan 70 gives 421 on plane 0, and 474 to 485 on plane 3.
        // The cast keeps the sum signed like the stored codes.
        for (std::size_t scan = 59; scan <= 70; ++scan) {
            EXPECT_EQ(key(layout, 0, scan), 410 + static_cast<int>(scan) - 59);
            EXPECT_EQ(key(layout, 1, scan), 426 + static_cast<int>(scan) - 59);
            EXPECT_EQ(key(layout, 2, scan), 442 + static_cast<int>(scan) - 59);
            EXPECT_EQ(key(layout, 3, scan), 474 + static_cast<int>(scan) - 59);
        }
        for (std::size_t plane = 4; plane < 7; ++plane) {
            for (std::size_t scan = 0; scan < 128; ++scan) EXPECT_EQ(key(layout, plane, scan), 0);
        }
    }
    const std::string qwertz = "qwertzuiop";
    const std::string qwerty = "qwertyuiop";
    // The letters of this row start at scan 16, so the two layouts part at i = 5, scan 21: 'z' on
    // layout 0 and 'y' on layout 1. Scan 44 below must show the opposite pair.
    for (std::size_t i = 0; i < qwertz.size(); ++i) {
        EXPECT_EQ(key(0, 0, 16 + i), qwertz[i]);
        EXPECT_EQ(key(1, 0, 16 + i), qwerty[i]);
    }
    EXPECT_EQ(key(0, 0, 44), 'y');
    EXPECT_EQ(key(1, 0, 44), 'z');
    EXPECT_EQ(key(1, 0, 12), '-');
    EXPECT_EQ(key(1, 0, 13), '=');
    // The two layouts differ here on plane 3, which the shared keypad loop above leaves out
    // because it stops at plane 2.
    EXPECT_EQ(key(0, 3, 72), 263);
    EXPECT_EQ(key(0, 3, 80), 264);
    EXPECT_EQ(key(1, 3, 72), 0);
    EXPECT_EQ(key(1, 3, 80), 0);
    EXPECT_EQ(key(0, 1, 16), 'Q');
}

TEST(TextViews, TheTwentyFourViewsAndTheThreeTabSets) {
    struct Row {
        int font;
        int horizontal;
        int vertical;
        char k;
    };
    const Row rows[] = {{0, 3, 5, '#'}, {0, 1, 5, '#'}, {0, 4, 5, '#'}, {6, 3, 5, '#'}, {1, 3, 5, '#'}, {1, 1, 5, '#'},
                        {1, 4, 5, '#'}, {8, 4, 5, '#'}, {2, 3, 5, '#'}, {2, 4, 5, '#'}, {2, 1, 5, '#'}, {3, 4, 5, '#'},
                        {3, 3, 5, '#'}, {4, 4, 5, '#'}, {4, 3, 5, '#'}, {5, 4, 5, '#'}, {0, 2, 5, '.'}, {0, 2, 5, ' '},
                        {1, 2, 5, '.'}, {1, 2, 5, ' '}, {2, 2, 5, ' '}, {4, 2, 5, ' '}, {1, 3, 6, '#'}, {7, 3, 5, '#'}};
    // The position in rows is the view's number, and the loop runs over the stored views, so the
    // sizes must agree before rows is indexed.
    ASSERT_EQ(std::size(rows), kTextViews.size());
    for (std::size_t view = 0; view < kTextViews.size(); ++view) {
        const input::TextViewRecord& record = kTextViews[view].record;
        EXPECT_EQ(record.font, rows[view].font) << view;
        EXPECT_EQ(record.horizontalJustification, rows[view].horizontal) << view;
        EXPECT_EQ(record.verticalJustification, rows[view].vertical) << view;
        EXPECT_EQ(record.kCharacter, rows[view].k) << view;
        // The whole flag word is compared, so a further flag on any view fails too. View 3, the
        // one with font 6, is the exception with no flag set.
        EXPECT_EQ(record.flags, view == 3 ? 0 : input::TextViewFlag::proportional) << view;
        EXPECT_EQ(record.writeMode, 12) << view;
        EXPECT_EQ(record.lKind, 1) << view;
        EXPECT_EQ(record.foreground, 1) << view;
        EXPECT_EQ(kTextViews[view].horizontalTabSet, view == 22 ? 1 : 0) << view;
        EXPECT_EQ(kTextViews[view].verticalTabSet, 2) << view;
    }
    const std::vector<std::int16_t> set1{20, 86, 278, 324, 348, 384, input::kTabStopsEnd};
    // Compares seven entries, the six stops and the end mark; what the array holds after the mark
    // is not looked at.
    EXPECT_TRUE(std::equal(set1.begin(), set1.end(), kTabSets[1].stops.begin()));
    for (const input::TabSet& set : kTabSets) EXPECT_EQ(set.gridUnit, 8);
    // With the end mark in first place, sets 0 and 2 have no stops. The views still name them: set
    // 0 for horizontal tabs except on view 22, and set 2 for vertical tabs on all views.
    EXPECT_EQ(kTabSets[0].stops[0], input::kTabStopsEnd);
    EXPECT_EQ(kTabSets[2].stops[0], input::kTabStopsEnd);
}

TEST(NumericViews, FormatsListsAndTellingViews) {
    EXPECT_EQ(kNumericViews.size(), 90u);
    EXPECT_EQ(kNumberFormats[0].specialTexts[8], 9);
    EXPECT_EQ(kNumberFormats[1].specialTexts[8], 10);
    EXPECT_EQ(kSpecialTextLists[0][3], 14);
    EXPECT_EQ(kSpecialTextLists[1][3], 15);
    EXPECT_EQ(kSpecialTextLists[2][3], 540);
    struct Row {
        std::size_t view;
        std::uint32_t flags;
        int kind, total, integer, fraction, exponent, unit, prefix;
    };
    // The total is a value of its own and cannot be worked out from the other digit counts: view
    // 16 has 3 + 1 = 4, but view 59 has 4 integer and 3 fraction digits with a total of 4. Both
    // kinds are kept among the samples.
    const Row rows[] = {{0, 0, 4, 50, 50, 0, 0, -6, 103},        {8, 0x2000, 0, 3, 3, 0, 0, 37, 107},
                        {16, 0, 1, 4, 3, 1, 0, 11, 102},         {22, 0x2020, 2, 4, 2, 2, 0, 2, 102},
                        {34, 0x21A0, 2, 7, 4, 3, 0, 12, 112},    {59, 0x2220, 2, 4, 4, 3, 0, 11, 102},
                        {62, 0x10, 0, 3, 3, 0, 0, -6, 102},      {73, 0, 0, 11, 10, 10, 3, -6, 4},
                        {83, 0x1, 1, 11, 11, 6, 0, -6, 124},     {89, 0x2020, 2, 4, 3, 1, 0, 37, 127}};
    for (const Row& row : rows) {
        const input::NumericViewDefinition& view = kNumericViews[row.view];
        EXPECT_EQ(view.record.flags, row.flags) << row.view;
        EXPECT_EQ(view.record.valueKind, row.kind) << row.view;
        EXPECT_EQ(view.record.totalDigits, row.total) << row.view;
        EXPECT_EQ(view.record.integerDigits, row.integer) << row.view;
        EXPECT_EQ(view.record.fractionDigits, row.fraction) << row.view;
        EXPECT_EQ(view.record.exponentDigits, row.exponent) << row.view;
        EXPECT_EQ(view.record.unit, row.unit) << row.view;
        // The prefix is not part of the record but entry 2 of the view's texts, so a shift in the
        // text order shows up here.
        EXPECT_EQ(view.texts[2], row.prefix) << row.view;
    }
    // These views are picked for fields that the rows above do not carry, or for other places in
    // the text list, so they are checked one value at a time.
    EXPECT_EQ(kNumericViews[62].record.numberFormat, 1);
    EXPECT_EQ(kNumericViews[57].record.specialList, 1);
    EXPECT_EQ(kNumericViews[3].record.specialList, 2);
    EXPECT_EQ(kNumericViews[63].texts[6], 627);
    EXPECT_EQ(kNumericViews[13].texts[10], 133);
    EXPECT_EQ(kNumericViews[59].record.exponentStep, 0);
}

}  // namespace key_and_view_tables_test
}  // namespace romdata
