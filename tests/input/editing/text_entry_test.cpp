// The text subclass in real sessions: characters typed, overwritten and
// deleted within the lengths of their editor, and rolled through the
// alphabet "A..Z/ .-_0..9" with the knob.

#include <utility>

#include "tests/input/editing/entry_fixture.h"

namespace input::testing {
namespace text_entry_test {

using namespace kernel;

constexpr Instance kAntennaName = 34;  // 14 characters, rolls 3 entries at most
constexpr Instance kPassword = 32;     // 8 digits, no rolling

// Drives the text subclass through the fixture's session calls. Tests start a session first, then
// let edit() put the record into a known state before sending keys.
class TextEntryTest : public EntryTest {
protected:
    // Puts the running session into a chosen state without sending a key. The text is copied with
    // its terminator, so shown plus one byte has to fit editString. The session must already be
    // started, because the record and the subclass slot are looked up from it.
    void edit(Instance editor, const std::string& shown, std::uint8_t cursor, bool overwrite) {
        EditRecord& r = record(editor);
        std::memcpy(r.editString.data(), shown.c_str(), shown.size() + 1);
        r.editLength = static_cast<std::uint8_t>(shown.size());
        r.editableStart = 0;
        r.cursorPosition = cursor;
        r.editMode = overwrite ? 1 : 0;
        // With this flag cleared, the first key of a case edits the shown text in place.
        r.editFlags &= ~EditFlag::replaceOnFirstKey;
        r.value.status = 0;
        // A roll sequence is remembered in the machine, not in the text, so both states go back to
        // 0. Otherwise the first roll of an insert mode case could count as a later one and change
        // a character where a blank should be inserted.
        StateRecord& machine = subclassSlot(contextOf(static_cast<std::int16_t>(editor)), 0).state->machine;
        machine.current = machine.remembered = 0;
    }
};

// One row of the key table: the record before the keys, the keys in order, and what must stand
// afterwards. State carries over from key to key within a row, but not from row to row.
struct TextCase {
    const char* what;
    const char* start;
    std::uint8_t cursor;
    bool overwrite;
    std::vector<KeyEvent> keys;
    const char* result;
    std::uint8_t resultCursor;
    Result answer;  // of the last key
};

// For the roll group the signed count travels in the key code field: positive goes forward through
// the alphabet, negative goes back.
KeyEvent rollBy(std::int16_t count) { return {count, KeyGroup::roll, 0, 0}; }
KeyEvent keyOf(std::int16_t code, std::uint8_t group) { return {code, group, 0, 0}; }

TEST_F(TextEntryTest, KeysAndTheKnobEditTheText) {
    // Three rows need tracing. A count of 10 is capped at 3 entries, so A becomes D. Key 0x107
    // steps forward and 0x108 back, so B goes to C, B and A. In "A%nB" the new line code takes two
    // characters, so a left move from cursor 3 lands on 1.
    const TextCase cases[] = {
        {"forward from Z", "Z", 0, true, {rollBy(1)}, "/", 0, kDone},
        {"forward from Z twice", "Z", 0, true, {rollBy(1), rollBy(1)}, " ", 0, kDone},
        {"back from A wraps to 9", "A", 0, true, {rollBy(-1)}, "9", 0, kDone},
        {"the first roll in insert mode inserts a blank", "AB", 1, false, {rollBy(1)}, "A B", 1, kDone},
        {"the next rolls change that blank", "AB", 1, false, {rollBy(1), rollBy(1)}, "A.B", 1, kDone},
        {"a count of 10 steps 3 entries", "A", 0, true, {rollBy(10)}, "D", 0, kDone},
        {"a count of -10 steps 3 entries back", "D", 0, true, {rollBy(-10)}, "A", 0, kDone},
        {"the step keys roll one entry", "B", 0, true, {keyOf(0x107, 8), keyOf(0x108, 8), keyOf(0x108, 8)}, "A", 0, kDone},
        {"behind the text a roll starts at the first letter", "AB", 2, true, {rollBy(5)}, "ABA", 2, kDone},
        {"a character in overwrite mode replaces", "ABC", 1, true, {keyOf('X', 1)}, "AXC", 2, kDone},
        {"a character in insert mode is inserted", "ABC", 1, false, {keyOf('X', 1)}, "AXBC", 2, kDone},
        {"a typed character ends rolling", "AB", 0, true, {rollBy(1), keyOf('Z', 1)}, "ZB", 1, kDone},
        {"a small letter is not in the alphabet", "AB", 1, false, {keyOf('x', 1)}, "AB", 1, EditorCode::notForSubclass},
        {"nor is a percent sign", "AB", 1, false, {keyOf('%', 3)}, "AB", 1, EditorCode::notForSubclass},
        {"backspace deletes to the left", "AB", 2, false, {keyOf(0x100, 8)}, "A", 1, kDone},
        {"backspace at the start changes nothing", "AB", 0, false, {keyOf(0x100, 8)}, "AB", 0, kDone},
        {"delete under the cursor", "ABC", 1, false, {keyOf(0x102, 8)}, "AC", 1, kDone},
        {"the clear key of key input", "ABC", 1, false, {keyOf(0x114, 8)}, "", 0, kDone},
        {"the clear key of the Editor", "ABC", 1, false, {keyOf(0x114, 15)}, "", 0, kDone},
        {"a new line is one code", "AB", 1, false, {keyOf(0x109, 8)}, "A%nB", 3, kDone},
        {"a right move at the end may end the entry", "AB", 2, false, {keyOf(0x120, 9)}, "AB", 2, kRefusedWithUserError},
        {"a left move", "AB", 2, false, {keyOf(0x11F, 9)}, "AB", 1, kDone},
        {"a left move steps over a code", "A%nB", 3, false, {keyOf(0x11F, 9)}, "A%nB", 1, kDone},
        {"the 15th character of an antenna name", "ABCDEFGHIJKLMN", 14, false, {keyOf('O', 1)}, "ABCDEFGHIJKLMN", 14,
         117},
    };
    ASSERT_EQ(start(kAntennaName), kDone);
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        edit(kAntennaName, c.start, c.cursor, c.overwrite);
        Result answer = kDone;
        // The loop keeps the last key's answer; earlier keys show through their effect on the
        // text. In "A.B", for instance, the first roll must have inserted the blank for the second
        // to turn it into a full stop.
        for (const KeyEvent& k : c.keys) answer = key(kAntennaName, k.keyCode, k.keyGroup);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(text(kAntennaName), c.result);
        EXPECT_EQ(record(kAntennaName).cursorPosition, c.resultCursor);
        // States below 2 count as rest. A higher state would mean that an action is still open
        // when the next key arrives.
        EXPECT_LT(subclassState(kAntennaName), 2) << "the machine rests after every key";
    }
    ASSERT_EQ(breakOff(kAntennaName), kDone);
}

// The entry field holds nine bytes, as the password's screen parameter
// does: eight digits and their end.
TEST_F(TextEntryTest, ThePasswordTakesEightDigitsAndNoKnob) {
    standIns.storedText = "";
    standIns.stringSize = 9;
    ASSERT_EQ(start(kPassword), kDone);
    for (const char c : std::string("99999999")) ASSERT_EQ(key(kPassword, c, 1), kDone) << c;
    // Eight digits and the terminator fill the nine bytes, so one more digit is refused with 117
    // and the text stays as it was.
    EXPECT_EQ(key(kPassword, '9', 1), 117);
    EXPECT_EQ(text(kPassword), "99999999");
    // Here the 1 is a roll count, not a character. The password refuses it with 101 and keeps its
    // digits.
    EXPECT_EQ(key(kPassword, 1, KeyGroup::roll), 101);
    EXPECT_EQ(text(kPassword), "99999999");
    ASSERT_EQ(breakOff(kPassword), kDone);
}

// Key 0x10B sets both status bits of 0x18 and leaves the text alone. The next character clears the
// marks and replaces the whole text: in insert mode at cursor 4 a plain B would have given
// "ANT1B", but the result is "B".
TEST_F(TextEntryTest, StatusMarksAreSetOnceAndTypingOverThemStartsAnEmptyText) {
    ASSERT_EQ(start(kAntennaName), kDone);
    edit(kAntennaName, "ANT1", 4, false);
    EXPECT_EQ(key(kAntennaName, 0x10B, 8), kDone);
    EXPECT_EQ(record(kAntennaName).value.status & 0x18, 0x18);
    // Cleared by hand so that a second press that changed something would show by setting the flag
    // again.
    record(kAntennaName).editFlags &= ~EditFlag::changed;
    EXPECT_EQ(key(kAntennaName, 0x10B, 8), kDone);
    EXPECT_EQ(record(kAntennaName).editFlags & EditFlag::changed, 0u) << "the second press changes nothing";
    EXPECT_EQ(key(kAntennaName, 'B', 1), kDone);
    // The mask covers the two marks, 0x18, and the three bits below them, 0x07, so none of the
    // five may be left after typing.
    EXPECT_EQ(record(kAntennaName).value.status & 0x1F, 0);
    EXPECT_EQ(text(kAntennaName), "B");
    ASSERT_EQ(breakOff(kAntennaName), kDone);
}

TEST_F(TextEntryTest, ARolledNameIsPlacedWhenTheSessionStops) {
    ASSERT_EQ(start(kAntennaName), kDone);
    EXPECT_EQ(text(kAntennaName), "ANT1");
    EXPECT_EQ(record(kAntennaName).cursorPosition, 3) << "on the last character";
    // Two entries forward turn the last character from 1 into 3, giving "ANT3" with the cursor
    // still on it.
    ASSERT_EQ(roll(kAntennaName, 2), kDone);
    ASSERT_EQ(press(kAntennaName, 0x120, 9), kDone);
    // The right move put the cursor behind the text. A backward roll there starts at the last
    // entry of the alphabet, so 9 is appended; counting three steps back from A would have given
    // 7.
    ASSERT_EQ(roll(kAntennaName, -3), kDone);
    EXPECT_EQ(text(kAntennaName), "ANT39");
    ASSERT_EQ(stop(kAntennaName), kDone);
    // Comparing the whole list also proves that the text was placed exactly once.
    EXPECT_EQ(standIns.placedTexts, std::vector<std::string>{"ANT39"});
    EXPECT_EQ(editor_machineState(kAntennaName), EditorMachineState::free);
}

// ---- The alphabet field ----

constexpr std::int16_t kIncludingAlphabet = 120;
constexpr std::int16_t kAlphabetField = 77;

// A text instance of its own, with an alphabet field, on the antenna name
// editor's record; the field module records what is asked of the field.
class AlphabetFieldTest : public TextEntryTest {
protected:
    // The recording methods are installed before the session starts, so calls made by the start
    // already pass through them. The alphabet text contains an edit marker for text 121, which the
    // first test follows through the field.
    void SetUp() override {
        TextEntryTest::SetUp();
        FakeText::texts[kIncludingAlphabet] = "AB%{E,Ce121}C";
        FakeText::texts[121] = "XY";
        method(screens::ScreenSlot::construct) = [this](Instance field, Argument) { return note("construct", field); };
        method(screens::ScreenSlot::destruct) = [this](Instance field, Argument) { return note("destruct", field); };
        method(23) = [this](Instance field, Argument) { return note("sleep", field); };
        method(24) = [this](Instance field, Argument) { return note("wakeup", field); };
        // The string is copied by its length, since the argument is borrowed for the call. Text
        // and cursor come from the latest write to whichever field; the filter in note() applies
        // to the call list alone.
        method(26) = [this](Instance field, Argument argument) {
            const auto& write = recordAt<const screens::WriteStringArgument>(argument);
            written = std::string(write.string, write.length);
            cursor = write.cursorIndex;
            return note("write", field);
        };
        ASSERT_EQ(start(kAntennaName), kDone);
    }
    // Only the alphabet field's calls: the session's own field is asked too.
    Result note(const char* call, Instance field) {
        if (field == kAlphabetField) calls.emplace_back(call);
        return kDone;
    }
    // Hands over the recorded calls and leaves the list empty, so each comparison sees what
    // happened since the previous take.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

