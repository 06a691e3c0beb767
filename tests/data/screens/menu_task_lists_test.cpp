// The menus' task lists against the budget they were authored to: each
// list's entries by kind, conditions and blocks as its menu's row says,
// blocks paired and nested at most four deep, the argument bytes of each
// kind, the telling rows, and no object built twice by menus that are up
// together. Lists not authored yet (count 0) are passed over.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "data/screens/navigation/menu_definitions.h"
#include "data/screens/navigation/menu_task_lists.h"
#include "data/screens/objects/field_definitions.h"
#include "data/screens/objects/grouping_definitions.h"
#include "screens/fields/field_definitions.h"

namespace romdata {
namespace {

using screens::MenuTask;
namespace TaskFlag = screens::TaskFlag;

struct Budget {
    std::int16_t menu;
    std::uint16_t count;
    int fields;
    int fieldsOnEqual;
    int fieldsOnDifference;
    int bars;
    int softkeys;
    int groupings;
    int editors;
    int subMenus;
    std::vector<std::pair<int, int>> extension;  // method, calls
    int beginsOnEqual;
    int beginsOnDifference;
    int ends;
};

// Each list as it is authored; where it differs from the screens' design,
// kDifferences below names how and why.
const std::vector<Budget> kBudget{
    {1, 20, 17, 0, 0, 0, 0, 0, 0, 1, {}, 1, 0, 1},
    {2, 3, 2, 0, 0, 0, 0, 0, 0, 0, {{42, 1}}, 0, 0, 0},
    {4, 18, 9, 0, 0, 0, 3, 0, 0, 0, {}, 3, 0, 3},
    {5, 17, 8, 3, 0, 0, 0, 0, 3, 0, {}, 3, 0, 3},
    {6, 144, 60, 3, 3, 11, 6, 0, 0, 1, {}, 26, 7, 33},
    {7, 18, 5, 0, 0, 0, 7, 0, 1, 0, {{13, 1}}, 2, 0, 2},
    {8, 10, 9, 0, 0, 0, 0, 0, 0, 0, {{39, 1}}, 0, 0, 0},
    {9, 14, 12, 0, 0, 0, 0, 0, 1, 0, {{27, 1}}, 0, 0, 0},
    {10, 9, 7, 0, 0, 0, 0, 0, 1, 0, {{27, 1}}, 0, 0, 0},
    {11, 6, 4, 0, 0, 0, 0, 0, 1, 0, {{27, 1}}, 0, 0, 0},
    {12, 5, 3, 0, 0, 0, 0, 0, 1, 0, {{27, 1}}, 0, 0, 0},
    {13, 6, 4, 0, 0, 0, 0, 0, 1, 0, {{27, 1}}, 0, 0, 0},
    {14, 172, 68, 0, 0, 8, 6, 0, 0, 0, {}, 35, 10, 45},
    {15, 27, 13, 1, 1, 2, 2, 1, 0, 0, {{23, 1}}, 2, 2, 4},
    {16, 19, 9, 0, 0, 0, 4, 1, 0, 0, {{23, 1}}, 0, 2, 2},
    {17, 2, 0, 0, 0, 0, 2, 0, 0, 0, {}, 0, 0, 0},
    {18, 163, 68, 0, 0, 11, 6, 0, 0, 0, {}, 29, 10, 39},
    {19, 33, 19, 0, 0, 0, 4, 1, 0, 0, {{23, 1}}, 4, 0, 4},
    {20, 4, 1, 0, 0, 0, 3, 0, 0, 0, {}, 0, 0, 0},
    {21, 75, 26, 3, 2, 5, 6, 2, 0, 2, {{23, 2}, {36, 1}, {39, 1}, {49, 2}}, 10, 4, 14},
    {22, 1, 1, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0, 0},
    {23, 1, 1, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0, 0},
    {24, 26, 14, 1, 2, 0, 6, 1, 0, 0, {{23, 1}}, 2, 0, 2},
    {25, 138, 66, 4, 4, 11, 6, 0, 0, 0, {{39, 1}}, 23, 4, 27},
    {26, 28, 14, 1, 1, 2, 2, 1, 0, 0, {{23, 1}}, 3, 1, 4},
    {27, 19, 8, 1, 3, 2, 3, 1, 0, 0, {{23, 1}}, 2, 0, 2},
    {28, 18, 8, 0, 0, 2, 2, 1, 0, 0, {{23, 1}}, 1, 1, 2},
    {29, 37, 16, 2, 1, 3, 3, 1, 0, 0, {{23, 1}, {50, 1}}, 5, 1, 6},
    {30, 8, 6, 0, 0, 0, 2, 0, 0, 0, {}, 0, 0, 0},
    {31, 5, 3, 1, 1, 0, 2, 0, 0, 0, {}, 0, 0, 0},
    {36, 2, 0, 0, 0, 0, 2, 0, 0, 0, {}, 0, 0, 0},
    {37, 35, 22, 3, 3, 0, 2, 0, 0, 1, {}, 5, 0, 5},
    {38, 4, 4, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0, 0},
    {39, 54, 46, 0, 1, 0, 0, 1, 0, 0, {{23, 1}}, 2, 1, 3},
    {40, 160, 77, 12, 7, 20, 6, 0, 0, 0, {{39, 3}}, 22, 5, 27},
    {41, 17, 7, 1, 0, 2, 2, 1, 0, 0, {{23, 1}}, 2, 0, 2},
    {42, 36, 18, 3, 1, 3, 4, 1, 0, 0, {{23, 1}, {39, 1}}, 3, 1, 4},
    {43, 13, 6, 0, 0, 2, 1, 1, 0, 0, {{23, 1}}, 1, 0, 1},
    {44, 21, 14, 0, 0, 2, 1, 1, 0, 0, {{23, 1}}, 1, 0, 1},
    {45, 151, 68, 12, 7, 20, 6, 0, 0, 0, {{39, 3}}, 22, 5, 27},
    {46, 8, 6, 0, 0, 0, 0, 1, 0, 0, {{23, 1}}, 0, 0, 0},
    {47, 53, 25, 3, 1, 1, 1, 1, 0, 0, {{23, 1}, {39, 1}, {50, 1}}, 9, 2, 11},
    {48, 13, 7, 3, 0, 0, 1, 1, 0, 0, {{23, 1}, {39, 1}}, 1, 0, 1},
    {50, 141, 71, 4, 4, 9, 6, 0, 0, 0, {{39, 1}}, 23, 4, 27},
    {51, 16, 8, 0, 0, 0, 0, 1, 0, 0, {{23, 1}}, 1, 2, 3},
    {52, 16, 8, 0, 0, 0, 2, 1, 0, 0, {{23, 1}}, 1, 1, 2},
    {53, 6, 3, 1, 1, 0, 1, 1, 0, 0, {{23, 1}}, 0, 0, 0},
    {54, 13, 6, 0, 0, 0, 1, 1, 0, 0, {{23, 1}}, 1, 1, 2},
    {55, 14, 6, 0, 0, 0, 2, 1, 0, 0, {{23, 1}}, 1, 1, 2},
    {56, 121, 62, 4, 4, 0, 3, 5, 0, 0, {{23, 4}, {37, 5}}, 20, 1, 21},
    {57, 2, 0, 0, 0, 0, 2, 0, 0, 0, {}, 0, 0, 0},
    {58, 2, 2, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0, 0},
    {59, 50, 22, 3, 2, 0, 0, 0, 0, 1, {{37, 5}}, 8, 3, 11},
};

struct Tally {
    int fields = 0, fieldsOnEqual = 0, fieldsOnDifference = 0, bars = 0, softkeys = 0, groupings = 0, editors = 0,
        subMenus = 0, beginsOnEqual = 0, beginsOnDifference = 0, ends = 0;
    std::map<int, int> extension;
};

bool isCall(const MenuTask& t, std::uint8_t module, std::uint8_t method) {
    return t.callIdentifier.module == module && t.callIdentifier.method == method;
}

// A menu-started editor edits the screen parameter its task names: the
// entry value, the three knob-2 thresholds, and the choice lists' settings.
std::uint8_t editedParameter(std::int16_t editor) {
    static const std::map<std::int16_t, std::uint8_t> parameters{
        {0, 239}, {2, 12}, {3, 17}, {4, 21}, {8, 13}, {9, 10}, {10, 18}, {11, 15}, {12, 28}};
    const auto found = parameters.find(editor);
    return found == parameters.end() ? 0xFF : found->second;
}

Tally tallyOf(std::span<const MenuTask> tasks) {
    Tally n;
    for (const MenuTask& t : tasks) {
        if (isCall(t, 13, 6)) {
            ++n.fields;
            n.fieldsOnEqual += (t.flags & TaskFlag::shownOnEqual) != 0;
            n.fieldsOnDifference += (t.flags & TaskFlag::shownOnDifference) != 0;
        }
        n.bars += isCall(t, 17, 15);
        n.softkeys += isCall(t, 21, 14);
        n.groupings += isCall(t, 19, 6);
        n.editors += isCall(t, 23, 6);
        n.subMenus += isCall(t, 29, 6);
        if (t.callIdentifier.module == 129) ++n.extension[t.callIdentifier.method];
        if (t.callIdentifier == screens::kBlockEntry) {
            n.beginsOnEqual += (t.flags & TaskFlag::blockOnEqual) != 0;
            n.beginsOnDifference += (t.flags & TaskFlag::blockOnDifference) != 0;
            n.ends += (t.flags & TaskFlag::blockEnd) != 0;
        }
    }
    return n;
}

std::span<const MenuTask> listOf(std::int16_t menu) {
    const screens::MenuTaskList& list = kMenuTaskLists[static_cast<std::size_t>(menu)];
    return {list.tasks, list.count};
}

void expectListMatchesItsRow(const Budget& b) {
    SCOPED_TRACE(b.menu);
    const std::span<const MenuTask> tasks = listOf(b.menu);
    EXPECT_EQ(tasks.size(), b.count);
    // The menu definitions keep their stored task counts; the lists that
    // moved tasks between them differ by what moved: the small panorama's
    // trace went to the main screen, and the IF panorama's page gave what
    // it showed twice to the bandwidth page's X dB and beta blocks and to
    // the digital scan's field strength unit, and its scale's top and bottom
    // built by condition gave the bandwidth page the measured bandwidth's
    // caption; the level and frequency set-up pages gave the big level bar
    // they showed beside their own (and the frequency page the level mode's
    // caption) to the tone bars' page for its marks. The measure page's
    // level and tuning aid came from the tuning aid's mark that the small
    // panorama of the main, configuration and set-up screens no longer runs
    // over, the digital scan set-up page's level window that no longer
    // hangs on the aid, the memory page's level bar and the measured values
    // page's aid, which stood among their rows. Beyond what moved, the
    // display pages' aid stands in each layout where it has room (three
    // tasks more each) and the digital scan set-up page's LEVEL caption in
    // its picture (one task fewer): the task states grew by five.
    const std::map<std::int16_t, int> moved{{6, 4},   {8, -5},  {19, -4}, {21, 1},  {24, -4}, {25, -1}, {29, 11}, {40, 5},
                                            {42, -6}, {43, -2}, {44, 7},  {45, 5},  {46, -5}, {47, 4},  {48, -4}, {50, -1}};
    const auto shift = moved.find(b.menu);
    EXPECT_EQ(kMenuDefinitions[static_cast<std::size_t>(b.menu)].taskCount + (shift == moved.end() ? 0 : shift->second),
              b.count);
    const Tally n = tallyOf(tasks);
    EXPECT_EQ(n.fields, b.fields);
    EXPECT_EQ(n.fieldsOnEqual, b.fieldsOnEqual);
    EXPECT_EQ(n.fieldsOnDifference, b.fieldsOnDifference);
    EXPECT_EQ(n.bars, b.bars);
    EXPECT_EQ(n.softkeys, b.softkeys);
    EXPECT_EQ(n.groupings, b.groupings);
    EXPECT_EQ(n.editors, b.editors);
    EXPECT_EQ(n.subMenus, b.subMenus);
    EXPECT_EQ(n.extension, (std::map<int, int>(b.extension.begin(), b.extension.end())));
    EXPECT_EQ(n.beginsOnEqual, b.beginsOnEqual);
    EXPECT_EQ(n.beginsOnDifference, b.beginsOnDifference);
    EXPECT_EQ(n.ends, b.ends);
}

TEST(MenuTaskListsTest, EveryAuthoredListHasItsMenusCountAndBudget) {
    int authored = 0;
    for (const Budget& b : kBudget) {
        if (listOf(b.menu).empty()) continue;
        ++authored;
        expectListMatchesItsRow(b);
    }
    EXPECT_GT(authored, 0);
    for (const std::size_t shared : {std::size_t{32}, std::size_t{33}}) {
        EXPECT_EQ(kMenuTaskLists[shared].tasks, kMenuTaskLists[2].tasks);
        EXPECT_EQ(kMenuTaskLists[shared].stateOffset, kMenuTaskLists[2].stateOffset);
    }
}

// A field built in construct kind 3 on an element the entry names: the
// cells of the diagnostics grid.
bool isDiagnosticsGridField(const MenuTask& t) {
    const screens::TaskArguments grid{0x00, 0x03, 0x06, 0xFF, 0xFA, 0x00, t.arguments[6], 0x02};
    return isCall(t, 13, 6) && t.arguments == grid;
}

TEST(MenuTaskListsTest, BlocksPairNestAtMostFourDeepAndArgumentsHaveTheirKindsBytes) {
    using Bytes = screens::TaskArguments;
    const std::map<std::pair<int, int>, std::vector<Bytes>> forms{
        {{13, 6}, {{0x00, 0x0A, 0x06, 0xFF, 0xFA, 0xFF, 0xFF, 0x02}, {0x00, 0x0A, 0x06, 0xFF, 0xFA, 0xFF, 0xFF, 0x03},
                   {0x00, 0x0A, 0x06, 0xFF, 0xFA, 0xFF, 0xFF, 0x00}}},
        {{19, 6}, {{0x00, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}}},
        {{21, 14}, {{0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}, {0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}}},
        {{17, 15}, {{0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}}},
        {{0xFF, 0xFD}, {{0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}}},
    };
    for (std::int16_t menu = 0; menu < static_cast<std::int16_t>(screens::kMenus); ++menu) {
        SCOPED_TRACE(menu);
        int depth = 0;
        int deepest = 0;
        for (const MenuTask& t : listOf(menu)) {
            if (t.callIdentifier == screens::kBlockEntry) {
                depth += (t.flags & TaskFlag::blockEnd) != 0 ? -1 : 1;
                ASSERT_GE(depth, 0) << "an end without its begin";
                deepest = std::max(deepest, depth);
            }
            const auto form = forms.find({t.callIdentifier.module, t.callIdentifier.method});
            if (isDiagnosticsGridField(t)) {
                EXPECT_LE(t.arguments[6], 35);
            } else if (form != forms.end()) {
                EXPECT_NE(std::find(form->second.begin(), form->second.end(), t.arguments), form->second.end());
            } else {
                const bool editor = isCall(t, 23, 6);
                EXPECT_EQ(t.arguments, (Bytes{0x00, 0x07, 0x00, 0x00, editor ? editedParameter(t.instance) : std::uint8_t{0},
                                              0x00, 0x00, 0x02}));
                EXPECT_EQ(t.kind, editor ? screens::TaskKind::session : screens::TaskKind::plain);
            }
            // Only fields and block begins carry conditions; nothing uses a
            // compare kind.
            const bool conditional = t.conditionParameter != -6;
            EXPECT_TRUE(!conditional || isCall(t, 13, 6) || (t.flags & (TaskFlag::blockOnEqual | TaskFlag::blockOnDifference)) != 0);
            EXPECT_EQ(t.flags & (TaskFlag::anyBit | TaskFlag::noBit | TaskFlag::greater | TaskFlag::less), 0);
        }
        EXPECT_EQ(depth, 0) << "every block closed";
        EXPECT_LE(deepest, 4);
    }
}

// A field on a window of its own (the status window 15 over the receiver
// display, the digital scan's status and level windows) stands on a window
// that is not attached to the screen's, so the menu's update of its window
// never brings it to the display, and a value that does not change never
// would: every entry that builds one draws it there at once (drawing mode
// 3). No more entries draw at once than the 69 that must: the 59 of the
// strips, indicators and status window, and the ten that build the digital
// scan's status and level windows on its screen and its set-up page.
TEST(MenuTaskListsTest, AFieldOnAWindowOfItsOwnIsBuiltStraightToTheDisplay) {
    int atOnce = 0;
    int onOwnWindow = 0;
    for (std::int16_t menu = 0; menu < static_cast<std::int16_t>(screens::kMenus); ++menu) {
        for (const MenuTask& t : listOf(menu)) {
            if (!isCall(t, 13, 6)) continue;
            atOnce += t.arguments[7] == 0x03 ? 1 : 0;
            if (!screens::hasOwnWindow(kFieldDefinitions[static_cast<std::size_t>(t.instance)])) continue;
            ++onOwnWindow;
            EXPECT_EQ(t.arguments[7], 0x03) << "menu " << menu << " field " << t.instance;
        }
    }
    EXPECT_GT(onOwnWindow, 0);
    EXPECT_LE(atOnce, 69);
}

TEST(MenuTaskListsTest, TellingRows) {
    const std::span<const MenuTask> startUp = listOf(1);
    ASSERT_EQ(startUp.size(), 20U);
    for (std::size_t i = 0; i < 17; ++i) {
        EXPECT_TRUE(isCall(startUp[i], 13, 6) && startUp[i].instance == static_cast<std::int16_t>(i + 1)) << i;
        EXPECT_EQ(startUp[i].conditionParameter, -6);
    }
    EXPECT_EQ(startUp[17].flags, TaskFlag::blockOnEqual);
    EXPECT_EQ(startUp[17].conditionParameter, 109);
    EXPECT_EQ(startUp[17].element, 0);
    EXPECT_EQ(startUp[17].compareValue, 1);
    EXPECT_TRUE(isCall(startUp[18], 29, 6) && startUp[18].instance == 2);
    EXPECT_EQ(startUp[19].flags, TaskFlag::blockEnd);

    const std::span<const MenuTask> topStrip = listOf(4);
    EXPECT_TRUE(isCall(topStrip[6], 21, 14) && topStrip[6].instance == 6);
    EXPECT_EQ(topStrip[7].flags, TaskFlag::blockOnEqual);
    EXPECT_EQ(topStrip[7].conditionParameter, 11);
    EXPECT_EQ(topStrip[7].compareValue, 0);
    EXPECT_TRUE(isCall(topStrip[8], 13, 6) && topStrip[8].instance == 32);
    EXPECT_EQ(topStrip[9].flags, TaskFlag::blockEnd);

    const std::span<const MenuTask> numberEntry = listOf(7);
    EXPECT_TRUE(isCall(numberEntry[16], 23, 6) && numberEntry[16].instance == 0);
    EXPECT_EQ(numberEntry[16].kind, screens::TaskKind::session);

    // The remote page opens on the RS 232 link (element 2 of screen
    // parameter 2 equal to 1) and ends with APPLY, outside every block.
    const std::span<const MenuTask> remotePage = listOf(56);
    ASSERT_EQ(remotePage.size(), 121U);
    EXPECT_EQ(remotePage[0].flags, TaskFlag::blockOnEqual);
    EXPECT_EQ(remotePage[0].conditionParameter, 2);
    EXPECT_EQ(remotePage[0].element, 2);
    EXPECT_EQ(remotePage[0].compareValue, 1);
    EXPECT_TRUE(isCall(remotePage[120], 21, 14) && remotePage[120].instance == 102);
    EXPECT_EQ(remotePage[119].flags, TaskFlag::blockEnd);
}

// With every list written, the table holds what the menu definitions
// name: 53 lists (menus 2, 32 and 33 share one) in the 1989 task states,
// and the calls the screens count on, list by list summed.
TEST(MenuTaskListsTest, AllListsTogetherFillTheTaskStatesAndMakeTheCallsCounted) {
    std::set<const MenuTask*> lists;
    std::size_t entries = 0;
    Tally all;
    for (std::int16_t menu = 0; menu < static_cast<std::int16_t>(screens::kMenus); ++menu) {
        const std::span<const MenuTask> tasks = listOf(menu);
        if (tasks.empty() || !lists.insert(tasks.data()).second) continue;
        entries += tasks.size();
        const Tally n = tallyOf(tasks);
        all.groupings += n.groupings;
        all.softkeys += n.softkeys;
        all.editors += n.editors;
        all.subMenus += n.subMenus;
        for (const auto& [method, calls] : n.extension) all.extension[method] += calls;
    }
    EXPECT_EQ(lists.size(), 53U);
    EXPECT_EQ(entries, screens::kMenuTaskStates);
    EXPECT_EQ(all.groupings, 28);
    EXPECT_EQ(all.softkeys, 118);
    EXPECT_EQ(all.editors, 9);
    EXPECT_EQ(all.subMenus, 6);
    for (const auto& [method, calls] : std::map<int, int>{{23, 27}, {37, 10}, {27, 5}, {49, 2}, {50, 2}, {42, 1}, {13, 1}, {36, 1}})
        EXPECT_EQ(all.extension[method], calls) << "Extension method " << method;
}

// The calls and blocks of all lists against the totals the screens were
// designed to: 1116 fields (174 shown on equality, 35 on difference), 123
// bars, 16 calls of the Extension's method 39, 226 block begins on equality
// and 36 on difference, 262 ends, 16 lists without a block. Where a list
// was laid out otherwise, its difference and the reason stand here; added
// to the lists, they make the totals again.
struct Difference {
    std::int16_t menu;
    int fields, fieldsOnEqual, fieldsOnDifference, bars, setActualState, beginsOnEqual, beginsOnDifference, ends;
    int listsWithoutBlock;
    const char* reason;
};

const std::vector<Difference> kDifferences{
    {6, -24, -13, 0, 4, 0, 8, 4, 12, 0,
     "each layout carries its status line, frequency line and tuning aid (under the small panorama without its mark), the level readout by correction and field strength in blocks; it builds the small panorama's trace (three bars in a block) for menu 8"},
    {8, 0, 0, 0, -3, 0, -1, 0, -1, 1,
     "its trace is built by the main screen, which has a window for it"},
    {14, -41, -18, -4, -2, -1, 15, 7, 22, 0,
     "the scan's lines in each layout of the level area, its run state and level readout in blocks; no tuning aid or panorama beside the range"},
    {15, -2, -1, 1, 0, 0, -1, 2, 1, 0,
     "the level big over its bar with its caption and the volume; F-RANGES in a block of its own"},
    {16, 0, -1, 0, 0, 0, -2, 2, 0, 0,
     "headings, range, grouping and keys only while ranges are suppressed"},
    {18, -32, -18, -4, 1, -1, 9, 7, 16, 0,
     "the channel line, tuning aid and times in each layout, the level readout in blocks; no panorama beside the channel line"},
    {19, -4, -2, 0, -2, 0, 1, 0, 1, 0,
     "the captions in the picture, the tuned frequency by tuning mode; the times' row leaves no room for marks, the channel's rows none for the level bar"},
    {21, -7, -3, 0, 0, 0, 2, 2, 4, 0,
     "range and status window in blocks by key function and graph, the level window by aid, correction and field strength, the field strength's unit over it, its caption by aid; the scale once for both, its unit by graph"},
    {24, -3, -1, 2, 0, -1, 0, 0, 0, 0,
     "no trace on the set-up page; the scan screen's level window with the field strength's unit over it, whatever the tuning aid, after the caption its picture draws"},
    {25, -14, -12, 1, 1, 0, 5, 1, 6, 0,
     "the frequency line and tuning aid in each layout (under the small panorama without its mark), the level readout in blocks"},
    {26, 0, -1, 0, 0, 0, 0, 0, 0, 0,
     "the level readout by correction and field strength in blocks"},
    {27, -2, 0, 3, 0, 0, 1, 0, 1, 0,
     "the level with its caption, the field strength or the no-value mark"},
    {28, 2, -1, 0, 0, 0, -1, 0, -1, 0,
     "one scale under the tone bars and the level bars"},
    {29, 5, 0, 1, 0, 0, 2, 1, 3, 0,
     "the level after the level bar's caption, by correction and field strength in blocks; the tuning aid's offset and caption with its bar while it is on; the measured bandwidth once measured"},
    {37, -4, 0, 2, 0, 0, 2, 0, 2, 0,
     "the test point in the frequency line's place; result or group on window 15"},
    {39, -4, -1, 1, 0, 0, 1, 1, 2, 0,
     "the grid gives way to the group under test while a long test runs"},
    {40, 0, -5, 4, 1, 0, 0, 2, 2, 0,
     "the receiver display's layouts with the tuning aid where each leaves it room, over the big level and in its row over the level bars, the level readout by correction and field strength in blocks, the small one once for the bars and the panorama; the measurement bodies' captions and level; their values once measured, the bandwidth's dashes while it has none; the IF panorama's settings built with its trace, the reference's and the range's units in a column"},
    {42, -4, 0, 0, 0, 0, -1, 0, -1, 0,
     "the small level readout beside the trace; the reference and range once, after their captions beside the scale, whose origin is its bottom, the scale's top and bottom by condition; the averaging's measure time after its caption"},
    {43, 0, -1, 0, -2, 0, 0, 0, 0, 0,
     "the small level readout, the measure time's caption a field; only the page's own bars"},
    {44, 9, -1, 0, -2, 0, 0, 0, 0, 0,
     "the small level readout and the volume; only the page's own bars, with their marks"},
    {45, -2, -5, 4, 1, 0, 1, 2, 3, 0,
     "the receiver display's layouts with the tuning aid where each leaves it room, over the big level and in its row over the level bars, the level readout by correction and field strength in blocks, the small one once for the bars and the panorama; the measurement bodies' captions and level; their values once measured, the bandwidth's dashes while it has none"},
    {46, -1, -1, 0, -2, 0, -1, 0, -1, 1,
     "neither the level bar, which ran under the progressions' row, nor the level mode's caption above the level's own"},
    {47, -4, -2, 0, 0, 0, 3, 1, 4, 0,
     "the receiver display's lines with the level readout in blocks; the measured bandwidth once, after its caption, once measured, or its dashes while it has none, and the X dB or beta value by measure mode"},
    {48, -1, 1, 0, -1, 0, -1, 0, -1, 0,
     "the measured values once measured; the offset in a row of its own, no tuning aid's caption and mark among the page's rows"},
    {50, -12, -12, 1, -1, 0, 5, 1, 6, 0,
     "the overview in the big level's rows instead of bar and scale, the lines in each layout (the tuning aid under the small panorama without its mark)"},
    {51, -4, -1, 0, 0, 0, 0, 2, 2, 0,
     "values under the frequency line and the status line"},
    {52, -2, -1, 0, 0, 0, 0, 1, 1, 0,
     "values under the frequency line and the status line"},
    {53, 2, 1, 1, 0, 0, -1, 0, -1, 1,
     "conditional fields in place of its one block"},
    {54, -2, -2, -1, 0, 0, 0, 1, 1, 0,
     "values under the frequency line and the status line"},
    {55, -2, -1, 0, 0, 0, 0, 1, 1, 0,
     "values under the frequency line and the status line"},
    {56, 6, -3, 2, 0, 0, 2, -5, -3, 0,
     "the frequency line after each link's picture, an address in one field with its element's name"},
};

TEST(MenuTaskListsTest, AllListsTogetherMakeTheDesignedTotalsButForTheNamedDifferences) {
    std::set<const MenuTask*> lists;
    Tally all;
    int listsWithoutBlock = 0;
    for (std::int16_t menu = 0; menu < static_cast<std::int16_t>(screens::kMenus); ++menu) {
        const std::span<const MenuTask> tasks = listOf(menu);
        if (tasks.empty() || !lists.insert(tasks.data()).second) continue;
        const Tally n = tallyOf(tasks);
        all.fields += n.fields;
        all.fieldsOnEqual += n.fieldsOnEqual;
        all.fieldsOnDifference += n.fieldsOnDifference;
        all.bars += n.bars;
        all.extension[39] += n.extension.contains(39) ? n.extension.at(39) : 0;
        all.beginsOnEqual += n.beginsOnEqual;
        all.beginsOnDifference += n.beginsOnDifference;
        all.ends += n.ends;
        listsWithoutBlock += n.beginsOnEqual + n.beginsOnDifference + n.ends == 0;
    }
    for (const Difference& d : kDifferences) {
        SCOPED_TRACE(testing::Message() << "menu " << d.menu << ": " << d.reason);
        EXPECT_FALSE(listOf(d.menu).empty());
        all.fields -= d.fields;
        all.fieldsOnEqual -= d.fieldsOnEqual;
        all.fieldsOnDifference -= d.fieldsOnDifference;
        all.bars -= d.bars;
        all.extension[39] -= d.setActualState;
        all.beginsOnEqual -= d.beginsOnEqual;
        all.beginsOnDifference -= d.beginsOnDifference;
        all.ends -= d.ends;
        listsWithoutBlock -= d.listsWithoutBlock;
    }
    EXPECT_EQ(all.fields, 1116);
    EXPECT_EQ(all.fieldsOnEqual, 174);
    EXPECT_EQ(all.fieldsOnDifference, 35);
    EXPECT_EQ(all.bars, 123);
    EXPECT_EQ(all.extension[39], 16);
    EXPECT_EQ(all.beginsOnEqual, 226);
    EXPECT_EQ(all.beginsOnDifference, 36);
    EXPECT_EQ(all.ends, 262);
    EXPECT_EQ(listsWithoutBlock, 16);
}

// The entries of a list that a menu builds while the parameters have the
// values given (parameter, element) -> value; others read 0.
using ConditionValues = std::map<std::pair<int, int>, int>;
std::vector<MenuTask> builtWith(std::span<const MenuTask> tasks, const ConditionValues& values) {
    const auto holds = [&](const MenuTask& t) {
        const auto found = values.find({t.conditionParameter, t.element});
        const bool equal = (found == values.end() ? 0 : found->second) == t.compareValue;
        return (t.flags & (TaskFlag::shownOnDifference | TaskFlag::blockOnDifference)) != 0 ? !equal : equal;
    };
    std::vector<MenuTask> built;
    std::vector<bool> open{true};
    for (const MenuTask& t : tasks) {
        if ((t.flags & TaskFlag::blockEnd) != 0) {
            open.pop_back();
        } else if (t.callIdentifier == screens::kBlockEntry) {
            open.push_back(open.back() && holds(t));
        } else if (open.back() && (t.conditionParameter == -6 || holds(t))) {
            built.push_back(t);
        }
    }
    return built;
}

// The remote page shows the page of the link the receiver runs (element 2
// of the equipment flags; RS 232 as PPP by the serial mode): the
// Extension's picture of that link, which clears the display window, before
// every field on that window; the grouping that edits its settings with
// the knob given back when it goes, the fields of the grouping's elements
// before it; STANDARD and PPP on the RS 232 pages, APPLY on all.
TEST(MenuTaskListsTest, TheRemotePageShowsThePictureAndGroupingOfTheLinkItRuns) {
    constexpr int kEquipmentFlags = 2;
    constexpr int kSerialMode = 155;
    struct Link {
        int kind;
        int serialMode;
        int picture;
        int grouping;
        std::vector<int> keys;
    };
    const std::vector<Link> links{
        {1, 0, 129, 24, {100, 101, 102}}, {1, 1, 193, 25, {100, 101, 102}}, {2, 0, 130, 24, {102}},
        {2, 1, 130, 24, {102}},           {3, 0, 131, 26, {102}},           {4, 0, 132, 27, {102}},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(testing::Message() << "link " << link.kind << " mode " << link.serialMode);
        const std::vector<MenuTask> built =
            builtWith(listOf(56), {{{kEquipmentFlags, 2}, link.kind}, {{kSerialMode, 0}, link.serialMode}});
        std::vector<int> pictures, groupings, keys, knobReturns;
        std::set<int> fields;
        for (const MenuTask& t : built) {
            if (isCall(t, 129, 37)) pictures.push_back(t.instance);
            if (isCall(t, 129, 23)) knobReturns.push_back(t.instance);
            if (isCall(t, 21, 14)) keys.push_back(t.instance);
            if (isCall(t, 13, 6)) {
                fields.insert(t.instance);
                const screens::FieldDefinition& f = kFieldDefinitions[static_cast<std::size_t>(t.instance)];
                EXPECT_TRUE(hasOwnWindow(f) || !pictures.empty()) << "field " << t.instance << " before the picture";
            }
            if (isCall(t, 19, 6)) {
                groupings.push_back(t.instance);
                const screens::GroupingDefinition& g = kGroupingDefinitions[static_cast<std::size_t>(t.instance)];
                for (std::size_t e = 0; e < g.elementCount; ++e)
                    EXPECT_TRUE(fields.contains(g.elements[e].objectInstance)) << "element " << e << " before its grouping";
            }
        }
        EXPECT_EQ(pictures, std::vector<int>{link.picture});
        EXPECT_EQ(groupings, std::vector<int>{link.grouping});
        EXPECT_EQ(knobReturns.size(), 1U);
        EXPECT_EQ(keys, link.keys);
    }
}

// The objects a menu builds (fields and softkeys), whatever the conditions.
std::set<std::pair<int, int>> objectsOf(std::int16_t menu) {
    std::set<std::pair<int, int>> objects;
    for (const MenuTask& t : listOf(menu)) {
        if (isCall(t, 13, 6) || isCall(t, 21, 14)) objects.insert({t.callIdentifier.module, t.instance});
    }
    return objects;
}

TEST(MenuTaskListsTest, MenusThatAreUpTogetherBuildNoObjectTwice) {
    // The main screen with its strips and sub-menu; each scan screen and
    // set-up page with the strips, the number entry and its pop-ups; the
    // start-up screen with its password box.
    for (const std::vector<std::int16_t>& together :
         {std::vector<std::int16_t>{6, 4, 5, 8, 7}, std::vector<std::int16_t>{6, 4, 5, 9},
          std::vector<std::int16_t>{14, 4, 5, 7}, std::vector<std::int16_t>{15, 4, 5, 7},
          std::vector<std::int16_t>{16, 4, 5, 7, 17}, std::vector<std::int16_t>{18, 4, 5, 7},
          std::vector<std::int16_t>{19, 4, 5, 7, 20}, std::vector<std::int16_t>{21, 4, 5, 7, 22},
          std::vector<std::int16_t>{21, 4, 5, 7, 23}, std::vector<std::int16_t>{24, 4, 5, 7},
          std::vector<std::int16_t>{1, 2}}) {
        std::set<std::pair<int, int>> seen;
        for (const std::int16_t menu : together) {
            for (const auto& object : objectsOf(menu)) {
                EXPECT_TRUE(seen.insert(object).second) << "menu " << menu << " object " << object.second;
            }
        }
    }
}

// The display pages and their settings pages are written, each to its row;
// menu 49 has no list. A settings page is full-screen over its display page
// (which is hidden, its objects taken down), so only the strips and the
// number entry stay up with either.
void expectWrittenToItsRowApartFrom(std::int16_t menu, std::initializer_list<std::int16_t> upTogether) {
    const auto row = std::find_if(kBudget.begin(), kBudget.end(), [menu](const Budget& b) { return b.menu == menu; });
    ASSERT_NE(row, kBudget.end()) << menu;
    ASSERT_FALSE(listOf(menu).empty()) << menu;
    expectListMatchesItsRow(*row);
    std::set<std::pair<int, int>> seen = objectsOf(menu);
    for (const std::int16_t other : upTogether) {
        for (const auto& object : objectsOf(other)) {
            EXPECT_TRUE(seen.insert(object).second) << "menu " << menu << " object " << object.second;
        }
    }
}

TEST(MenuTaskListsTest, TheDisplayScreensAreWrittenToTheirRowsAndShareNoObjectWithTheStrips) {
    for (const std::int16_t menu : std::initializer_list<std::int16_t>{40, 41, 42, 43, 44, 45, 46, 47, 48})
        expectWrittenToItsRowApartFrom(menu, {4, 5, 7});
    EXPECT_TRUE(listOf(49).empty());
}

// The same for RX-CONF and the pages under it; the test page also builds
// the box of the running test. The diagnostics grid's 36 cells each show
// their own element of the test groups' labels.
TEST(MenuTaskListsTest, TheConfigurationScreensAreWrittenToTheirRowsAndShareNoObjectWithTheStrips) {
    for (const std::int16_t menu : std::initializer_list<std::int16_t>{25, 26, 27, 28, 29, 30, 39})
        expectWrittenToItsRowApartFrom(menu, {4, 5, 7});
    expectWrittenToItsRowApartFrom(37, {4, 5, 7, 38});
    std::vector<std::pair<int, int>> cells;
    for (const MenuTask& t : listOf(39)) {
        if (isDiagnosticsGridField(t)) cells.push_back({t.instance, t.arguments[6]});
    }
    ASSERT_EQ(cells.size(), 36U);
    for (int element = 0; element < 36; ++element) EXPECT_EQ(cells[element], (std::pair{203 + element, element}));
}

}  // namespace
}  // namespace romdata
