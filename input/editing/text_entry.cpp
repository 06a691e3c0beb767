// The text entry subclass: characters typed, overwritten and deleted under
// a text cursor, new lines, the insert/overwrite mode, status marks, and a
// character rolled through the instance's alphabet with the knob. A markup
// code counts as one character everywhere.

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "data/screens/objects/text_entry_machine.h"
#include "input/editing/editor_state.h"
#include "input/editing/entry_subclasses.h"
#include "input/editing/text_entry_state.h"
#include "input/text/screen_text_copy.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "screens/fields/field.h"

namespace input::text_entry {

using namespace kernel;

namespace {

constexpr const char* kTextSource = "EDITCHAR";
// Also serves as the signal between the helpers and the actions: insertCharacter answers it when
// the text has no room, and the action then undoes its work.
constexpr Result kTooLong = 117;
constexpr Result kStatusTooLong = 116;
constexpr Result kRollNotAllowed = 101;
// The low five bits of the value's status. While one of them is set the text is shown without a
// cursor, and processEvent treats keys differently.
constexpr std::uint8_t kMarked = 0x1F;
constexpr std::uint8_t kFieldCheckSize = 25;

// What an action must put back when it fails halfway, for instance after the overwritten character
// is gone but the new one did not fit. The edit flags and roll flags are not part of it, so a
// restore leaves them as they stand.
struct TextSnapshot {
    NumberValueItem value;
    std::uint8_t editMode;
    std::uint8_t cursorPresence;
    std::uint8_t cursorPosition;
    std::uint8_t editLength;
    std::array<char, kEditStringRoom + 1> editString;
};

// Set by init and used by each text change and token search below, so init has to run before any
// key is processed.
const EditorServiceTable* textServices = nullptr;

// Reverses the packing done by textMachine. The record is reached through the runtime state, so
// install or processEvent must have stored it there before an action runs.
Typing typingOf(const MachineContext* machine) {
    auto* runtime = reinterpret_cast<EditorSubclassState*>(machine->moreData);
    return {static_cast<std::int16_t>(machine->instance), reinterpret_cast<const EditorSubclassInstance*>(machine->data),
            runtime, *runtime->record};
}

Result reportText(Result result, const char* label, Instance editor) {
    return report(result, {kTextSource, label}, editor, kNoArgument);
}

// Reports how an action ended to the machine, which picks the next state from the action's row.
// The actions here use outcome 0 for a normal end and 5 for a refusal.
Result feedText(const Typing& typing, std::uint8_t outcome) {
    return reportText(machine_recognize(textEntryMachineTable(), typing.runtime->machine, outcome),
                      "EditChar - ProcessEvent", typing.editor);
}

TextSnapshot takeText(const EditRecord& record) {
    return {record.value, record.editMode, record.cursorPresence, record.cursorPosition, record.editLength,
            record.editString};
}

void restoreText(EditRecord& record, const TextSnapshot& snapshot) {
    record.value = snapshot.value;
    record.editMode = snapshot.editMode;
    record.cursorPresence = snapshot.cursorPresence;
    record.cursorPosition = snapshot.cursorPosition;
    record.editLength = snapshot.editLength;
    record.editString = snapshot.editString;
}

// Restores the snapshot and answers 117.
Result undoTooLong(const Typing& typing, const TextSnapshot& snapshot) {
    restoreText(typing.record, snapshot);
    // The outcome is fed here although 117 is returned as well; runTextAction feeds it again only
    // if the machine still stands in an action state.
    if (const Result r = feedText(typing, 5); r != kDone) return r;
    return kTooLong;
}

// The markup token under `position`: its first and one past its last character.
std::pair<std::uint8_t, std::uint8_t> tokenAt(const EditRecord& record, std::uint8_t position) {
    MarkupTokenRequest request{record.editString.data(), record.editLength, position, position, position};
    // When the service finds no token the position counts as a single character. A found token has
    // an inclusive end, hence the added one: a "%n" at 4 and 5 gives 4 and 6.
    if (textServices->findMarkupToken(record.context, request) != kHandedBack) return {position, position + 1};
    return {request.start, static_cast<std::uint8_t>(request.end + 1)};
}

Result replaceText(const Typing& typing, std::uint8_t position, std::uint8_t replaced, const char* text,
                   std::uint8_t count) {
    // All edits of the text take this path. With `replaced` 0 it inserts, and with `count` 0 it
    // deletes.
    return textServices->modifyText(typing.record.context, {position, replaced, text, count, kPartUnknown});
}

// Whether the text may take `count` more characters.
bool mayGrow(const Typing& typing, int count) {
    const EditRecord& record = typing.record;
    const int length = record.editLength + count;
    if (length > kEditStringRoom) return false;
    if (!typing.definitionHas(0x10000) || record.value.length == 0) return true;
    // The limit applies to the editable part alone and keeps one place free. With editableStart 3
    // and a value length of 11, a total of 13 characters passes (13 - 3 + 1 = 11) and 14 is
    // refused, so ten editable characters fit.
    return length - record.editableStart + 1 <= record.value.length;
}

Result removeUnderCursor(const Typing& typing) {
    EditRecord& record = typing.record;
    // Nothing to remove is not an error: at the end of the text or in the fixed part before
    // editableStart the answer is still kDone. Callers that need to know whether a character went
    // compare the lengths.
    if (record.cursorPosition >= record.editLength || record.cursorPosition < record.editableStart) return kDone;
    const auto [start, end] = tokenAt(record, record.cursorPosition);
    // Tokens longer than two characters stay in the text. For the others the cursor first goes to
    // the token's start, so standing on the second half of "%%" removes both halves.
    if (end - start > 2) return kDone;
    record.cursorPosition = start;
    return replaceText(typing, start, static_cast<std::uint8_t>(end - start), "", 0);
}

// Inserts a character (a percent sign doubled) at the cursor and moves
// the cursor behind it unless `stay`.
Result insertCharacter(const Typing& typing, const char* token, std::uint8_t count, bool stay) {
    EditRecord& record = typing.record;
    if (!mayGrow(typing, count)) return kTooLong;
    const Result r = replaceText(typing, record.cursorPosition, 0, token, count);
    // Both refusals become the single 117, so that the actions have one answer to test before they
    // restore the snapshot.
    if (r == screens::FieldCode::doesNotFit || r == EditorCode::textTooLong) return kTooLong;
    if (r != kDone) return r;
    if (!stay) record.cursorPosition = static_cast<std::uint8_t>(record.cursorPosition + count);
    record.editFlags |= EditFlag::changed;
    return kDone;
}

std::uint8_t tokenOf(char character, std::array<char, 2>& token) {
    // Both places are filled in either case and the count says how many to use. A percent sign
    // opens a markup code, so a literal one has to be written twice: '%' gives "%%" and 2, 'A'
    // gives 1.
    token = {character, character};
    return character == '%' ? 2 : 1;
}

// Builds the text again after the status bits changed. With `reload` the value's text is read from
// its parameter; without it the editable part is left empty, ready for the key that ended the
// marked status. The fixed part before editableStart is kept in both cases.
Result rebuildStatusText(const Typing& typing, bool reload) {
    EditRecord& record = typing.record;
    if (typing.definitionHas(EditorFlag::noShownValue)) return kDone;
    const std::uint8_t start = record.editableStart;
    record.editString[start] = 0;
    record.editLength = start;
    if (reload) {
        ParameterReadAccess read{kTextValue, kNone, record.element, static_cast<std::uint16_t>(kEditStringRoom - start),
                                 0, 0, 0, record.editString.data() + start};
        if (const Result r = callRegistered({1, 26}, record.parameter, argumentOf(&read)); isFailure(r)) return r;
        // The array has one place more than kEditStringRoom, so this terminator fits and bounds
        // strlen even if the read filled all the room. The length found includes the fixed part.
        record.editString[kEditStringRoom] = 0;
        record.editLength = static_cast<std::uint8_t>(std::strlen(record.editString.data()));
    }
    // The value's string is a pointer into the edit string just behind the fixed part, not a copy,
    // so it follows later edits of that text.
    record.value.value.string = record.editString.data() + start;
    if ((record.value.status & kMarked) != 0) {
        record.editFlags |= EditFlag::noCursor;
    } else {
        record.editFlags &= ~EditFlag::noCursor;
    }
    textServices->prepareCursor(record.context);
    // A negative field number means there is no field to measure the text against.
    if (record.field < 0) return kDone;
    screens::EditString text{record.editString.data(), record.editLength};
    const Result fits = callRegistered({screens::kFieldModule, kFieldCheckSize}, record.field, argumentOf(&text));
    // Only doesNotFit empties the editable part and leads to 116. Other failures are passed on
    // with the text left as built, and other answers count as done.
    if (fits != screens::FieldCode::doesNotFit) return isFailure(fits) ? fits : kDone;
    record.editString[start] = 0;
    record.editLength = start;
    textServices->prepareCursor(record.context);
    if (const Result r = feedText(typing, 5); r != kDone) return r;
    return kStatusTooLong;
}

// ---- The actions ----

Result normalKey(const Typing& typing) {
    EditRecord& record = typing.record;
    const TextSnapshot before = takeText(record);
    TextArea& area = typing.area();
    // Typing ends a roll. The flag only asks for the closing; showAlphabet acts on it when
    // processEvent calls it after the action.
    if ((area.rollFlags & RollFlag::open) != 0) area.rollFlags |= RollFlag::toClose;
    leaveInclude(area);
    const auto character = static_cast<char>(typing.key() & 0xFF);
    const char* alphabet = area.alphabet.data();
    // An instance with an alphabet text accepts only characters of that alphabet. A refused one
    // ends the action with outcome 0, since nothing was changed, and is answered as not for the
    // subclass, which reportedProcess returns without a report.
    if (typing.instance->secondSetting >= 0 &&
        std::find(alphabet, alphabet + area.alphabetLength, character) == alphabet + area.alphabetLength) {
        if (const Result r = feedText(typing, 0); r != kDone) return r;
        return EditorCode::notForSubclass;
    }
    std::array<char, 2> token{};
    const std::uint8_t count = tokenOf(character, token);
    // The second mode value is overwrite: the character under the cursor goes first and the new
    // one takes its place. With the cursor on B in "ABC", X gives "AXC" in this mode and "AXBC" in
    // the other, the cursor moving behind X.
    Result r = record.editMode == record.modeValues[1] ? removeUnderCursor(typing) : kDone;
    if (r == kDone) r = insertCharacter(typing, token.data(), count, false);
    if (r == kTooLong) return undoTooLong(typing, before);
    if (r != kDone) {
        restoreText(record, before);
        // The answer to this outcome is dropped on purpose of the return below, which keeps the
        // original failure for the caller.
        feedText(typing, 5);
        return r;
    }
    return feedText(typing, 0);
}

Result newLineKey(const Typing& typing) {
    EditRecord& record = typing.record;
    // Other keys with this cause are accepted without changing the text.
    if (typing.key() != 0x109) return feedText(typing, 0);
    const TextSnapshot before = takeText(record);
    Result r = record.editMode == record.modeValues[1] ? removeUnderCursor(typing) : kDone;
    // Tested after the overwrite removal, so the freed characters count as room. This check is
    // stricter than mayGrow, as the new total must stay below kEditStringRoom. Any failure is
    // undone and answered as 117.
    if (r == kDone) r = record.editLength + 2 < kEditStringRoom ? insertCharacter(typing, "%n", 2, false) : kTooLong;
    if (r != kDone) return undoTooLong(typing, before);
    return feedText(typing, 0);
}

std::uint8_t nextPosition(const Typing& typing) {
    const EditRecord& record = typing.record;
    // At the end of the text the position comes back unchanged, which moveKey reads as no move.
    if (record.cursorPosition >= record.editLength) return record.cursorPosition;
    const std::uint8_t next = tokenAt(record, record.cursorPosition).second;
    // Keeps the cursor within the places mayGrow allows. With editableStart 0 and a value length
    // of 5, position 4 can be reached (4 - 0 + 1 = 5) but 5 cannot.
    if (typing.definitionHas(0x10000) && record.value.length != 0 &&
        next - record.editableStart + 1 > record.value.length) {
        return record.cursorPosition;
    }
    return next;
}

std::uint8_t previousPosition(const Typing& typing) {
    const EditRecord& record = typing.record;
    if (record.cursorPosition <= record.editableStart) return record.cursorPosition;
    // Looks up the token that holds the character before the cursor and goes to its start. In
    // "A%%" with the cursor at 3, character 2 belongs to the token from 1 to 2, so the result is
    // 1.
    return tokenAt(record, static_cast<std::uint8_t>(record.cursorPosition - 1)).first;
}

// While the include entry is current the right key takes the character
// under the cursor away instead of moving, and the left key the one it
// moves onto; the other moves leave the include entry.
Result moveKey(const Typing& typing) {
    EditRecord& record = typing.record;
    TextArea& area = typing.area();
    if (record.cursorPosition > kEditStringRoom) return EditorCode::noNumberPart;
    const bool removing = includeIsCurrent(area);
    const std::uint8_t lengthBefore = record.editLength;
    std::uint8_t position = record.cursorPosition;
    switch (typing.key()) {
    case 0x120:
        // While removing, the cursor stays where it is, because the character to take away is the
        // one already under it.
        if (!removing) position = nextPosition(typing);
        break;
    case 0x11F: position = previousPosition(typing); break;
    case 0x123: position = record.editableStart; break;
    case 0x124: position = record.editLength; break;
    default: break;
    }
    const bool moved = position != record.cursorPosition;
    record.cursorPosition = position;
    // The left key removes only after a real move; at the start of the editable part it would
    // otherwise take away the character it stands on.
    const bool removes = removing && (typing.key() == 0x120 || (typing.key() == 0x11F && moved));
    if (!removes) leaveInclude(area);
    if (removes) {
        if (const Result r = removeUnderCursor(typing); r != kDone) return r;
    }
    // The length has to be compared too, because a right key that removed a character did not move
    // the cursor. If neither changed, the key had no effect and is refused.
    if (!moved && record.editLength == lengthBefore) {
        if (const Result r = feedText(typing, 5); r != kDone) return r;
        return kRefusedWithUserError;
    }
    if (record.editLength != lengthBefore) record.editFlags |= EditFlag::changed;
    // After a move the next roll step counts as the first one at the new place, which lets rollKey
    // make room there again in insert mode.
    area.rollFlags |= RollFlag::first;
    return feedText(typing, 0);
}

Result modeKey(const Typing& typing) {
    EditRecord& record = typing.record;
    // A mode that is neither of the two values also ends up as the first one.
    record.editMode = record.editMode == record.modeValues[0] ? record.modeValues[1] : record.modeValues[0];
    return feedText(typing, 0);
}

Result deleteText(const Typing& typing) {
    EditRecord& record = typing.record;
    // Key 0x100 deletes the character before the cursor by stepping back onto it, 0x102 the one
    // under the cursor, and any other key the whole editable part, leaving the fixed part in
    // front.
    switch (typing.key()) {
    case 0x100:
        if (record.cursorPosition <= record.editableStart) return kDone;
        record.cursorPosition = previousPosition(typing);
        return removeUnderCursor(typing);
    case 0x102: return removeUnderCursor(typing);
    default: {
        const std::uint8_t start = record.editableStart;
        record.cursorPosition = start;
        return replaceText(typing, start, static_cast<std::uint8_t>(record.editLength - start), "", 0);
    }
    }
}

Result deleteKey(const Typing& typing, bool rolling) {
    EditRecord& record = typing.record;
    const TextSnapshot before = takeText(record);
    if (deleteText(typing) != kDone) return undoTooLong(typing, before);
    record.editFlags |= EditFlag::changed;
    // With the insert flag set, the next roll step does not replace in place the character that
    // has slid under the cursor; it takes one of the inserting branches of rollKey.
    if (rolling) typing.area().rollFlags |= RollFlag::insert;
    return feedText(typing, 0);
}

Result statusMarkKey(const Typing& typing) {
    EditRecord& record = typing.record;
    constexpr std::array<std::uint8_t, 4> kMarks{0x00, 0x18, 0x08, 0x10};
    // The clamp keeps the index within the four entries whatever the key code. Key 0x10C gives
    // index 2 and so the marks 0x08; codes below 0x10A act like 0x10A and clear both bits.
    const std::uint8_t marks = kMarks[static_cast<std::size_t>(std::clamp(typing.key() - 0x10A, 0, 3))];
    if ((record.value.status & 0x18) != marks) {
        record.value.status = static_cast<std::uint8_t>((record.value.status & ~0x18) | marks);
        record.editFlags |= EditFlag::changed;
        // Reloading brings the value's own text back instead of leaving the field empty. It
        // happens only when the marks really change, so repeating the same key keeps the text as
        // it is.
        if (const Result r = rebuildStatusText(typing, true); r != kDone) return r;
    }
    return feedText(typing, 0);
}

Result prepareRoll(const Typing& typing) {
    if ((typing.instance->firstSetting & CharOption::noRoll) != 0) {
        if (const Result r = feedText(typing, 5); r != kDone) return r;
        return kRollNotAllowed;
    }
    TextArea& area = typing.area();
    // Prepares the first step of rollKey: `first` lets it make room in insert mode, and `insert`
    // keeps it from replacing in place. The alphabet is asked to open only if it is not open yet.
    area.rollFlags |= RollFlag::first | RollFlag::insert;
    if ((area.rollFlags & RollFlag::open) == 0) area.rollFlags |= RollFlag::toOpen;
    return feedText(typing, 0);
}

// On the include entry the character under the cursor is taken away; on
// any other entry the entry's character is rolled in.
Result rollKey(const Typing& typing) {
    EditRecord& record = typing.record;
    TextArea& area = typing.area();
    const TextSnapshot before = takeText(record);
    const KeyEvent& key = typing.runtime->lastKey;
    const std::int32_t most = typing.instance->maxRollCount;
    // Knob events carry a signed step count, limited to the instance's maximum: with a maximum of
    // 3, a code of -7 rolls by -3. Any other key rolls by one, forward for 0x107 and backward
    // otherwise.
    const std::int32_t count = key.keyGroup == KeyGroup::roll ? std::clamp<std::int32_t>(key.keyCode, -most, most)
                                                              : (key.keyCode == 0x107 ? 1 : -1);
    const auto [start, end] = nextRollEntry(typing, count);
    if (includeIsCurrent(area)) {
        if (const Result r = removeUnderCursor(typing); r != kDone) return r;
        // Remembers that the place is already free, so that the next step onto an ordinary entry
        // does not take away a second character.
        area.rollFlags |= RollFlag::alreadyRemoved;
        record.editFlags |= EditFlag::changed;
        return feedText(typing, 0);
    }
    std::array<char, 2> doubled{};
    const char* entry = area.alphabet.data() + start;
    std::uint8_t length = static_cast<std::uint8_t>(end - start);
    if (length == 1 && *entry == '%') {
        length = tokenOf('%', doubled);
        entry = doubled.data();
        // Replacing in place exchanges exactly one character, so percent signs, which take two,
        // are kept off that branch, both as the new entry and as the character under the cursor.
        area.rollFlags |= RollFlag::insert;
    }
    const bool underIsPercent = record.cursorPosition < record.editLength && record.editString[record.cursorPosition] == '%';
    Result r = kDone;
    if ((area.rollFlags & RollFlag::insert) == 0 && !underIsPercent && record.cursorPosition < record.editLength) {
        r = replaceText(typing, record.cursorPosition, 1, entry, length);
        if (r == screens::FieldCode::doesNotFit || r == EditorCode::textTooLong) r = kTooLong;
        record.editFlags |= EditFlag::changed;
    } else if ((area.rollFlags & RollFlag::first) != 0 && record.editMode == record.modeValues[0]) {
        // The first step inserts a blank to roll through, unless it comes
        // from the include entry, whose removal made the room already.
        const bool fromInclude = (area.rollFlags & RollFlag::includeLeft) != 0;
        area.rollFlags &= static_cast<std::uint16_t>(~(RollFlag::first | RollFlag::includeLeft));
        // The blank is only a placeholder and the cursor stays on it. With the cursor at 1 in "AB"
        // the first step gives "A B", and a next step to C removes the blank and gives "ACB".
        r = fromInclude ? insertCharacter(typing, entry, length, true) : insertCharacter(typing, " ", 1, true);
    } else {
        area.rollFlags &= static_cast<std::uint16_t>(~RollFlag::first);
        // The mark is used up by one step; without it the old character is removed before the new
        // one goes in. The cursor stays on the new character, so the following step can exchange
        // it again.
        if ((area.rollFlags & RollFlag::alreadyRemoved) != 0) {
            area.rollFlags &= static_cast<std::uint16_t>(~RollFlag::alreadyRemoved);
        } else {
            r = removeUnderCursor(typing);
        }
        if (r == kDone) r = insertCharacter(typing, entry, length, true);
    }
    // Only the text and cursor data return to the snapshot. Other failures are passed on without
    // an outcome, which runTextAction then supplies.
    if (r == kTooLong) return undoTooLong(typing, before);
    if (r != kDone) return r;
    record.editFlags |= EditFlag::changed;
    return feedText(typing, 0);
}

Result runTextAction(TextAction action, const MachineContext* machine) {
    const Typing typing = typingOf(machine);
    Result result = kDone;
    switch (action) {
    case TextAction::normalKey: result = normalKey(typing); break;
    case TextAction::newLineKey: result = newLineKey(typing); break;
    case TextAction::moveKey: result = moveKey(typing); break;
    case TextAction::prepareRoll: result = prepareRoll(typing); break;
    case TextAction::rollKey: result = rollKey(typing); break;
    case TextAction::modeKey: result = modeKey(typing); break;
    case TextAction::deleteKey: result = deleteKey(typing, false); break;
    case TextAction::deleteKeyRoll: result = deleteKey(typing, true); break;
    case TextAction::statusMarkKey: result = statusMarkKey(typing); break;
    case TextAction::none: break;
    }
    // An action that fails before feeding an outcome would leave the machine standing in its
    // action state, where the next key could not be taken as a cause. The refusal outcome moves it
    // on, and its own answer is ignored so that the action's failure is returned.
    if (isFailure(result) && typing.runtime->machine.current >= kTextRestingStates) {
        machine_recognize(textEntryMachineTable(), typing.runtime->machine, 5);
    }
    return result;
}

// The state table holds plain function pointers with no room for an action value, so each action
// gets its own function with the value built in.
template <TextAction A>
Result textActionEntry(const MachineContext* machine, Argument) {
    return runTextAction(A, machine);
}

template <std::size_t... I>
constexpr std::array<MachineAction, sizeof...(I)> textActionEntries(std::index_sequence<I...>) {
    // The position in the array equals the TextAction value, which is how textEntryMachineTable
    // picks an entry. Value 0 is `none` and marks a state that waits for a cause.
    return {(I == 0 ? kWaitingState : textActionEntry<static_cast<TextAction>(I)>)...};
}

constexpr auto kTextActionEntries = textActionEntries(std::make_index_sequence<kTextActions>{});

// ---- The entries ----

struct TextCauseOf {
    std::uint8_t cause;
    bool modifies;
};

// Answers kHandedBack when `out` is filled. A key without a rule and a key whose rule is kNotTaken
// are refused alike.
Result generateTextCause(const KeyEvent& key, TextCauseOf& out) {
    const auto code = static_cast<std::uint16_t>(key.keyCode);
    const auto* rule = std::find_if(romdata::kTextEntryCauses.begin(), romdata::kTextEntryCauses.end(),
                                    [&](const EditCauseRule& r) {
                                        return r.group == key.keyGroup &&
                                               (r.last == kAnyCode || (code >= r.first && code <= r.last));
                                    });
    if (rule == romdata::kTextEntryCauses.end() || rule->cause == kNotTaken) return EditorCode::notForSubclass;
    out = {rule->cause, rule->marked};
    return kHandedBack;
}

MachineContext textMachine(const EditorSubclassSlot& slot, const EditRecord& record) {
    return {record.context.editor, reinterpret_cast<std::intptr_t>(slot.instance),
            reinterpret_cast<std::intptr_t>(slot.state)};
}

Result init(const EditorSubclassSlot&, const EditorServiceTable* table) {
    textServices = table;
    return machine_init(textEntryMachineTable()) == kDone ? kDone : Result{EditorCode::badTable};
}

Result install(const EditorSubclassSlot& slot, EditRecord& record) {
    auto* area = static_cast<TextArea*>(editor_reserveArea(record, sizeof(TextArea)));
    if (area == nullptr) return EditorCode::areaFull;
    *area = TextArea{};
    // The third area belongs to this subclass; remove uses it to tell whether there is anything to
    // undo. The record is stored in the state as well, because typingOf reaches it from there.
    record.areas[2] = area;
    slot.state->record = &record;
    if (machine_reset(textEntryMachineTable(), slot.state->machine) != kDone) return EditorCode::noReset;
    const std::int16_t alphabet = slot.instance->secondSetting;
    if (alphabet >= 0) {
        if (const Result r = loadAlphabet(alphabet, *area); r != kDone) return r;
    }
    const std::uint16_t options = slot.instance->firstSetting;
    // The noRoll option stops the alphabet from opening at the start but does not override
    // alphabetAlways. The alphabet has been loaded by now, so it can be shown at once.
    if (((options & CharOption::alphabetAtStart) != 0 && (options & CharOption::noRoll) == 0) ||
        (options & CharOption::alphabetAlways) != 0) {
        area->rollFlags |= RollFlag::toOpen;
        return showAlphabet(Typing{record.context.editor, slot.instance, slot.state, record});
    }
    return kDone;
}

Result remove(const EditorSubclassSlot& slot, EditRecord& record) {
    if (record.areas[2] == nullptr) return kDone;
    TextArea& area = *static_cast<TextArea*>(record.areas[2]);
    Result r = kDone;
    if ((area.rollFlags & RollFlag::open) != 0) {
        area.rollFlags |= RollFlag::toClose | RollFlag::closingForGood;
        r = showAlphabet(Typing{record.context.editor, slot.instance, slot.state, record});
    }
    // Cleared even if closing failed, so a second call finds no open alphabet and has nothing left
    // to do.
    area.rollFlags = 0;
    return r;
}

Result deactivate(const EditorSubclassSlot& slot, EditRecord&) {
    return machine_reset(textEntryMachineTable(), slot.state->machine) == kDone ? kDone : Result{EditorCode::noReset};
}

// Only classifies the key and changes nothing. A yes is not final: processEvent may still refuse a
// character that is missing from the instance's alphabet.
Result testEvent(const EditorSubclassSlot&, EditRecord&, const KeyEvent& key) {
    TextCauseOf cause{};
    const Result r = generateTextCause(key, cause);
    return r == kHandedBack ? kDone : r;
}

Result processEvent(const EditorSubclassSlot& slot, EditRecord& record, const KeyEvent& key) {
    TextCauseOf cause{};
    if (const Result r = generateTextCause(key, cause); r != kHandedBack) return r;
    // Stored before the machine is entered, because the actions receive only the machine context
    // and find the key and the record through this state.
    slot.state->lastKey = key;
    slot.state->record = &record;
    const MachineContext machine = textMachine(slot, record);
    const Typing typing = typingOf(&machine);
    // On a marked value, moves are swallowed, while the mode and status mark keys go on to their
    // actions. Any other cause first clears the five status bits and empties the text, so the key
    // then works on an empty field.
    if ((record.value.status & kMarked) != 0) {
        if (cause.cause == TextCause::move) return kDone;
        if (cause.cause != TextCause::mode && cause.cause != TextCause::statusMark) {
            record.value.status &= static_cast<std::uint8_t>(~kMarked);
            record.editFlags |= EditFlag::changed;
            if (const Result r = rebuildStatusText(typing, false); r != kDone) return r;
        }
    }
    // The first key that changes the text replaces the old content: the editable part is emptied
    // and the cursor set to its start before the action inserts anything.
    if (cause.modifies && (record.editFlags & EditFlag::replaceOnFirstKey) != 0) {
        const std::uint8_t start = record.editableStart;
        replaceText(typing, start, static_cast<std::uint8_t>(record.editLength - start), "", 0);
        record.cursorPosition = start;
    }
    const Result result =
        machine_enter(textEntryMachineTable(), slot.state->machine, cause.cause, machine, argumentOf(&record));
    // Runs after the action so that its requests to open or close the alphabet take effect with
    // the same key. A failure of the action takes precedence over one from showing the alphabet.
    const Result shown = showAlphabet(typing);
    return isFailure(result) || !isFailure(shown) ? result : shown;
}

// Whatever the answer says, it is the cause of a character key; no text
// action starts work that answers later, and the Editor hands none on.
Result processAnswer(const EditorSubclassSlot& slot, EditRecord& record, const AnswerRecord&) {
    return machine_enter(textEntryMachineTable(), slot.state->machine, TextCause::character, textMachine(slot, record),
                         argumentOf(&record));
}

Result reportedInit(const EditorSubclassSlot& slot, const EditorServiceTable* table) {
    return reportText(init(slot, table), "EditChar - Init", kWholeModule);
}
Result reportedInstall(const EditorSubclassSlot& slot, EditRecord& record) {
    return reportText(install(slot, record), "EditChar - Install", record.context.editor);
}
Result reportedRemove(const EditorSubclassSlot& slot, EditRecord& record) {
    return reportText(remove(slot, record), "EditChar - Remove", record.context.editor);
}
Result reportedDeactivate(const EditorSubclassSlot& slot, EditRecord& record) {
    return reportText(deactivate(slot, record), "EditChar - Deactivate", record.context.editor);
}
Result reportedTest(const EditorSubclassSlot& slot, EditRecord& record, const KeyEvent& key) {
    return testEvent(slot, record, key);
}
Result reportedProcess(const EditorSubclassSlot& slot, EditRecord& record, const KeyEvent& key) {
    const Result r = processEvent(slot, record, key);
    // A key that is not for this subclass is an ordinary answer, not a fault, so it goes back
    // without a report.
    return r == EditorCode::notForSubclass ? r : reportText(r, "EditChar - ProcessEvent", record.context.editor);
}
Result reportedAnswer(const EditorSubclassSlot& slot, EditRecord& record, const AnswerRecord& answer) {
    return reportText(processAnswer(slot, record, answer), "EditChar - ProcessAnswer", record.context.editor);
}

}  // namespace
}  // namespace input::text_entry

