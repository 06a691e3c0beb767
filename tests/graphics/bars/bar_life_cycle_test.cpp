// The bars' life cycle: the refusals of the module's methods, the module
// not ready until a good Init, the actions registered exactly while a bar
// is live and online, hiding against removing, the value blocks of the
// many-column bars, and the time bars' timer.

#include <functional>

#include "data/screens/objects/bar_definitions.h"
#include "tests/graphics/bars/bar_fixture.h"

namespace graphics::testing {
namespace bar_life_cycle_test {

using kernel::kDone;
using kernel::Result;

// The call is stored as a function so that it runs when the loop reaches it, not while the table
// is being built.
struct RefusalCase {
    const char* what;
    std::function<Result()> call;
    Result expected;
};

TEST_F(BarTest, MethodsRefuseWhatTheyCannotDo) {
    BarInstallRequest install{-6, -6, 2, {kAbsentRecord, 0, {}, {}}, {kAbsentRecord, 0, {}, {}}, {-1, -1}, {}};
    // The cases share one module state and depend on their order. Removing all must come first,
    // while nothing is installed; the next case leaves bar 5 installed, and the later cases on bar
    // 5 need it so.
    const std::vector<RefusalCase> cases{
        {"remove all with none installed", [] { return withLevel(bar_remove, -2, 2); }, kDone},
        {"install twice", [] { control(5, BarOperation::install); return control(5, BarOperation::install); }, 2705},
        {"remove a free bar", [] { return control(6, BarOperation::remove); }, 2705},
        {"operation 6", [] { return control(5, 6); }, 2706},
        {"window -6 through Control", [] { return control(7, BarOperation::install, 2, -6); }, 2720},
        {"negative requester", [] { return control(7, BarOperation::install, 2, 0, -1); }, 2730},
        {"level 4", [] { return control(7, BarOperation::install, 4); }, 2721},
        {"Install of the current bar", [&] { return bar_install(-1, kernel::argumentOf(&install)); }, 2704},
        {"bar 24", [] { return control(24, BarOperation::install); }, 2704},
        {"Online of a free bar", [] { return withLevel(bar_online, 9, 2); }, 2705},
        {"Offline with an argument", [] { return withLevel(bar_offline, 5, 2); }, 2701},
        {"Draw without a level", [] { return bar_draw(5, kNoArgument); }, 2708},
        {"an undefined slot", [] { return bar_error(5, kNoArgument); }, 2707},
    };
    for (const RefusalCase& c : cases) {
        EXPECT_EQ(c.call(), c.expected) << c.what;
    }
    EXPECT_EQ(reports(2706, "Bar - Control"), 1);
    // Installing bar 5 twice stores 2705 once under Install and once under Control. Removing the
    // free bar 6 adds one under Control alone, which makes one and two.
    EXPECT_EQ(reports(2705, "Bar - Install"), 1) << "reported by Install and again by Control";
    EXPECT_EQ(reports(2705, "Bar - Control"), 2);
    // Instance -2 removes every installed bar. Bar 5 is the only one left, since the installs of
    // bars 7 and 24 were refused.
    withLevel(bar_remove, -2, 2);
    EXPECT_FALSE(anythingOutside(0, 0, 0, 0)) << "the removed bar is erased";
}

TEST_F(BarTest, EveryStoredBarPassesTheInstallChecksAndDraws) {
    // These parameters are missing from SetUp's map. insert() leaves existing keys as they are, so
    // a parameter SetUp already fills cannot be changed in this way.
    FakeParameters::values.insert({{229, {-5000, 5000, 0}}, {24, {0}}, {231, {-1, 31, 15}}, {233, {-10, 10, -10}},
                                   {234, {0}}, {236, {-120, 250, -120}}, {237, {0, 189, 0}}, {86, {0}}, {105, {0}}});
    // Each bar is removed before the next is installed, so the bars never compete for the value
    // units or timer records that other tests here exhaust.
    for (kernel::Instance bar = 0; bar < kBars; ++bar) {
        EXPECT_EQ(control(bar, BarOperation::install), kDone) << bar;
        EXPECT_EQ(control(bar, BarOperation::remove), kDone) << bar;
        // Bars 1 and 3 draw on a dark background: they erase with colour 1.
        const bool darkBackground = bar == 1 || bar == 3;
        EXPECT_TRUE(darkBackground || !anythingOutside(0, 0, 0, 0)) << bar << " took its picture away";
        // Whatever bars 1 and 3 leave set would otherwise be counted against the bar after them.
        ASSERT_EQ(graphic_clear(kReader, kNoArgument), kDone);
    }
}

// The refused Init does more than answer 2700: it takes away the readiness the other tests start
// with, so both Control and Tick answer 2703. Only the Init of the whole module brings it back.
TEST_F(BarTest, AnInitWithAnInstanceLeavesTheModuleNotReadyUntilAGoodInit) {
    EXPECT_EQ(bar_init(3, kNoArgument), 2700);
    EXPECT_EQ(control(5, BarOperation::install), 2703);
    EXPECT_EQ(bar_tick(kWholeModule, kNoArgument), 2703);
    EXPECT_EQ(bar_init(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(control(5, BarOperation::install), kDone);
}

TEST_F(BarTest, ActionsAreRegisteredExactlyWhileABarIsLiveAndOnline) {
    ASSERT_EQ(control(7, BarOperation::install, 0), kDone);
    EXPECT_EQ(FakeParameters::actionsOf(7), 0) << "installed at level 0: not live";
    // With no action registered the change calls nobody and still answers kDone. The empty row
    // below shows that the level 0 install drew nothing either.
    EXPECT_EQ(set(22, 0, 300), kDone);
    EXPECT_EQ(row(33, 30, 197), run('.', 197));

    ASSERT_EQ(withLevel(bar_draw, 7, 2), kDone);
    EXPECT_EQ(FakeParameters::actionsOf(7), 2) << "on its scale and on its value";
    ASSERT_EQ(bar_offline(-1, kNoArgument), kDone) << "bar 7 is the current bar";
    EXPECT_EQ(FakeParameters::actionsOf(7), 0);
    // The value is written directly instead of through set(), so no handler hears of it. Any
    // change in the picture must come from what Online itself reads.
    FakeParameters::values[22][0] = 1000;
    FakeParameters::values[kLevelScale] = {-100, 1000, -100};
    const std::string drawn = row(33, 30, 197);
    ASSERT_EQ(withLevel(bar_online, -1, 2), kDone);
    EXPECT_EQ(FakeParameters::actionsOf(7), 2);
    EXPECT_NE(row(33, 30, 197), drawn) << "online again, the bar reads and shows the new value";
    // 1000 is the upper end of the scale from -100 to 1000, so all 197 pixels are set.
    EXPECT_EQ(row(33, 30, 197), run('#', 197));
    EXPECT_EQ(withLevel(bar_online, 7, 2), kDone) << "already online: nothing more is registered";
    EXPECT_EQ(FakeParameters::actionsOf(7), 2);

    ASSERT_EQ(withLevel(bar_hide, 7, 2), kDone);
    EXPECT_EQ(FakeParameters::actionsOf(7), 0);
    EXPECT_EQ(row(33, 30, 197), run('.', 197));
    EXPECT_EQ(set(22, 0, 450), kDone);
    EXPECT_EQ(row(33, 30, 197), run('.', 197)) << "a hidden bar follows nothing";
}

// row() reads the window's bitmap and frameRow() the display, and the test tells the two apart.
// After Hide the bitmap is empty while the display still shows the bar. Draw then puts the bar
// back into the bitmap, so the empty display at the end can only come from the update that Remove
// makes at level 3.
TEST_F(BarTest, HideLeavesTheDisplayAloneWhileRemoveAtLevelThreeUpdatesIt) {
    ASSERT_EQ(control(5, BarOperation::install, 3), kDone);
    EXPECT_EQ(frameRow(40, 100, 3), "###");
    ASSERT_EQ(withLevel(bar_hide, 5, 3), kDone);
    EXPECT_EQ(row(40, 100, 3), "...");
    EXPECT_EQ(frameRow(40, 100, 3), "###") << "Hide never updates the window";
    ASSERT_EQ(withLevel(bar_draw, 5, 3), kDone);
    ASSERT_EQ(control(5, BarOperation::remove, 3), kDone);
    EXPECT_EQ(frameRow(40, 100, 3), "...");
}

TEST_F(BarTest, TheManyColumnBarsShareTheValueListsAndGiveTheirBlocksBack) {
    // Repeating the cycle shows that the block is given back once per round. If bar 11 kept its
    // 127 units, the second round would need 254 of the 240 and fail.
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(control(11, BarOperation::install), kDone) << round;
        ASSERT_EQ(withLevel(bar_hide, 11, 2), kDone);
        ASSERT_EQ(control(11, BarOperation::remove), kDone);
    }
    ASSERT_EQ(control(11, BarOperation::install), kDone);
    ASSERT_EQ(control(12, BarOperation::install, 2, 0), kDone);
    // Bars 11 and 12 hold 127 + 63 = 190 units, which leaves 50 for a bar that wants 190.
    EXPECT_EQ(control(19, BarOperation::install), 10601) << "127 + 63 + 190 units of 240";
    EXPECT_EQ(FakeParameters::actionsOf(19), 0) << "the failed install keeps no action";
    EXPECT_EQ(control(19, BarOperation::remove), 2705) << "and leaves the bar free";
    ASSERT_EQ(control(11, BarOperation::remove), kDone);
    ASSERT_EQ(control(12, BarOperation::remove), kDone);
    // This needs both blocks back: 127 + 190 = 317 and 63 + 190 = 253 would each exceed 240.
    EXPECT_EQ(control(19, BarOperation::install), kDone);
}

TEST_F(BarTest, AFailedInstallDrawsNothingAndKeepsNothing) {
    // A scale without extent is refused before anything is drawn or registered. The same bar then
    // installs once the scale is valid, so the failure has left it free.
    FakeParameters::values[kLevelScale] = {5, 5, 5};
    EXPECT_EQ(control(5, BarOperation::install), 2718) << "low equal to high";
    EXPECT_EQ(FakeParameters::actionsOf(5), 0);
    EXPECT_FALSE(anythingOutside(0, 0, 0, 0));
    FakeParameters::values[kLevelScale] = {-100, 1000, -100};
    EXPECT_EQ(control(5, BarOperation::install), kDone);
}

// Gives bars 0, 1 and 2 simple time bar definitions of its own, so that elapsed time can be
// counted in pixels. The other bars keep their stored definitions.
class TimeBarTest : public BarTest {
protected:
    static constexpr std::int16_t kTotal = 300;
    static constexpr std::int16_t kScale = 301;

    void SetUp() override {
        BarTest::SetUp();
        // The stored table is copied and the copy changed, so the built-in definitions stay as
        // they are for other tests.
        definitions = romdata::BarDefinitions;
        // The three bars differ only in their row, 50, 52 and 54, so each can be read without its
        // neighbours.
        for (int bar : {0, 1, 2}) {
            BarDefinition& d = definitions[static_cast<std::size_t>(bar)];
            constexpr auto flags = static_cast<std::uint16_t>(BarFlag::timeBar | BarFlag::referenceLine |
                                                              BarFlag::rightwards | BarType::filled);
            d = BarDefinition{kScale, kTotal, 30, 0, BarValueType::int32, -6, 0, 10,
                              static_cast<std::int16_t>(50 + 2 * bar), 101, 1, 0, flags, 0, 1, 0, 0xFFFFFFFF, 1, 0, -6,
                              1, 0, 1, 20, 20};
        }
        // The module is given the address of this member, so the table must live as long as bars
        // are used. The base class's TearDown withdraws it.
        bar_useDefinitions(&definitions);
        FakeParameters::values[kTotal] = {100};
        FakeParameters::values[kScale] = {0, 100, 0};
    }

    // The elapsed time as the bar shows it: one pixel a unit.
    static int shown(int bar) {
        const std::string pixels = row(50 + 2 * bar, 11, 100);
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), '#'));
    }
    static Result timeValue(std::uint8_t selector, std::int32_t value, std::int32_t total = 0) {
        BarTimeValueRequest request{selector, value, total};
        return bar_setTimeBarValue(0, kernel::argumentOf(&request));
    }
    // Searches the agency's timer list from its start for an entry whose handler is queue_post. A
    // hit is answered with kHandedBack; any other answer counts as no timer.
    static bool timerRuns() {
        kernel::AgencyQuery query{};
        query.mode = kernel::kStartSearch;
        query.filter = kernel::kMatchHandler;
        query.handler = kernel::queue_post;
        return kernel::agency_getList(kernel::kTimerList, kernel::argumentOf(&query)) == kernel::kHandedBack;
    }

