// The number entry subclass's typing keys: digits, unit letters, the sign,
// the decimal point, cursor moves, deletions, the insert/overwrite mode,
// the unit keys and the limit-mark keys. Every key that changes the text
// either succeeds whole or leaves the record as it was (user error 116).

#include <algorithm>
#include <array>
#include <cstring>

#include "input/editing/number_entry_state.h"
#include "paramdb/units/unit.h"
#include "screens/fields/field.h"

namespace input::number_entry {

using namespace kernel;

namespace {

constexpr std::uint8_t kUnitFilterKey = 13;
constexpr std::uint8_t kUnitGetString = 11;
// Unit keys are numbered from this code, and the query carries the offset as one byte: key 281
// asks for index 2.
constexpr std::int16_t kFirstUnitKey = 279;
constexpr Result kTextTooLong = EditorCode::textTooLong;
constexpr Result kNotFound = paramdb::UnitCode::notFound;

// Either the field or the edit string can run out of room. Both codes count as the same user
// mistake, so callers test with this and not against one code.
bool doesNotFit(Result r) { return r == screens::FieldCode::doesNotFit || r == kTextTooLong; }
// modeValues holds the two values editMode may take. The second means overwriting, and modeKey
// switches between them.
bool overwriting(const EditRecord& record) { return record.editMode == record.modeValues[1]; }
std::uint8_t partLength(const EditRecord& record, std::uint8_t part) {
    return static_cast<std::uint8_t>(partEnd(record, part) - partStart(record, part));
}
std::int16_t keyCode(const Session& session) { return session.runtime->lastKey.keyCode; }

// An empty range is done without calling modifyText, so callers may pass the length of an empty
// part.
Result deleteRange(const Session& session, std::uint8_t position, std::uint8_t count, std::uint8_t part) {
    return count == 0 ? kDone : modifyText(session, position, count, "", 0, part);
}

// Moves `count` characters at `position` to the start or behind the end of
// the integer (4) or fraction (8) digits.
Result moveDigits(const Session& session, std::uint8_t target, bool atStart, std::uint8_t position, std::uint8_t count) {
    EditRecord& record = session.record;
    if (position == 0xFF) return NumberCode::noCursorPart;
    if (count == 0xFF) return NumberCode::countTooLarge;
    if (target != Part::integer && target != Part::fraction) return NumberCode::badTarget;
    // Nothing to move (the empty fraction of "12." at the end of the text,
    // where no digit part holds the position) is no failure.
    if (count == 0) return kDone;
    // The caller gives only a position, so the part that loses the digits is looked up here.
    // modifyText needs to know it for the delete.
    DigitSlotRequest slot{position, kNoPart};
    services().getDigitSlot(record.context, slot);
    if (slot.part == kNoPart) return NumberCode::noCursorPart;
    // The characters are copied out first because the delete below closes the gap in the edit
    // string.
    std::array<char, kEditStringRoom> moved{};
    std::memcpy(moved.data(), record.editString.data() + position, count);
    if (const Result r = deleteRange(session, position, count, slot.part); r != kDone) return r;
    // Worked out only after the delete, which may have shifted the target part. A position taken
    // earlier could point to the wrong character.
    const std::uint8_t destination = atStart ? partStart(record, target) : partEnd(record, target);
    return modifyText(session, destination, 0, moved.data(), count, target);
}

// Joins the fraction to the integer and then drops the point: "12.34" first becomes "1234." and
// then "1234". The digits keep their order because they are appended behind the integer's last
// one.
Result removeDecimalPoint(const Session& session) {
    EditRecord& record = session.record;
    if (!isPresent(record, Part::point)) return kDone;
    // A point that is present but has no characters means the part positions contradict each
    // other, so it is reported and not treated as done.
    if (partLength(record, Part::point) == 0) return NumberCode::emptyPoint;
    if (isPresent(record, Part::fraction)) {
        const Result r = moveDigits(session, Part::integer, false, record.positions[Part::fraction],
                                    partLength(record, Part::fraction));
        if (r != kDone) return r;
    }
    // The point's position is read again here, since the digits just inserted in front of it have
    // pushed it to the right.
    if (const Result r = deleteRange(session, record.positions[Part::point], partLength(record, Part::point), Part::point);
        r != kDone) {
        return r;
    }
    // The fraction loses its position together with the point, so that later calls find neither
    // part present.
    record.positions[Part::point] = kNoPosition;
    record.positions[Part::fraction] = kNoPosition;
    return kDone;
}

// Deletes the exponent's mark and sign but keeps its digits, which are appended to the fraction,
// or to the integer when there is no fraction: "1.5E+03" becomes "1.503".
Result removeExponent(const Session& session) {
    EditRecord& record = session.record;
    if (!isPresent(record, Part::exponentMark)) return kDone;
    if (partLength(record, Part::exponentMark) == 0) return NumberCode::emptyExponentMark;
    // The mark and sign go before the digits move, and each position is read from the record at
    // its turn because the previous delete may have shifted it.
    for (const std::uint8_t part : {Part::exponentMark, Part::exponentSign}) {
        if (!isPresent(record, part)) continue;
        if (const Result r = deleteRange(session, record.positions[part], partLength(record, part), part); r != kDone) {
            return r;
        }
        record.positions[part] = kNoPosition;
    }
    if (isPresent(record, Part::exponent)) {
        const std::uint8_t target = isPresent(record, Part::fraction) ? Part::fraction : Part::integer;
        const Result r =
            moveDigits(session, target, false, record.positions[Part::exponent], partLength(record, Part::exponent));
        if (r != kDone) return r;
        record.positions[Part::exponent] = kNoPosition;
    }
    return kDone;
}

// Ends a key that failed inside an action: outcome 5 goes to the machine first, and a failure of
// the machine itself takes precedence over the one passed in. Lack of room is answered as user
// error 116, other failures unchanged. The record is not restored here.
Result failTyping(const Session& session, Result failure) {
    if (const Result r = feedOutcome(session, 5); r != kDone) return r;
    return doesNotFit(failure) ? Result{UserError::tooLong} : failure;
}

// Inserts the view's decimal point (and a 0 in front of an empty number).
Result insertPoint(const Session& session) {
    EditRecord& record = session.record;
    // With no integer digit a 0 is put in front, so the point key on an empty number gives "0."
    // and not a bare point.
    if (partLength(record, Part::integer) == 0) {
        if (const Result r = modifyText(session, partStart(record, Part::integer), 0, "0", 1, Part::integer); r != kDone) {
            return r;
        }
    }
    // The fraction gets its position even without digits, because decimalKey puts the cursor into
    // it right afterwards.
    if (!isPresent(record, Part::fraction)) record.positions[Part::fraction] = partStart(record, Part::fraction);
    std::array<char, 255> point{};
    std::uint8_t length = 0;
    if (const Result r = copyViewText(session.keys().viewTexts[ViewText::point], point.data(), 254, length); r != kDone) {
        return r;
    }
    // The view may have an empty text for the point. Then nothing is inserted and the key still
    // succeeds.
    return length == 0 ? kDone : modifyText(session, partStart(record, Part::point), 0, point.data(), length, Part::point);
}

// The point key's work by the cursor's part; `addPoint` when the point is
// still to be inserted.
Result movePointDigits(const Session& session, bool& addPoint) {
    EditRecord& record = session.record;
    const std::uint8_t c = record.cursorPosition;
    const std::uint8_t part = record.cursorPart;
    const std::uint8_t s = partStart(record, part);
    const std::uint8_t l = partLength(record, part);
    const bool hasPoint = partLength(record, Part::point) != 0;
    addPoint = true;
    switch (part) {
    case Part::sign:
        // In insert mode the digits stay where they are and the point is added behind the integer.
        // In overwrite mode the sign is replaced: "-12" loses its sign, both digits move to the
        // fraction, and insertPoint makes it "0.12".
        if (!overwriting(record)) return kDone;
        if (const Result r = deleteRange(session, s, l, Part::sign); r != kDone) return r;
        record.positions[Part::sign] = kNoPosition;
        return moveDigits(session, Part::fraction, true, partStart(record, Part::integer),
                          partLength(record, Part::integer));
    case Part::integer: {
        // Counts the characters from the cursor to the end of the integer, which are those that
        // end up behind the point.
        int right = s + l - c;
        if (right == 0) {
            if (overwriting(record) && hasPoint) addPoint = false;
            // Behind the last integer digit without a point, the exponent is what overwriting
            // meets next. It is removed, and addPoint stays true so that decimalKey still inserts
            // the point.
            if (overwriting(record) && !hasPoint) return removeExponent(session);
            return kDone;
        }
        // With the cursor on the 2 of "123", insert mode moves "23" and gives "1.23". Overwrite
        // mode deletes the 2 first, lowers the count from 2 to 1 and gives "1.3".
        if (overwriting(record)) {
            std::uint8_t start = c, end = c;
            if (const Result r = markupToken(session, c, start, end); r != kDone) return r;
            if (const Result r = deleteRange(session, start, static_cast<std::uint8_t>(end - start + 1), part); r != kDone) {
                return r;
            }
            right -= end - start + 1;
        }
        return right > 0 ? moveDigits(session, Part::fraction, true, c, static_cast<std::uint8_t>(right)) : kDone;
    }
    case Part::fraction: {
        if (c == s + l && overwriting(record)) {
            if (const Result r = removeExponent(session); r != kDone) return r;
        } else if (overwriting(record) && c < s + l) {
            std::uint8_t start = c, end = c;
            if (const Result r = markupToken(session, c, start, end); r != kDone) return r;
            if (const Result r = deleteRange(session, start, static_cast<std::uint8_t>(end - start + 1), part); r != kDone) {
                return r;
            }
        }
        // Only the digits left of the cursor join the integer, which moves the existing point to
        // the cursor: "1.234" with the cursor on the 3 becomes "12.34". The delete above begins at
        // the cursor's token, so in overwrite mode the same key gives "12.4".
        return moveDigits(session, Part::integer, false, s, static_cast<std::uint8_t>(c - s));
    }
    case Part::exponentSign:
    case Part::exponent:
    case Part::unit:
        // From the exponent or the unit no digits move. The point is added if there is none, and
        // otherwise the key only takes the cursor to the fraction.
        addPoint = !hasPoint;
        return kDone;
    default:
        return NumberCode::noCursorPart;
    }
}

// Writes the unit's string into the unit part.
Result rewriteUnit(const Session& session, std::int16_t unit) {
    EditRecord& record = session.record;
    std::array<char, paramdb::kUnitStringCharacters + 1> text{};
    char* destination = text.data();
    // The service receives the address of the pointer, not of the buffer, so the pointer needs a
    // variable of its own.
    if (const Result r = callRegistered({paramdb::kUnitModule, kUnitGetString}, unit, argumentOf(&destination));
        isFailure(r)) {
        return r;
    }
    const auto length = static_cast<std::uint8_t>(std::strlen(text.data()));
    const Result r = modifyText(session, partStart(record, Part::unit), partLength(record, Part::unit), text.data(),
                                length, Part::unit);
    // The new unit may be shorter than the old one, which could leave the cursor behind the end of
    // the text.
    record.cursorPosition = std::min(record.cursorPosition, record.editLength);
    return r;
}

Result showEditString(const Session& session) {
    return session.inField() ? editor_writeEditString(session.record.context) : kDone;
}

Result switchFieldUnit(const Session& session, std::int16_t unit) {
    if (!session.inField()) return kDone;
    screens::SwitchUnitArgument argument{0, unit};
    const Result r = callField(session, FieldSlot::switchUnit, argumentOf(&argument));
    // Callers compare with kDone, so an answer that is neither kDone nor a failure must be folded
    // into it here.
    return isFailure(r) ? r : kDone;
}

// In roll mode a unit key converts the value and prints it anew.
Result convertToUnit(const Session& session, std::int16_t unit, const Snapshot& before) {
    EditRecord& record = session.record;
    NumberData value = record.value.value;
    bool valid = true;
    if (const Result r = convertUnit(record.value.unit, unit, record.value.type, value, valid); r != kDone) return r;
    // The conversion itself can succeed and still give a number that is not valid. That is
    // answered with user error 105 before the field's unit or the text is touched.
    if (!valid) return failTyping(session, UserError::overflowAborted);
    if (const Result r = switchFieldUnit(session, unit); r != kDone) return r;
    NumberValueItem converted = record.value;
    converted.value = value;
    converted.unit = unit;
    const Result printed = printValue(session, converted);
    if (printed == NumviewCode::cannotShow || printed == 4355) return undoWithUserError(session, before, true);
    if (isFailure(printed)) return printed;
    if (const Result fits = checkFieldSize(session); fits != kDone) {
        return doesNotFit(fits) ? undoWithUserError(session, before, true) : fits;
    }
    // Value and unit change together and last, so none of the early returns above leaves a new
    // number with the old unit.
    record.value = converted;
    return kDone;
}

}  // namespace

// Deletes the token under the cursor, or at the end of a part deals with what follows it. Success
// is answered with kHandedBack, so callers have to test with isFailure and not compare with kDone.
Result deleteAtCursor(const Session& session) {
    EditRecord& record = session.record;
    const std::uint8_t part = record.cursorPart;
    const std::uint8_t start = partStart(record, part);
    const std::uint8_t end = partEnd(record, part);
    if (record.cursorPosition < end) {
        std::uint8_t tokenStart = record.cursorPosition, tokenEnd = record.cursorPosition;
        if (const Result r = markupToken(session, record.cursorPosition, tokenStart, tokenEnd); r != kDone) return r;
        const auto count = static_cast<std::uint8_t>(tokenEnd - tokenStart + 1);
        // One token of several is deleted and the part stays. The branches below handle a token
        // that fills its whole part.
        if (count < end - start) {
            if (const Result r = deleteRange(session, tokenStart, count, part); r != kDone) return r;
        } else if (part == Part::sign || part == Part::exponentSign) {
            if (const Result r = deleteRange(session, start, count, part); r != kDone) return r;
            record.positions[part] = kNoPosition;
            record.cursorPart = static_cast<std::uint8_t>(part + 2);
            record.cursorPosition = partStart(record, record.cursorPart);
        } else if (part == Part::integer || part == Part::fraction || part == Part::exponent || part == Part::unit) {
            if (const Result r = deleteRange(session, start, count, part); r != kDone) return r;
        }
    } else {
        std::uint8_t next = kNoPart;
        // Parts have even numbers, so odd ones are skipped, and the search ends behind the unit
        // (16).
        for (std::uint8_t p = static_cast<std::uint8_t>(part + 1); p < 18; ++p) {
            if (p % 2 == 0 && isPresent(record, p)) {
                next = p;
                break;
            }
        }
        // Deleting in front of the point or the exponent mark joins the digits on both sides. In
        // front of the unit nothing is deleted and the cursor only moves into it.
        if (next == Part::point) {
            if (const Result r = removeDecimalPoint(session); r != kDone) return r;
        } else if (next == Part::exponentMark) {
            if (const Result r = removeExponent(session); r != kDone) return r;
        } else if (next == Part::unit) {
            record.cursorPosition = partStart(record, Part::unit);
            record.cursorPart = Part::unit;
        }
    }
    record.editFlags |= NumberFlag::movedByDelete;
    return kHandedBack;
}

// Works out the cursor's next place to the left and leaves the record alone; the caller stores it.
// At the far left both outputs equal the present cursor, which is how callers notice that nothing
// moved.
Result cursorLeft(const Session& session, std::uint8_t& position, std::uint8_t& part) {
    const EditRecord& record = session.record;
    if (record.cursorPresence == kNoCursor) return NumberCode::noCursorPart;
    position = record.cursorPosition;
    part = record.cursorPart;
    if (position > partStart(record, part)) {
        std::uint8_t at = static_cast<std::uint8_t>(position - 1);
        // The cursor does not stop on a thousands separator: in "1,234" it goes from the 2 at
        // position 2 straight to the 1 at position 0.
        if (at > 0 && record.editString[at] == ',') --at;
        std::uint8_t end = at;
        if (const Result r = markupToken(session, at, position, end); r != kDone) return r;
        return kHandedBack;
    }
    const std::uint8_t previous = previousDigitPart(record, part);
    if (previous == kNoPart) return kHandedBack;
    const std::uint8_t end = partEnd(record, previous);
    const bool empty = end == partStart(record, previous);
    part = previous;
    if (empty) {
        position = end;
    } else if (previous == Part::sign || previous == Part::exponentSign) {
        std::uint8_t last = static_cast<std::uint8_t>(end - 1);
        if (const Result r = markupToken(session, last, position, last); r != kDone) return r;
    } else {
        // While typing, the cursor may stand behind the last digit; in roll mode it must stand on
        // one. Entering "12" at position 0 from the right gives 2 when typing and 1 when rolling.
        position = session.keys().rollMode != 0 ? static_cast<std::uint8_t>(end - 1) : end;
    }
    return kHandedBack;
}

Result cursorRight(const Session& session, std::uint8_t& position, std::uint8_t& part) {
    const EditRecord& record = session.record;
    if (record.cursorPresence == kNoCursor) return NumberCode::noCursorPart;
    position = record.cursorPosition;
    part = record.cursorPart;
    const std::uint8_t end = partEnd(record, part);
    // In roll mode the last digit is the rightmost place of a part, so a move from there goes on
    // to the next part and not behind the digit.
    const bool onLastWhileRolling = session.keys().rollMode != 0 && position + 1 == end;
    if (position < end && !onLastWhileRolling) {
        std::uint8_t start = position, last = position;
        if (const Result r = markupToken(session, position, start, last); r != kDone) return r;
        // Past the last token of a sign the cursor goes to the digits that follow; past the last
        // token of another part it stops behind it, ready to append.
        if (last + 1 >= end) {
            if (part == Part::sign || part == Part::exponentSign) {
                part = static_cast<std::uint8_t>(part + 2);
                position = partStart(record, part);
            } else {
                position = end;
            }
            return kHandedBack;
        }
        position = static_cast<std::uint8_t>(last + 1);
        // Mirrors cursorLeft: from the 1 of "1,234" the cursor skips the separator and lands on
        // the 2.
        if (record.editString[position] == ',') ++position;
        return kHandedBack;
    }
    const std::uint8_t next = nextDigitPart(session, part);
    if (next != kNoPart) {
        part = next;
        position = partStart(record, next);
    }
    return kHandedBack;
}

Result normalKey(const Session& session) {
    EditRecord& record = session.record;
    const auto character = static_cast<char>(keyCode(session) & 0xFF);
    const std::array<char, 2> characters{character, character};
    // A percent sign is entered as "%%", and the cursor moves on by both characters.
    const std::uint8_t count = character == '%' ? 2 : 1;
    // At the end of a part there is nothing to overwrite. The test also matters because
    // deleteAtCursor would there remove the following point or exponent.
    if (overwriting(record) && record.cursorPosition < partEnd(record, record.cursorPart)) {
        if (const Result r = deleteAtCursor(session); isFailure(r)) return failTyping(session, r);
    }
    // Characters never go into a sign part. In insert mode a digit typed on the sign is put in
    // front of the first digit behind it.
    if (record.cursorPart == Part::sign || record.cursorPart == Part::exponentSign) {
        record.cursorPart = static_cast<std::uint8_t>(record.cursorPart + 2);
        record.cursorPosition = partStart(record, record.cursorPart);
    }
    const Result r = modifyText(session, record.cursorPosition, 0, characters.data(), count, record.cursorPart);
    if (r != kDone) return failTyping(session, r);
    record.cursorPosition = static_cast<std::uint8_t>(record.cursorPosition + count);
    // If the cursor now stands on a separator it moves past it, so that the next digit goes behind
    // the separator.
    if (record.cursorPart == Part::integer && record.editString[record.cursorPosition] == ',') ++record.cursorPosition;
    record.editFlags |= EditFlag::changed | EditFlag::stringChanged;
    return feedOutcome(session, 0);
}

// Clears the old unit and puts the cursor there, but does not insert the typed letter. It answers
// kHandedBack and not kDone after the machine has taken outcome 0.
Result unitByCharacter(const Session& session) {
    EditRecord& record = session.record;
    if ((session.keyOptions() & KeyOption::units) == 0) return failTyping(session, UserError::undefinedKey);
    const std::uint8_t length = partLength(record, Part::unit);
    if (const Result r = deleteRange(session, partStart(record, Part::unit), length, Part::unit); r != kDone) {
        return failTyping(session, r);
    }
    record.cursorPosition = partStart(record, Part::unit);
    record.cursorPart = Part::unit;
    if (const Result r = feedOutcome(session, 0); r != kDone) return r;
    return kHandedBack;
}

Result signKey(const Session& session) {
    EditRecord& record = session.record;
    const Snapshot before = takeSnapshot(record);
    // The resting state the key came from decides which sign is meant. From the unit it is the
    // exponent's sign if there is an exponent mark, otherwise the number's.
    const std::uint16_t came = session.runtime->machine.remembered;
    const bool exponent = came == NumberRest::exponentSign || came == NumberRest::exponent ||
                          (came == NumberRest::unit && partLength(record, Part::exponentMark) != 0);
    const std::uint8_t part = exponent ? Part::exponentSign : Part::sign;
    const auto& texts = session.keys().viewTexts;
    const std::uint8_t start = partStart(record, part);
    const std::uint8_t old = partLength(record, part);
    // '-' and '+' set the sign outright. Other key codes toggle it: no sign or a plus becomes
    // minus, and a minus becomes plus.
    const bool minus = keyCode(session) == '-' ||
                       (keyCode(session) != '+' && (old == 0 || record.editString[start] != '-'));
    // Each minus text follows its plus text, so adding 1 selects it: 0 or 1 for the number, 2 or 3
    // for the exponent.
    const std::int16_t text = texts[(exponent ? ViewText::exponentPlus : ViewText::mantissaPlus) + (minus ? 1 : 0)];
    std::array<char, 20> sign{};
    std::uint8_t length = 0;
    if (const Result r = copyViewText(text, sign.data(), 19, length); r != kDone) return r;
    // When there is no sign and the view's plus text is empty, nothing changes, and the number is
    // not marked as changed.
    if (old != 0 || length != 0) {
        const Result r = modifyText(session, start, old, sign.data(), length, part);
        if (doesNotFit(r)) return undoWithUserError(session, before, true);
        if (r != kDone) return r;
        record.editFlags |= EditFlag::changed | EditFlag::stringChanged;
        if (record.cursorPart == Part::sign || record.cursorPart == Part::exponentSign) {
            record.cursorPart = static_cast<std::uint8_t>(record.cursorPart + 2);
            record.cursorPosition = partStart(record, record.cursorPart);
        } else if (record.cursorPosition >= start) {
            record.cursorPosition = static_cast<std::uint8_t>(record.cursorPosition + length - old);
        }
    }
    return feedOutcome(session, 0);
}

Result decimalKey(const Session& session) {
    EditRecord& record = session.record;
    const Snapshot before = takeSnapshot(record);
    // Taken before the digits move. A point that already exists is relocated by moving digits
    // across it, so a second one must not be inserted.
    const bool pointEmpty = partLength(record, Part::point) == 0;
    bool addPoint = true;
    Result r = movePointDigits(session, addPoint);
    if (r == kDone && addPoint && pointEmpty) r = insertPoint(session);
    if (doesNotFit(r)) return undoWithUserError(session, before, true);
    if (r != kDone) return r;
    // Wherever the key was pressed, typing goes on with the first digit behind the point.
    record.cursorPosition = partStart(record, Part::fraction);
    record.cursorPart = Part::fraction;
    record.editFlags |= EditFlag::changed | EditFlag::stringChanged;
    return feedOutcome(session, 0);
}

Result moveKey(const Session& session) {
    EditRecord& record = session.record;
    if (session.definitionHas(EditorFlag::noShownValue) || record.cursorPresence == kNoCursor) {
        return feedOutcome(session, 0);
    }
    const std::uint8_t part = record.cursorPart;
    // The cursor may only stand in a present part that can be edited. The lead, the point and the
    // exponent mark are ruled out, as are odd numbers.
    if (!isPresent(record, part) || part % 2 != 0 || part < Part::sign || part > Part::unit || part == Part::point ||
        part == Part::exponentMark) {
        return NumberCode::noPart;
    }
    std::uint8_t position = record.cursorPosition;
    std::uint8_t to = part;
    // Codes 259 and 260 jump to the start of the previous or next part, 287 goes one token left,
    // and the remaining codes go one token right.
    switch (keyCode(session)) {
    case 259:
    case 260: {
        const std::uint8_t found = keyCode(session) == 259 ? previousDigitPart(record, part) : nextDigitPart(session, part);
        if (found != kNoPart) {
            to = found;
            position = partStart(record, found);
        }
        break;
    }
    case 287:
        if (const Result r = cursorLeft(session, position, to); isFailure(r)) return r;
        break;
    default:
        if (const Result r = cursorRight(session, position, to); isFailure(r)) return r;
        break;
    }
    // At either end of the number the move changes nothing. The key is then refused, with outcome
    // 5 for the machine.
    if (position == record.cursorPosition && to == part) {
        if (const Result r = feedOutcome(session, 5); r != kDone) return r;
        return kRefusedWithUserError;
    }
    record.cursorPosition = position;
    record.cursorPart = to;
    return feedOutcome(session, cursorOutcome(to));
}

Result modeKey(const Session& session) {
    EditRecord& record = session.record;
    // A mode that is neither of the two values also ends up as the first one.
    record.editMode = record.editMode == record.modeValues[0] ? record.modeValues[1] : record.modeValues[0];
    return feedOutcome(session, 0);
}

Result deleteKey(const Session& session) {
    EditRecord& record = session.record;
    const bool shown = !session.definitionHas(EditorFlag::noShownValue);
    if (shown) {
        const Snapshot before = takeSnapshot(record);
        Result r = kDone;
        switch (keyCode(session)) {
        case 256: {
            std::uint8_t position = 0, part = 0;
            // Noted before the cursor moves. From the start of the unit, key 256 only steps back
            // into the number and deletes nothing, so leaving the unit does not cost a digit.
            const bool atUnit = record.cursorPart == Part::unit && record.cursorPosition == partStart(record, Part::unit);
            r = cursorLeft(session, position, part);
            const bool moved = position != record.cursorPosition || part != record.cursorPart;
            if (isFailure(r) || !moved) break;
            record.cursorPosition = position;
            record.cursorPart = part;
            if (!atUnit) r = deleteAtCursor(session);
            break;
        }
        case 258: r = deleteAtCursor(session); break;
        case 276: {
            const std::uint8_t first = firstDigitPart(record);
            if (first != kNoPart) r = clearNumber(session, partStart(record, first), record.editLength);
            record.cursorPosition = partStart(record, Part::integer);
            record.cursorPart = Part::integer;
            // The cursor stays in front of this 0, so in overwrite mode the first digit typed
            // replaces it.
            if (r == kDone && (session.keyOptions() & KeyOption::clearToZero) != 0) {
                r = modifyText(session, record.cursorPosition, 0, "0", 1, Part::integer);
                if (doesNotFit(r)) return failTyping(session, r);
            }
            break;
        }
        default: break;
        }
        if (r == kTextTooLong) return undoWithUserError(session, before, true);
        if (isFailure(r)) return r;
        // The cursor does not stay in an emptied unit but goes behind the last character of the
        // part before it.
        if (record.cursorPart == Part::unit && partLength(record, Part::unit) == 0) {
            const std::uint8_t previous = previousDigitPart(record, Part::unit);
            if (previous != kNoPart) {
                record.cursorPart = previous;
                record.cursorPosition = partEnd(record, previous);
            }
        }
        record.editFlags |= EditFlag::changed | EditFlag::stringChanged;
    }
    // The delete may have taken the cursor into another part, so the resting state is chosen from
    // where it stands now.
    return feedOutcome(session, cursorOutcome(record.cursorPart));
}

Result unitKey(const Session& session) {
    EditRecord& record = session.record;
    const Snapshot before = takeSnapshot(record);
    KeyData& keys = session.keys();
    paramdb::UnitKeyQuery query{static_cast<std::uint8_t>(keyCode(session) - kFirstUnitKey), kNone};
    Result answer = kDone;
    if ((session.keyOptions() & KeyOption::units) != 0 && keys.unitKeyUnit != kNone) {
        answer = callRegistered({paramdb::kUnitModule, kUnitFilterKey}, keys.unitKeyUnit, argumentOf(&query));
    }
    // Without the units option or a unit to ask with, the answer is still kDone and the key is
    // refused just as when no unit is found. Only kHandedBack means that query.unit was filled in.
    if (answer == kDone || answer == kNotFound) return failTyping(session, UserError::inputNotAllowed);
    if (answer != kHandedBack) return answer;
    const std::int16_t unit = query.unit;
    const bool rolling = keys.rollMode != 0;
    Result r = kDone;
    // While typing, the number keeps its digits and only the unit is exchanged: 5 stays 5 in the
    // new unit. Roll mode converts the value instead.
    if (!rolling) {
        r = rewriteUnit(session, unit);
        if (doesNotFit(r)) return undoWithUserError(session, before, true);
        if (r == kDone && unit != record.value.unit) r = switchFieldUnit(session, unit);
        if (r == kDone) r = showEditString(session);
        if (r == kDone && unit != record.value.unit) {
            record.editFlags |= EditFlag::changed;
            // Set last, because the comparisons above need the old unit to decide whether the
            // field must switch.
            record.value.unit = unit;
        }
    } else if (unit != record.value.unit) {
        r = convertToUnit(session, unit, before);
        if (r != kDone) return r;
    }
    if (r != kDone) return r;
    // Compared with the snapshot, since record.value.unit already holds the new unit. A cursor in
    // the unit part goes behind the new text, whose length may differ.
    if (unit != before.value.unit && record.cursorPart == Part::unit) record.cursorPosition = partEnd(record, Part::unit);
    return feedOutcome(session, 0);
}

Result limitMarkKey(const Session& session) {
    EditRecord& record = session.record;
    constexpr std::array<std::uint8_t, 4> kMarks{0x00, 0x18, 0x08, 0x10};
    // Keys 266 to 269 select the entries 0 to 3, and codes outside that range are clamped to the
    // nearest end.
    const std::uint8_t marks = kMarks[static_cast<std::size_t>(std::clamp(keyCode(session) - 266, 0, 3))];
    // Pressing the key for marks already set changes nothing, so there is no reprint, no save and
    // no changed flag.
    if ((record.value.status & 0x18) != marks) {
        // Only the two mark bits are exchanged: status 0x09 with key 267 becomes 0x01 | 0x18 =
        // 0x19.
        record.value.status = static_cast<std::uint8_t>((record.value.status & ~0x18) | marks);
        record.editFlags |= EditFlag::changed;
        if (const Result r = redisplay(session, true, true); r != kDone) return r;
        // With saveEachStep in roll mode, a changed mark is saved at once like a step. The reprint
        // comes first, so a value that cannot be shown is not saved.
        if (session.keys().rollMode != 0 && (session.stepOptions() & StepOption::saveEachStep) != 0) {
            if (const Result r = services().saveValue(record.context); r != kDone) return r;
        }
    }
    return feedOutcome(session, 0);
}

}  // namespace input::number_entry
