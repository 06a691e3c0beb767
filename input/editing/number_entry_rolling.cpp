// Stepping a number with the knob and the step keys: the roll takes or
// drops what was typed, finds the digit under the cursor, adds the count
// times the step, keeps the value within its limits, prints it with the
// cursor on the digit of the same weight and, where the instance asks,
// saves every step.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "input/editing/number_entry_state.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/units/unit.h"
#include "screens/fields/field.h"

namespace input::number_entry {

using namespace kernel;

namespace {

// Turns a roll of the knob or a step key into a new value in the edit record. prepareRoll settles
// typed text and calls computeStep when the step no longer belongs to the digit under the cursor;
// rollKey then brings limits and step into the value's unit, adds, checks, prints and saves where
// asked. The two halves share StepData: digitOffset and lastCursor, left by computeStep, let the
// reprint find the same digit again. A snapshot taken before the step lets a refused or
// unprintable value be taken back. deleteKeyRoll clears the number for one key and hands other
// keys to deleteKey.
constexpr std::uint8_t kGetValue = 26;
constexpr std::uint8_t kUnitConvertRelative = 9;
constexpr std::uint8_t kUnitString = 11;
constexpr std::int16_t kStepUp = 263;
constexpr std::int16_t kStepDown = 264;
// Fraction of one step below which a real sum counts as 0, so that rounding remains of binary
// arithmetic do not show up as a tiny number.
constexpr double kZeroRest = 2.84e-14;
// Held in 64 bits so that the comparisons in addStep run in 64 bits too.
constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();

// After a step these answers undo the whole step, while readZero turns them into a syntax error.
bool isUnprintable(Result r) { return r == NumviewCode::cannotShow || r == 4355; }
// Contains both codes of isUnprintable and adds further ones; takeTyped folds them all into a
// single syntax error for the user.
bool isSyntaxError(Result r) { return r == NumviewCode::cannotShow || r == 4355 || (r >= 4360 && r <= 4363) || r == 4370; }

// An answer other than kDone from feedOutcome takes precedence and hides the overflow; the caller
// sees overflowAborted only when feedOutcome went through.
Result abortOverflow(const Session& session) {
    if (const Result r = feedOutcome(session, 5); r != kDone) return r;
    return UserError::overflowAborted;
}

// Same precedence as in abortOverflow, but with the caller's own answer. It restores nothing, so a
// caller that has changed the record must put it back first.
Result refuse(const Session& session, Result answer) {
    if (const Result r = feedOutcome(session, 5); r != kDone) return r;
    return answer;
}

// The number 0 in the value's unit, as the text "0 <unit>" reads.
Result readZero(const Session& session) {
    EditRecord& record = session.record;
    std::array<char, 16> text{'0', ' '};
    // A negative unit has no text: the string then stays "0 " with length 2, because the rest of
    // the array is zero.
    if (record.value.unit >= 0) {
        char* destination = text.data() + 2;
        const Result r = callRegistered({paramdb::kUnitModule, kUnitString}, record.value.unit, argumentOf(&destination));
        if (isFailure(r)) return r;
    }
    // Starts as a copy of the value so that the conversion knows its type and unit. The record
    // itself is written only after the conversion has succeeded.
    NumberValue zero{record.value, 0, {}};
    screens::StringToBinaryArgument convert{&zero, text.data(), static_cast<std::uint16_t>(std::strlen(text.data())),
                                            session.keys().unit};
    const Result r = callField(session, FieldSlot::stringToBinary, argumentOf(&convert));
    // kHandedBack is the answer that lets the converted 0 through; every other answer leaves
    // record.value as it was.
    if (r != kHandedBack) return r == 4360 || r == 4370 || isUnprintable(r) ? Result{UserError::syntax} : r;
    record.value.value = zero.value.value;
    record.value.unit = zero.value.unit;
    return kDone;
}

// The limit check of a typed or rolled value: a correction is taken.
Result checkTaking(const Session& session) {
    EditRecord& record = session.record;
    const Result r = services().checkLimits(record.context, record);
    if (r == kDone || r == kHandedBack) return kDone;
    // With 120 the check has left a usable value in record.corrected. Only the number is taken
    // over; type and unit stay.
    if (r == 120) {
        record.value.value = record.corrected.value;
        return kDone;
    }
    return r;
}

// Takes what was typed as the value before the first step.
Result takeTyped(const Session& session) {
    EditRecord& record = session.record;
    const std::uint8_t part = record.cursorPart;
    const int length = partEnd(record, part) - partStart(record, part);
    // The cursor is remembered as a distance from the start of its part, because printing may
    // shift the part. A cursor behind the last character counts as on it: part 2 to 5, cursor 5
    // gives min(3, 2) = 2.
    const int offset = length == 0 ? 0 : std::clamp<int>(record.cursorPosition - partStart(record, part), 0, length - 1);
    // Set before the check, since stringChanged tells it to convert the text instead of using the
    // stored value.
    record.editFlags |= EditFlag::rollStep | EditFlag::stringChanged;
    Result checked = checkTaking(session);
    // Text without a readable number counts as 0 only where the clearToZero option asks for it;
    // otherwise the syntax error stands.
    if (checked == UserError::syntax && (session.keyOptions() & KeyOption::clearToZero) != 0) {
        checked = readZero(session);
        if (checked == kDone) {
            // The 0 is checked as it stands: converting the text again would
            // find no number in it a second time.
            record.editFlags |= EditFlag::rollStep;
            record.editFlags &= ~EditFlag::stringChanged;
            checked = checkTaking(session);
        }
    }
    if (checked != kDone) return refuse(session, checked);
    if (const Result r = printValue(session, record.value); isFailure(r)) return r;
    const int newLength = partEnd(record, part) - partStart(record, part);
    // A part that became shorter holds the cursor on its last character, and an empty one at its
    // start. With offset 2 and a new part from 1 to 5 the cursor lands on 3.
    record.cursorPosition = static_cast<std::uint8_t>(partStart(record, part) + std::min(offset, std::max(newLength - 1, 0)));
    // The freshly printed text is read once more. Only kHandedBack clears stringChanged, so the
    // roll goes on from a value that its text can reproduce.
    const Result converted = services().convertEditString(record.context);
    if (converted == kHandedBack) {
        record.editFlags &= ~EditFlag::stringChanged;
        return kDone;
    }
    return refuse(session, isSyntaxError(converted) ? Result{UserError::syntax} : converted);
}

// Drops what was typed: the value is the parameter's again.
Result dropTyped(const Session& session) {
    EditRecord& record = session.record;
    // The parameter is read straight into record.value.value, in the type and unit the value
    // already has, so neither of them needs adjusting afterwards.
    ParameterReadAccess read{record.value.type, record.value.unit, record.element, sizeof(NumberData), 0, 0, 0,
                             &record.value.value};
    const Result r = callRegistered({1, kGetValue}, record.parameter, argumentOf(&read));
    if (isFailure(r)) return r;
    // With changedFromStart the value counts as changed even though it was just read back from the
    // parameter.
    if ((session.stepOptions() & StepOption::changedFromStart) != 0) {
        record.editFlags |= EditFlag::changed;
    } else {
        record.editFlags &= ~EditFlag::changed;
    }
    record.editFlags &= ~EditFlag::stringChanged;
    return kDone;
}

// Signed number of steps for the last key. The knob delivers its count in keyCode, a step key
// gives 1 or -1, and any other key gives 0, which rollKey treats as no step.
std::int32_t rollCount(const Session& session) {
    const KeyEvent& key = session.runtime->lastKey;
    const bool inverted = (session.stepOptions() & StepOption::inverted) != 0;
    std::int32_t count = 0;
    if (key.keyGroup == KeyGroup::roll) {
        const std::int32_t most = session.instance->maxRollCount;
        // The limit holds in both directions: with most = 5 a keyCode of -8 gives -5, and 5 when
        // inverted. maxRollCount must not be negative, since std::clamp needs its lower bound not
        // above its upper one.
        count = std::clamp<std::int32_t>(inverted ? -std::int32_t{key.keyCode} : key.keyCode, -most, most);
    } else {
        count = key.keyCode == kStepUp ? 1 : key.keyCode == kStepDown ? -1 : 0;
        if (inverted) count = -count;
    }
    return count;
}

// Works on a copy, so a failed or overflowing conversion leaves the item with its old value and
// unit together. Overflow is reported as kDone with valid false, so callers have to look at both.
Result convertItem(NumberValueItem& item, std::int16_t unit, std::uint8_t type, bool& valid) {
    NumberData value = item.value;
    if (const Result r = convertUnit(item.unit, unit, type, value, valid); r != kDone) return r;
    if (!valid) return kDone;
    item.value = value;
    item.unit = unit;
    return kDone;
}

// The limits and the step in the value's unit; false when a conversion overflowed.
Result bringIntoValueUnit(const Session& session, bool& valid) {
    EditRecord& record = session.record;
    LimitRecord& limits = *record.limits;
    StepData& steps = *session.steps();
    const std::uint8_t type = record.value.type;
    valid = true;
    // A relative step depends on the current value, so it is worked out again for each roll. It
    // starts from steps.step and not from steps.current, which keeps earlier results from adding
    // up.
    if ((session.stepOptions() & StepOption::relativeStep) != 0 && steps.step.unit != record.value.unit) {
        NumberData converted{};
        paramdb::UnitRelativeConversion relative{record.value.unit, record.value.unit, type, type, type,
                                                 &record.value.value, &steps.step.value, &converted, 1};
        const Result r =
            callRegistered({paramdb::kUnitModule, kUnitConvertRelative}, steps.step.unit, argumentOf(&relative));
        if (isFailure(r)) return r;
        if (relative.status == 0) {
            valid = false;
            return kDone;
        }
        steps.current = steps.step;
        steps.current.value = converted;
        // Now that the units agree, the plain conversion of the step at the end is skipped.
        steps.current.unit = record.value.unit;
    }
    for (NumberValueItem* limit : {&limits.upper, &limits.lower}) {
        // The limits are converted in place and keep their new unit, so a further roll in the same
        // unit finds nothing to do. A limit without a unit is used as it is.
        if (limit->unit == kNone || limit->unit == record.value.unit) continue;
        limit->type = type;
        if (const Result r = convertItem(*limit, record.value.unit, type, valid); r != kDone || !valid) return r;
    }
    if (type > NumberType::fixedPoint) return EditorCode::badValueKind;
    // A conversion can turn the order round: the limits 1 s and 10 s become 1 Hz and 0.1 Hz.
    // Swapping keeps upper the larger one, which rollKey needs when it picks a limit by direction.
    if (compareValues(type, limits.upper.value, limits.lower.value) < 0) std::swap(limits.upper.value, limits.lower.value);
    // With stepInRollUnit the step keeps its unit, because stepValue converts the value to meet
    // it.
    if ((session.stepOptions() & StepOption::stepInRollUnit) == 0 && steps.current.unit != record.value.unit) {
        steps.current.type = type;
        return convertItem(steps.current, record.value.unit, type, valid);
    }
    return kDone;
}

// Puts the cursor back onto the digit of the weight it stood on.
void placeOnSameDigit(const Session& session) {
    EditRecord& record = session.record;
    StepData& steps = *session.steps();
    const std::uint8_t part = record.cursorPart;
    const int s = partStart(record, part);
    const int l = partEnd(record, part) - s;
    // The offset counts from the decimal point: 1 is the last integer place, 2 the one before it,
    // -1 the first fraction place, -2 the second.
    const int d = steps.digitOffset;
    int position = 0;
    if (part == Part::fraction) {
        // With a fraction starting at 3 and offset -2 the cursor goes to 3 + 2 - 1 = 4. If the
        // fraction now has only one digit, it stands behind that digit, also at 4.
        position = l < -d ? s + l : s - d - 1;
    } else {
        // When 99 becomes 100 with offset 1, the cursor moves from 1 to 0 + 3 - 1 = 2 and stays on
        // the ones. When 100 becomes 99 with offset 3, the place is gone and the cursor takes the
        // first digit.
        position = l < d ? s : s + l - d;
    }
    record.cursorPosition = static_cast<std::uint8_t>(std::clamp<int>(position, 0, record.editLength));
    // Keeping both equal tells prepareRoll that the user did not move the cursor, so the next roll
    // keeps the same step.
    steps.lastCursor = record.cursorPosition;
}

// Prints the stepped value and puts the cursor right. A value that cannot be shown or does not fit
// the field is undone to the snapshot; other failures go to the caller as they are.
Result reprint(const Session& session, const Snapshot& before) {
    EditRecord& record = session.record;
    const Result printed = printValue(session, record.value);
    if (isUnprintable(printed)) return undoWithUserError(session, before, true);
    if (isFailure(printed)) return printed;
    const bool parts = std::any_of(record.positions.begin() + 2, record.positions.end(),
                                   [](std::uint8_t start) { return start != kNoPosition; });
    if (parts) {
        record.editFlags &= ~EditFlag::noCursor;
        placeOnSameDigit(session);
    } else {
        // Without a printed part there is no digit to stand on, and computeStep then leaves the
        // step alone.
        record.editFlags |= EditFlag::noCursor;
    }
    if (const Result fits = checkFieldSize(session); fits != kDone) {
        return fits == screens::FieldCode::doesNotFit ? undoWithUserError(session, before, true) : fits;
    }
    return kDone;
}

// Adds the step, converted into and out of the roll unit where asked.
Result stepValue(const Session& session, std::int32_t count, std::int8_t& direction) {
    EditRecord& record = session.record;
    const bool inRollUnit = (session.stepOptions() & StepOption::stepInRollUnit) != 0;
    const std::int16_t ownUnit = record.value.unit;
    bool valid = true;
    if (inRollUnit) {
        // The value goes into the unit in thirdSetting, is stepped there and returns to its own
        // unit, so that the step is a round number in the roll unit.
        if (const Result r = convertItem(record.value, session.instance->thirdSetting, record.value.type, valid);
            r != kDone || !valid) {
            return r != kDone ? r : abortOverflow(session);
        }
    }
    // A sum out of range also comes back as kDone, with direction set. The way back into the own
    // unit is still taken, and rollKey then puts in the limit.
    if (const Result r = addStep(session, record.value, session.steps()->current, count, direction); r != kDone) return r;
    if (inRollUnit) {
        if (const Result r = convertItem(record.value, ownUnit, record.value.type, valid); r != kDone || !valid) {
            return r != kDone ? r : abortOverflow(session);
        }
    }
    return kDone;
}

}  // namespace

// Makes the value and the step ready for rollKey. With noStep it refuses before anything in the
// record is touched.
Result prepareRoll(const Session& session) {
    EditRecord& record = session.record;
    if ((session.stepOptions() & StepOption::noStep) != 0) return refuse(session, UserError::notAllowed);
    const bool typed = (record.editFlags & EditFlag::stringChanged) != 0;
    if (typed || session.definitionHas(EditorFlag::noShownValue)) {
        // Typed text is taken over only with takeTyped and a visible cursor; in all other cases
        // the parameter is read again.
        const bool drop = (session.stepOptions() & StepOption::takeTyped) == 0 || (record.editFlags & EditFlag::noCursor) != 0;
        if (const Result r = drop ? dropTyped(session) : takeTyped(session); r != kDone) return r;
    }
    StepData& steps = *session.steps();
    Result computed = kDone;
    // Offset 0 stands for no digit, as real places give 1 and up or -1 and down. The step is also
    // computed anew after the cursor moved or a deletion shifted the digits.
    if (steps.lastCursor != record.cursorPosition || steps.digitOffset == 0 ||
        (record.editFlags & NumberFlag::movedByDelete) != 0) {
        computed = computeStep(session);
        if (isFailure(computed)) return computed;
        // Set only after computeStep, which compares the old lastCursor with the cursor to see
        // where it came from and may itself move the cursor.
        steps.lastCursor = record.cursorPosition;
    }
    if (const Result r = feedOutcome(session, 0); r != kDone) return r;
    return computed;
}

// Builds the step as text, with a 1 at the place of the cursor, and lets the field convert it. In
// 123.45 with the cursor on the 2, one digit follows in the integer part, so the text is the plus
// sign and 10, and digitOffset is 2.
Result computeStep(const Session& session) {
    EditRecord& record = session.record;
    StepData& steps = *session.steps();
    record.editFlags &= ~NumberFlag::movedByDelete;
    if ((record.editFlags & EditFlag::noCursor) != 0) return kDone;
    DigitSlotRequest slot{record.cursorPosition, kNoPart};
    services().getDigitSlot(record.context, slot);
    // A cursor behind the string stands behind the last digit of its part.
    std::uint8_t part = slot.part == kNoPart && record.cursorPosition == record.editLength ? record.cursorPart : slot.part;
    if (part == kNoPart) return NumberCode::noCursorPart;
    const char* text = record.editString.data();
    const auto digitsBetween = [&](int from, int to) {
        // Commas group digits and have no weight. With the cursor on the 1 of 1,234 three zeros
        // follow and the step is 1000; counting the comma would make it 10000.
        return static_cast<int>(std::count_if(text + from, text + to, [](char c) { return c != ','; }));
    };
    std::array<char, 2 * kEditStringRoom> step{};
    std::array<char, 20> plus{};
    std::uint8_t length = 0;
    if (const Result r = copyViewText(session.keys().viewTexts[ViewText::mantissaPlus], plus.data(), 1, length); r != kDone) {
        return r;
    }
    std::size_t at = length;
    std::memcpy(step.data(), plus.data(), length);
    const auto digits = [&](const char* lead, int zeros, bool one) {
        for (; *lead != 0; ++lead) step[at++] = *lead;
        for (int i = 0; i < zeros; ++i) step[at++] = '0';
        if (one) step[at++] = '1';
    };
    std::array<char, 8> point{};
    std::uint8_t pointLength = 0;
    copyViewText(session.keys().viewTexts[ViewText::point], point.data(), 4, pointLength);
    const std::string_view pointText{point.data(), pointLength};
    const int integerStart = partStart(record, Part::integer);
    const int integerEnd = partEnd(record, Part::integer);
    int cursor = record.cursorPosition;
    if (part == Part::sign) {
        part = Part::integer;
        cursor = integerStart;
        // On the sign the highest integer digit is stepped and the cursor moves there: -250 gives
        // 100. The lower bound 0 covers an empty integer part.
        digits("1", std::max(digitsBetween(integerStart, integerEnd) - 1, 0), false);
    } else if (part == Part::integer && cursor < integerEnd) {
        digits("1", digitsBetween(cursor + 1, integerEnd), false);
    } else if (part == Part::integer) {
        // Behind the integer digits, the direction of the last move decides. In 12.5 with the
        // cursor on the point, coming from the 2 selects the first fraction digit and 0.1, coming
        // from the 5 selects the 2 and 1.
        const bool fromLeft = steps.lastCursor < cursor;
        if (fromLeft && partEnd(record, Part::fraction) > partStart(record, Part::fraction) && isPresent(record, Part::fraction)) {
            part = Part::fraction;
            cursor = partStart(record, Part::fraction);
            digits("0", 0, false);
            for (const char c : pointText) step[at++] = c;
            step[at++] = '1';
        } else {
            cursor = std::max(integerEnd - 1, integerStart);
            digits("1", 0, false);
        }
    } else if (part == Part::fraction) {
        digits("0", 0, false);
        for (const char c : pointText) step[at++] = c;
        // One zero for each digit before the cursor: on the 4 of 12.34 that is one zero, giving
        // 0.01.
        digits("", digitsBetween(partStart(record, Part::fraction), cursor), true);
    } else {
        part = Part::integer;
        // Any other part steps by 1. The cursor behind the integer digits gives offset 0, so
        // prepareRoll computes the step again next time.
        cursor = integerEnd;
        digits("1", 0, false);
    }
    const int start = partStart(record, part);
    steps.digitOffset = static_cast<std::int16_t>(part == Part::fraction ? start - cursor - 1
                                                                         : start + (partEnd(record, part) - start) - cursor);
    record.cursorPosition = static_cast<std::uint8_t>(cursor);
    record.cursorPart = part;
    // Cursor and digitOffset are needed for every kind of step, but only these two options replace
    // the step itself; otherwise the set one stays.
    if ((session.stepOptions() & (StepOption::digitStep | StepOption::signMagnitude)) == 0) return kDone;
    const std::uint8_t tail = isPresent(record, Part::exponentMark) ? record.positions[Part::exponentMark]
                                                                    : partStart(record, Part::unit);
    // The exponent and unit are copied behind the digits, so the step has the scale of the number
    // shown: in 1.5E3 the 5 gives 0.1E3, which is 100.
    for (int i = tail; i < partEnd(record, Part::unit); ++i) step[at++] = text[i];
    NumberValue converted{steps.current, 0, {}};
    converted.value.type = record.value.type;
    screens::StringToBinaryArgument convert{&converted, step.data(), static_cast<std::uint16_t>(at), session.keys().unit};
    const Result r = callField(session, FieldSlot::stringToBinary, argumentOf(&convert));
    // steps.current is written only after a successful conversion, so a failure leaves the former
    // step value in place.
    if (r != kHandedBack) return r;
    steps.current.value = converted.value.value;
    steps.current.unit = converted.value.unit;
    return kDone;
}

// Carries out one roll. It relies on prepareRoll for a current step and offset, and on this order:
// units first, then the sum, the limits, the print and last the save.
Result rollKey(const Session& session) {
    EditRecord& record = session.record;
    const std::int32_t count = rollCount(session);
    if (count == 0) return feedOutcome(session, 0);
    if (count > 0) {
        record.editFlags |= EditFlag::rolledUp;
    } else {
        record.editFlags &= ~EditFlag::rolledUp;
    }
    session.keys().beforeStep = record.value;
    // Taken before the value is stepped, since a refusal by the limit check and a failed print
    // both return to it.
    const Snapshot before = takeSnapshot(record);
    bool valid = true;
    if (const Result r = bringIntoValueUnit(session, valid); r != kDone) return r;
    if (!valid) return abortOverflow(session);
    std::int8_t direction = 0;
    if (const Result r = stepValue(session, count, direction); r != kDone) return r;
    const LimitRecord& limits = *record.limits;
    // A step past the range of the type ends at the limit on that side. The whole item can be
    // copied because the limits were brought into the value's unit before.
    if (direction != 0) record.value = direction < 0 ? limits.lower : limits.upper;
    record.editFlags |= EditFlag::rollStep;
    const Result checked = services().checkLimits(record.context, record);
    if (checked == 120) {
        // The corrected number becomes the value, and the one that was out of limits stays
        // available in record.corrected. Without a correction both hold the same number.
        std::swap(record.value.value, record.corrected.value);
    } else if (checked == kDone || checked == kHandedBack) {
        record.corrected.value = record.value.value;
    } else {
        // A refusal leaves nothing of the step behind: the record is as the
        // user last saw it.
        restoreSnapshot(record, before);
        return refuse(session, checked);
    }
    if (!session.definitionHas(EditorFlag::noShownValue)) {
        if (const Result r = reprint(session, before); r != kDone) return r;
    }
    // The number no longer comes from typed text, so the next prepareRoll must not take or drop
    // it.
    record.editFlags &= ~EditFlag::stringChanged;
    record.editFlags |= EditFlag::changed;
    if ((session.stepOptions() & StepOption::saveEachStep) != 0) {
        // Saving comes after the print, so a step that was undone there never reaches the
        // parameter.
        if (const Result r = services().saveValue(record.context); r != kDone) return r;
    }
    return feedOutcome(session, 0);
}

// Adds count times step to value. If the result does not fit the type, value stays unchanged and
// direction says which way it went, still with kDone; the caller has to test direction before
// using the value.
Result addStep(const Session& session, NumberValueItem& value, const NumberValueItem& step, std::int32_t count,
               std::int8_t& direction) {
    direction = 0;
    const bool signMagnitude = (session.stepOptions() & StepOption::signMagnitude) != 0;
    const std::int8_t byCount = count > 0 ? 1 : -1;
    switch (value.type) {
    case NumberType::integer: {
        // In 64 bits: neither the product nor the magnitude of the most
        // negative value may wrap.
        const std::int64_t v = value.value.integer;
        const std::int64_t p = std::int64_t{count} * step.value.integer;
        // Three steps of 1000000000 make 3000000000, more than 2147483647, so direction becomes 1
        // without any addition.
        if (p > kLargest || p < -kLargest - 1) {
            direction = byCount;
            return kDone;
        }
        const bool opposite = (v < 0 && p > 0) || (v > 0 && p < 0);
        // Numbers of opposite sign cannot leave the range when added. Otherwise even reaching
        // 2147483647 exactly counts as past the end: 2147483646 plus 1 already sets direction.
        if (!opposite && std::llabs(v) >= kLargest - std::llabs(p)) {
            direction = byCount;
            return kDone;
        }
        std::int64_t sum = v + p;
        // On crossing zero the sign changes first and the step is added to the same magnitude: -5
        // with a product of 10 gives 10 + 5 = 15 instead of 5.
        if (signMagnitude && ((v < 0 && sum > 0) || (v > 0 && sum < 0))) sum = p - v;
        // After the sign change the sum can exceed 32 bits, so it is limited before the narrowing
        // cast.
        value.value.integer = static_cast<std::int32_t>(std::clamp(sum, -kLargest, kLargest));
        return kDone;
    }
    case NumberType::real: {
        const double factor = count;
        double product = 0;
        std::uint8_t status = 1;
        calculation_multiplyDouble(&factor, &step.value.real, &product, &status);
        if (status == 0) {
            direction = byCount;
            return kDone;
        }
        double sum = 0;
        calculation_addDouble(&value.value.real, &product, &sum, &status);
        if (status == 0) {
            direction = sum > 0 ? 1 : -1;
            return kDone;
        }
        double rest = 0;
        const double scale = kZeroRest;
        calculation_multiplyDouble(&scale, &step.value.real, &rest, &status);
        // Three steps of 0.1 down from 0.3 leave about -5.6e-17; the bound is 2.84e-15, so the
        // result becomes a true 0.
        if (status != 0 && std::fabs(sum) < std::fabs(rest)) sum = 0;
        const double old = value.value.real;
        // The same sign rule as for integers: -0.5 with a product of 1 gives 0.5 + 1 = 1.5.
        if (signMagnitude && ((sum > 0 && old < 0) || (sum < 0 && old > 0))) sum = -old + product;
        value.value.real = sum;
        return kDone;
    }
    case NumberType::fixedPoint: {
        FixedPoint factor{count, 0};
        FixedPoint stepValue = step.value.fixed;
        FixedPoint product{};
        std::uint8_t status = 1;
        calculation_multiplyFixpoint(&factor, &stepValue, &product, &status);
        if (status == 0) {
            direction = byCount;
            return kDone;
        }
        FixedPoint sum{};
        calculation_addFixpoint(&value.value.fixed, &product, &sum, &status);
        if (status == 0) {
            direction = sum.integer >= 1 ? 1 : -1;
            return kDone;
        }
        if (signMagnitude && (sum.integer < 0) != (value.value.fixed.integer < 0)) {
            FixedPoint minusOne{-1, 0};
            FixedPoint negated{};
            calculation_multiplyFixpoint(&minusOne, &value.value.fixed, &negated, &status);
            // Negates the old value and adds the product, the fixed-point form of the same sign
            // rule.
            calculation_addFixpoint(&negated, &product, &sum, &status);
        }
        if (status == 0) {
            direction = sum.integer >= 1 ? 1 : -1;
            return kDone;
        }
        calculation_roundFixpoint(&sum, 3, &status);
        value.value.fixed = sum;
        return kDone;
    }
    default:
        return EditorCode::badValueKind;
    }
}

// Key 276 clears the number from its first digit part to the end of the string; all other keys go
// to deleteKey. Where clearToZero is set, a 0 in the value's unit is printed in its place.
Result deleteKeyRoll(const Session& session) {
    EditRecord& record = session.record;
    const std::int16_t key = session.runtime->lastKey.keyCode;
    if (key != 276) return deleteKey(session);
    const Snapshot before = takeSnapshot(record);
    const std::uint8_t first = firstDigitPart(record);
    if (first != kNoPart) {
        const Result r = clearNumber(session, partStart(record, first), record.editLength);
        if (r == EditorCode::textTooLong) return undoWithUserError(session, before, true);
        if (r != kDone) return r;
    }
    record.cursorPosition = partStart(record, Part::integer);
    record.cursorPart = Part::integer;
    if ((session.keyOptions() & KeyOption::clearToZero) != 0) {
        if (const Result r = readZero(session); r != kDone) return refuse(session, r);
        const Result printed = printValue(session, record.value);
        if (isUnprintable(printed)) return undoWithUserError(session, before, true);
        if (isFailure(printed)) return refuse(session, printed);
        record.editFlags |= EditFlag::stringChanged;
        const Result checked = services().checkLimits(record.context, record);
        // If the check corrects the 0, the corrected number has to be printed as well, or text and
        // value would differ.
        if (checked == 120) {
            record.value.value = record.corrected.value;
            if (const Result r = printValue(session, record.value); isFailure(r)) return refuse(session, r);
        } else if (checked != kDone && checked != kHandedBack) {
            return refuse(session, checked);
        }
        const std::uint8_t end = partEnd(record, record.cursorPart);
        // Places the cursor on the last character of the part, so that a following roll has a
        // digit under it; for a printed 0 that is the 0 itself. An empty part leaves it at the
        // part's end.
        record.cursorPosition = end > partStart(record, record.cursorPart) ? static_cast<std::uint8_t>(end - 1) : end;
    }
    // With stringChanged set, the next prepareRoll treats the cleared text like typed text and
    // takes or drops it.
    record.editFlags |= EditFlag::changed | EditFlag::stringChanged;
    if ((session.stepOptions() & StepOption::saveEachStep) != 0) {
        if (const Result r = services().saveValue(record.context); r != kDone) return r;
    }
    if (const Result r = feedOutcome(session, 5); r != kDone) return r;
    return kHandedBack;
}

}  // namespace input::number_entry
