// The number subclass in real sessions: typing edits the number text part
// by part, the knob steps the value within its limits, and what the user
// ends with is placed.

#include <limits>

#include "data/screens/objects/editor_definitions.h"
#include "input/editing/subclass_machines.h"
#include "kernel/core/error_store.h"
#include "kernel/machines/memory_list.h"
#include "tests/input/editing/entry_fixture.h"

namespace input::testing {
namespace number_entry_test {

using namespace kernel;

constexpr Instance kTyped = 1;      // a field of its own once prepared; units and clear-to-0
constexpr std::int16_t kField = 18;
constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();

// The digit part a cursor stands in, and the resting state that goes with it.
std::uint8_t partAt(const NumberPositions& p, std::uint8_t cursor) {
    std::uint8_t found = 4;
    // The parts are tried in text order, so the last one that starts at or before the cursor wins.
    // In "12.5 kHz" cursor 3 gives the fraction. Point, exponent mark and blank are left out, so
    // cursor 2, on the point, still belongs to the integer digits.
    for (const std::uint8_t part : std::array<std::uint8_t, 6>{2, 4, 8, 12, 14, 16}) {
        if (p[part] != kNoPosition && p[part] <= cursor) found = part;
    }
    return found;
}

std::uint16_t restFor(std::uint8_t part) {
    switch (part) {
    case 2: return 2;
    case 12: return 3;
    case 14: return 4;
    case 16: return 5;
    // Integer digits and fraction share state 0; only sign, exponent and unit have resting states
    // of their own.
    default: return 0;
    }
}

class NumberEntryTest : public EntryTest {
protected:
    // Puts a number text with its cursor into the running session.
    void edit(Instance editor, const std::string& shown, std::uint8_t cursor, bool overwrite) {
        // The record holds the same facts in several fields, and all are set together here: text,
        // length, positions, cursor and cursor part have to agree, or the next key would work on
        // the wrong part.
        EditRecord& r = record(editor);
        std::memcpy(r.editString.data(), shown.c_str(), shown.size() + 1);
        r.editLength = static_cast<std::uint8_t>(shown.size());
        r.positions = layoutOf(shown);
        r.cursorPresence = 0;
        r.cursorPosition = cursor;
        r.cursorPart = partAt(r.positions, cursor);
        r.editMode = overwrite ? 1 : 0;
        // With replaceOnFirstKey left on, the first digit would clear the text just put in.
        r.editFlags &= ~(EditFlag::replaceOnFirstKey | EditFlag::noCursor);
        r.value.status = 0;
        StateRecord& machine = subclassSlot(contextOf(static_cast<std::int16_t>(editor)), 0).state->machine;
        // The machine is put in the state that fits the cursor's part, as if keys had moved it
        // there; the remembered state is set alike so no earlier row shows through.
        machine.current = machine.remembered = restFor(r.cursorPart);
    }

