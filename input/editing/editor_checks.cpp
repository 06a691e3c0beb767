// What the Editor makes of a refused or corrected value: the user error an
// answer code names, the limit check of a typed or stepped value, and the
// notice that shows a user error and may ask whether the correction is
// taken.

#include <cstring>

#include "data/screens/objects/editor_user_errors.h"
#include "input/editing/editor_state.h"
#include "input/notice/notice.h"
#include "kernel/calculation/calculation.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/units/unit.h"

namespace input {
namespace {

using namespace kernel;
namespace Code = EditorCode;
using romdata::kAnswerClasses;

// Compares a value with its limits and turns a refusal into a correction, a notice or a plain
// hand-back. editor_checkLimitsService puts the replacement into record.corrected and returns 120
// for a value outside the limits. editor_checkAcceptance splits an answer code into class and
// reason, looks up the user error for the waiting state, and then applies the correction or calls
// editor_showError. They share the EditRecord, and record.corrected has to be filled before error
// 120 is shown, because the notice gets a copy of it. The session flags remember that a notice was
// shown and that an answer is owed.
constexpr std::int16_t kValueCorrectable = 120;
constexpr std::int16_t kWrongSyntax = 123;
constexpr std::int16_t kRangeOverflow = 143;
constexpr std::uint8_t kLimitMarks = 0x18;
constexpr std::uint8_t kUpperMark = 0x08;
constexpr std::uint8_t kLowerMark = 0x10;
constexpr std::uint8_t kSpecialState = 0x07;

// One row per editor with static lifetime, because the notice receives the addresses of these
// items and not the items themselves. A second notice of the same editor overwrites the row of the
// first.
std::array<std::array<NumberValueItem, 3>, kEditors> noticeArguments{};

// Picks the group index for kUserErrorByAnswer. The result -1 makes editor_checkAcceptance refuse
// the call before it changes anything.
int requestGroup(std::uint16_t waitingState) {
    switch (waitingState) {
    case 9:
    case 29:
    case 37:
    case 77: return 0;
    case 20:
    case 31: return 1;
    case 21:
    case 34: return 2;
    default: return -1;
    }
}


}  // namespace

// Bits 2 to 4 hold the class and bits 5 to 9 the reason: 0x54 has class 5 and reason 2.
std::uint8_t answerClass(std::uint16_t code) { return static_cast<std::uint8_t>((code >> 2) & 7); }

std::int16_t userErrorForAnswer(std::uint16_t code, int group) {
    const std::uint8_t type = answerClass(code);
    // Class 0 and classes past the table have no row, and the result 0 means that there is nothing
    // to show. Classes count from 1, hence the type - 1 below.
    if (type < 1 || type > kAnswerClasses || group < 0) return 0;
    return romdata::kUserErrorByAnswer[type - 1u][static_cast<std::size_t>(group)][(code >> 5) & 31];
}

// Orders two values of one kind: negative, 0 or positive.
int compareValues(std::uint8_t kind, const NumberData& a, const NumberData& b) {
    switch (kind) {
    case 0: return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
    case 1: return a.real < b.real ? -1 : (a.real > b.real ? 1 : 0);
    default:
        // The fraction decides only between equal integer parts. This orders negative numbers
        // correctly as long as both parts carry the sign: {-1, -5} comes before {-1, -2}.
        if (a.fixed.integer != b.fixed.integer) return a.fixed.integer < b.fixed.integer ? -1 : 1;
        return a.fixed.fraction < b.fixed.fraction ? -1 : (a.fixed.fraction > b.fixed.fraction ? 1 : 0);
    }
}

Result editor_showError(const EditorContext& context, const ShowErrorRequest& request) {
    EditorState& state = *context.state;
    // Set before the notice is called, so editor_asksUser already answers true during that call.
    state.shownUserError = request.userError;
    // The notice prints its arguments when it shows them, which may be later.
    std::array<NumberValueItem, 3>& arguments = noticeArguments[static_cast<std::size_t>(context.editor)];
    arguments[2] = NumberValueItem{kShortValue, kNone, 0, 1, {}};
    arguments[2].value.shortInteger = request.argument;
    UserErrorRequest notice{request.userError,
                            {editor_userErrorAnswer, kEditorModule, context.editor, AnswerStep::userError},
                            0x8,
                            {0, 0, 0, argumentOf(&arguments[2])},
                            {kNone, kNone, kNone, kNone}};
    const EditRecord* record = recordOf(context);
    const std::int16_t error = request.userError;
    const std::int16_t view = context.definition->noticeView;
    // These errors print both the refused and the corrected value. Bit n of the mask stands for
    // argumentValues[n], so 0xB offers 0, 1 and 3, while the default 0x8 offers just the short
    // argument in 3. Without a record that default stays.
    if (record != nullptr && (error == 120 || (error >= 137 && error <= 142))) {
        arguments[0] = record->value;
        arguments[1] = record->corrected;
        notice.argumentMask = 0xB;
        notice.argumentValues[0] = argumentOf(&arguments[0]);
        notice.argumentValues[1] = argumentOf(&arguments[1]);
        notice.argumentViews[0] = view;
        notice.argumentViews[1] = view;
    } else if (record != nullptr && (error == 121 || error == 122 || error == 126 || error == 127)) {
        arguments[0] = record->value;
        notice.argumentMask = 0x9;
        notice.argumentValues[0] = argumentOf(&arguments[0]);
        notice.argumentViews[0] = view;
    } else if (error == 125 || error == 128) {
        // Errors 125 and 128 are shown without an answer address. For 125 the stored error is
        // cleared too, so the editor does not count as asking the user.
        if (error == 125) state.shownUserError = 0;
        notice.answer = {kNobodyAnswered, 0, kNone, 0};
    }
    const Result r = callModule(kNoticeModule, kNoticeShowUserError, kSpecialInstance, argumentOf(&notice));
    if (!isFailure(r)) state.flags |= SessionFlag::userErrorShown;
    return r;
}

// kDone lets the caller go on, kHandedBack means the value is not accepted, and kAnswerFollows
// means the decision waits for the user.
Result editor_checkAcceptance(const EditorContext& context, std::uint16_t code, std::uint16_t waitingState) {
    const int group = requestGroup(waitingState);
    if (group < 0) return Code::unknownWaitingState;
    // Class 7 has no row of its own: it is taken as refused (class 5).
    const std::uint8_t type = answerClass(code) > kAnswerClasses ? std::uint8_t{5} : answerClass(code);
    if (type == 0) return kDone;
    // Puts the class actually used back into the code and keeps the reason: 0x5C (class 7, reason
    // 2) becomes 0x54 (class 5, reason 2) before the lookup.
    const std::int16_t userError = userErrorForAnswer(static_cast<std::uint16_t>((code & ~0x1Cu) | (type << 2)), group);
    Result result = kDone;
    EditRecord* record = recordOf(context);
    switch (type) {
    case 1:
        if (record != nullptr) editor_applyCorrectedValue(context);
        return kDone;
    case 2:
    case 3:
        if (!hasFlag(context, EditorFlag::askCorrections)) return kDone;
        // The correction has already been agreed to, so it is applied at once; asking again would
        // show the same notice a second time.
        if ((context.state->flags & SessionFlag::correctionTaken) != 0) {
            editor_applyCorrectedValue(context);
            return kDone;
        }
        break;
    default:
        // Set before the lookup, so a refusal stays a refusal even when the table has no user
        // error for it. Classes 2 and 3 give kDone in that case.
        result = kHandedBack;
        break;
    }
    if (userError == 0) return result;
    const Result shown = editor_showError(context, {userError, 0});
    if (shown == kAnswerFollows) {
        context.state->flags |= SessionFlag::answerOwed;
        return kAnswerFollows;
    }
    return isFailure(shown) ? shown : kHandedBack;
}

namespace {

Result convertLimit(NumberValueItem& limit, std::int16_t unit) {
    // The result goes to a temporary first, so a failed conversion leaves the limit's value and
    // unit matching each other. The instance of the call is the unit converted from.
    NumberData converted{};
    paramdb::UnitConversion conversion{unit, limit.type, limit.type, &limit.value, &converted, 0};
    constexpr std::uint8_t unitConvert = 8;
    const Result r = callModule(paramdb::kUnitModule, unitConvert, limit.unit, argumentOf(&conversion));
    if (isFailure(r)) return r;
    limit.value = converted;
    limit.unit = unit;
    return kDone;
}

bool limitMarksSkipCheck(const EditorContext& context, std::uint8_t status) {
    const std::uint8_t marks = status & kLimitMarks;
    const bool either = hasFlag(context, EditorFlag::markEitherLimit);
    // A mark that this editor's flags do not cover exempts the value from the check. Status 0x10
    // skips it when only markAboveUpper is set, but not with markBelowLower, because a later roll
    // step must be able to leave that mark.
    if (marks == kLimitMarks) return true;
    if (marks == kLowerMark && !hasFlag(context, EditorFlag::markBelowLower) && !either) return true;
    if (marks == kUpperMark && !hasFlag(context, EditorFlag::markAboveUpper) && !either) return true;
    return (status & kSpecialState) != 0;
}

// Steps from the value over the raster until it lies within the limits.
void stepIntoLimits(const EditorContext& context, EditRecord& record, bool up) {
    LimitRecord& limits = *record.limits;
    alignas(8) std::array<std::uint8_t, 14> buffer{};
    ParameterReadAccess access{record.value.type, record.value.unit, 0, buffer.size(), 0, 0, 0, buffer.data()};
    constexpr std::uint8_t parameterGetValue = 26;
    callModule(1, parameterGetValue, context.definition->rasterParameter, argumentOf(&access));
    std::memcpy(&limits.raster, buffer.data(), sizeof(NumberData));
    NumberData value = record.value.value;
    const NumberData& bound = up ? limits.lower.value : limits.upper.value;
    // Only the bound the value has passed is tested: 7 with lower limit 10 and raster 5 stops at
    // 12. The guard ends the loop when the raster is zero or tiny.
    for (int guard = 0; guard < 100000 && (up ? compareValues(record.value.type, value, bound) < 0
                                               : compareValues(record.value.type, value, bound) > 0);
         ++guard) {
        // Starts nonzero so that integer steps, which do not touch it, cannot trigger the break
        // below.
        std::uint8_t status = 1;
        switch (record.value.type) {
        case 0: value.integer = up ? value.integer + limits.raster.integer : value.integer - limits.raster.integer; break;
        case 1:
            up ? calculation_addDouble(&value.real, &limits.raster.real, &value.real, &status)
               : calculation_subtractDouble(&value.real, &limits.raster.real, &value.real, &status);
            break;
        default: {
            FixedPoint step = limits.raster.fixed;
            // The same addition serves both directions, so both parts are negated: {2, 5} becomes
            // {-2, -5}.
            if (!up) step = {-step.integer, -step.fraction};
            calculation_addFixpoint(&value.fixed, &step, &value.fixed, &status);
        }
        }
        if (status == 0) break;
    }
    record.corrected.value = value;
    // While these bits stand, limitMarksSkipCheck lets the value pass without comparing it again.
    record.value.status = static_cast<std::uint8_t>(record.value.status | kSpecialState);
}

}  // namespace

Result editor_checkLimitsService(const EditorContext& context, EditRecord& record) {
    if (record.value.type > 2) return Code::badValueKind;
    if (limitMarksSkipCheck(context, record.value.status)) return kDone;
    record.value.status &= static_cast<std::uint8_t>(~kSpecialState);
    LimitRecord& limits = *record.limits;
    limits.limitHit = 0;
    // The typed text must become a number first, or the comparison below would judge the old
    // value. The flag is cleared only after success, so a refused string is converted again at the
    // next check.
    if ((record.editFlags & EditFlag::stringChanged) != 0 && !hasFlag(context, EditorFlag::noShownValue)) {
        const auto part = [&](std::size_t kind) { return record.positions[kind]; };
        if (part(4) == kNoPosition && part(8) == kNoPosition) return kWrongSyntax;
        const Result converted = editor_convertEditStringService(context);
        if (converted >= 4360 && converted <= 4363) return kRangeOverflow;
        // kHandedBack is the conversion's good outcome here; any other result outside 4360 to 4363
        // counts as wrong syntax.
        if (converted != kHandedBack) return kWrongSyntax;
        record.editFlags &= ~EditFlag::stringChanged;
    }
    if (record.value.unit != limits.lower.unit && limits.lower.unit != kNone) {
        if (const Result r = convertLimit(limits.upper, record.value.unit); isFailure(r)) return r;
        // Converted last because the test above reads the lower limit's unit: if either conversion
        // fails, the next check tries again.
        if (const Result r = convertLimit(limits.lower, record.value.unit); isFailure(r)) return r;
        // A reciprocal conversion reverses the order: 2 and 4 become 0.5 and 0.25, so the limits
        // change places.
        if (compareValues(record.value.type, limits.lower.value, limits.upper.value) > 0) {
            std::swap(limits.lower, limits.upper);
        }
    }
    const bool rollStep = (record.editFlags & EditFlag::rollStep) != 0;
    const bool rollMode = rollStep && hasFlag(context, EditorFlag::rollWraps);
    const bool plainRoll = rollStep && !hasFlag(context, EditorFlag::rollWraps);
    const bool hasRaster = context.definition->rasterParameter != kNone;
    record.corrected.length = 1;
    record.corrected.status = 0;
    Result result = kDone;
    const std::uint8_t kind = record.value.type;
    if (compareValues(kind, record.value.value, limits.lower.value) < 0) {
        // Without a raster a wrapping step lands on the opposite limit: below 10 in the range 10
        // to 50 gives 50. With a raster it climbs back to the first step not below 10.
        if (rollMode) {
            limits.limitHit = 2;
            if (hasRaster) {
                stepIntoLimits(context, record, true);
            } else {
                record.corrected.value = limits.upper.value;
            }
            record.corrected.unit = limits.upper.unit;
        } else {
            record.corrected.value = limits.lower.value;
            record.corrected.unit = limits.lower.unit;
        }
        result = kValueCorrectable;
    } else if (compareValues(kind, record.value.value, limits.upper.value) > 0) {
        if (rollMode) {
            limits.limitHit = 1;
            if (hasRaster) {
                stepIntoLimits(context, record, false);
            } else {
                record.corrected.value = limits.lower.value;
            }
            record.corrected.unit = limits.lower.unit;
        } else {
            record.corrected.value = limits.upper.value;
            record.corrected.unit = limits.upper.unit;
        }
        // The first roll step away from a mark lands on the limit itself. With upper limit 50 and
        // the upper mark set, rolling down to 49 gives 50. This must read the old marks, so it
        // runs before they are rewritten.
        result = kValueCorrectable;
    } else if (rollStep && (record.value.status & kLimitMarks) != 0) {
        record.value.value =
            (record.editFlags & EditFlag::rolledUp) != 0 ? limits.lower.value : limits.upper.value;
    }
    const bool upwards = (record.editFlags & EditFlag::rolledUp) != 0;
    // Only a roll step that does not wrap can set a mark; a typed value outside the limits just
    // gets a correction.
    const bool crossed = result == kValueCorrectable && plainRoll;
    std::uint8_t marks = record.value.status & kLimitMarks;
    if (hasFlag(context, EditorFlag::markEitherLimit)) {
        marks = crossed ? (upwards ? kUpperMark : kLowerMark) : 0;
    } else if (hasFlag(context, EditorFlag::markAboveUpper)) {
        marks = crossed && upwards ? kUpperMark : 0;
    } else if (hasFlag(context, EditorFlag::markBelowLower)) {
        marks = crossed && !upwards ? kLowerMark : 0;
    }
    record.value.status = static_cast<std::uint8_t>((record.value.status & ~kLimitMarks) | marks);
    // The roll flag counts for one check; left set, it would make a typed value be treated as a
    // roll step.
    record.editFlags &= ~EditFlag::rollStep;
    return result;
}

}  // namespace input
