// The number entry subclass: its entries, the key's cause, the machine that
// runs the key actions, and the helpers the actions share (number parts,
// undo, printing the value anew).

#include <algorithm>
#include <cstring>
#include <utility>

#include "data/screens/objects/number_entry_machine.h"
#include "input/editing/number_entry_state.h"
#include "input/text/screen_text_copy.h"
#include "input/views/numview.h"
#include "kernel/machines/action_list.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/units/unit.h"
#include "screens/fields/field.h"
#include "screens/screen_object.h"

namespace input::number_entry {

using namespace kernel;

namespace {

constexpr const char* kNumberSource = "EDITNUM";
constexpr std::uint8_t kParameterModule = 1;
constexpr std::uint8_t kParameterGetValue = 26;
constexpr std::uint8_t kParameterGetReferences = 27;
constexpr std::uint8_t kParameterAddAction = 39;
constexpr std::uint8_t kParameterDeleteAction = 40;
constexpr std::uint8_t kNumviewGetView = 6;
constexpr std::uint8_t kUnitConvert = 8;
// Bit in record.registration that notes the step parameter's action as added. install sets it
// after the add succeeded, and remove acts on nothing else, so the two calls stay paired.
constexpr std::uint8_t kStepActionRegistered = 0x02;
// Covers the low five status bits: the two limit marks (0x18) and the low three (0x07). A value
// with one of them set goes through clearMarks before the machine gets the key.
constexpr std::uint8_t kMarked = 0x1F;
constexpr std::uint8_t kLimitMarks = 0x18;
constexpr std::uint8_t kUpperMark = 0x08;
constexpr std::uint8_t kLowerMark = 0x10;
// Ascending order is a rule here: firstDigitPart takes the first present entry, nextDigitPart the
// first one above a part, and previousDigitPart walks the list from its end.
constexpr std::array<std::uint8_t, 6> kDigitParts{2, 4, 8, 12, 14, 16};

// One table for all number entry sessions, stored by init. services() dereferences it unchecked,
// so init has to come before every other entry that edits text.
const EditorServiceTable* serviceTable = nullptr;

Result reportNumber(Result result, const char* label, Instance editor) {
    return report(result, {kNumberSource, label}, editor, kNoArgument);
}

// The label under which an action reports its failures.
const char* actionLabel(NumberAction action) {
    switch (action) {
    case NumberAction::signKey: return "EditNum - ProcessSignKey";
    case NumberAction::normalKey: return "EditNum - ProcessNormalKey";
    case NumberAction::decimalKey: return "EditNum - ProcessDecimalKey";
    case NumberAction::unitByCharacter: return "EditNum - PrepareUnitByChar";
    case NumberAction::unitKey: return "EditNum - ProcessUnitKey";
    case NumberAction::moveKey: return "EditNum - ProcessMoveKey";
    case NumberAction::prepareRoll: return "Editnum - ComputeStep";
    case NumberAction::rollKey: return "EditNum - processRollKey";
    case NumberAction::modeKey: return "EditNum - ProcessModeKey";
    case NumberAction::deleteKey: return "EditNum - processDeleteKey";
    case NumberAction::deleteKeyRoll: return "EditNum - processDeleteKeyRoll";
    case NumberAction::limitMarkKey: return "EditNum - ProcessEnableFlag";
    case NumberAction::none: break;
    }
    return "EditNum - ProcessEvent";
}

// Common body of all machine actions: rebuilds the session from the context, runs the action and
// reports the result under the action's own label.
Result runAction(NumberAction action, const MachineContext* machine) {
    const Session session = sessionOf(machine);
    Result result = kDone;
    switch (action) {
    case NumberAction::signKey: result = signKey(session); break;
    case NumberAction::normalKey: result = normalKey(session); break;
    case NumberAction::decimalKey: result = decimalKey(session); break;
    case NumberAction::unitByCharacter: result = unitByCharacter(session); break;
    case NumberAction::unitKey: result = unitKey(session); break;
    case NumberAction::moveKey: result = moveKey(session); break;
    case NumberAction::prepareRoll: result = prepareRoll(session); break;
    case NumberAction::rollKey: result = rollKey(session); break;
    case NumberAction::modeKey: result = modeKey(session); break;
    case NumberAction::deleteKey: result = deleteKey(session); break;
    case NumberAction::deleteKeyRoll: result = deleteKeyRoll(session); break;
    case NumberAction::limitMarkKey: result = limitMarkKey(session); break;
    case NumberAction::none: break;
    }
    // A failing action leaves no machine behind in its action state: the
    // next key must find it resting where this one came from.
    const StateRecord& machineState = session.runtime->machine;
    // States from kNumberRestingStates up are action states. An action that already gave its
    // outcome, as undoWithUserError does, has left them, so the test keeps outcome 5 from being
    // fed a second time.
    if (isFailure(result) && machineState.current >= kNumberRestingStates) {
        machine_recognize(numberEntryMachineTable(), session.runtime->machine, 5);
    }
    return reportNumber(result, actionLabel(action), session.editor);
}

// Gives each action its own plain function, because the machine's table holds function pointers
// with no place for an action number. The argument is ignored; the record is reached through the
// runtime state instead.
template <NumberAction A>
Result actionEntry(const MachineContext* machine, Argument) {
    return runAction(A, machine);
}

template <std::size_t... I>
constexpr std::array<MachineAction, sizeof...(I)> numberActionEntries(std::index_sequence<I...>) {
    // Entry 0 is the waiting mark instead of a function; the other entries sit at the index equal
    // to their NumberAction value, which is how numberEntryMachineTable looks them up.
    return {(I == 0 ? kWaitingState : actionEntry<static_cast<NumberAction>(I)>)...};
}

constexpr auto kNumberActionEntries = numberActionEntries(std::make_index_sequence<kNumberActions>{});

// Packs editor, instance and state in the order sessionOf unpacks them. The two pointers travel as
// integers, so the compiler will not notice if only one side is changed.
MachineContext machineContext(const EditorSubclassSlot& slot, const EditRecord& record) {
    return {record.context.editor, reinterpret_cast<std::intptr_t>(slot.instance),
            reinterpret_cast<std::intptr_t>(slot.state)};
}

bool isHexLetter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// What a key means to the machine, and whether its rule lets it replace the whole number when it
// is the first key of a session.
struct Cause {
    std::uint8_t cause;
    bool replaces;
};

// Translates a key into a machine cause. kHandedBack means that out is filled; notForSubclass
// means that no rule covers the key or that its rule refuses it. For a hexadecimal letter it may
// also set a flag in the record.
Result generateEditCause(const EditorSubclassSlot& slot, EditRecord& record, const KeyEvent& key, Cause& out) {
    const auto code = static_cast<std::uint16_t>(key.keyCode);
    // The first matching rule wins, so a narrow code range must stand before a wider one of the
    // same group. Codes are compared unsigned: a key code of -1 is looked up as 65535.
    const auto* rule = std::find_if(romdata::kNumberEntryCauses.begin(), romdata::kNumberEntryCauses.end(),
                                    [&](const EditCauseRule& r) {
                                        return r.group == key.keyGroup &&
                                               (r.last == kAnyCode || (code >= r.first && code <= r.last));
                                    });
    if (rule == romdata::kNumberEntryCauses.end() || rule->cause == kNotTaken) return EditorCode::notForSubclass;
    out = {rule->cause, rule->marked};
    // Other causes are final as the rule gives them. A letter is still ambiguous, since it can be
    // a hexadecimal digit or the start of a unit, and the machine's resting state decides.
    if (rule->cause != kLetterCause) return kHandedBack;
    const char letter = static_cast<char>(code & 0xFF);
    const std::uint16_t state = slot.state->machine.current;
    const bool hex = isHexLetter(letter);
    if (state == NumberRest::hexadecimal) {
        out.cause = hex ? NumberCause::digit : NumberCause::unitCharacter;
    } else if (state == NumberRest::unit) {
        // Within a unit even a to f are unit characters, so this test has to come before the one
        // for the hexadecimal option.
        out.cause = NumberCause::unitCharacter;
    } else if ((slot.instance->firstSetting & KeyOption::hexadecimal) != 0 && hex) {
        // Outside the hexadecimal state a letter counts as a digit if the instance allows it; the
        // flag records that this digit was a letter. With the option off, 'b' is a unit character.
        out.cause = NumberCause::digit;
        record.editFlags |= NumberFlag::hexLetter;
    } else {
        out.cause = NumberCause::unitCharacter;
    }
    return kHandedBack;
}

// The view's sign and point texts, through the field's numeric view.
Result readViewTexts(const Session& session) {
    KeyData& keys = session.keys();
    // Cleared before anything can fail or return early, so a field without a numeric view leaves
    // kNone and no texts of an earlier view.
    keys.viewTexts.fill(kNone);
    screens::ScreenInfo info{};
    if (const Result r = callField(session, FieldSlot::screenInfo, argumentOf(&info)); isFailure(r)) return r;
    // The field's own view number goes first; the definition's numericView stands in when that is
    // negative. If both are negative there is no view to ask, which is not an error.
    const std::int16_t view = info.unit >= 0 ? info.unit : session.record.context.definition->numericView;
    if (view < 0) return kDone;
    std::array<std::int16_t, kSpecialTexts> texts{};
    GetViewRequest request{nullptr, nullptr, 0, 0, nullptr, texts.data()};
    const Result r = callRegistered({kNumviewModule, kNumviewGetView}, view, argumentOf(&request));
    if (isFailure(r)) return r;
    std::copy_n(texts.begin(), keys.viewTexts.size(), keys.viewTexts.begin());
    return kDone;
}

Result readReferences(std::int16_t parameter, ParameterReferences& references) {
    return callRegistered({kParameterModule, kParameterGetReferences}, parameter, argumentOf(&references));
}

// Sets the value to one in the item's own number type. The type must be filled in before the call,
// because it selects the member that is written.
void setOne(NumberValueItem& item) {
    item.value = {};
    switch (item.type) {
    case NumberType::real: item.value.real = 1.0; break;
    case NumberType::fixedPoint: item.value.fixed = {1, 0}; break;
    default: item.value.integer = 1; break;
    }
}

// Reads the step parameter the edited parameter names, or takes 1.
Result readStep(const Session& session, StepData& steps, const ParameterReferences& edited) {
    EditRecord& record = session.record;
    steps.stepParameter = edited.stepParameter;
    steps.step = {record.value.type, record.value.unit, 0, 1, {}};
    // Set one off the real cursor on purpose: redisplay compares the two and computes the step
    // when they differ. A cursor at 0 gives 255, which differs as well.
    steps.lastCursor = static_cast<std::uint8_t>(record.cursorPosition - 1);
    steps.digitOffset = 0;
    // Without a step parameter a session can still step by digit or by sign and magnitude,
    // starting from 1 in the edited value's type and unit. With neither option set there is
    // nothing to step by.
    if (steps.stepParameter == kNone) {
        if ((session.stepOptions() & (StepOption::digitStep | StepOption::signMagnitude)) == 0) {
            return NumberCode::noStepParameter;
        }
        setOne(steps.step);
        steps.current = steps.step;
        return kDone;
    }
    ParameterReferences references{};
    if (const Result r = readReferences(steps.stepParameter, references); isFailure(r)) return r;
    // Both bits must be set for the step to share the edited value's unit; with 0x10 alone the
    // step parameter's default unit is used.
    constexpr std::uint16_t sameUnit = 0x18;
    steps.step.unit = (references.flags & sameUnit) == sameUnit ? record.value.unit : references.defaultUnit;
    // Keeps the element within the step parameter, which may have fewer elements than the edited
    // one: with 4 elements, element 7 reads element 3. A count of 0 gives element 0 instead of
    // wrapping to 65535.
    const std::uint16_t last = references.elementCount == 0 ? 0 : static_cast<std::uint16_t>(references.elementCount - 1);
    const std::uint16_t element = record.element == 0 ? 0 : std::min(record.element, last);
    ParameterReadAccess read{steps.step.type, steps.step.unit, element, sizeof(NumberData), 0, 0, 0,
                             &steps.step.value};
    if (const Result r = callRegistered({kParameterModule, kParameterGetValue}, steps.stepParameter, argumentOf(&read));
        isFailure(r)) {
        return r;
    }
    // Accepts low bits of 0 or 7 and refuses 1 to 6, as well as any of the top three bits. So 0x07
    // passes, while 0x03 and 0x20 end with notAvailable.
    const std::uint8_t special = read.attribute & 0x07;
    if ((read.attribute & 0xE0) != 0 || (special != 0 && special != 7)) return UserError::notAvailable;
    steps.step.status = read.attribute;
    steps.current = steps.step;
    return kDone;
}

// Builds a session in dependent steps: the areas first, then units and view texts, then the
// machine's reset, and last the step data with its registration. An error returns at once, leaving
// the earlier steps in place.
Result install(const EditorSubclassSlot& slot, EditRecord& record) {
    // Has to precede sessionOf, which dereferences this pointer.
    slot.state->record = &record;
    auto* keys = static_cast<KeyData*>(editor_reserveArea(record, sizeof(KeyData)));
    auto* limits = static_cast<LimitRecord*>(editor_reserveArea(record, sizeof(LimitRecord)));
    if (keys == nullptr || limits == nullptr) return EditorCode::areaFull;
    *keys = KeyData{};
    keys->viewTexts.fill(kNone);
    *limits = LimitRecord{};
    record.areas[0] = keys;
    // Stays null for sessions without stepping, which return before the step area is reserved.
    // Code that uses the steps must allow for that, as redisplay does.
    record.areas[1] = nullptr;
    record.limits = limits;
    const MachineContext machine = machineContext(slot, record);
    const Session session = sessionOf(&machine);
    ParameterReferences references{};
    if (const Result r = readReferences(record.parameter, references); isFailure(r)) return r;
    keys->unit = references.defaultUnit;
    // A negative default unit is brought to kNone here, while keys->unit above keeps it as read.
    keys->unitKeyUnit = references.defaultUnit >= 0 ? references.defaultUnit : kNone;
    if (!session.definitionHas(EditorFlag::noShownValue)) {
        if (const Result r = readViewTexts(session); isFailure(r)) return r;
    }
    // Needed before the roll at install below, which enters the machine and so needs it in a known
    // resting state.
    if (machine_reset(numberEntryMachineTable(), slot.state->machine) != kDone) return EditorCode::noReset;
    if ((session.stepOptions() & StepOption::noStep) != 0) return kDone;
    auto* steps = static_cast<StepData*>(editor_reserveArea(record, sizeof(StepData)));
    if (steps == nullptr) return EditorCode::areaFull;
    *steps = StepData{};
    record.areas[1] = steps;
    // Any result other than kDone stops here, including noStepParameter, so the lines below can
    // rely on a filled step.
    if (const Result r = readStep(session, *steps, references); r != kDone) return r;
    if ((session.stepOptions() & StepOption::thirdCopy) != 0) {
        // Keeps the step as it was read, with its own unit, before the working step takes the
        // edited value's unit. The number itself is not converted here.
        steps->third = steps->step;
        steps->step.unit = record.value.unit;
        steps->current = steps->step;
        record.editFlags |= NumberFlag::stepCopy | NumberFlag::stepCopyUpdated;
    }
    if ((session.stepOptions() & StepOption::rollAtInstall) != 0) {
        // This roll enters the machine directly instead of through processEvent, so lastKey and
        // rollMode, which processEvent would have set, are set by hand.
        slot.state->lastKey = KeyEvent{0, KeyGroup::roll, 0, 0};
        const Result r = machine_enter(numberEntryMachineTable(), slot.state->machine, NumberCause::roll, machine,
                                       argumentOf(&record));
        if (isFailure(r)) return r;
        keys->rollMode = 1;
    }
    if ((session.stepOptions() & StepOption::changedFromStart) != 0) record.editFlags |= EditFlag::changed;
    if (steps->stepParameter == kNone) return kDone;
    // Registers with the step parameter under the editor's number. remove must pass the same
    // action, editor and last value to delete this entry.
    ActionRequest action{editor_incrParamAction, record.context.editor, 1};
    const Result added =
        callRegistered({kParameterModule, kParameterAddAction}, steps->stepParameter, argumentOf(&action));
    if (isFailure(added)) return added;
    // Set last, so a failed registration leaves nothing for remove to undo.
    record.registration |= kStepActionRegistered;
    return kDone;
}

// Takes back the step parameter's action. The set bit implies that the step area exists, so
// areas[1] needs no null check. The bit is cleared after the delete succeeded; after a failure a
// further call tries again.
Result remove(const EditorSubclassSlot&, EditRecord& record) {
    if ((record.registration & kStepActionRegistered) == 0) return kDone;
    const auto* steps = static_cast<const StepData*>(record.areas[1]);
    ActionRequest action{editor_incrParamAction, record.context.editor, 1};
    const Result r = callRegistered({kParameterModule, kParameterDeleteAction}, steps->stepParameter, argumentOf(&action));
    if (isFailure(r)) return r;
    record.registration &= static_cast<std::uint8_t>(~kStepActionRegistered);
    return kDone;
}

Result deactivate(const EditorSubclassSlot& slot, EditRecord&) {
    return machine_reset(numberEntryMachineTable(), slot.state->machine) == kDone ? kDone : Result{EditorCode::noReset};
}

// Answers whether the subclass would take the key, using the same rules as processEvent but
// without entering the machine or noting the key.
Result testEvent(const EditorSubclassSlot& slot, EditRecord& record, const KeyEvent& key) {
    Cause cause{};
    const Result r = generateEditCause(slot, record, key, cause);
    return r == kHandedBack ? kDone : r;
}

// A marked value (a status text shown) before the machine sees the key;
// `handled` when the key ends here.
Result clearMarks(const Session& session, std::uint8_t cause, bool& handled) {
    EditRecord& record = session.record;
    NumberValueItem& value = record.value;
    handled = false;
    switch (cause) {
    case NumberCause::digit:
    case NumberCause::unitCharacter:
    case NumberCause::sign:
    case NumberCause::point:
    case NumberCause::blockKey:
    case NumberCause::erase:
    case NumberCause::key275:
        // These keys begin a new entry: all marks go, and redisplay with keep false prints the
        // value and then empties its digits. The key is not marked handled, so it goes on to the
        // machine and lands in the empty number.
        value.status &= static_cast<std::uint8_t>(~kMarked);
        record.editFlags |= EditFlag::changed;
        return redisplay(session, false, false);
    case NumberCause::roll: {
        // Rolling needs the number itself, so redisplay keeps it. A limit mark survives only where
        // the definition asks for it: with markAboveUpper alone, status 0x0B becomes 0x08 and 0x10
        // becomes 0.
        const bool either = session.definitionHas(EditorFlag::markEitherLimit);
        // Both marks together are dropped whatever the definition says.
        if ((value.status & kLimitMarks) == kLimitMarks) value.status &= static_cast<std::uint8_t>(~kLimitMarks);
        if (!session.definitionHas(EditorFlag::markBelowLower) && !either) value.status &= static_cast<std::uint8_t>(~kLowerMark);
        if (!session.definitionHas(EditorFlag::markAboveUpper) && !either) value.status &= static_cast<std::uint8_t>(~kUpperMark);
        value.status &= static_cast<std::uint8_t>(~0x07);
        record.editFlags |= EditFlag::changed;
        return redisplay(session, true, false);
    }
    case NumberCause::move:
    case NumberCause::verticalMove:
    case NumberCause::unitKey:
        // With a mark shown these keys have no digits to act on; they end here without an error
        // and leave the mark standing.
        handled = true;
        return kDone;
    default:
        return kDone;
    }
}

// Path of a key: cause, marks, replacement of the old number, roll mode, then the machine, whose
// actions do the editing.
Result processEvent(const EditorSubclassSlot& slot, EditRecord& record, const KeyEvent& key) {
    Cause cause{};
    if (const Result r = generateEditCause(slot, record, key, cause); r != kHandedBack) return r;
    slot.state->record = &record;
    KeyEvent noted = key;
    // The actions find hexadecimal digits in upper case only: 'c' is noted as 'C'. Letters meant
    // for a unit keep their case.
    if (cause.cause == NumberCause::digit && key.keyCode >= 'a' && key.keyCode <= 'f') {
        noted.keyCode = static_cast<std::int16_t>(key.keyCode - 'a' + 'A');
    }
    slot.state->lastKey = noted;
    const MachineContext machine = machineContext(slot, record);
    const Session session = sessionOf(&machine);
    if ((record.value.status & kMarked) != 0) {
        bool handled = false;
        const Result r = clearMarks(session, cause.cause, handled);
        if (isFailure(r) || handled) return r;
    }
    // Read after clearMarks, since its redisplay prints the text anew and moves the parts.
    const std::uint8_t first = firstDigitPart(record);
    if (cause.replaces && (record.editFlags & EditFlag::replaceOnFirstKey) != 0 && first != kNoPart) {
        // Passing the whole text length as the count is ample from any start, so everything from
        // the first digit part through the exponent goes. The cursor moves to the integer part,
        // whose position clearNumber keeps, only if clearing succeeded.
        if (clearNumber(session, partStart(record, first), static_cast<std::uint8_t>(record.editLength)) == kDone) {
            record.cursorPosition = partStart(record, Part::integer);
            record.cursorPart = Part::integer;
        }
    }
    KeyData& keys = session.keys();
    if (cause.cause == NumberCause::roll) keys.rollMode = 1;
    // Relies on the numbering of the causes: those up to point, and key275, end roll mode. Others
    // such as moves leave it as it was, so redisplay can recompute the step for the new cursor
    // position.
    if (cause.cause <= NumberCause::point || cause.cause == NumberCause::key275) keys.rollMode = 0;
    return machine_enter(numberEntryMachineTable(), slot.state->machine, cause.cause, machine, argumentOf(&record));
}

// Whatever the answer says, it enters the machine as cause 0; no number
// action starts work that answers later, and the Editor hands none on.
Result processAnswer(const EditorSubclassSlot& slot, EditRecord& record, const AnswerRecord&) {
    return machine_enter(numberEntryMachineTable(), slot.state->machine, 0, machineContext(slot, record),
                         argumentOf(&record));
}

// Stores the Editor's services, then has the machine's table checked; a table that does not pass
// gives badTable.
Result init(const EditorSubclassSlot&, const EditorServiceTable* table) {
    serviceTable = table;
    return machine_init(numberEntryMachineTable()) == kDone ? kDone : Result{EditorCode::badTable};
}

// The descriptor gets these reporting wrappers instead of the bare functions, so each result is
// reported under its entry's own label.
Result reportedAnswer(const EditorSubclassSlot& slot, EditRecord& record, const AnswerRecord& answer) {
    return reportNumber(processAnswer(slot, record, answer), "EditNum - ProcessAnswer", record.context.editor);
}
Result reportedInit(const EditorSubclassSlot& slot, const EditorServiceTable* table) {
    // No editor exists yet at this point, so the report names the whole module.
    return reportNumber(init(slot, table), "EditNum - Init", kWholeModule);
}
Result reportedInstall(const EditorSubclassSlot& slot, EditRecord& record) {
    return reportNumber(install(slot, record), "EditNum - Install", record.context.editor);
}
Result reportedRemove(const EditorSubclassSlot& slot, EditRecord& record) {
    return reportNumber(remove(slot, record), "EditNum - Remove", record.context.editor);
}
Result reportedDeactivate(const EditorSubclassSlot& slot, EditRecord& record) {
    return reportNumber(deactivate(slot, record), "EditNum - Deactivate", record.context.editor);
}
Result reportedTestEvent(const EditorSubclassSlot& slot, EditRecord& record, const KeyEvent& key) {
    const Result r = testEvent(slot, record, key);
    // notForSubclass is an ordinary answer for a key that belongs elsewhere, so it goes back
    // without a report; processEvent's wrapper does the same.
    return r == EditorCode::notForSubclass ? r : reportNumber(r, "EditNum - TestEvent", record.context.editor);
}
Result reportedProcessEvent(const EditorSubclassSlot& slot, EditRecord& record, const KeyEvent& key) {
    const Result r = processEvent(slot, record, key);
    return r == EditorCode::notForSubclass ? r : reportNumber(r, "EditNum - ProcessEvent", record.context.editor);
}

}  // namespace

// Reverses machineContext. The state's record pointer must be set beforehand, as install and
// processEvent do, because the session holds a reference to the record.
Session sessionOf(const MachineContext* machine) {
    auto* runtime = reinterpret_cast<EditorSubclassState*>(machine->moreData);
    return {static_cast<std::int16_t>(machine->instance),
            reinterpret_cast<const EditorSubclassInstance*>(machine->data), runtime, *runtime->record};
}

const EditorServiceTable& services() { return *serviceTable; }

// Ends an action by giving the machine its outcome, which picks the next state. Outcomes 1 to 4
// come from the cursor's part, as in cursorOutcome; 5 is used when an action fails.
Result feedOutcome(const Session& session, std::uint8_t outcome) {
    const Result r = machine_recognize(numberEntryMachineTable(), session.runtime->machine, outcome);
    return reportNumber(r, "EditNum - ProcessEvent", session.editor);
}

// Names the region in which the cursor stands so the machine can rest in the matching state:
// mantissa 1, exponent mark or sign 2, exponent 3, unit 4. Any other part gives 0.
std::uint8_t cursorOutcome(std::uint8_t part) {
    switch (part) {
    case Part::integer:
    case Part::point:
    case Part::fraction: return 1;
    case Part::exponentMark:
    case Part::exponentSign: return 2;
    case Part::exponent: return 3;
    case Part::unit: return 4;
    default: return 0;
    }
}

// Part numbers past the end of the positions count as absent, so a caller need not check the range
// first.
bool isPresent(const EditRecord& record, std::uint8_t part) {
    return part < record.positions.size() && record.positions[part] != kNoPosition;
}

// Lengths are not stored: a part ends where the next present part starts, or at the end of the
// text. If a part starts at 0 and the next present one at 2, it ends at 2, however many absent
// parts lie between.
std::uint8_t partEnd(const EditRecord& record, std::uint8_t part) {
    // Counted in size_t so that part 255 goes on to 256 and ends the loop instead of wrapping to
    // 0.
    for (std::size_t next = std::size_t{part} + 1; next < record.positions.size(); ++next) {
        if (record.positions[next] != kNoPosition) return record.positions[next];
    }
    return record.editLength;
}

std::uint8_t partStart(const EditRecord& record, std::uint8_t part) {
    // For an absent part this is the place where it would be inserted: the start of the next
    // present part, or the end of the text.
    return isPresent(record, part) ? record.positions[part] : partEnd(record, part);
}

std::uint8_t firstDigitPart(const EditRecord& record) {
    for (const std::uint8_t part : kDigitParts) {
        if (isPresent(record, part)) return part;
    }
    return kNoPart;
}

std::uint8_t nextDigitPart(const Session& session, std::uint8_t part) {
    for (const std::uint8_t next : kDigitParts) {
        if (next <= part || !isPresent(session.record, next)) continue;
        // The unit is passed over unless the instance allows unit entry, so the cursor cannot be
        // led into it. previousDigitPart has no such test.
        if (next == Part::unit && (session.keyOptions() & KeyOption::units) == 0) continue;
        return next;
    }
    return kNoPart;
}

std::uint8_t previousDigitPart(const EditRecord& record, std::uint8_t part) {
    for (auto it = kDigitParts.rbegin(); it != kDigitParts.rend(); ++it) {
        if (*it < part && isPresent(record, *it)) return *it;
    }
    return kNoPart;
}

Result modifyText(const Session& session, std::uint8_t position, std::uint8_t replaced, const char* characters,
                  std::uint8_t count, std::uint8_t part) {
    return services().modifyText(session.record.context, {position, replaced, characters, count, part});
}

Result markupToken(const Session& session, std::uint8_t position, std::uint8_t& start, std::uint8_t& end) {
    const EditRecord& record = session.record;
    MarkupTokenRequest request{record.editString.data(), record.editLength, position, position, position};
    const Result r = services().findMarkupToken(record.context, request);
    // The bounds are copied back whatever the result is, so a caller must look at the result
    // before using them.
    start = request.start;
    end = request.end;
    return r == kHandedBack ? kDone : r;
}

// Holds what printing and editing change: value, text, positions, mode and cursor. editFlags are
// not part of it, so a flag set before an undo stays set. A new field must be added to both this
// function and restoreSnapshot.
Snapshot takeSnapshot(const EditRecord& record) {
    return {record.value,          record.editLength,     record.positions,      record.editMode, record.modeValues,
            record.cursorPresence, record.cursorPosition, record.cursorPart,     record.editString};
}

void restoreSnapshot(EditRecord& record, const Snapshot& snapshot) {
    record.value = snapshot.value;
    record.editLength = snapshot.editLength;
    record.positions = snapshot.positions;
    record.editMode = snapshot.editMode;
    record.modeValues = snapshot.modeValues;
    record.cursorPresence = snapshot.cursorPresence;
    record.cursorPosition = snapshot.cursorPosition;
    record.cursorPart = snapshot.cursorPart;
    record.editString = snapshot.editString;
}

// Puts the old state back and answers tooLong. Inside an action the machine still waits for an
// outcome and gets 5; outside one it is at rest and must not be fed.
Result undoWithUserError(const Session& session, const Snapshot& snapshot, bool insideAction) {
    restoreSnapshot(session.record, snapshot);
    if (insideAction) {
        const Result r = machine_recognize(numberEntryMachineTable(), session.runtime->machine, 5);
        if (r != kDone) return reportNumber(r, "EditNum - UndoWithUserError", session.editor);
    }
    return UserError::tooLong;
}

Result callField(const Session& session, std::uint8_t slot, Argument argument) {
    return callRegistered({screens::kFieldModule, slot}, session.record.field, argument);
}

// The field writes text and part positions straight into the record, so a failure can leave them
// half changed. redisplay takes its snapshot before calling this for that reason.
Result printValue(const Session& session, NumberValueItem& value) {
    EditRecord& record = session.record;
    NumberValue shown{value, 0, {}};
    screens::BinaryToStringArgument print{&shown, kNone, record.element, record.editString.data(), &record.positions,
                                          kEditStringRoom};
    const Result r = callField(session, FieldSlot::binaryToString, argumentOf(&print));
    if (isFailure(r)) return r;
    // The length is capped at kEditStringRoom, and the closing zero may then land at that very
    // index, so editString needs one element more than the room.
    record.editLength = static_cast<std::uint8_t>(std::min<std::uint16_t>(print.size, kEditStringRoom));
    record.editString[record.editLength] = 0;
    return kDone;
}

Result checkFieldSize(const Session& session) {
    if (!session.inField()) return kDone;
    const EditRecord& record = session.record;
    // 0xFFFF stands for no limit. The length is compared here first, and the field is asked only
    // about text that passes.
    if (record.maxPrintable != 0xFFFF && record.editLength > record.maxPrintable) return screens::FieldCode::doesNotFit;
    screens::EditString text{record.editString.data(), record.editLength};
    const Result r = callField(session, FieldSlot::checkSize, argumentOf(&text));
    return isFailure(r) ? r : kDone;
}

// Looks from index 2 on; positions 0 and 1 alone do not make a text a number with a place for the
// cursor.
bool anyNumberPart(const EditRecord& record) {
    return std::any_of(record.positions.begin() + 2, record.positions.end(),
                       [](std::uint8_t start) { return start != kNoPosition; });
}

// Prints the record's value anew and brings cursor and step into line with it. keep false empties
// the digits after printing, and insideAction tells whether the machine waits for an outcome if
// this fails.
Result redisplay(const Session& session, bool keep, bool insideAction) {
    EditRecord& record = session.record;
    if (session.definitionHas(EditorFlag::noShownValue)) return kDone;
    const Snapshot before = takeSnapshot(record);
    const Result printed = printValue(session, record.value);
    // Only these two results restore the snapshot; other failures are returned with the record as
    // the print left it.
    if (printed == NumviewCode::cannotShow || printed == 4355) return undoWithUserError(session, before, insideAction);
    if (isFailure(printed)) return printed;
    const bool parts = anyNumberPart(record);
    if (parts) {
        record.editFlags &= ~EditFlag::noCursor;
        const std::uint8_t first = firstDigitPart(record);
        if (!keep && first != kNoPart) {
            if (const Result r = clearNumber(session, partStart(record, first), record.editLength); r != kDone) return r;
        }
    } else {
        // A text without number parts, such as a status text, has nowhere to put a cursor.
        record.editFlags |= EditFlag::noCursor;
    }
    // Comes after the clearing, because that changes the part positions from which the cursor is
    // placed.
    services().prepareCursor(record.context);
    if (const Result fits = checkFieldSize(session); fits == screens::FieldCode::doesNotFit) {
        const std::uint8_t first = firstDigitPart(record);
        // Unlike a failed print, a number too wide for the field is emptied, not restored, and the
        // cursor must be prepared again for the shorter text.
        if (first != kNoPart) clearNumber(session, partStart(record, first), record.editLength);
        services().prepareCursor(record.context);
        if (insideAction) {
            if (const Result r = feedOutcome(session, 5); r != kDone) return r;
        }
        return UserError::tooLong;
    } else if (isFailure(fits)) {
        return fits;
    }
    StepData* steps = session.steps();
    // Needs the prepared cursor. The step is computed in roll mode for an unmarked value, and only
    // if the cursor has moved since the last time or no digit offset is set; otherwise the present
    // step still holds.
    if ((record.value.status & kMarked) == 0 && session.keys().rollMode != 0 && steps != nullptr &&
        (steps->lastCursor != record.cursorPosition || steps->digitOffset == 0)) {
        if (const Result r = computeStep(session); r != kDone) return r;
        steps->lastCursor = record.cursorPosition;
    }
    return kDone;
}

// Deletes digits from the part at the given position up to the exponent; the unit behind it stays.
// A position outside any digit slot changes nothing and is no error.
Result clearNumber(const Session& session, std::uint8_t position, std::uint8_t count) {
    EditRecord& record = session.record;
    DigitSlotRequest slot{position, kNoPart};
    services().getDigitSlot(record.context, slot);
    if (slot.part == kNoPart) return kDone;
    // Added as int: 200 + 200 gives 400 and is then capped, where eight bits would wrap to 144.
    const int limit = std::min<int>(position + count, kEditStringRoom);
    // Steps over every second part number, from 4 to 6, 8 and on. Bounds are read anew for each
    // part, since deleting one can move those after it.
    for (std::uint8_t part = slot.part; part <= Part::exponent; part = static_cast<std::uint8_t>(part + 2)) {
        if (!isPresent(record, part)) continue;
        const std::uint8_t start = record.positions[part];
        const int end = std::min<int>(partEnd(record, part), limit);
        if (end > start) {
            if (const Result r = modifyText(session, start, static_cast<std::uint8_t>(end - start), "", 0, part);
                r != kDone) {
                return r;
            }
        }
        // The integer part stays present even when empty, so the cursor and the next digit have a
        // place to go; the other parts become absent.
        if (part != Part::integer) record.positions[part] = kNoPosition;
    }
    return kDone;
}

// A negative text number means that the view has no such text and gives an empty result without
// error. The length is narrowed to eight bits, so capacity must stay within 255.
Result copyViewText(std::int16_t text, char* buffer, std::size_t capacity, std::uint8_t& length) {
    length = 0;
    if (text < 0) return kDone;
    const ScreenTextCopy copied = copyScreenText(text, {buffer, capacity});
    length = static_cast<std::uint8_t>(copied.length);
    return copied.result == kDone ? kDone : copied.result;
}

Result convertUnit(std::int16_t from, std::int16_t to, std::uint8_t type, NumberData& value, bool& valid) {
    // Equal units, or a missing one on either side, leave the value as it is and count as valid.
    // If the call itself fails, valid is still true, so the result must be tested first.
    valid = true;
    if (from == to || from < 0 || to < 0) return kDone;
    NumberData converted{};
    paramdb::UnitConversion conversion{to, type, type, &value, &converted, 1};
    const Result r = callRegistered({paramdb::kUnitModule, kUnitConvert}, from, argumentOf(&conversion));
    if (isFailure(r)) return r;
    // The target is a separate buffer, so the caller's value stays untouched when the units do not
    // convert. That case returns kDone with valid false.
    valid = conversion.status != 0;
    if (valid) value = converted;
    return kDone;
}

}  // namespace input::number_entry

