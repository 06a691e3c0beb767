// The Field module: installation and its checks, the rules of the screen
// objects (method allowed, presentation byte, drawing rules), and blinking.

#include <gtest/gtest.h>

#include "data/screens/objects/field_definitions.h"
#include "kernel/core/agency.h"
#include "kernel/core/dispatcher_loop.h"
#include "screens/fields/field.h"
#include "screens/fields/field_state.h"
#include "screens/screen_modules.h"
#include "tests/kernel/framework_fixture.h"

namespace screens {
namespace field_module_checks {

using kernel::kCurrentInstance;
using kernel::kNoArgument;
using kernel::kWholeModule;

// Fields without parameters: nothing to read at installation.
class FieldInstallTest : public kernel::testing::FrameworkTest {
protected:
    // Every entry starts as a copy of stored definition 0, so a test that changes one entry
    // differs from a table that installs cleanly in that entry alone. The table is static and has
    // to be refilled before each test.
    void SetUp() override {
        FrameworkTest::SetUp();
        table.fill(romdata::kFieldDefinitions[0]);
    }
    // Points the module back at the stored definitions, so that tests run afterwards do not work
    // on this fixture's table.
    void TearDown() override { field_useDefinitions(romdata::kFieldDefinitions); }

    // The order matters: the table is chosen before Init, which already reads style numbers from
    // it, and Install comes last. A failing Init is reported but does not end the helper; the
    // caller gets Install's result and compares it with the code it expects.
    static Result installWith(const FieldDefinitionTable& definitions) {
        field_useDefinitions(definitions);
        EXPECT_EQ(field_init(kWholeModule, kNoArgument), 0);
        return field_install(kWholeModule, kNoArgument);
    }