    // The copy points to a different instance but shares the state of the session's slot. That is
    // why edit(), which resets slot 0, also resets the machine that this copy drives. The instance
    // is held by address and must outlive the slot.
    EditorSubclassSlot slotWith(const EditorSubclassInstance& instance) {
        EditorSubclassSlot slot = subclassSlot(contextOf(kAntennaName), 0);
        slot.instance = &instance;
        return slot;
    }
    static const EditorSubclassDescriptor& subclass() {
        return *subclassDescriptor(contextOf(kAntennaName), 0);
    }
    // Calls the subclass directly with the given slot. The session does not know the copied slot,
    // so a key sent through the editor would not use its alphabet field.
    Result rollWith(const EditorSubclassSlot& slot, std::int16_t count) {
        return subclass().processEvent(slot, record(kAntennaName), KeyEvent{count, KeyGroup::roll, 0, 0});
    }

    std::vector<std::string> calls;
    std::string written;
    std::int16_t cursor = -1;
};

TEST_F(AlphabetFieldTest, TheEditMarkerBecomesAnIncludeEntryThatRollingTakesAway) {
    const EditorSubclassInstance instance{SubclassKind::text, 0x2, kIncludingAlphabet, kAlphabetField, 1};
    const EditorSubclassSlot slot = slotWith(instance);
    ASSERT_EQ(subclass().install(slot, record(kAntennaName)), kDone);
    edit(kAntennaName, "AAZ", 1, true);
    // edit() touches the record alone, so these three calls come from install.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"construct", "sleep", "write"}));
    EXPECT_EQ(written, "AB%{T121}C") << "the marker reads as an include code";

    // The cursor values are indexes into the written text "AB%{T121}C": B stands at 1, the include
    // code fills 2 to 8, and C stands at 9. Rolling from A at text position 1 therefore reports 1,
    // 2 and 9.
    ASSERT_EQ(rollWith(slot, 1), kDone);
    EXPECT_EQ(text(kAntennaName), "ABZ");
    EXPECT_EQ(cursor, 1);
    ASSERT_EQ(rollWith(slot, 1), kDone);
    EXPECT_EQ(text(kAntennaName), "AZ") << "on the include entry the character goes";
    EXPECT_EQ(cursor, 2) << "the cursor stands on the include entry";
    ASSERT_EQ(rollWith(slot, 1), kDone);
    EXPECT_EQ(text(kAntennaName), "ACZ") << "the next entry goes in where the character was";
    EXPECT_EQ(cursor, 9);
    ASSERT_EQ(rollWith(slot, -1), kDone);
    EXPECT_EQ(text(kAntennaName), "AZ") << "back onto the include entry";
    ASSERT_EQ(rollWith(slot, -1), kDone);
    EXPECT_EQ(text(kAntennaName), "ABZ");

    // On the include entry the right key takes the next character away,
    // and the left key the one it moves onto.
    edit(kAntennaName, "ABCD", 1, true);
    // Rolling B forward reaches the include entry and removes it, leaving "ACD" with the cursor at
    // 1.
    ASSERT_EQ(rollWith(slot, 1), kDone);
    EXPECT_EQ(text(kAntennaName), "ACD");
    // Hides the fixture's press() so that the keys reach the subclass with the slot that has the
    // alphabet field.
    const auto press = [&](std::int16_t code) {
        return subclass().processEvent(slot, record(kAntennaName), KeyEvent{code, 9, 0, 0});
    };
    // The right key removes C at index 1, giving "AD". The left key then moves onto A at index 0
    // and removes that, giving "D".
    ASSERT_EQ(press(0x120), kDone);
    EXPECT_EQ(text(kAntennaName), "AD");
    ASSERT_EQ(press(0x11F), kDone);
    EXPECT_EQ(text(kAntennaName), "D");
    ASSERT_EQ(press(0x124), kDone);
    ASSERT_EQ(press(0x11F), kDone);
    EXPECT_EQ(text(kAntennaName), "D") << "a move to the end left the include entry";
}

// Option 2 shows the field while a roll sequence runs; option 4 keeps it
// up between sequences; both close it with the entry.
TEST_F(AlphabetFieldTest, TheFieldOpensForRollingAndClosesAsTheOptionsSay) {
    const struct {
        std::uint16_t options;
        std::vector<std::string> onTyping;
    } cases[] = {{0x2, {"destruct", "wakeup"}}, {0x4, {"write"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const EditorSubclassInstance instance{SubclassKind::text, c.options, 101, kAlphabetField, 1};
        const EditorSubclassSlot slot = slotWith(instance);
        // Each option gets a fresh session, so neither the field nor a roll sequence of the
        // previous case carries over.
        ASSERT_EQ(breakOff(kAntennaName), kDone);
        ASSERT_EQ(start(kAntennaName), kDone);
        ASSERT_EQ(subclass().install(slot, record(kAntennaName)), kDone);
        edit(kAntennaName, "AB", 0, true);
        takeCalls();
        // Install has already opened the field, so the first roll needs just a write to show the
        // new position.
        ASSERT_EQ(rollWith(slot, 1), kDone);
        EXPECT_EQ(takeCalls(), std::vector<std::string>{"write"});
        // A typed character ends the roll sequence. Option 0x2 closes the field at this point,
        // while 0x4 writes to it and leaves it open.
        ASSERT_EQ(subclass().processEvent(slot, record(kAntennaName), KeyEvent{'C', 1, 0, 0}), kDone);
        EXPECT_EQ(takeCalls(), c.onTyping);
        ASSERT_EQ(rollWith(slot, 1), kDone);
        // With 0x2 the field was closed by typing, so the next roll has to build it again before
        // writing. With 0x4 it is still there.
        const std::vector<std::string> reopened =
            c.options == 0x2 ? std::vector<std::string>{"construct", "sleep", "write"} : std::vector<std::string>{"write"};
        EXPECT_EQ(takeCalls(), reopened);
        ASSERT_EQ(subclass().remove(slot, record(kAntennaName)), kDone);
        EXPECT_EQ(takeCalls(), (std::vector<std::string>{"destruct", "wakeup"}));
    }
}

TEST_F(AlphabetFieldTest, WithoutAFieldNothingIsShown) {
    const EditorSubclassInstance instance{SubclassKind::text, 0x4, 101, kNone, 1};
    const EditorSubclassSlot slot = slotWith(instance);
    ASSERT_EQ(subclass().install(slot, record(kAntennaName)), kDone);
    edit(kAntennaName, "AB", 0, true);
    ASSERT_EQ(rollWith(slot, 1), kDone);
    EXPECT_EQ(text(kAntennaName), "BB");
    ASSERT_EQ(subclass().remove(slot, record(kAntennaName)), kDone);
    // Nothing was taken from the list in this test, so it covers the time from SetUp to remove.
    // The roll itself still worked and turned A into B.
    EXPECT_TRUE(calls.empty());
}

// No action of the subclass starts work that answers later; an answer
// handed to it enters the machine as the cause of a character key.
TEST_F(TextEntryTest, AnAnswerEntersTheMachineAsACharacterKey) {
    ASSERT_EQ(start(kAntennaName), kDone);
    edit(kAntennaName, "AB", 2, false);
    // The C has to be typed first, because the answer record carries no character and the machine
    // takes the one of the last key.
    ASSERT_EQ(key(kAntennaName, 'C', 1), kDone);
    const EditorContext context = contextOf(kAntennaName);
    const AnswerRecord answer{kDone, 0, kAnswerKindDone, kNoAnswerData};
    EXPECT_EQ(subclassDescriptor(context, 0)->processAnswer(subclassSlot(context, 0), record(kAntennaName), answer),
              kDone);
    EXPECT_EQ(text(kAntennaName), "ABCC") << "the last key's character again";
    EXPECT_LT(subclassState(kAntennaName), 2);
    ASSERT_EQ(breakOff(kAntennaName), kDone);
}

}  // namespace text_entry_test
}  // namespace input::testing