    // Only the member that fits the type is written, since NumberData holds one number at a time.
    // Fixed point limits get a fraction of 0, so they are whole numbers.
    void setLimits(std::uint8_t type, double lower, double upper) {
        const auto put = [type](NumberData& d, double v) {
            if (type == 0) d.integer = static_cast<std::int32_t>(v);
            if (type == 1) d.real = v;
            if (type == 2) d.fixed = {static_cast<std::int32_t>(v), 0};
        };
        put(standIns.lower, lower);
        put(standIns.upper, upper);
    }
};

struct TypingCase {
    const char* what;
    const char* start;
    std::uint8_t cursor;
    bool overwrite;
    std::int16_t code;
    std::uint8_t group;
    const char* result;
    std::uint8_t resultCursor;
    Result answer;
};

TEST_F(NumberEntryTest, KeysEditTheNumberTextPartByPart) {
    // In these rows 256 is backspace, 258 delete, 274 the sign key, 276 clear, and 279 to 281 the
    // unit keys for Hz, kHz and MHz. In "1,234" a 5 typed at 1 gives "15,234", and the cursor
    // passes over the separator to 3. A percent sign is stored as two characters, so the cursor
    // moves by two.
    const TypingCase cases[] = {
        {"point key before the 3 of 1234", "1234", 2, false, '.', 3, "12.34", 3, kDone},
        {"point key on an empty number", "", 0, false, '.', 3, "0.", 2, kDone},
        {"delete at the end of the integer digits of 12.5", "12.5", 2, false, 258, 8, "125", 2, kDone},
        {"delete at the end of the fraction of 1.5E3", "1.5E3", 3, false, 258, 8, "1.53", 3, kDone},
        {"backspace behind the point of a number without fraction", "12.", 3, false, 256, 8, "12", 2, kDone},
        {"sign key in the mantissa", "12", 0, false, 274, 8, "-12", 1, kDone},
        {"sign key on a minus gives the plus text, here none", "-12", 1, false, 274, 8, "12", 0, kDone},
        {"sign key in the exponent", "1E3", 2, false, 274, 8, "1E-3", 3, kDone},
        {"minus key", "5", 1, false, '-', 3, "-5", 2, kDone},
        {"a digit in overwrite mode replaces", "12", 0, true, '9', 0, "92", 1, kDone},
        {"a digit on a sign in overwrite mode replaces the sign", "-12", 0, true, '5', 0, "512", 1, kDone},
        {"a digit on a sign in insert mode keeps it", "-12", 0, false, '5', 0, "-512", 2, kDone},
        {"a digit before a group separator", "1,234", 1, false, '5', 0, "15,234", 3, kDone},
        {"a percent sign typed in the number starts a new unit", "12 kHz", 2, false, '%', 3, "12 %%", 5, kDone},
        {"a percent sign typed in the unit is stored doubled", "12 kHz", 3, false, '%', 3, "12 %%kHz", 5, kDone},
        {"backspace behind a doubled percent sign takes both", "12 %%kHz", 5, false, 256, 8, "12 kHz", 3, kDone},
        {"backspace at the start of the unit only moves", "12 kHz", 3, false, 256, 8, "12 kHz", 2, kDone},
        {"backspace at the start of the mantissa sign", "-12", 0, false, 256, 8, "-12", 0, kDone},
        {"the left key there", "-12", 0, false, 287, 9, "-12", 0, kRefusedWithUserError},
        {"clear key leaves 0", "12.5 kHz", 2, false, 276, 8, "0 kHz", 0, kDone},
        {"clear key of the Editor", "12.5 kHz", 2, false, 276, 15, "0 kHz", 0, kDone},
        {"unit key of the value's own unit", "12 kHz", 0, false, 280, 8, "12 kHz", 0, kDone},
        {"unit key of another unit keeps the digits", "12 kHz", 0, false, 281, 8, "12 MHz", 0, kDone},
        {"unit key as the automata send it", "12 kHz", 0, false, 279, 15, "12 Hz", 0, kDone},
        {"unit key that names no unit", "12 kHz", 0, false, 284, 8, "12 kHz", 0, 115},
        {"a key no cause names", "12", 0, false, '*', 4, "12", 0, EditorCode::notForSubclass},
        {"a digit that would overfill the field", "12345678", 8, false, '9', 0, "12345678", 8, 116},
    };
    ASSERT_EQ(start(kTyped, kField), kDone);
    // The field is narrowed only after the start, because the stored value is first shown as
    // "0.000 kHz", nine characters. Eight is just enough for the longest rows, "12.5 kHz" and "12
    // %%kHz".
    standIns.fieldWidth = 8;
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row sets up text, cursor and machine anew, so rows do not depend on each other
        // although they share one session.
        edit(kTyped, c.start, c.cursor, c.overwrite);
        EXPECT_EQ(key(kTyped, c.code, c.group), c.answer);
        EXPECT_EQ(text(kTyped), c.result);
        EXPECT_EQ(record(kTyped).cursorPosition, c.resultCursor);
        // The resting states are numbered below 7; a higher number would mean that the machine
        // stopped halfway through an action.
        EXPECT_LT(subclassState(kTyped), 7) << "the machine rests after every key";
    }
    ASSERT_EQ(breakOff(kTyped), kDone);
}

// The entry window's editor allows 11 printable characters, every
// frequency to the hertz in MHz; the view code in front of the text takes
// up none of them.
TEST_F(NumberEntryTest, TheLongestPrintableTextCountsWithoutTheViewCodeInFront) {
    constexpr Instance kEntryWindow = 0;
    ASSERT_EQ(start(kEntryWindow, kField), kDone);
    // The view code takes 5 characters and the number 10, so cursor 15 is the end of the text. One
    // more 9 makes 11 printable characters. The field is 40 wide here, so the refusal after that
    // comes from the editor's own limit.
    edit(kEntryWindow, "%[V4]2999.99999", 15, false);
    EXPECT_EQ(key(kEntryWindow, '9', 0), kDone);
    EXPECT_EQ(text(kEntryWindow), "%[V4]2999.999999");
    EXPECT_EQ(key(kEntryWindow, '9', 0), 116) << "the twelfth character";
    EXPECT_EQ(text(kEntryWindow), "%[V4]2999.999999");
    ASSERT_EQ(breakOff(kEntryWindow), kDone);
}

TEST_F(NumberEntryTest, AUnitKeyConvertsTheValueInRollModeAndOnlyRenamesOutsideIt) {
    standIns.stored.real = 10500.0;
    ASSERT_EQ(start(kTyped, kField), kDone);
    ASSERT_EQ(text(kTyped), "10500.000 kHz");
    record(kTyped).editFlags &= ~EditFlag::replaceOnFirstKey;  // as after the first key
    ASSERT_EQ(key(kTyped, 281, 8), kDone);
    EXPECT_EQ(text(kTyped), "10500.000 MHz") << "the typed number now counts in MHz";
    EXPECT_EQ(record(kTyped).value.unit, kMHz);
    // The unit goes back to kHz first, so that roll mode starts from 10500 kHz and the same key
    // can be compared in both modes.
    ASSERT_EQ(key(kTyped, 280, 8), kDone);
    ASSERT_EQ(key(kTyped, 0, KeyGroup::roll), kDone) << "a roll of 0 enters roll mode";
    ASSERT_EQ(key(kTyped, 281, 8), kDone);
    // 10500 kHz times 1000 / 1000000 is 10.5, printed again by the field with three places, where
    // outside roll mode only the unit name in the text changed.
    EXPECT_EQ(text(kTyped), "10.500 MHz");
    EXPECT_DOUBLE_EQ(record(kTyped).value.value.real, 10.5);
    ASSERT_EQ(breakOff(kTyped), kDone);
}

TEST_F(NumberEntryTest, AMarkedOrFreshValueMakesRoomForNewTyping) {
    ASSERT_EQ(start(kTyped, kField), kDone);
    edit(kTyped, "7.000 kHz", 0, false);
    // The upper limit mark is set by hand after edit, which would have cleared it.
    record(kTyped).value.status = 0x08;
    EXPECT_EQ(key(kTyped, 287, 9), kDone) << "a move key on a marked value does nothing";
    // The old digits go but the unit stays, so the new number still counts in kHz.
    EXPECT_EQ(key(kTyped, '5', 0), kDone);
    EXPECT_EQ(text(kTyped), "5 kHz") << "the marks are gone and the number starts anew";
    EXPECT_EQ(record(kTyped).value.status & 0x18, 0);

    edit(kTyped, "7.000 kHz", 3, false);
    record(kTyped).editFlags |= EditFlag::replaceOnFirstKey;
    // This key goes through press because the Editor's own handling is part of what is tested; the
    // unit must still be in the text afterwards.
    EXPECT_EQ(press(kTyped, 263, 8), kDone) << "a step key does not clear a fresh value";
    EXPECT_NE(text(kTyped).find("kHz"), std::string::npos);
    edit(kTyped, "7.000 kHz", 3, false);
    record(kTyped).editFlags |= EditFlag::replaceOnFirstKey;
    // Were the flag not set, the digit would go in at cursor 3 and leave "7.0400 kHz".
    EXPECT_EQ(key(kTyped, '4', 0), kDone);
    EXPECT_EQ(text(kTyped), "4 kHz") << "a digit on a fresh value clears it first";
    ASSERT_EQ(breakOff(kTyped), kDone);
}

TEST_F(NumberEntryTest, ANumberTypedIntoItsFieldIsPlacedWhenTheSessionStops) {
    ASSERT_EQ(start(kTyped, kField), kDone);
    // The clear key leaves "0 kHz", and the first digit takes the place of that 0, so the text
    // grows as 1, 12, 12. and 12.5 in front of the unit.
    for (const auto& [code, group] : {std::pair<std::int16_t, std::uint8_t>{276, 8}, {'1', 0}, {'2', 0}, {'.', 3}, {'5', 0}}) {
        ASSERT_EQ(press(kTyped, code, group), kDone) << code;
    }
    EXPECT_EQ(text(kTyped), "12.5 kHz");
    // Stopping reads the text back into a number and a unit, so the placed item shows that both
    // survived the way through the text.
    ASSERT_EQ(stop(kTyped), kDone);
    ASSERT_EQ(standIns.placed.size(), 1u);
    EXPECT_DOUBLE_EQ(standIns.placed.back().value.real, 12.5);
    EXPECT_EQ(standIns.placed.back().unit, kKHz);
    EXPECT_EQ(editor_machineState(kTyped), EditorMachineState::free);
}

TEST_F(NumberEntryTest, NoKeySequenceOverfillsTheTextOrStrandsTheMachine) {
    // A narrow field makes the random keys run into the width limit often; "0.000 kHz" with its
    // nine characters still fits at the start.
    standIns.fieldWidth = 12;
    ASSERT_EQ(start(kTyped, kField), kDone);
    const std::pair<std::int16_t, std::uint8_t> keys[] = {
        {'9', 0}, {'.', 3}, {'-', 3}, {'%', 3}, {'k', 1}, {274, 8}, {256, 8}, {258, 8}, {257, 8}, {276, 8},
        {281, 8}, {287, 9}, {288, 9}, {259, 8}, {260, 8}, {3, 20}, {-7, 20}, {'E', 1}, {275, 15}, {267, 8}};
    // A fixed seed gives the same keys in every run, so the press number in a failure message is
    // enough to find the sequence again.
    std::uint32_t seed = 12345;
    for (int press = 0; press < 3000; ++press) {
        seed = seed * 1103515245u + 12345u;
        // The key is chosen from the upper bits, because the low bits of such a generator repeat
        // after a few steps.
        const auto& [code, group] = keys[(seed >> 16) % std::size(keys)];
        // The result is ignored, as refusing a key is a proper answer here; only the state left
        // behind counts.
        key(kTyped, code, group);
        const EditRecord& r = record(kTyped);
        ASSERT_LE(r.editLength, standIns.fieldWidth) << press;
        ASSERT_LT(subclassState(kTyped), 7) << press;
        // The cursor may stand one place behind the last character, where the next one is typed,
        // and its position means nothing while no cursor is shown.
        ASSERT_TRUE(r.cursorPosition <= r.editLength || r.cursorPresence == kNoCursor) << press;
    }
    ASSERT_EQ(breakOff(kTyped), kDone);
}

// Value, step and result are given as real numbers and converted to the editor's type. The type
// has to match the editor, since an editor has one fixed value kind.
struct StepCase {
    const char* what;
    Instance editor;
    std::uint8_t type;
    double value;
    double step;
    std::vector<std::int16_t> counts;
    double expected;
};

TEST_F(NumberEntryTest, TheKnobStepsTheValueByTheStepWithinTheLimits) {
    // The count is capped at 150 either way, so 20000 steps of 1 from 500 end at 650. The three
    // steps of 0.1 would leave about -0.00000000000000003 in plain floating point. The fixed point
    // sum 1.0006 is rounded to 1.001.
    const StepCase cases[] = {
        {"a count of 0 changes nothing", 2, 1, 500, 1, {0}, 500},
        {"20000 steps by the most of 150", 2, 1, 500, 1, {20000}, 650},
        {"-20000 steps by -150", 2, 1, 500, 1, {-20000}, 350},
        {"0.3 less three times 0.1 is exactly 0", 2, 1, 0.3, 0.1, {-1, -1, -1}, 0.0},
        {"past the largest integer goes to the limit", 5, 0, kMost - 500.0, 1000, {1}, kMost},
        {"a fixed point sum keeps 3 places", 22, 2, 1.0, 0.0006, {1}, 1.001},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        standIns.placed.clear();
        if (c.type == 0) {
            standIns.stored.integer = static_cast<std::int32_t>(c.value);
            standIns.step.integer = static_cast<std::int32_t>(c.step);
            setLimits(0, -kMost, kMost);
        } else if (c.type == 1) {
            standIns.stored.real = c.value;
            standIns.step.real = c.step;
            setLimits(1, -1e6, 1e6);
        } else {
            standIns.stored.fixed = {static_cast<std::int32_t>(c.value), 0};
            // A step of 0.0006 becomes the fraction 1288490, which is 0.0006 times 2 to the power
            // 31 with the rest cut off.
            standIns.step.fixed = {0, static_cast<std::int32_t>(c.step * 2147483648.0)};
            setLimits(2, -1000, 1000);
        }
        ASSERT_EQ(start(c.editor), kDone);
        for (const std::int16_t count : c.counts) ASSERT_EQ(roll(c.editor, count), kDone);
        const NumberValueItem& value = record(c.editor).value;
        // Zero is compared exactly, because the tolerance of the other branch would let a tiny
        // rest of the sum pass.
        if (c.type == 1 && c.expected == 0.0) {
            EXPECT_EQ(value.value.real, 0.0) << "no rest of the sum is left";
        } else {
            EXPECT_NEAR(toDouble(value), c.expected, 1e-6);
        }
        EXPECT_EQ(subclassState(c.editor), NumberRest::rolling);
        // One roll places one value, however many steps it counts: 20000 steps give a single item
        // and three rolls of -1 give three. A count of 0 places nothing.
        EXPECT_EQ(standIns.placed.size(), c.counts.front() == 0 ? 0u : c.counts.size()) << "every step is saved";
        ASSERT_EQ(breakOff(c.editor), kDone);
    }
}

TEST_F(NumberEntryTest, StepsCountInSixtyFourBitsAndOverflowToTheLimitOfTheirDirection) {
    setLimits(0, -kMost, kMost);
    standIns.stored.integer = 0;
    // The step is -2147483648, so one step back is +2147483648, one more than 32 bits hold. The
    // direction of the knob and not the sign of the product chooses the limit, so the value ends
    // at the lower one.
    standIns.step.integer = std::numeric_limits<std::int32_t>::min();
    ASSERT_EQ(start(5), kDone);
    ASSERT_EQ(roll(5, -1), kDone) << "minus one times the most negative step does not fit";
    EXPECT_EQ(record(5).value.value.integer, -kMost);
    standIns.step.integer = 1;
    standIns.stored.integer = -kMost;
    // The value already stands on the lower limit, so a further step down leaves it there.
    ASSERT_EQ(roll(5, -1), kDone);
    EXPECT_EQ(record(5).value.value.integer, -kMost);
    ASSERT_EQ(breakOff(5), kDone);
}

TEST_F(NumberEntryTest, AOneKilohertzStepOnAMegahertzValueKeepsTheCursorOnItsDigit) {
    standIns.storedUnit = kMHz;
    standIns.stepUnit = kKHz;
    // The step keeps its own unit, so it has to be converted before it is added: three steps of 1
    // kHz are 0.003 MHz.
    standIns.stepInValueUnit = false;
    standIns.stored.real = 10.0;
    standIns.step.real = 1.0;
    ASSERT_EQ(start(kTyped, kField), kDone);
    ASSERT_EQ(text(kTyped), "10.000 MHz");
    // Position 1 is the 0 of "10", in the integer part. The step changes only the third place
    // behind the point, and the new print must not draw the cursor there.
    record(kTyped).cursorPosition = 1;
    record(kTyped).cursorPart = 4;
    ASSERT_EQ(roll(kTyped, 3), kDone);
    EXPECT_EQ(text(kTyped), "10.003 MHz");
    EXPECT_NEAR(record(kTyped).value.value.real, 10.003, 1e-9);
    EXPECT_EQ(record(kTyped).cursorPosition, 1) << "on the units digit still";
    ASSERT_EQ(breakOff(kTyped), kDone);
}

TEST_F(NumberEntryTest, AStepWhosePrintDoesNotFitLeavesValueAndTextAsTheyWere) {
    standIns.storedUnit = kNone;
    standIns.stored.real = 999.5;
    standIns.step.real = 1.0;
    // "999.500" fills the seven places exactly, and without a unit nothing else is in the text.
    // One step gives "1000.500", which is one character too long.
    standIns.fieldWidth = 7;
    ASSERT_EQ(start(kTyped, kField), kDone);
    ASSERT_EQ(text(kTyped), "999.500");
    // The knob key itself is answered kDone; the refusal is seen only as the notice with error
    // 116.
    ASSERT_EQ(roll(kTyped, 1), kDone);
    EXPECT_EQ(standIns.shownErrors, std::vector<std::int16_t>{116});
    EXPECT_EQ(text(kTyped), "999.500");
    EXPECT_DOUBLE_EQ(record(kTyped).value.value.real, 999.5);
    ASSERT_EQ(breakOff(kTyped), kDone);
}

TEST_F(NumberEntryTest, AKnobSessionMarksTheLimitItStepsBeyond) {
    constexpr Instance kMarksUpper = 17;
    setLimits(0, 0, 1000);
    // From 995 a step of 10 would reach 1005, so the limit 1000 is placed together with the upper
    // mark.
    standIns.stored.integer = 995;
    standIns.step.integer = 10;
    ASSERT_EQ(start(kMarksUpper), kDone);
    ASSERT_EQ(roll(kMarksUpper, 1), kDone);
    ASSERT_EQ(standIns.placed.size(), 1u);
    EXPECT_EQ(standIns.placed.back().value.integer, 1000);
    EXPECT_EQ(standIns.placed.back().status & 0x18, 0x08) << "the upper mark";
    // The first step back only removes the mark and places 1000 again; the second one subtracts
    // the step and gives 990.
    ASSERT_EQ(roll(kMarksUpper, -1), kDone);
    EXPECT_EQ(standIns.placed.back().value.integer, 1000);
    EXPECT_EQ(standIns.placed.back().status & 0x18, 0) << "stepping back takes the mark off";
    ASSERT_EQ(roll(kMarksUpper, -1), kDone);
    EXPECT_EQ(standIns.placed.back().value.integer, 990);
    ASSERT_EQ(breakOff(kMarksUpper), kDone);
}

TEST_F(NumberEntryTest, AnInstanceWithoutStepDataRefusesTheKnob) {
    constexpr Instance kPopUp = 0;
    ASSERT_EQ(start(kPopUp), kDone);
    // The key goes straight to the subclass, so 101 is its own answer, and the machine must not
    // have entered the rolling state.
    EXPECT_EQ(key(kPopUp, 1, KeyGroup::roll), 101);
    EXPECT_EQ(subclassState(kPopUp), NumberRest::mantissa);
    ASSERT_EQ(breakOff(kPopUp), kDone);
}

TEST_F(NumberEntryTest, EveryEditorRunsASessionWithItsOwnSubclass) {
    standIns.step.integer = 1;
    for (Instance editor = 0; editor < 35; ++editor) {
        SCOPED_TRACE(editor);
        standIns.placed.clear();
        standIns.placedTexts.clear();
        const EditorDefinition& definition = romdata::kEditorDefinitions[static_cast<std::size_t>(editor)];
        // Value kind 4 is a string; such an editor is tested with a letter, the others with the
        // knob or a digit.
        const bool text = definition.valueKind == 4;
        // A second setting of 1 in the subclass instance table marks an editor without the knob,
        // so it is given a digit to type.
        const bool rolls = !text && romdata::kEditorSubclassInstances[static_cast<std::size_t>(definition.subclass[0])]
                                            .secondSetting != 1;
        setLimits(definition.valueKind, -1e6, 1e6);
        // Value and step are set to zero as a whole before the fitting member of the step gets its
        // 1, so nothing of the last editor's type is left in them.
        standIns.stored = {};
        standIns.step = {};
        if (definition.valueKind == 0) standIns.step.integer = 1;
        if (definition.valueKind == 1) standIns.step.real = 1.0;
        if (definition.valueKind == 2) standIns.step.fixed = {1, 0};
        // Only this editor is given a field of its own; the others start unprepared.
        ASSERT_EQ(start(editor, editor == kTyped ? kField : kNone), kDone);
        if (text) {
            ASSERT_EQ(press(editor, 'B', 1), kDone);
        } else if (rolls) {
            ASSERT_EQ(roll(editor, 1), kDone);
            EXPECT_NEAR(toDouble(record(editor).value), 1.0, 1e-9) << "one step from 0";
        } else {
            ASSERT_EQ(press(editor, '7', 0), kDone);
        }
        ASSERT_EQ(stop(editor), kDone);
        EXPECT_EQ(editor_machineState(editor), EditorMachineState::free);
        EXPECT_FALSE(standIns.placed.empty()) << "the new value is placed";
    }
    // One text session at a time holds the string block: a second is
    // refused with a notice.
    ASSERT_EQ(start(32), kDone);
    // The refused start must leave editor 34 free, or its later start, once editor 32 has given
    // the block back, would fail as well.
    EXPECT_EQ(start(34), kRefusedWithUserError);
    EXPECT_EQ(editor_machineState(34), EditorMachineState::free);
    ASSERT_EQ(breakOff(32), kDone);
    ASSERT_EQ(start(34), kDone) << "the first text session gave its block back";
    ASSERT_EQ(breakOff(34), kDone);
}

TEST_F(NumberEntryTest, TheKnobTakesWhatWasTypedOrZeroForNoNumber) {
    standIns.stored.real = 500.0;
    standIns.step.real = 1.0;
    ASSERT_EQ(start(kTyped, kField), kDone);
    for (const auto& [code, group] : {std::pair<std::int16_t, std::uint8_t>{276, 8}, {'1', 0}, {'2', 0}}) {
        ASSERT_EQ(press(kTyped, code, group), kDone);
    }
    // The knob reads the typed text before it steps, so the result is 12 + 1 and not the stored
    // 500 + 1.
    ASSERT_EQ(roll(kTyped, 1), kDone);
    EXPECT_DOUBLE_EQ(record(kTyped).value.value.real, 13.0) << "the typed 12, stepped";
    EXPECT_EQ(text(kTyped), "13.000 kHz");

    // In roll mode the cleared value is printed by the field as "0.000 kHz", while typing mode
    // leaves a plain "0 kHz".
    ASSERT_EQ(press(kTyped, 276, 8), kDone) << "clear while rolling";
    EXPECT_EQ(text(kTyped), "0.000 kHz");
    EXPECT_EQ(record(kTyped).cursorPosition, 0) << "on the last integer digit";
    EXPECT_EQ(subclassState(kTyped), NumberRest::rolling);

    ASSERT_EQ(press(kTyped, '-', 3), kDone);
    // Behind the minus stand the five characters of "0.000", so five deletes leave just the sign
    // and the unit.
    for (int deletes = 0; deletes < 5; ++deletes) ASSERT_EQ(press(kTyped, 258, 8), kDone);
    EXPECT_EQ(text(kTyped), "- kHz") << "no digits left";
    // The field cannot read "- kHz" as a number, so the steps start from 0 and two of them give 2.
    ASSERT_EQ(roll(kTyped, 2), kDone);
    EXPECT_DOUBLE_EQ(record(kTyped).value.value.real, 2.0) << "text that is no number counts as 0";
    ASSERT_EQ(breakOff(kTyped), kDone);
}

// Each action files its failures under its own label, and the entry that
// ran it under its label after it.
TEST_F(NumberEntryTest, AFailingActionIsFiledUnderItsOwnLabel) {
    ASSERT_EQ(start(kTyped, kField), kDone);
    edit(kTyped, "12", 0, false);
    constexpr Result kWindowGone = 2344;
    // The size check fails with a code of its own, so entries filed by this failure can be told
    // from others in the store.
    method(25) = [](Instance, Argument) { return kWindowGone; };
    const std::size_t before = errorStore().writeIndex;
    EXPECT_EQ(key(kTyped, 274, 8), kWindowGone);
    std::vector<std::string> labels;
    // The error store is a ring, so the walk wraps at kErrorStoreSlots and ends at the current
    // write index. It covers the entries filed since before was taken, as long as they are fewer
    // than the slots.
    for (std::size_t i = before; i != errorStore().writeIndex; i = (i + 1) % kErrorStoreSlots) {
        if (errorStore().entries[i].code == kWindowGone) labels.emplace_back(errorStore().entries[i].label.data());
    }
    ASSERT_FALSE(labels.empty());
    // The action files first and the entry that ran it last, so the order of the labels shows the
    // way the failure took outwards.
    EXPECT_EQ(labels.front(), "EditNum - ProcessSignKey");
    EXPECT_EQ(labels.back(), "EditNum - ProcessEvent");
    EXPECT_EQ(subclassState(kTyped), NumberRest::mantissa) << "the machine rests where the key came from";
    // The working size check is put back before the session is ended.
    method(25) = FakeNumberField::checkSize;
    ASSERT_EQ(breakOff(kTyped), kDone);
}

// No action of the subclass starts work that answers later; an answer
// handed to it enters the machine as cause 0, the last key's digit.
TEST_F(NumberEntryTest, AnAnswerEntersTheMachineAsTheLastDigit) {
    ASSERT_EQ(start(kTyped, kField), kDone);
    edit(kTyped, "12", 2, false);
    ASSERT_EQ(key(kTyped, '3', 1), kDone);
    const EditorContext context = contextOf(kTyped);
    // This is a plain successful answer without data; the digit that follows comes from the last
    // key and not from the answer.
    const AnswerRecord answer{kDone, 0, kAnswerKindDone, kNoAnswerData};
    EXPECT_EQ(subclassDescriptor(context, 0)->processAnswer(subclassSlot(context, 0), record(kTyped), answer), kDone);
    // The key made "12" into "123", and the answer types the same 3 once more.
    EXPECT_EQ(text(kTyped), "1233");
    ASSERT_EQ(breakOff(kTyped), kDone);
}

TEST_F(NumberEntryTest, TheMachinesPassTheMachineCheck) {
    // Only the two tables are checked here, without a running session; kDone means that
    // machine_init accepted the table.
    EXPECT_EQ(machine_init(numberEntryMachineTable()), kDone);
    EXPECT_EQ(machine_init(textEntryMachineTable()), kDone);
}

}  // namespace number_entry_test
}  // namespace input::testing