    static inline FieldDefinitionTable table;
};

TEST_F(FieldInstallTest, InstallsEveryFieldOnceAndRefusesASecondInstall) {
    ASSERT_EQ(installWith(table), 0);
    for (Instance field = 0; field < static_cast<Instance>(kFields); ++field) ASSERT_TRUE(field_isInstalled(field));
    // Installing the whole module leaves no field current, so a call for the current instance has
    // nothing to refer to.
    EXPECT_EQ(field_install(kCurrentInstance, kNoArgument), FieldCode::noCurrentDefinition) << "no current field";
    // A repeated install of the whole module passes over the fields already in place and succeeds;
    // only a field named singly is refused, as the next call shows.
    EXPECT_EQ(field_install(kWholeModule, kNoArgument), 0);
    // Although refused, this call makes field 7 current, and the call after it depends on that: it
    // now ends in alreadyInstalled instead of noCurrentDefinition.
    EXPECT_EQ(field_install(7, kNoArgument), FieldCode::alreadyInstalled);
    EXPECT_EQ(field_install(kCurrentInstance, kNoArgument), FieldCode::alreadyInstalled) << "7 is current";
    EXPECT_EQ(field_install(509, kNoArgument), FieldCode::instanceRange);
    // An argument of 0 counts as given: only kNoArgument means that there is none.
    EXPECT_EQ(field_install(kWholeModule, 0), FieldCode::argumentGiven);
    EXPECT_EQ(field_init(5, kNoArgument), FieldCode::initInstance);
    EXPECT_EQ(field_init(kWholeModule, 0), FieldCode::argumentGiven);
}

TEST_F(FieldInstallTest, RemoveTakesFieldsOutAndInstallAllPutsOnlyThoseBack) {
    ASSERT_EQ(installWith(table), 0);
    EXPECT_EQ(field_remove(12, kNoArgument), 0);
    EXPECT_FALSE(field_isInstalled(12));
    // Removing a field twice is an error, unlike installing the whole module twice.
    EXPECT_EQ(field_remove(12, kNoArgument), FieldCode::notInstalled);
    // Field 12 is the only gap at this point, so this call has one field to put back and must not
    // stumble over those still installed.
    EXPECT_EQ(field_install(kWholeModule, kNoArgument), 0);
    EXPECT_TRUE(field_isInstalled(12));
    EXPECT_EQ(field_remove(kWholeModule, kNoArgument), 0);
    EXPECT_FALSE(field_isInstalled(0));
    EXPECT_FALSE(field_isInstalled(508));
}

TEST_F(FieldInstallTest, AnUndefinedSlotNamesItsFieldOrReportsABadInstance) {
    ASSERT_EQ(installWith(table), 0);
    // The return code is the same for a good and a bad instance. What differs is the current
    // field, which the install call after each one makes visible: 3 becomes current here, whereas
    // 600 leaves none, not even the earlier 3.
    EXPECT_EQ(field_error(3, kNoArgument), FieldCode::undefinedMethod);
    EXPECT_EQ(field_install(kCurrentInstance, kNoArgument), FieldCode::alreadyInstalled) << "field 3 became current";
    EXPECT_EQ(field_error(600, kNoArgument), FieldCode::undefinedMethod);
    EXPECT_EQ(field_install(kCurrentInstance, kNoArgument), FieldCode::noCurrentDefinition);
}

// One way to spoil a definition and the code Install must answer with. The breaker is a plain
// function pointer, so its lambda cannot capture anything and works on the definition passed to
// it.
struct BrokenDefinition {
    const char* what;
    void (*breakIt)(FieldDefinition&);
    Result code;
};

TEST_F(FieldInstallTest, ABrokenDefinitionStopsInstallAllAndStaysUninstalled) {
    // Each case starts from a good definition, and some set several members to get past an earlier
    // check. Secondary watched, for instance, comes with primary parameter 3, so that only the
    // missing secondary is left to complain about, and select parameter -2 comes with selectors
    // 0x44, since a select parameter without a kind has a code of its own.
    const BrokenDefinition cases[] = {
        {"watched value without parameter", [](FieldDefinition& d) { d.flags = 1; }, FieldCode::valueParameters},
        {"secondary watched without secondary", [](FieldDefinition& d) { d.flags = 2; d.primaryParameter = 3; },
         FieldCode::valueParameters},
        {"select parameter without kind", [](FieldDefinition& d) { d.selectParameter = 3; }, FieldCode::selectParameterKind},
        {"select kind without parameter", [](FieldDefinition& d) { d.selectors = 0x40; }, FieldCode::selectParameterKind},
        {"optic kind without parameter", [](FieldDefinition& d) { d.selectors = 0x10; }, FieldCode::opticParameterKind},
        {"select element source 1 without parameter", [](FieldDefinition& d) { d.selectors = 0x04; }, FieldCode::selectSource},
        {"select from the value without primary", [](FieldDefinition& d) { d.selectors = 0x4C; d.selectParameter = 3; },
         FieldCode::selectSource},
        {"optic element source without parameter", [](FieldDefinition& d) { d.selectors = 0x01; }, FieldCode::opticSource},
        {"own window below 0", [](FieldDefinition& d) { d.flags = 0x08; }, FieldCode::window},
        {"window -1", [](FieldDefinition& d) { d.window = -1; }, FieldCode::window},
        {"zero width", [](FieldDefinition& d) { d.width = 0; }, FieldCode::width},
        {"zero height", [](FieldDefinition& d) { d.height = 0; }, FieldCode::height},
        {"primary parameter -1", [](FieldDefinition& d) { d.primaryParameter = -1; }, FieldCode::primaryParameter},
        {"secondary without primary", [](FieldDefinition& d) { d.secondaryParameter = 4; }, FieldCode::secondaryParameter},
        {"label without text", [](FieldDefinition& d) { d.valueFlag = 0; d.textBase = -1; }, FieldCode::labelText},
        {"numeric view -2", [](FieldDefinition& d) { d.defaultNumericView = -2; }, FieldCode::numericView},
        {"select parameter -2", [](FieldDefinition& d) { d.selectors = 0x44; d.selectParameter = -2; },
         FieldCode::selectParameter},
        {"optic parameter without a view", [](FieldDefinition& d) { d.selectors = 0x11; d.opticParameter = 3; },
         FieldCode::opticParameter},
        {"scroll parameter -2", [](FieldDefinition& d) { d.scrollParameter = -2; }, FieldCode::scrollParameter},
        {"style beyond the table", [](FieldDefinition& d) { d.styles[4] = 63; }, FieldCode::styleNumber},
        {"unknown scroll record", [](FieldDefinition& d) { d.scrollRecord = 1; }, FieldCode::scrollRecord},
    };
    for (const BrokenDefinition& c : cases) {
        static FieldDefinitionTable broken;
        // Copying the good table over the shared one undoes the break of the previous case, so
        // faults do not add up.
        broken = table;
        c.breakIt(broken[100]);
        EXPECT_EQ(installWith(broken), c.code) << c.what;
        // Fields are installed in ascending order and the first fault ends the run: 99 is in
        // place, 100 is refused, and 101 is not reached although its definition is good.
        EXPECT_TRUE(field_isInstalled(99)) << c.what;
        EXPECT_FALSE(field_isInstalled(100)) << c.what;
        EXPECT_FALSE(field_isInstalled(101)) << c.what;
    }
}

// Init reads the style numbers before anything validates them: a number
// beyond the table must not be looked up.
TEST_F(FieldInstallTest, InitPassesOverStyleNumbersBeyondTheTable) {
    static FieldDefinitionTable broken;
    broken = table;
    // The 12 after the 6000 gives Init another style number to read once it has passed over the
    // bad one. Init itself must return 0, which installWith checks; the fault is reported by
    // Install.
    broken[5].styles = {0, 0, 0, 0, 6000, 12};
    EXPECT_EQ(installWith(broken), FieldCode::styleNumber);
}

// Runs the check on bare numbers, without an installed field. The expected results are indexed by
// object state, 0 to 4.
TEST(FieldRules, WhichMethodsAFieldTakesInEachObjectState) {
    struct Case {
        std::uint8_t slot;
        std::uint8_t code;
        std::int16_t kind;
        std::uint8_t mode;
        std::array<Result, 5> byState;
    };
    constexpr Result ok = 0;
    constexpr Result no = FieldCode::notAllowed;
    constexpr Result unknown = FieldCode::unknownMethod;
    // The order of the checks shows in slot 6, code 0: kind 7 is unknown in state 0, yet in states
    // 1 to 4 it gets the same notAllowed as the valid kinds 2 and 10, so the state is judged
    // before the kind. Code 6 of that slot is unknown in every state.
    const Case cases[] = {
        {6, 0, 2, 0, {ok, no, no, no, no}},
        {6, 0, 10, 0, {ok, no, no, no, no}},
        {6, 0, 7, 0, {unknown, no, no, no, no}},
        {6, 1, 0, 0, {ok, ok, ok, ok, ok}},
        {6, 2, 0, 0, {no, ok, ok, ok, ok}},
        {6, 3, 0, 0, {ok, ok, ok, ok, ok}},
        {6, 4, 0, 0, {no, ok, ok, ok, ok}},
        {6, 5, 0, 0, {ok, ok, ok, ok, ok}},
        {6, 6, 0, 0, {unknown, unknown, unknown, unknown, unknown}},
        {7, 0, 0, 1, {ok, ok, ok, ok, ok}},
        {8, 0, 0, 2, {no, no, no, ok, ok}},
        {9, 0, 0, 0, {no, ok, ok, ok, ok}},
        {11, 0, 3, 0, {ok, no, no, no, no}},
        {12, 0, 0, 0, {ok, ok, ok, ok, ok}},
        {13, 0, 0, 0, {no, ok, ok, ok, ok}},
        {16, 0, 0, 0, {unknown, unknown, unknown, unknown, unknown}},
        {19, 0, 0, 0, {ok, ok, ok, ok, ok}},
        {20, 0, 0, 0, {unknown, unknown, unknown, unknown, unknown}},
    };
    for (const Case& c : cases) {
        for (std::uint8_t state = 0; state < 5; ++state) {
            EXPECT_EQ(detail::checkMethodAllowed(c.slot, c.code, state, c.kind, c.mode), c.byState[state])
                << "slot " << int(c.slot) << " code " << int(c.code) << " state " << int(state);
        }
    }
    // Slot 12 is allowed in all five states above, so the refusal here comes from state 5 alone,
    // the first one out of range.
    EXPECT_EQ(detail::checkMethodAllowed(12, 0, 5, 0, 0), unknown);
}

TEST(FieldRules, SelectCodesSetTheNibblesOfThePresentationByte) {
    // Code 9 writes 3 into the high nibble, turning 0x20 into 0x30. Code 4 then writes only the
    // low nibble, giving 0x34, and the display style stays 3.
    std::uint8_t p = presentationAfter(0x20, 9);
    EXPECT_EQ(p, 0x30);
    EXPECT_EQ(displayStyleOf(p), 3);
    p = presentationAfter(p, 4);
    EXPECT_EQ(p, 0x34);
    EXPECT_EQ(displayStyleOf(p), 3);
    // Starting from kNoPresentation, code 8 gives 0x20 with an empty low nibble, so nothing of the
    // marker value is carried over.
    EXPECT_EQ(presentationAfter(kNoPresentation, 8), 0x20);
    EXPECT_EQ(displayStyleOf(presentationAfter(presentationAfter(0, 7), 2)), 2);
}

TEST(FieldRules, TheViewRequestNamesParameterElementTextBaseAndUnit) {
    struct Case {
        bool withBase;
        int base;
        int unit;
        const char* text;
    };
    // The text base is written because of its flag, not its value, while the unit is left out only
    // for kViewOwnUnit; a unit of -2 is written like a positive one.
    for (const Case& c : {Case{false, 0, kViewOwnUnit, "12,P7,X0]"}, Case{true, 250, kViewOwnUnit, "12,P7,X0,Aw250]"},
                          Case{false, 0, -2, "12,P7,X0,Uw-2]"}, Case{true, 13, 3, "12,P7,X0,Aw13,Uw3]"}}) {
        std::array<char, 48> text{};
        const std::size_t length = detail::viewRequestText(12, 7, 0, c.withBase, c.base, c.unit, text);
        // The text is cut by the returned length, so a wrong length fails the comparison even if
        // the characters in the buffer are right.
        EXPECT_EQ(std::string(text.data(), length), c.text);
    }
}

TEST(FieldRules, InversionFollowsTheInverseAndBlinkFlagsAndThePhase) {
    constexpr std::uint8_t inverse = StyleFlag::inverse;
    constexpr std::uint8_t blinks = StyleFlag::inverseBlinks;
    struct Case {
        std::uint8_t flags;
        bool matching;
        bool inverted;
    };
    // The expected value is the inverse flag, flipped when the blink flag is set and the phase
    // matches. Inverse alone ignores the phase, blinking alone inverts in the matching phase, and
    // both together invert in the other one.
    for (const Case& c : {Case{0, true, false}, Case{0, false, false}, Case{inverse, true, true},
                          Case{inverse, false, true}, Case{blinks, true, true}, Case{blinks, false, false},
                          Case{inverse | blinks, true, false}, Case{inverse | blinks, false, true}}) {
        EXPECT_EQ(detail::markInverted(c.flags, c.matching), c.inverted) << int(c.flags) << " " << c.matching;
    }
}

TEST(FieldRules, ImagesAlignInTheFieldRoundingHalvesTowardZero) {
    const detail::Rect field{10, 20, 9, 7};
    struct Case {
        std::uint8_t alignment;
        std::int16_t width;
        std::int16_t height;
        std::int16_t x;
        std::int16_t y;
    };
    // Alignments 1 to 9 run row by row from top left to bottom right, and 0 acts like the centre,
    // 5. An image 6 wide leaves 9 - 6 = 3 columns, half of which rounds to 1, so x is 11. One 12
    // wide leaves -3, which rounds to -1, so x is 9 and the image sticks out on both sides.
    for (const Case& c : {Case{1, 6, 4, 10, 20}, Case{2, 6, 4, 11, 20}, Case{3, 6, 4, 13, 20}, Case{5, 6, 4, 11, 21},
                          Case{5, 12, 4, 9, 21}, Case{0, 6, 4, 11, 21}, Case{9, 12, 4, 7, 23}, Case{7, 6, 4, 10, 23}}) {
        std::int16_t x = 0;
        std::int16_t y = 0;
        detail::alignImage(field, c.width, c.height, c.alignment, x, y);
        EXPECT_EQ(x, c.x) << int(c.alignment) << " width " << c.width;
        EXPECT_EQ(y, c.y) << int(c.alignment);
    }
}

// A field 100 by 10, limits 90, 10, 100, 0, 80, 20, 100, 0, 5, 0, a text 300
// wide, a cursor 6 wide inside the field's height.
TEST(FieldRules, ScrollingKeepsTheCursorBetweenTheTriggers) {
    const ScrollLimits limits{90, 10, 100, 0, 80, 20, 100, 0, 5, 0};
    struct Case {
        int cursorX;
        std::int16_t scrollX;
        std::int16_t expected;
    };
    // At 78 the cursor ends at 84, past 80, and a scroll of -9 brings its end to 75, 5 inside the
    // trigger. At 85 it ends at 91, past 90, and -6 brings it to 85. At 45 with scroll -30 it
    // shows at 15, left of 20, and -20 moves it to 25. In the last case the scroll stops at 0, so
    // no gap opens before the text.
    for (const Case& c : {Case{78, 0, -9}, Case{85, 0, -6}, Case{45, -30, -20}, Case{20, -10, 0}}) {
        std::int16_t sx = c.scrollX;
        std::int16_t sy = 0;
        detail::computeScroll(limits, {c.cursorX, 2, 6, 7, 300, 7, 100, 10}, sx, sy);
        EXPECT_EQ(sx, c.expected) << "cursor at " << c.cursorX;
        EXPECT_EQ(sy, 0);
    }
}

// The blink timer runs on the Agency's ticks in the dispatcher loop.
class FieldBlinkTest : public kernel::testing::FrameworkTest {
protected:
    FieldBlinkTest() : FrameworkTest(true) {}
    void SetUp() override {
        FrameworkTest::SetUp();
        registerScreenModules();
        // The list is static because the timer calls that fill it are plain functions; without
        // clearing, it would keep the entries of an earlier test.
        phases.clear();
    }