    BarDefinitionTable definitions{};
};

TEST_F(TimeBarTest, ATimeBarAdvancesByItsStepUntilTheNextStepWouldPassTheTotal) {
    ASSERT_EQ(control(0, BarOperation::install), kDone);
    EXPECT_TRUE(timerRuns());
    std::vector<int> elapsed{shown(0)};
    for (int tick = 0; tick < 4; ++tick) {
        ASSERT_EQ(bar_tick(kWholeModule, kNoArgument), kDone);
        elapsed.push_back(shown(0));
    }
    // The step is 30 and the total 100. After 90 the next step would give 120, so the fourth tick
    // leaves the bar at 90 instead of filling it to 100.
    EXPECT_EQ(elapsed, (std::vector<int>{0, 30, 60, 90, 90}));

    for (const std::uint8_t selector : std::initializer_list<std::uint8_t>{0x00, 0x0C, 0x11}) {
        EXPECT_EQ(timeValue(selector, 10), 2736) << int{selector};
    }
    EXPECT_EQ(timeValue(BarTimeSelector::setElapsed, 150), kDone);
    EXPECT_EQ(shown(0), 100) << "the elapsed time is held to the total";
    // Holding and setting go in one request. Without the hold the following tick would move the
    // bar from 0 to 30, so an empty bar proves that it took effect.
    EXPECT_EQ(timeValue(BarTimeSelector::hold | BarTimeSelector::setElapsed, 0), kDone);
    ASSERT_EQ(bar_tick(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(shown(0), 0) << "held";

    // Bars 0 and 1 now have both timer records, so bar 2 is refused. Removing bar 0 leaves one
    // record in use and the timer running; only the removal of bar 1 stops it. Bar 2 then
    // installs, which shows that the records can be used again.
    ASSERT_EQ(control(1, BarOperation::install), kDone);
    EXPECT_EQ(control(2, BarOperation::install), 2734) << "two timer records";
    ASSERT_EQ(control(0, BarOperation::remove), kDone);
    EXPECT_TRUE(timerRuns());
    ASSERT_EQ(control(1, BarOperation::remove), kDone);
    EXPECT_FALSE(timerRuns()) << "the last record given back stops the timer";
    EXPECT_EQ(control(2, BarOperation::install), kDone);
}

TEST_F(TimeBarTest, ATimeBarRefusesTimeValuesItCannotTake) {
    // Bar 5 keeps its stored definition and is properly installed, so 2735 is about the missing
    // timer record and not about a free bar.
    ASSERT_EQ(control(5, BarOperation::install), kDone);
    BarTimeValueRequest request{BarTimeSelector::run, 0, 0};
    EXPECT_EQ(bar_setTimeBarValue(5, kernel::argumentOf(&request)), 2735) << "a bar without timer record";
}

}  // namespace bar_life_cycle_test
}  // namespace graphics::testing