namespace input {

const kernel::StateTable& textEntryMachineTable() {
    // Built once, on the first call. It must be static like the table, which keeps only a pointer
    // to it.
    static const std::array<kernel::MachineAction, kTextStates> actions = [] {
        std::array<kernel::MachineAction, kTextStates> built{};
        for (std::size_t state = 0; state < kTextStates; ++state) {
            built[state] =
                text_entry::kTextActionEntries[static_cast<std::size_t>(romdata::kTextEntryMachine.actions[state])];
        }
        return built;
    }();
    // The next states lie row after row, the two resting rows of nine causes first and then the
    // action rows of six outcomes. Cause 4 in resting state 1 is at 9 + 4 = 13, and outcome 5 of
    // the first action state at 18 + 5 = 23.
    static const kernel::StateTable table{TextRest::normal, kTextCauses, kTextRestingStates, kTextOutcomes,
                                          kTextActionStates, actions.data(), romdata::kTextEntryMachine.nextStates.data()};
    return table;
}

const EditorSubclassDescriptor textEntryDescriptor{
    text_entry::reportedInit,       text_entry::reportedInstall, text_entry::reportedRemove,
    text_entry::reportedDeactivate, text_entry::reportedTest,    text_entry::reportedProcess,
    text_entry::reportedAnswer,
};

}  // namespace input