    static Result notePhase(Instance, Argument) {
        phases.push_back(field_blinkPhase());
        return kernel::kDone;
    }
    // Ends the loop from within a timer call, which lets runLoop return to the test.
    static Result stop(Instance, Argument) { return kernel::dispatcher_exitLoop(kWholeModule, kNoArgument); }

    // Books a single call the given number of ticks ahead. A failed assertion leaves only this
    // helper, not the test that called it.
    static void after(std::uint16_t ticks, kernel::Method call) {
        kernel::AgencyTimerRequest timer{ticks, kernel::TimerKind::singleCall, call, kWholeModule, kNoArgument};
        ASSERT_EQ(kernel::agency_setTime(kernel::kTimerList, kernel::argumentOf(&timer)), 0);
    }

    static inline std::vector<std::uint8_t> phases;
};

// A second timer would toggle the phase back at the same ticks: nothing
// would blink.
TEST_F(FieldBlinkTest, TheToggleArrivesThroughQueue0Every40TicksFromOneTimerOnly) {
    // Both results start at -1, so a 0 seen after the loop can only come from the registration.
    Result registered = -1;
    Result second = -1;
    runLoop([&] {
        ASSERT_EQ(field_init(kWholeModule, kNoArgument), 0);
        registered = field_registerAgency(kWholeModule, kNoArgument);
        second = field_registerAgency(kWholeModule, kNoArgument);
        // The probes lie one tick to either side of the toggles at 40 and 80, so they pin the
        // period down without depending on the order of calls within one tick. The stop at 85
        // comes after the last probe and before a third toggle at 120.
        for (const int tick : {39, 41, 79, 81}) after(static_cast<std::uint16_t>(tick), notePhase);
        after(85, stop);
    });
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(second, FieldCode::alreadyInstalled);
    EXPECT_EQ(phases, (std::vector<std::uint8_t>{0, 1, 1, 0})) << "toggled at ticks 40 and 80";
}

TEST_F(FieldBlinkTest, ModuleWideMethodsRefuseAFieldAndAnArgument) {
    ASSERT_EQ(field_init(kWholeModule, kNoArgument), 0);
    EXPECT_EQ(field_registerAgency(4, kNoArgument), FieldCode::initInstance);
    EXPECT_EQ(field_toggle(kWholeModule, 0), FieldCode::argumentGiven);
    EXPECT_EQ(field_displayEvent(kWholeModule, 0), FieldCode::argumentGiven);
    EXPECT_EQ(field_cursorToggle(3, kNoArgument), FieldCode::initInstance);
    // The toggle refused above for its argument must not have changed the phase: a single valid
    // call after Init takes it from 0 to 1.
    EXPECT_EQ(field_toggle(kWholeModule, kNoArgument), 0);
    EXPECT_EQ(field_blinkPhase(), 1);
}

}  // namespace field_module_checks
}  // namespace screens
