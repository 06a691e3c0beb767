// The services the Editor offers its subclasses: saving, the limit check,
// user errors, changing the edit string, finding number parts and markup
// codes in it, placing the cursor and converting the typed number.

#include <cstring>

#include "input/editing/editor_state.h"
#include "screens/fields/field.h"

namespace input {
namespace {

using namespace kernel;
namespace Code = EditorCode;

constexpr std::uint8_t kFieldCheckSize = 25;
constexpr std::uint8_t kFieldStringToBinary = 28;
constexpr std::uint8_t kFieldBinaryToString = 27;
// The parts that getDigitSlot may return, in rising order; its search for the last match depends
// on that order.
constexpr std::array<std::size_t, 6> kDigitParts{2, 4, 8, 12, 14, 16};
constexpr std::uint8_t kIntegerPart = 4;
constexpr std::uint8_t kUnitPart = 16;


Result checkLimits(const EditorContext& context, EditRecord& record) {
    return editor_checkLimitsService(context, record);
}

Result showError(const EditorContext& context, const ShowErrorRequest& request) {
    return editor_showError(context, request);
}

// The start of the next present part behind `part`, or the string's end.
std::uint8_t nextPartStart(const EditRecord& record, std::size_t part) {
    // Absent parts are stepped over: with part 4 at 0, part 12 at 5 and nothing between them, the
    // part behind 4 starts at 5. A part's end is therefore never stored but worked out from its
    // successor.
    for (std::size_t next = part + 1; next < record.positions.size(); ++next) {
        if (record.positions[next] != kNoPosition) return record.positions[next];
    }
    return record.editLength;
}

// Finds the part that a text position belongs to. The result code is kHandedBack in every case, so
// the caller has to look at request.part, which stays kNoPart at or behind the end of the text.
Result getDigitSlot(const EditorContext& context, DigitSlotRequest& request) {
    const EditRecord* record = recordOf(context);
    request.part = kNoPart;
    if (record == nullptr || request.position >= record->editLength) return kHandedBack;
    for (const std::size_t part : kDigitParts) {
        const std::uint8_t start = record->positions[part];
        // The last part starting at or before the position wins: with part 4 at 0 and part 8 at 3,
        // position 4 matches both and gives 8.
        if (start != kNoPosition && start <= request.position) request.part = static_cast<std::uint8_t>(part);
    }
    return kHandedBack;
}

// Gives start and length of a part. An absent one has length 0 and starts where its text would be
// inserted: with part 4 at 0 and part 16 at 5 alone, part 8 gives 5 and 0, and part 4 gives 0 and
// 5.
Result getNumberPart(const EditorContext& context, NumberPartRequest& request) {
    const EditRecord* record = recordOf(context);
    if (record == nullptr || request.part >= record->positions.size()) return Code::noNumberPart;
    const std::uint8_t start = record->positions[request.part];
    const std::uint8_t next = nextPartStart(*record, request.part);
    request.start = start == kNoPosition ? next : start;
    request.length = start == kNoPosition ? 0 : static_cast<std::uint8_t>(next - start);
    return kHandedBack;
}

// Moves the part at `position` (found when unknown) and every later part
// by the length change.
Result shiftNumberParts(EditRecord& record, std::uint8_t part, std::uint8_t position, int delta) {
    if (part >= record.positions.size()) return Code::noNumberPart;
    // A part that did not exist begins where the new text was put. An existing one keeps its
    // start, and only the parts behind it move.
    if (record.positions[part] == kNoPosition) record.positions[part] = position;
    for (std::size_t later = part + 1; later < record.positions.size(); ++later) {
        if (record.positions[later] != kNoPosition) {
            record.positions[later] = static_cast<std::uint8_t>(record.positions[later] + delta);
        }
    }
    return kDone;
}

// Replaces `replaced` characters at `position` by the request's characters;
// refused before anything changes when the text would not fit.
Result overwriteText(const EditorContext& context, EditRecord& record, const ModifyTextRequest& request) {
    const int length = record.editLength;
    // Position and replaced count are cut to the text: with length 5, position 3, 4 to replace and
    // 1 new character, 2 are replaced, delta is -1 and the new length is 4.
    const int position = std::min<int>(request.position, length);
    const int replaced = std::min<int>(request.replaced, length - position);
    const int delta = request.count - replaced;
    if (length + delta > kEditStringRoom) return Code::textTooLong;
    std::uint8_t part = request.part;
    if (context.definition->valueKind != kTextValue && part == kPartUnknown) {
        // The part must be found before the text is changed, since the search relies on the old
        // positions.
        DigitSlotRequest slot{static_cast<std::uint8_t>(position), kNoPart};
        getDigitSlot(context, slot);
        // Inside the text a position ahead of every part is refused. At the end of the text no
        // part is found either, and there the characters count as the unit part.
        if (slot.part == kNoPart && position < length) return Code::noNumberPart;
        part = slot.part == kNoPart ? kUnitPart : slot.part;
    }
    char* text = record.editString.data();
    // The tail moves first, or the new characters could overwrite it; memmove is needed because
    // the two ranges may overlap.
    std::memmove(text + position + request.count, text + position + replaced,
                 static_cast<std::size_t>(length - position - replaced));
    std::memcpy(text + position, request.characters, request.count);
    record.editLength = static_cast<std::uint8_t>(length + delta);
    // The length may reach kEditStringRoom, so the buffer needs one more byte for this terminator.
    text[record.editLength] = 0;
    // With equal lengths nothing behind the change has moved, so the part starts still hold.
    if (context.definition->valueKind != kTextValue && delta != 0) {
        return shiftNumberParts(record, part, static_cast<std::uint8_t>(position), delta);
    }
    return kDone;
}

// Changes the edit string and then tests whether the longer text still fits. A text that does not
// fit is taken back, and the reason is returned to the subclass.
Result modifyText(const EditorContext& context, const ModifyTextRequest& request) {
    EditRecord* record = recordOf(context);
    if (record == nullptr) return Code::indexRange;
    // A copy of the whole record lets undo restore text, length and part starts together.
    const EditRecord before = *record;
    if (const Result r = overwriteText(context, *record, request); r != kDone) return r;
    // Text that did not grow is accepted without a test, as is text that is not shown.
    if (record->editLength <= before.editLength || hasFlag(context, EditorFlag::noShownValue)) return kDone;
    const auto undo = [&](Result answer) {
        *record = before;
        return answer;
    };
    if (editor_exceedsPrintableLength(*record)) return undo(screens::FieldCode::doesNotFit);
    screens::EditString text{record->editString.data(), record->editLength};
    const Result fits = callModule(screens::kFieldModule, kFieldCheckSize, context.state->field, argumentOf(&text));
    return fits == kDone ? kDone : undo(fits);
}

// Counts the percent signs directly before a position. An odd run means the last one opens a code:
// in "%n" the run before n is 1, in "%%n" it is 2 and the n is plain text.
bool oddPercentRunBefore(const char* text, int position) {
    int run = 0;
    while (position - 1 - run >= 0 && text[position - 1 - run] == '%') ++run;
    return (run % 2) == 1;
}

// Finds the whole markup code around a position, so that it can be treated as one character. Start
// and end are both inclusive; a plain character is its own start and end, and the result is
// kHandedBack.
Result findMarkupToken(const EditorContext&, MarkupTokenRequest& request) {
    const char* text = request.text;
    const int length = request.length;
    const int at = request.position;
    request.start = request.position;
    request.end = request.position;
    if (at >= length) return Code::badMarkup;
    const char c = text[at];
    // Only a percent sign after an even run opens a code; after an odd run it is the second half
    // of "%%" and is handled further down.
    if (c == '%' && !oddPercentRunBefore(text, at)) {
        if (at + 1 >= length) return Code::badMarkup;
        const char next = text[at + 1];
        if (next == '%' || next == 'n') {
            request.end = static_cast<std::uint8_t>(at + 1);
            return kHandedBack;
        }
        if (next == '[' || next == '{') {
            const char close = next == '[' ? ']' : '}';
            // The code reaches to the first matching bracket. If none follows, the loop runs out
            // and the text is answered with badMarkup.
            for (int end = at + 2; end < length; ++end) {
                if (text[end] == close) {
                    request.end = static_cast<std::uint8_t>(end);
                    return kHandedBack;
                }
            }
        }
        return Code::badMarkup;
    }
    // Second character of a two-character code: in "a%n" position 2 gives start 1 and end 2.
    if ((c == '%' || c == 'n') && oddPercentRunBefore(text, at)) {
        request.start = static_cast<std::uint8_t>(at - 1);
        return kHandedBack;
    }
    if (c == ']' || c == '}') {
        // Searches back from a closing bracket for its opening: in "a%[x]" position 4 meets the
        // bracket at 2 with one percent sign before it, so the start is 1.
        for (int back = at - 1; back >= 0; --back) {
            const char b = text[back];
            if ((b == '[' || b == '{') && oddPercentRunBefore(text, back)) {
                request.start = static_cast<std::uint8_t>(back - 1);
                return kHandedBack;
            }
            // Another bracket or percent sign on the way means this bracket closes no code, and it
            // stays a plain character.
            if (b == '[' || b == '{' || b == ']' || b == '}' || b == '%') break;
        }
    }
    return kHandedBack;
}

// The integer part's last digit, or where it would stand.
std::uint8_t lastIntegerDigit(const EditRecord& record) {
    const std::uint8_t start = record.positions[kIntegerPart];
    const std::uint8_t next = nextPartStart(record, kIntegerPart);
    // The last digit is one before the next part; the test for 0 keeps the subtraction from
    // wrapping.
    return start == kNoPosition || next == 0 ? next : static_cast<std::uint8_t>(next - 1);
}

void placeNumberCursor(const EditorContext& context, EditRecord& record) {
    // Bit 0 is a separate switch and is masked out before the comparison: 0xF9 becomes 0xF8, which
    // is -8 as a signed byte.
    const auto mode = static_cast<std::int8_t>(context.definition->cursorMode & 0xFE);
    const std::uint8_t integer =
        record.positions[kIntegerPart] == kNoPosition ? nextPartStart(record, kIntegerPart) : record.positions[kIntegerPart];
    record.cursorPart = kIntegerPart;
    if (mode == -8 || mode == -2 || mode == -10) {
        record.cursorPosition = integer;
        if (mode == -8) record.cursorPresence = kNoCursor;
    } else if (mode == -4) {
        record.cursorPosition = lastIntegerDigit(record);
    } else {
        record.cursorPosition = record.editLength;
        // Searches from the last digit part back to the first, so the cursor goes to the end of
        // the last one typed.
        for (const std::size_t part : {std::size_t{14}, std::size_t{12}, std::size_t{8}, std::size_t{4}, std::size_t{2}}) {
            if (record.positions[part] == kNoPosition) continue;
            const std::uint8_t end = nextPartStart(record, part);
            // When overwriting, the cursor stands on the last digit instead of behind it: a part
            // from 3 to 6 gives 5 rather than 6.
            const bool onLast = hasFlag(context, EditorFlag::overwriteFirst) && end > record.positions[part];
            record.cursorPosition = static_cast<std::uint8_t>(onLast ? end - 1 : end);
            record.cursorPart = static_cast<std::uint8_t>(part);
            return;
        }
        if (record.positions[kUnitPart] != kNoPosition) record.cursorPosition = record.positions[kUnitPart];
        record.cursorPart = kUnitPart;
    }
    const EditorState& state = *context.state;
    if ((context.definition->cursorMode & 1) != 0 && state.cursorPart != kNoCursor && state.cursorOffset >= 0 &&
        state.cursorPart < record.positions.size() && record.positions[state.cursorPart] != kNoPosition) {
        const std::uint8_t start = record.positions[state.cursorPart];
        const std::uint8_t end = nextPartStart(record, state.cursorPart);
        // In the integer part the offset counts from the right, so the cursor keeps its digit when
        // the number grows on the left: with "1234" at 0, offset 1 gives 3 - 1 = 2. Other parts
        // count from their start.
        const int at = state.cursorPart == kIntegerPart ? lastIntegerDigit(record) - state.cursorOffset
                                                        : start + state.cursorOffset;
        // An offset outside the part falls back to the integer start. Taking at least start + 1 as
        // the limit still admits the start of an empty part.
        record.cursorPosition = at >= start && at < std::max<int>(end, start + 1) ? static_cast<std::uint8_t>(at) : integer;
        record.cursorPart = state.cursorPart;
    }
}

void placeTextCursor(const EditorContext& context, EditRecord& record) {
    const auto mode = static_cast<std::int8_t>(context.definition->cursorMode & 0xFE);
    // When overwriting, the end position is the last character, provided there is one behind
    // editableStart; otherwise it is the place behind the text.
    const std::uint8_t behind = hasFlag(context, EditorFlag::overwriteFirst) && record.editLength > record.editableStart
                                    ? static_cast<std::uint8_t>(record.editLength - 1)
                                    : record.editLength;
    record.cursorPosition = mode == -6 || mode == -2 ? behind : record.editableStart;
    if (mode == -8) record.cursorPresence = kNoCursor;
    const EditorState& state = *context.state;
    if ((context.definition->cursorMode & 1) != 0 && state.cursorOffset >= 0) {
        // The remembered offset is limited to the text length, since the text may be shorter than
        // when the offset was stored.
        record.cursorPosition = std::min<std::uint8_t>(static_cast<std::uint8_t>(state.cursorOffset), record.editLength);
    }
}

// Turns the typed number into the record's value and unit. Value and unit are written only after
// success, so a failed conversion leaves the old ones in place.
Result convertEditString(const EditorContext& context) {
    EditRecord* record = recordOf(context);
    if (record == nullptr) return Code::indexRange;
    // Conversion starts at part 2 if present, otherwise at the integer part, and at 0 if both are
    // absent.
    const std::uint8_t from = record->positions[2] != kNoPosition ? record->positions[2] : record->positions[kIntegerPart];
    const std::uint8_t start = from == kNoPosition ? 0 : from;
    NumberValue value{record->value, 0, {}};
    screens::StringToBinaryArgument convert{&value, record->editString.data() + start,
                                            static_cast<std::uint16_t>(record->editLength - start), record->value.unit};
    const Result r = callModule(screens::kFieldModule, kFieldStringToBinary, context.state->field, argumentOf(&convert));
    if (r == kHandedBack) {
        record->value.value = value.value.value;
        record->value.unit = value.value.unit;
        context.state->numericView = value.value.unit;
        return kHandedBack;
    }
    // Only this result on a text without a unit part is handled further; any other is the caller's
    // answer.
    if (r != 4370 || record->positions[kUnitPart] != kNoPosition) return r;
    // No unit typed: the number keeps the session's unit.
    NumberValue shown = value;
    shown.value.unit = context.state->numericView;
    screens::BinaryToStringArgument print{&shown, kNone, record->element, record->editString.data(), &record->positions,
                                          kEditStringRoom};
    // The text is printed anew with the session's unit, which also refreshes the part starts, so
    // that text and positions match the value stored below.
    if (const Result printed =
            callModule(screens::kFieldModule, kFieldBinaryToString, context.state->field, argumentOf(&print));
        isFailure(printed)) {
        return printed;
    }
    // The reported size is limited to the room of the string, which keeps the terminator inside
    // the buffer.
    record->editLength = static_cast<std::uint8_t>(std::min<std::uint16_t>(print.size, kEditStringRoom));
    record->editString[record->editLength] = 0;
    record->value.value = value.value.value;
    record->value.unit = shown.value.unit;
    return kHandedBack;
}

}  // namespace

// Sets cursor position, part and presence for a new edit string. It needs the part starts and
// editLength to be up to date, because the placing functions work from them.
Result editor_prepareCursorService(const EditorContext& context) {
    EditRecord* record = recordOf(context);
    if (record == nullptr) return Code::indexRange;
    if (hasFlag(context, EditorFlag::noShownValue)) record->editFlags |= EditFlag::noCursor;
    // Has to be reset here: the placing functions only ever set kNoCursor and never take it back.
    record->cursorPresence = 0;
    if ((record->editFlags & EditFlag::noCursor) != 0) {
        record->cursorPresence = kNoCursor;
        record->cursorPosition = 0;
        record->cursorPart = kIntegerPart;
        return kDone;
    }
    if (context.definition->valueKind == kTextValue) {
        placeTextCursor(context, *record);
    } else {
        placeNumberCursor(context, *record);
    }
    return kDone;
}

Result editor_convertEditStringService(const EditorContext& context) { return convertEditString(context); }

// The entries are matched by position with the members of EditorServiceTable, so their order must
// follow that declaration.
const EditorServiceTable kEditorServices{
    editor_saveValueCallback, checkLimits,    showError,   modifyText,        getDigitSlot,
    getNumberPart,            findMarkupToken, editor_prepareCursorService, convertEditString,
};

}  // namespace input
