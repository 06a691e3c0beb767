// The value of a session: taken from its screen parameter into a working
// record, handed to the subclass key by key, limited and checked, placed,
// its actions run and transferred to the receiver, and released.

#include <cstring>
#include <optional>

#include "input/editing/editor_state.h"
#include "input/notice/notice.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/machines/action_list.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/protection/protection_orders.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/screen_parameters/parameter_state.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/fields/field.h"
#include "screens/navigation/menu.h"

namespace input {
namespace {

using namespace kernel;
namespace Code = EditorCode;

constexpr std::uint8_t kParameter = 1;
namespace ParameterSlot {
// The numbers go through parameterCall to callModule as the slot to run, so each one has to match
// the entry that the parameter module keeps under that number.
enum : std::uint8_t {
    place = 23,
    update = 24,
    getValue = 26,
    getReferences = 27,
    transfer = 31,
    check = 32,
    limit = 33,
    addAction = 39,
    deleteAction = 40,
};
}
namespace FieldSlot {
enum : std::uint8_t { sleep = 23, wakeup = 24, checkSize = 25, writeString = 26, binaryToString = 27, stringToBinary = 28 };
}
constexpr std::uint8_t kMenuRegisterTermination = 37;
constexpr std::uint8_t kActionRegistered = 0x01;
constexpr std::uint8_t kStatusMarks = 0x1F;
constexpr std::int16_t kUndefinedKey = 100;
constexpr std::int16_t kWrongStringLength = 124;
constexpr std::int16_t kAdjustWithMessage = 128;
// The class sits above two low bits, so class 3 with reason 0 gives 3 << 2 = 12. editor_saveValue
// sets this code when a limit or length error is shown, and editor_takeCorrectedValue later reads
// the class back from it.
constexpr std::uint16_t kCorrectableCode = 12;  // class 3, reason 0
// Class 5 in the same layout, 5 << 2 = 20. The answer readers start from this code and replace it
// when an answer could be read, so an unreadable answer counts as a refusal.
constexpr std::uint16_t kRefusedCode = 5 << 2;
constexpr std::size_t kStringBlockSize = 256;

// The parameter reads a check's order again when it sends the request,
// which may be later than the call: each editor keeps its own.
std::array<paramdb::ParameterCheckOrder, kEditors> checkOrders{};
// Indexed by the editor number like the check orders. A new limit request of the same editor
// overwrites its previous order, but leaves a check order of that editor untouched.
std::array<paramdb::ParameterLimitOrder, kEditors> limitOrders{};

bool isText(const EditorContext& context) { return context.definition->valueKind == kTextValue; }
// A negative field number means that the session has no field on the screen. Both conditions must
// hold before the edit string is measured or written there.
bool editsInField(const EditorContext& context) {
    return !hasFlag(context, EditorFlag::noShownValue) && context.state->field >= 0;
}

Result parameterCall(std::uint8_t slot, std::int16_t parameter, Argument argument) {
    return callModule(kParameter, slot, parameter, argument);
}

// Sessions that took no block hold kNone here and get nullptr, so callers must test the result
// before they copy. Where there is one, the block offers kStringBlockSize bytes.
char* stringBlock(const EditRecord& record) {
    if (record.stringBlock < 0) return nullptr;
    return reinterpret_cast<char*>(
        editorModule().stringBlocks.descriptors[static_cast<std::size_t>(record.stringBlock)].data);
}

// The value as a NumberValue for the field's conversions.
NumberValue numberOf(const NumberValueItem& item) { return NumberValue{item, 0, {}}; }

// Prints the value into the edit string through the field's numeric view.
Result printValue(const EditorContext& context, EditRecord& record) {
    NumberValue value = numberOf(record.value);
    // The field writes the characters straight into the edit string and the places of the number's
    // parts into record.positions. Both come from the same print call, so they describe the same
    // text.
    screens::BinaryToStringArgument print{&value, kNone, record.element, record.editString.data(), &record.positions,
                                          kEditStringRoom};
    const Result r = fieldCall(context, FieldSlot::binaryToString, argumentOf(&print));
    if (isFailure(r)) return r;
    // The cap of 120 keeps the terminating zero inside the array, which has 121 characters: a
    // reported size of 130 gives length 120 and a zero at index 120.
    record.editLength = static_cast<std::uint8_t>(std::min<std::uint16_t>(print.size, kEditStringRoom));
    record.editString[record.editLength] = 0;
    bool anyPart = false;
    // The search starts at index 2, so entries 0 and 1 alone do not count. When no later entry has
    // a position, the cursor has no part to stand on and noCursor is set.
    for (std::size_t kind = 2; kind < record.positions.size(); ++kind) anyPart |= record.positions[kind] != kNoPosition;
    if (anyPart) {
        record.editFlags &= ~EditFlag::noCursor;
    } else {
        record.editFlags |= EditFlag::noCursor;
    }
    return kDone;
}

// Measures the edit string that readValue has built, so the value must be loaded first. Without a
// field there is no size to keep to and the check passes.
Result checkSize(const EditorContext& context, const EditRecord& record) {
    if (!editsInField(context)) return kDone;
    screens::EditString text{record.editString.data(), record.editLength};
    const Result r = fieldCall(context, FieldSlot::checkSize, argumentOf(&text));
    return isFailure(r) ? r : kDone;
}

// The parameter's value as the record holds it: the number in its unit, or
// the characters of a text behind the field's fixed prefix.
Result readValue(const EditorContext& context, EditRecord& record) {
    EditorState& state = *context.state;
    if (!isText(context)) {
        // The parameter writes directly into record.value.value in the type and unit that the
        // record already holds, so both must be set before the call. If the call fails, the status
        // and length stay as they were.
        ParameterReadAccess access{record.value.type, record.value.unit, record.element, sizeof(NumberData), 0, 0, 0,
                                   &record.value.value};
        const Result r = parameterCall(ParameterSlot::getValue, state.parameter, argumentOf(&access));
        if (isFailure(r)) return r;
        record.value.status = access.attribute;
        record.value.length = 1;
        // A session without a shown value gets no edit string, and its positions stay as they were
        // filled at entry.
        return hasFlag(context, EditorFlag::noShownValue) ? kDone : printValue(context, record);
    }
    if (!hasFlag(context, EditorFlag::noShownValue) && context.state->field >= 0) {
        // The field's fixed prefix: what it shows of an empty string.
        NumberValue empty{{kTextValue, kNone, 0, 1, {}}, 0, {}};
        // Printing an empty string leaves just the fixed prefix in the edit string. The characters
        // of the parameter are then read in behind it, so the prefix is still there when the whole
        // string is written to the field.
        empty.value.value.string = "";
        screens::BinaryToStringArgument print{&empty, kNone, record.element, record.editString.data(), nullptr,
                                              kEditStringRoom};
        // A field that prints no text for a string has no prefix.
        const bool printed = !isFailure(fieldCall(context, FieldSlot::binaryToString, argumentOf(&print)));
        // The cap is one less than the room, so that at least one byte is left for the parameter's
        // text: a prefix of 119 characters still leaves 120 - 119 = 1.
        record.editableStart =
            printed ? static_cast<std::uint8_t>(std::min<std::uint16_t>(print.size, kEditStringRoom - 1)) : 0;
    }
    const std::uint8_t start = record.editableStart;
    // The length offered to the parameter shrinks by the prefix. With a prefix of 5 characters it
    // may write 115 bytes, at indexes 5 to 119, and index 120 stays free for the zero set below.
    ParameterReadAccess access{kTextValue, kNone, record.element, static_cast<std::uint16_t>(kEditStringRoom - start), 0,
                               0, 0, record.editString.data() + start};
    const Result r = parameterCall(ParameterSlot::getValue, state.parameter, argumentOf(&access));
    if (isFailure(r)) return r;
    // Ends the string at the last element even when the parameter filled the whole room without a
    // terminating zero; the strlen below relies on it.
    record.editString[kEditStringRoom] = 0;
    record.value.status = access.attribute;
    // The value points into the record's own edit string instead of holding a copy. Editing the
    // characters therefore changes the value, and the pointer must not be used after the record is
    // released.
    record.value.value.string = record.editString.data() + start;
    // The length counts from the start of the edit string and so includes the prefix: a prefix of
    // 5 and the text "abc" give 8.
    record.editLength = static_cast<std::uint8_t>(std::strlen(record.editString.data()));
    // A text read with one of these marks in its attribute gets no cursor. The test is left out
    // when no value is shown.
    if ((access.attribute & kStatusMarks) != 0 && !hasFlag(context, EditorFlag::noShownValue)) {
        record.editFlags |= EditFlag::noCursor;
    } else {
        record.editFlags &= ~EditFlag::noCursor;
    }
    return kDone;
}

// Adds or deletes the editor's action at the parameter. The bit in registration changes after the
// call has succeeded, so editor_leaveValue tries to delete just what was really added.
Result registerAction(const EditorContext& context, EditRecord& record, bool add) {
    ActionRequest request{editor_editParamAction, context.editor, 1};
    const Result r = parameterCall(add ? ParameterSlot::addAction : ParameterSlot::deleteAction, record.parameter,
                                   argumentOf(&request));
    if (isFailure(r)) return r;
    // The subclass keeps bits of its own in the same byte (the number
    // entry's step action): only this one changes.
    if (add) {
        record.registration |= kActionRegistered;
    } else {
        record.registration &= static_cast<std::uint8_t>(~kActionRegistered);
    }
    return kDone;
}

// Opens the limits to the whole range of the kind, for sessions that ask for no limits and for
// limit answers that were not accepted. The integer range is symmetric: it starts at -2147483647
// and leaves out -2147483648. The unit is kNone because no unit belongs to such a range.
void fullRange(std::uint8_t kind, LimitRecord& limits) {
    limits.lower.unit = kNone;
    limits.upper.unit = kNone;
    switch (kind) {
    case 0:
        limits.lower.value.integer = -2147483647;
        limits.upper.value.integer = 2147483647;
        break;
    case 1:
        limits.lower.value.real = -1.7e307;
        limits.upper.value.real = 1.7e307;
        break;
    default:
        limits.lower.value.fixed = {static_cast<std::int32_t>(0x80000001), static_cast<std::int32_t>(0x80000001)};
        limits.upper.value.fixed = {0x7FFFFFFF, 0x7FFFFFFF};
    }
}

// Also gives the offset of the second limit in an answer, as the two values lie directly behind
// each other: at byte 4 for kind 0, at byte 8 for the others.
std::size_t valueBytes(std::uint8_t kind) { return kind == 0 ? 4 : 8; }

// A limit answer: the smaller value becomes the lower limit; a refusal
// leaves the full range of the kind.
Result applyLimitAnswer(const EditorContext& context, std::uint16_t waitingState, std::uint16_t code,
                        const std::uint8_t* first, const std::uint8_t* second) {
    EditRecord* record = recordOf(context);
    context.state->lastAnswerCode = code;
    const Result accepted = editor_checkAcceptance(context, code, waitingState);
    // Without a record, or without limits reserved by a subclass, there is nowhere to put the
    // values. The code has been noted by then and the acceptance still goes to the caller.
    if (isFailure(accepted) || record == nullptr || record->limits == nullptr) return accepted;
    LimitRecord& limits = *record->limits;
    // With fixedLimits set the limits in the record survive this answer. The flag is cleared
    // further down in either case, so it protects them against one answer and must be set again
    // for the next.
    if ((record->editFlags & EditFlag::fixedLimits) == 0) {
        const std::uint8_t kind = record->value.type;
        if (accepted == kDone) {
            // Both start at zero because a value of kind 0 fills just the first 4 bytes of the 8.
            NumberData a{};
            NumberData b{};
            std::memcpy(&a, first, valueBytes(kind));
            std::memcpy(&b, second, valueBytes(kind));
            // The answer may carry its two values in either order: 50 and 10 become a lower limit
            // of 10 and an upper limit of 50.
            const bool ordered = compareValues(kind, a, b) <= 0;
            limits.lower.value = ordered ? a : b;
            limits.upper.value = ordered ? b : a;
            limits.lower.unit = record->value.unit;
            limits.upper.unit = record->value.unit;
        } else {
            fullRange(kind, limits);
        }
    }
    record->editFlags &= ~EditFlag::fixedLimits;
    return accepted;
}

// Declared ahead because sendCheckRequest handles an immediate answer through it, while its
// definition needs acceptAnswer further down.
Result takeOrderAnswer(const EditorContext& context, const paramdb::ParameterCheckOrder& order);

// A result other than kHandedBack goes to the caller unchanged; kAnswerFollows means that the
// parameter answers later through editor_paramAnswer. With kHandedBack the limits already stand in
// the order and are applied at once. If accepting them opened a question to the user, the caller
// gets kGoesOnLater instead.
Result sendLimitRequest(const EditorContext& context, EditRecord& record) {
    paramdb::ParameterLimitOrder& order = limitOrders[static_cast<std::size_t>(context.editor)];
    order = paramdb::ParameterLimitOrder{};
    order.answerAddress = {editor_paramAnswer, kEditorModule, context.editor, AnswerStep::limit};
    order.valueType = record.value.type;
    order.unit = record.value.unit;
    order.element = record.element;
    const Result r = parameterCall(ParameterSlot::limit, record.parameter, argumentOf(&order));
    if (r != kHandedBack) return r;
    const std::size_t size = valueBytes(record.value.type);
    return applyLimitAnswer(context, 37, order.result, order.limits.data(), order.limits.data() + size) ==
                   kAnswerFollows
               ? kGoesOnLater
               : kHandedBack;
}

// Asks the parameter to check the record's value. The result tells four cases apart:
// kAnswerFollows when the parameter answers later, kGoesOnLater when the user has been asked,
// kRefusedWithUserError when the value was refused, and an accepted value otherwise. Failures pass
// through unchanged.
Result sendCheckRequest(const EditorContext& context, EditRecord& record, std::uint16_t step) {
    paramdb::ParameterCheckOrder& order = checkOrders[static_cast<std::size_t>(context.editor)];
    order = paramdb::ParameterCheckOrder{};
    // The step travels with the answer address, so that editor_paramAnswer can tell the first
    // check from the check of a corrected value.
    order.answerAddress = {editor_paramAnswer, kEditorModule, context.editor, step};
    order.valueType = record.value.type;
    order.unit = record.value.unit;
    order.attribute = record.value.status;
    order.element = record.element;
    const bool text = isText(context);
    order.value = text ? static_cast<const void*>(record.value.value.string) : &record.value.value;
    // A text is sent with its terminating zero, so "abc" has length 4. A number is sent as 8 bytes
    // whatever its kind.
    order.length = static_cast<std::uint16_t>(text ? std::strlen(record.value.value.string) + 1 : 8);
    const Result r = parameterCall(ParameterSlot::check, record.parameter, argumentOf(&order));
    if (r != kHandedBack) return r;
    // Accepted (0), asked (6), or refused without a question (1).
    const Result taken = takeOrderAnswer(context, order);
    if (isFailure(taken)) return taken;
    // The acceptance uses kHandedBack for a refusal, while this function uses it for a check that
    // is finished and passed. The two meanings are swapped over here.
    return taken == kAnswerFollows ? kGoesOnLater : taken == kHandedBack ? kRefusedWithUserError : kHandedBack;
}

// Sends the check of a value and feeds what follows from it.
Result checkAndFeed(const EditorContext& context, EditRecord& record, std::uint16_t step, const char* label) {
    // The result becomes the next event of the machine: 2 waits for the parameter, 3 waits for the
    // user, 1 goes on and 0 is a refusal. In the two waiting cases a successful feed is reported
    // as kAnswerFollows, so that the caller knows the work is not finished.
    const Result sent = sendCheckRequest(context, record, step);
    if (sent == kAnswerFollows) {
        const Result fed = feed(context, 2, label);
        return fed == kDone ? kAnswerFollows : fed;
    }
    if (isFailure(sent)) return failWith(context, sent, label);
    if (sent == kGoesOnLater) {
        const Result fed = feed(context, 3, label);
        return fed == kDone ? kAnswerFollows : fed;
    }
    // A value the check refused is never placed.
    return feed(context, sent == kRefusedWithUserError ? 0 : 1, label);
}

}  // namespace

// The string block goes first, because its number stands in the record and must be read before the
// record is released. The record number is reset at the end, so a second call finds nothing to
// free. It also serves a session that has no record.
void freeRecord(const EditorContext& context) {
    EditorModule& editor = editorModule();
    EditRecord* record = recordOf(context);
    if (record != nullptr && record->stringBlock >= 0) {
        memlist_freeMem(editor.stringBlocks.list, static_cast<std::uint16_t>(record->stringBlock));
    }
    if (context.state->record >= 0) {
        memlist_freeMem(editor.records.list, static_cast<std::uint16_t>(context.state->record));
    }
    context.state->record = kNone;
}

// Loads the value in an order that matters: the references first, since they give the room of a
// text, then the value, and the cursor last, because it depends on the edit string and the
// positions.
Result editor_loadValue(const EditorContext& context) {
    EditRecord* record = recordOf(context);
    if (record == nullptr) return Code::indexRange;
    ParameterReferences references{};
    if (const Result r = parameterCall(ParameterSlot::getReferences, record->parameter, argumentOf(&references));
        isFailure(r)) {
        return r;
    }
    record->referenceWord = references.flags;
    if (isText(context)) {
        // This is the room that editor_saveValue measures the text against, terminating zero
        // included. An element size of 32 allows 31 characters, and a size of 300 is cut to 256.
        record->value.length = static_cast<std::uint16_t>(std::min<std::size_t>(references.elementSize, kStringBlockSize));
    }
    if (const Result r = readValue(context, *record); isFailure(r)) return r;
    return editor_prepareCursorService(context);
}

Result editor_writeEditString(const EditorContext& context) {
    EditRecord* record = recordOf(context);
    if (record == nullptr || !editsInField(context)) return kDone;
    // The string may have become shorter since the cursor was set. Position editLength, just
    // behind the last character, is still allowed.
    if (record->cursorPosition > record->editLength) record->cursorPosition = record->editLength;
    const bool cursor = record->cursorPresence != kNoCursor && (record->editFlags & EditFlag::noCursor) == 0;
    // The field gets the edit mode one higher than the record holds it, so insert is 1 and
    // overwrite is 2. A cursor position of -1 tells it to show no cursor.
    screens::WriteStringArgument write{record->editString.data(), record->editLength,
                                       static_cast<std::uint8_t>(record->editMode + 1),
                                       static_cast<std::int16_t>(cursor ? record->cursorPosition : -1)};
    const Result r = fieldCall(context, FieldSlot::writeString, argumentOf(&write));
    return isFailure(r) ? r : kDone;
}

// Opens a session: takes a record, loads and measures the value, installs the subclasses, asks for
// the limits, puts the field to sleep and registers the parameter action. Once the record is
// taken, the failure paths release it before they report, so a failed entry leaves no record
// behind.
Result editor_enterValue(const EditorContext& context) {
    constexpr const char* label = "Editor - EnterValue";
    EditorModule& editor = editorModule();
    EditorState& state = *context.state;
    std::uint16_t handle = 0;
    std::uint16_t units = 0;
    const auto recordUnits = static_cast<std::uint16_t>(context.definition->recordUnits);
    if (const Result r = memlist_getMem(editor.records.list, recordUnits, handle, units); r != kDone) {
        return failWith(context, r, label);
    }
    state.record = static_cast<std::int16_t>(handle);
    EditRecord* record = recordOf(context);
    // Clears the whole block and not just the record, so the areas that subclasses reserve behind
    // it start as zeros. It also makes limits a null pointer, which later means that no subclass
    // reserved any.
    std::memset(static_cast<void*>(record), 0, std::size_t{recordUnits} * kEditRecordUnit);
    // After the clearing this would be 0, a valid block number. It must be kNone before the first
    // failure path, or freeRecord would release a block that this session does not own.
    record->stringBlock = kNone;
    if (isText(context)) {
        std::uint16_t block = 0;
        if (const Result r = memlist_getMem(editor.stringBlocks.list, 1, block, units); r != kDone) {
            freeRecord(context);
            return failWith(context, r, label);
        }
        record->stringBlock = static_cast<std::int16_t>(block);
    }
    record->context = context;
    record->size = static_cast<std::uint16_t>(recordUnits * kEditRecordUnit);
    // The record counts as the first area handed out, so that editor_reserveArea starts behind it
    // and does not overwrite it.
    record->used = sizeof(EditRecord);
    record->maxEditLength = kEditStringRoom;
    record->modeValues = {0, 1};
    record->editMode = hasFlag(context, EditorFlag::overwriteFirst) ? 1 : 0;
    record->field = state.field;
    record->parameter = state.parameter;
    record->element = static_cast<std::uint16_t>(state.element);
    record->value.type = context.definition->valueKind;
    record->corrected.type = context.definition->valueKind;
    // Starts from the unit kept in the editor's state. editor_distributeToSubclass stores the unit
    // there after each event, so a unit chosen in one session carries over to the next.
    record->value.unit = state.numericView;
    record->maxPrintable = context.definition->maximumLength;
    record->positions.fill(kNoPosition);
    Result r = editor_loadValue(context);
    if (!isFailure(r)) r = checkSize(context, *record);
    if (isFailure(r)) {
        freeRecord(context);
        return failWith(context, r, label);
    }
    record->definitionFlags = context.definition->flags;
    // Every slot with a descriptor is installed here, not just the one that will get the keys,
    // since a key may later switch to another slot. The value is already loaded, so Install can
    // work from it.
    for (std::size_t slot = 0; slot < kSubclassSlots; ++slot) {
        const EditorSubclassDescriptor* descriptor = subclassDescriptor(context, slot);
        if (descriptor == nullptr) continue;
        const Result installed = descriptor->install(subclassSlot(context, slot), *record);
        if (installed >= 100 && installed <= 999) editor_showError(context, {installed, 0});
        if (isFailure(installed)) {
            freeRecord(context);
            return failWith(context, installed, label);
        }
    }
    // The event for the machine: 1 goes on at once, 2 waits for the parameter's limits, 3 waits
    // for the user.
    std::uint8_t outcome = 1;
    if (!isText(context) && record->limits != nullptr) {
        if (!hasFlag(context, EditorFlag::noLimitsNoCheck)) {
            record->editFlags &= ~EditFlag::fixedLimits;
            // Until the limits arrive the range is just the current value: with a value of 20 both
            // limits are 20. The copy also gives both limits the type, unit and status of the
            // value.
            record->limits->lower = record->value;
            record->limits->upper = record->value;
            const Result sent = sendLimitRequest(context, *record);
            if (isFailure(sent)) {
                freeRecord(context);
                return failWith(context, sent, label);
            }
            if (sent == kAnswerFollows) outcome = 2;
            if (sent == kGoesOnLater) outcome = 3;
            // Marks that the caller is still owed an answer, as the limits or the user's reply
            // come after this function has returned.
            if (outcome != 1) state.flags |= SessionFlag::answerOwed;
        } else {
            fullRange(record->value.type, *record->limits);
        }
    }
    // The field sleeps while the session edits its value. Sessions with a field of their own or
    // without a shown value leave it alone.
    if (!hasFlag(context, EditorFlag::noShownValue) && !hasFlag(context, EditorFlag::ownField) && editsInField(context)) {
        if (const Result slept = fieldCall(context, FieldSlot::sleep, kNoArgument); isFailure(slept)) {
            freeRecord(context);
            return failWith(context, slept, label);
        }
    }
    if (const Result added = registerAction(context, *record, true); isFailure(added)) {
        freeRecord(context);
        return failWith(context, added, label);
    }
    const Result fed = feed(context, outcome, label);
    return fed == kDone && outcome != 1 ? kAnswerFollows : fed;
}

Result editor_processLimitAnswer(const EditorContext& context, Argument answer) {
    constexpr const char* label = "Editor - ProcessLimitAnswer";
    paramdb::detail::Answer reply{};
    std::uint16_t code = kRefusedCode;
    if (answer != kNoAnswerData && paramdb::detail::readAnswer(answer, paramdb::detail::AnswerKind::limit, reply)) {
        code = reply.flags;
    }
    const std::size_t size = valueBytes(context.definition->valueKind);
    // The state that the machine remembered before waiting selects the state number handed to the
    // acceptance check: 36 gives 37, any other gives 77. The second value starts directly behind
    // the first, at the size of the kind.
    const Result accepted =
        applyLimitAnswer(context, context.state->machine.remembered == 36 ? 37 : 77, code, reply.values.data(),
                         reply.values.data() + size);
    if (accepted == kAnswerFollows) context.state->flags |= SessionFlag::answerOwed;
    if (isFailure(accepted)) return failWith(context, accepted, label);
    // An answer that was not accepted still goes on with event 1, because applyLimitAnswer has
    // then opened the full range. Just an open question to the user makes the machine wait.
    const Result fed = feed(context, accepted == kAnswerFollows ? 3 : 1, label);
    return fed == kDone && accepted == kAnswerFollows ? kAnswerFollows : fed;
}

// A pair's second parameter needs no work of its own.
Result editor_secondParameter(const EditorContext& context) { return feed(context, 1, "Editor - SecondParameter"); }

// The first slot with a descriptor becomes the one that receives the keys. If there is none,
// kNoSubclass stays and editor_distributeToSubclass passes each key on as done. The draw mode
// itself is the event that chooses the next step.
Result editor_prepareInitView(const EditorContext& context) {
    context.state->subclass = kNoSubclass;
    for (std::size_t slot = 0; slot < kSubclassSlots; ++slot) {
        if (subclassDescriptor(context, slot) != nullptr) {
            context.state->subclass = static_cast<std::uint8_t>(slot);
            break;
        }
    }
    return feed(context, editor_getDrawMode(context), "Editor - PrepareInitView");
}

namespace {

// A result of the subclass as an outcome: 1 done, 2 wait, 3 terminate, 0 failed.
std::uint8_t subclassOutcome(const EditorContext& context, Result result, bool switched) {
    if (result == kDone || result == kHandedBack) return 1;
    if (result == kAnswerFollows) return 2;
    if (result == kRefusedWithUserError) {
        // The subclass asks to end the session with this result. Directly after a switch to
        // another subclass that is not accepted and counts as failed. Otherwise the termination
        // check decides: 0 keeps the session going, anything else ends it.
        if (switched) return 0;
        return editor_checkTermination(context) == 0 ? 1 : 3;
    }
    // A user error that needs a reply makes the session wait; one that needs none leaves the key
    // as failed.
    if (result >= 100 && result <= 999) return editor_showError(context, {result, 0}) == kAnswerFollows ? 2 : 0;
    return 0;
}

bool notForSubclass(Result result) { return result == 10 || result == Code::notForSubclass; }

}  // namespace

Result editor_distributeToSubclass(const EditorContext& context) {
    constexpr const char* label = "Editor - DistributeToSubclass";
    EditorState& state = *context.state;
    EditRecord* record = recordOf(context);
    std::uint8_t outcome = 1;
    if (state.subclass != kNoSubclass && record != nullptr) {
        // Copied again before each event, so that the subclass works with the flags the definition
        // has now and not with those from the start of the session.
        record->definitionFlags = context.definition->flags;
        const std::size_t current = state.subclass;
        const EditorSubclassDescriptor* descriptor = subclassDescriptor(context, current);
        const Result processed = descriptor->processEvent(subclassSlot(context, current), *record, state.key);
        // The unit is kept outside the record, because the record is released at the end of the
        // session and the next one reads its starting unit from here.
        state.numericView = record->value.unit;
        // The flag holds for a single event: once the subclass has processed one, later characters
        // no longer replace the whole value.
        record->editFlags &= ~EditFlag::replaceOnFirstKey;
        if (!notForSubclass(processed)) {
            outcome = subclassOutcome(context, processed, false);
        } else {
            outcome = editor_showError(context, {kUndefinedKey, 0}) == kAnswerFollows ? 2 : 0;
            for (std::size_t step = 1; step < kSubclassSlots; ++step) {
                // The search starts behind the current slot and wraps round. If there were four
                // slots and the current one were 2, it would try 3, 0 and 1. The first slot whose
                // TestEvent answers kDone ends the search.
                const std::size_t slot = (current + step) % kSubclassSlots;
                const EditorSubclassDescriptor* other = subclassDescriptor(context, slot);
                if (other == nullptr || other->testEvent(subclassSlot(context, slot), *record, state.key) != kDone) {
                    continue;
                }
                // The current subclass must give up its state in the record before the other one
                // works on the same record.
                if (const Result r = descriptor->deactivate(subclassSlot(context, current), *record); r > 100) {
                    return failWith(context, r, label);
                }
                const Result taken = other->processEvent(subclassSlot(context, slot), *record, state.key);
                if (taken == kAnswerFollows) state.subclass = static_cast<std::uint8_t>(slot);
                outcome = taken == kRefusedWithUserError ? 0 : subclassOutcome(context, taken, true);
                if (taken == kRefusedWithUserError) reportAs(Code::endAfterSwitch, label, context.editor, kNoArgument);
                break;
            }
        }
    }
    // If the subclass asked for a save while it processed the key, editor_saveValueCallback has
    // already fed the machine. Feeding the outcome as well would move it a second time for the
    // same key.
    if ((state.flags & SessionFlag::saveAsked) != 0) return kDone;
    const Result fed = feed(context, outcome, label);
    return fed == kDone && outcome == 2 ? kAnswerFollows : fed;
}

Result editor_saveValueCallback(const EditorContext& context) {
    // Set before the feed, because editor_saveValue reads the flag to leave out its own limit
    // check.
    context.state->flags |= SessionFlag::saveAsked;
    return feed(context, 4, "Editor - SaveValueCallback");
}

namespace {

// The cursor a later session of the editor starts from.
void rememberCursor(const EditorContext& context, const EditRecord& record) {
    if ((context.definition->cursorMode & 1) == 0) return;
    EditorState& state = *context.state;
    if (isText(context)) {
        // A text position is at most 120, the length of the edit string, and so fits into the
        // signed byte.
        state.cursorOffset = static_cast<std::int8_t>(record.cursorPosition);
        return;
    }
    const std::uint8_t part = record.cursorPart;
    const auto position = static_cast<int>(record.cursorPosition);
    int offset = -1;
    if (part == 4) {
        const std::uint8_t end = record.positions[6] != kNoPosition ? record.positions[6] : record.editLength;
        // In part 4 the offset counts back from the last character of the part. With the part
        // ending before position 5 and the cursor at 2, it is 5 - 1 - 2 = 2. The same place is
        // found again when the next value has more or fewer characters in front of it.
        offset = end - 1 - position;
    } else if (part == 8) {
        // In part 8 the offset counts forward from the start of the part: a cursor at 7 in a part
        // starting at 6 gives 1. In a part that none of these cases names, the offset stays -1.
        offset = position - record.positions[8];
    } else if (part == 2 || part == 6) {
        offset = 0;
    }
    state.cursorOffset = static_cast<std::int8_t>(offset);
    state.cursorPart = part;
}

}  // namespace

// Finishes the edited value: checks the length of a text or the limits of a number, remembers the
// cursor and then, if needed, has the parameter check it. The event fed at the end is 0 for a
// refusal, 1 to go on, 2 to wait for the parameter and 3 to wait for the user.
Result editor_saveValue(const EditorContext& context) {
    constexpr const char* label = "Editor - SaveValue";
    EditorState& state = *context.state;
    EditRecord* record = recordOf(context);
    if (record == nullptr) return failWith(context, Code::indexRange, label);
    record->editFlags &= ~0x100u;
    Result userError = kDone;
    if (isText(context)) {
        const std::size_t length = std::strlen(record->value.value.string) + 1;
        // The length includes the terminating zero, so a text of 32 characters is too long for an
        // element of 32 bytes.
        if (length > record->value.length) userError = kWrongStringLength;
        rememberCursor(context, *record);
    } else {
        if ((state.flags & SessionFlag::saveAsked) == 0) {
            record->editFlags &= ~(0x100u | EditFlag::rollStep);
            if (record->limits != nullptr) userError = editor_checkLimitsService(context, *record);
            // Results from 1000 up are real errors and end the action here. Those from 100 to 999
            // are user errors, shown below.
            if (userError >= 1000) return failWith(context, userError, label);
        }
        rememberCursor(context, *record);
    }
    if (userError >= 100) {
        // The code must be set before the user replies, because the reply is handled by the class
        // of the last answer, just as if the parameter had answered the check.
        state.lastAnswerCode = kCorrectableCode;
        const Result shown = editor_showError(context, {userError, 0});
        if (shown == kAnswerFollows) {
            state.flags |= SessionFlag::answerOwed;
            const Result fed = feed(context, 3, label);
            return fed == kDone ? kAnswerFollows : fed;
        }
        return feed(context, 0, label);
    }
    record->editFlags &= ~EditFlag::stringChanged;
    // The status is sent as the attribute of the check and place requests, so the request marks
    // are taken off before either of them goes out.
    if ((record->value.status & kRequestMarks) >= 0x80) {
        record->value.status &= static_cast<std::uint8_t>(~kRequestMarks);
        state.answerData = 0;
    }
    // An unchanged value, or one marked with skipCheck, goes on without asking the parameter. The
    // same holds when the definition asks for no check or switches off limits and checks.
    const bool check = hasFlag(context, EditorFlag::checkThroughParameter) && !hasFlag(context, EditorFlag::noLimitsNoCheck) &&
                       (record->editFlags & EditFlag::skipCheck) == 0 && (record->editFlags & EditFlag::changed) != 0;
    if (check) return checkAndFeed(context, *record, AnswerStep::check, label);
    return feed(context, 1, label);
}

Result editor_applyCorrectedValue(const EditorContext& context) {
    EditRecord* record = recordOf(context);
    if (record == nullptr) return Code::indexRange;
    record->value.status = record->corrected.status;
    if (!isText(context)) {
        record->value.value = record->corrected.value;
        // A correction without a unit keeps the unit of the edited value. The unit must be settled
        // before printValue, which prints in it.
        record->value.unit = record->corrected.unit == kNone ? record->value.unit : record->corrected.unit;
        if (!hasFlag(context, EditorFlag::noShownValue)) return printValue(context, *record);
        return kDone;
    }
    const char* corrected = stringBlock(*record);
    if (corrected == nullptr) return kDone;
    const std::size_t room = kEditStringRoom - record->editableStart;
    // Three bounds apply: the length of the correction, the room behind the prefix and the size of
    // the block. With a prefix of 5 a correction of 130 bytes is cut to 115, and its zero lands at
    // index 120, the last element of the edit string.
    const std::size_t count = std::min<std::size_t>({record->corrected.length, room, kStringBlockSize});
    char* into = record->editString.data() + record->editableStart;
    std::memcpy(into, corrected, count);
    into[count] = 0;
    record->value.value.string = into;
    // Measured again instead of computed from count, because the copied bytes may already contain
    // a terminating zero.
    record->editLength = static_cast<std::uint8_t>(std::strlen(record->editString.data()));
    return kDone;
}

namespace {

// A check answer's corrected value into the record, then what the answer
// code asks for.
Result acceptAnswer(const EditorContext& context, std::uint16_t waitingState, std::uint16_t code,
                    const paramdb::detail::Answer& reply) {
    EditRecord* record = recordOf(context);
    const bool checkAnswer = waitingState == 20 || waitingState == 31;
    // In class 0 the answer brings no correction, so record->corrected stays as it was. Answers in
    // other waiting states do not carry a value to store either.
    if (record != nullptr && checkAnswer && answerClass(code) != 0) {
        NumberValueItem& corrected = record->corrected;
        corrected.unit = reply.unit;
        corrected.status = reply.attribute;
        corrected.length = 1;
        if (isText(context)) {
            // A corrected text longer than the string block is cut to it.
            corrected.length = std::min<std::uint16_t>(reply.count, kStringBlockSize);
            if (char* block = stringBlock(*record); block != nullptr) {
                // Bounded by the bytes that the reply really has room for as well, since its count
                // may be larger than its value array.
                std::memcpy(block, reply.values.data(), std::min<std::size_t>(corrected.length, reply.values.size()));
            }
        } else if (record->value.type <= 2) {
            std::memcpy(&corrected.value, reply.values.data(), valueBytes(record->value.type));
        } else {
            return Code::badValueKind;
        }
    }
    // Stored after the corrected value is complete. editor_takeCorrectedValue reads the class from
    // here and then relies on that value.
    context.state->lastAnswerCode = code;
    return editor_checkAcceptance(context, code, waitingState);
}

// The check answer the parameter wrote into the order at once.
Result takeOrderAnswer(const EditorContext& context, const paramdb::ParameterCheckOrder& order) {
    // Brings the fields of the order into the form of a later answer, so that both ways run
    // through acceptAnswer and are judged alike.
    paramdb::detail::Answer reply{};
    reply.unit = order.resultUnit;
    reply.attribute = order.resultAttribute;
    reply.count = order.resultCount;
    std::memcpy(reply.values.data(), order.resultValue.data(), std::min(reply.values.size(), order.resultValue.size()));
    return acceptAnswer(context, 20, static_cast<std::uint16_t>(order.verdict), reply);
}

}  // namespace

Result editor_takeAnswerValue(const EditorContext& context, std::uint16_t waitingState, Argument answerData) {
    paramdb::detail::Answer reply{};
    std::uint16_t code = kRefusedCode;
    const bool checkAnswer = waitingState == 20 || waitingState == 31;
    const auto kind = checkAnswer ? paramdb::detail::AnswerKind::check : paramdb::detail::AnswerKind::status;
    // A failed request (kEmptyLink) is a refusal; an answer without data
    // one that was carried out.
    if (answerData == kNoAnswerData) {
        code = 0;
    } else if (answerData != kEmptyLink && paramdb::detail::readAnswer(answerData, kind, reply)) {
        // Reached when the answer could be read. If reading fails, the code stays kRefusedCode and
        // an unreadable answer does not let the value pass.
        code = reply.flags;
    }
    return acceptAnswer(context, waitingState, code, reply);
}

Result editor_takeCorrectedValue(const EditorContext& context) {
    constexpr const char* label = "Editor - TakeCorrectedValue";
    EditorState& state = *context.state;
    EditRecord* record = recordOf(context);
    if (record == nullptr) return failWith(context, Code::indexRange, label);
    const std::uint8_t type = answerClass(state.lastAnswerCode);
    if (type >= 1 && type <= 4) {
        // Classes 1 to 4 bring a value to take over. With any other class the edited value stays
        // in the record as it is.
        if (const Result r = editor_applyCorrectedValue(context); isFailure(r)) return failWith(context, r, label);
    }
    state.flags |= SessionFlag::correctionTaken;
    // The user took the value: it is to be placed and transferred.
    record->editFlags |= EditFlag::changed;
    // A class 4 correction is final: the code is cleared and the value goes on without another
    // check. Other corrections are checked once more if the definition asks for it, with a step of
    // their own so that the answer returns to the right state.
    if (type == 4) {
        state.lastAnswerCode = 0;
        return feed(context, 1, label);
    }
    if (hasFlag(context, EditorFlag::checkThroughParameter)) {
        return checkAndFeed(context, *record, AnswerStep::correctedCheck, label);
    }
    return feed(context, 1, label);
}

Result editor_placeParam(const EditorContext& context) {
    constexpr const char* label = "Editor - PlaceParam";
    EditRecord* record = recordOf(context);
    if (record == nullptr) return failWith(context, Code::indexRange, label);
    // The changed flag is read here but not cleared, as editor_sendTransferRequest still needs it
    // to decide whether to update and transfer.
    if ((record->editFlags & EditFlag::changed) != 0) {
        const bool text = isText(context);
        paramdb::ParameterPlaceAccess place{
            record->value.type,
            text ? kNone : record->value.unit,
            record->value.status,
            record->element,
            text ? static_cast<const void*>(record->value.value.string) : &record->value.value,
            static_cast<std::uint16_t>(text ? std::strlen(record->value.value.string) + 1 : 8),
            0};
        if (const Result r = parameterCall(ParameterSlot::place, record->parameter, argumentOf(&place)); isFailure(r)) {
            return failWith(context, r, label);
        }
    }
    return feed(context, 1, label);
}

// Runs the update actions of a changed value and then sends it to the receiver. An unchanged value
// does neither and goes on with the event that started the save.
Result editor_sendTransferRequest(const EditorContext& context) {
    constexpr const char* label = "Editor - SendTransferRequest";
    EditorState& state = *context.state;
    EditRecord* record = recordOf(context);
    if (record == nullptr) return failWith(context, Code::indexRange, label);
    const bool changed = (record->editFlags & EditFlag::changed) != 0;
    std::uint8_t outcome = state.sessionEvent;
    if (changed) {
        paramdb::ParameterRange range{record->element, 1};
        // Set just for the length of the call, so that code run by the parameter meanwhile can see
        // that the editor itself caused it. It is reset before the result is tested, or a failure
        // would leave it set.
        state.ownTransfer = 1;
        const Result updated = parameterCall(ParameterSlot::update, record->parameter, argumentOf(&range));
        state.ownTransfer = 0;
        if (isFailure(updated)) return failWith(context, updated, label);
        if (!hasFlag(context, EditorFlag::noLimitsNoCheck) && !hasFlag(context, EditorFlag::noTransfer)) {
            const bool later = hasFlag(context, EditorFlag::transferAnswersLater);
            paramdb::ParameterTransferOrder transfer{
                {editor_paramAnswer, kEditorModule, context.editor, AnswerStep::transfer}, record->element, 1,
                static_cast<std::uint8_t>(later ? 1 : 2)};
            state.ownTransfer = 1;
            const Result sent = parameterCall(ParameterSlot::transfer, record->parameter, argumentOf(&transfer));
            state.ownTransfer = 0;
            if (isFailure(sent)) return failWith(context, sent, label);
            if (sent == kAnswerFollows) {
                outcome = 2;
                if (later && hasFlag(context, EditorFlag::noticeWhileTransferring)) {
                    editor_showError(context, {kAdjustWithMessage, 0});
                }
                // The field is selected while the transfer is under way;
                // editor_processTransferAnswer takes this back with the same selection and 0
                // instead of 1.
                if (later && !hasFlag(context, EditorFlag::noSelection) && state.field >= 0) {
                    screens::SelectArgument select{3, 1};
                    fieldCall(context, screens::ScreenSlot::select, argumentOf(&select));
                }
            }
        }
    }
    // Cleared after the update and the transfer request went through. The failure paths return
    // earlier and leave the value marked as changed.
    record->editFlags &= ~(EditFlag::changed | EditFlag::stringChanged);
    const Result fed = feed(context, outcome, label);
    return fed == kDone && outcome == 2 ? kAnswerFollows : fed;
}

Result editor_processTransferAnswer(const EditorContext& context) {
    EditorState& state = *context.state;
    if (hasFlag(context, EditorFlag::transferAnswersLater)) {
        // The notice is closed just when it is still the one on show, so that another user error
        // shown in the meantime stays up.
        if (hasFlag(context, EditorFlag::noticeWhileTransferring) && state.shownUserError == kAdjustWithMessage) {
            std::int16_t userError = kAdjustWithMessage;
            callModule(kNoticeModule, kNoticeCloseUserError, kSpecialInstance, argumentOf(&userError));
        }
        if (!hasFlag(context, EditorFlag::noSelection) && state.field >= 0) {
            screens::SelectArgument select{3, 0};
            fieldCall(context, screens::ScreenSlot::select, argumentOf(&select));
        }
    }
    return feed(context, state.sessionEvent, "Editor - ProcessTransferAnswer");
}

// Ends the session. A failure on the way is noted and the remaining steps still run; the last one
// noted is reported at the end, after the record is back in the pool.
Result editor_leaveValue(const EditorContext& context) {
    constexpr const char* label = "Editor - LeaveValue";
    EditorState& state = *context.state;
    EditRecord* record = recordOf(context);
    Result failure = kDone;
    if (record != nullptr) {
        for (std::size_t slot = 0; slot < kSubclassSlots; ++slot) {
            const EditorSubclassDescriptor* descriptor = subclassDescriptor(context, slot);
            if (descriptor == nullptr) continue;
            // Remove must run before freeRecord, because the work areas of the subclasses lie in
            // the same block as the record.
            if (const Result r = descriptor->remove(subclassSlot(context, slot), *record); isFailure(r)) failure = r;
        }
        if ((record->registration & kActionRegistered) != 0) {
            if (const Result r = registerAction(context, *record, false); isFailure(r)) failure = r;
        }
    }
    // The record goes back whatever failed, so that the pool never loses it.
    freeRecord(context);
    if (state.menu != kNone) {
        screens::SessionEnd end{kEditorModule, context.editor, 6};
        callModule(screens::kMenuModule, kMenuRegisterTermination, state.menu, argumentOf(&end));
    }
    if (!hasFlag(context, EditorFlag::noShownValue) && state.field >= 0) {
        std::uint8_t mode = 3;
        if (const Result r = fieldCall(context, FieldSlot::wakeup, argumentOf(&mode)); isFailure(r)) failure = r;
    }
    if (isFailure(failure)) return failWith(context, failure, label);
    return feed(context, 1, label);
}

// Deals with what is still open at the linked editor if there is one, otherwise at the called one:
// a user error on show is closed, and a parameter answer still to come is counted as late.
Result editor_noteOutstandingAnswer(const EditorContext& called, std::uint16_t) {
    EditorContext context = called;
    const std::int16_t linked = called.state->target;
    if (linked != kNone && linked != called.editor) {
        if (!isEditorNumber(linked)) return Code::indexRange;
        context = contextOf(linked);
        if (context.state->installMark != kInstalled) return Code::notInstalled;
    }
    EditorState& state = *context.state;
    if (state.shownUserError != 0) {
        std::int16_t userError = state.shownUserError;
        callModule(kNoticeModule, kNoticeCloseUserError, kSpecialInstance, argumentOf(&userError));
        // The closed user error will bring no reply of its own, so the editor gets one without
        // data here and does not go on waiting for it.
        AnswerRecord answer{kDone, AnswerStep::userError, 1, kNoAnswerData};
        editor_userErrorAnswer(context.editor, argumentOf(&answer));
    }
    editor_countLateAnswer(context);
    return kDone;
}

namespace {

// The parameter answer that the session waits for in its current state.
std::optional<LateAnswer> awaitedAnswer(const EditorState& state) {
    // States 20 and 31, the two that wait for a check, are also named in acceptAnswer and
    // editor_takeAnswerValue. A change to the state numbers has to be made in all of these places.
    switch (state.machine.current) {
    case 9: return LateAnswer::limit;
    case 20: return LateAnswer::check;
    case 21: return LateAnswer::transfer;
    case 29: return LateAnswer::secondLimit;
    case 31: return LateAnswer::secondCheck;
    case 34: return LateAnswer::secondTransfer;
    default: return std::nullopt;
    }
}

}  // namespace

bool editor_waitsForParameterAnswer(const EditorState& state) { return awaitedAnswer(state).has_value(); }

void editor_countLateAnswer(const EditorContext& context) {
    const std::optional<LateAnswer> late = awaitedAnswer(*context.state);
    if (!late) return;
    // Counted by kind, so that a limit answer is not taken for a check or transfer answer. The
    // dispatcher is disabled once for each answer counted, and not at all when the session waits
    // for none.
    ++context.state->lateAnswers[static_cast<std::size_t>(*late)];
    dispatcher_disable(kSpecialInstance, kNoArgument);
}

Result editor_refreshValue(NumberValueItem& item, std::int16_t parameter, std::uint16_t element) {
    NumberData value{};
    // Reads into a local value first, so that a failed read leaves the item with its old value and
    // status. The room is that of a number, so the item's type must not be text.
    ParameterReadAccess access{item.type, item.unit, element, sizeof(NumberData), 0, 0, 0, &value};
    if (const Result r = parameterCall(ParameterSlot::getValue, parameter, argumentOf(&access)); isFailure(r)) {
        return r;
    }
    item.status = access.attribute;
    item.value = value;
    return kDone;
}

}  // namespace input