namespace input {

const kernel::StateTable& numberEntryMachineTable() {
    // Built once on first use, turning each state's action number into its function. Both objects
    // are static because the table keeps a pointer into the array.
    static const std::array<kernel::MachineAction, kNumberStates> actions = [] {
        std::array<kernel::MachineAction, kNumberStates> built{};
        for (std::size_t state = 0; state < kNumberStates; ++state) {
            built[state] =
                number_entry::kNumberActionEntries[static_cast<std::size_t>(romdata::kNumberEntryMachine.actions[state])];
        }
        return built;
    }();
    static const kernel::StateTable table{NumberRest::mantissa, kNumberCauses, kNumberRestingStates, kNumberOutcomes,
                                          kNumberActionStates, actions.data(),
                                          romdata::kNumberEntryMachine.nextStates.data()};
    return table;
}

// The order must match the descriptor's members. Install, remove and deactivate share one
// signature, as do testEvent and processEvent, so swapping two of them would still compile.
const EditorSubclassDescriptor numberEntryDescriptor{
    number_entry::reportedInit,       number_entry::reportedInstall,   number_entry::reportedRemove,
    number_entry::reportedDeactivate, number_entry::reportedTestEvent, number_entry::reportedProcessEvent,
    number_entry::reportedAnswer,
};

}  // namespace input
