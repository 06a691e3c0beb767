// The Field module's frame: its method table, Init, Install and Remove
// with the set-up of each field's state, the instance checks, the
// method-allowed rule and the error slot.

#include "data/screens/objects/field_definitions.h"
#include "kernel/startup/system_module.h"
#include "screens/fields/field.h"
#include "screens/fields/field_state.h"
#include "screens/fields/field_validation.h"

namespace screens {
namespace detail {

// Holds the one record of the module (readiness, current field, blink list and a state per field)
// and guards the way to it. Init resets the record and links the blinking fields; Install then
// checks each definition and builds the field's state, and Remove takes it back. The screen
// methods come in through enterField, which refuses calls before Init and fields that are not
// installed, and ask checkMethodAllowed what the object state permits. The slot table leads
// callers to the methods, with field_error for undefined slots.
FieldModule& fieldModule() {
    static FieldModule module{0, kNoCurrentField, 0, kEndOfList, false, &romdata::kFieldDefinitions, {}};
    return module;
}

bool isField(Instance instance) { return instance >= 0 && instance < static_cast<Instance>(kFields); }

// Does not check the number, so callers must have passed it through isField or count within
// kFields. The handle points into the module's tables and not to copies: changes made through it
// take effect at once.
FieldHandle handleOf(Instance field) {
    FieldModule& m = fieldModule();
    const auto n = static_cast<std::size_t>(field);
    return {field, &(*m.definitions)[n], &m.states[n]};
}

// After this a call for the current instance is refused until some call names a field again.
void forgetCurrentField() { fieldModule().currentField = kNoCurrentField; }

// The remainder keeps the index inside the table: a number equal to kFieldStyles would give entry
// 0.
const FieldStyle& styleNumbered(std::uint16_t number) { return romdata::kFieldStyleTable[number % kFieldStyles]; }

const FieldStyle& currentStyle(const FieldHandle& h) {
    return styleNumbered(h.definition->styles[h.state->currentStyle % kDisplayStyles]);
}

bool blinkPhaseMatches(const FieldHandle& h) { return blinkPhaseBit(*h.definition) == fieldModule().blinkPhase; }

}  // namespace detail

namespace {

using namespace kernel;
using namespace detail;
namespace Code = FieldCode;

constexpr OperationName kInitName{kFieldSource, "Field - Init"};
constexpr OperationName kInstallName{kFieldSource, "Field - Install"};
constexpr OperationName kRemoveName{kFieldSource, "Field - Remove"};
constexpr OperationName kInstallOneName{kFieldSource, "Field - InstallOne (internal)"};
constexpr OperationName kRemoveOneName{kFieldSource, "Field - RemoveOne (internal)"};
constexpr OperationName kCheckInstanceName{kFieldSource, "Field - CheckAndGetInstance (internal)"};
constexpr OperationName kErrorName{kFieldSource, "Field - Error (internal)"};

constexpr std::size_t kFieldSlots = 34;
constexpr std::uint8_t kNoMethod = 0xFF;
// Written by removeOne into the words of a removed field, in place of the kNone and zero values
// that initialState uses.
constexpr std::int16_t kFiller = -12345;
constexpr std::uint16_t kUnsignedFiller = 54321;
constexpr std::uint8_t kRemovedPresentation = 0xE8;

bool isReady() { return fieldModule().ready == kModuleReady; }

// Resolves an instance (-1: the current field) to its field and makes it
// the current field.
Result checkAndGetInstance(Instance instance, FieldHandle& handle) {
    FieldModule& m = fieldModule();
    // The current field needs its own check even when it was named by number, because currentField
    // can also hold kNoCurrentField or, after an undefined call, kWholeModule.
    if (instance == kCurrentInstance || instance == m.currentField) {
        if (!isField(m.currentField)) return report(Code::noCurrentDefinition, kCheckInstanceName, instance, kNoArgument);
        handle = handleOf(m.currentField);
        // Success here is kHandedBack and not kDone, so callers have to test with isFailure.
        return kHandedBack;
    }
    if (!isField(instance)) return report(Code::outOfTable, kCheckInstanceName, instance, kNoArgument);
    m.currentField = instance;
    handle = handleOf(instance);
    return kHandedBack;
}

// The instance rules of Install and Remove, which also take -2 and let a
// cached -2 pass to checkAndGetInstance.
Result checkModuleInstance(Instance instance, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    const Instance current = fieldModule().currentField;
    // kNoCurrentField is let through here and then refused by checkAndGetInstance with a different
    // code, noCurrentDefinition.
    if (instance == kCurrentInstance && current != kNoCurrentField && !isField(current)) return Code::noCurrentField;
    if (instance != kCurrentInstance && instance != kWholeModule && !isField(instance)) return Code::instanceRange;
    if (argument != kNoArgument) return Code::argumentGiven;
    return kDone;
}

// The state of a field between Init and Install, and the base on which setUpState builds. It
// counts as asleep until setUpState clears that.
FieldState initialState() {
    FieldState s{};
    s.graphicContext = kNone;
    s.primaryParameter = kNone;
    s.shownText = kNone;
    s.numericView = kNone;
    s.unit = kViewOwnUnit;
    s.textCursor = kNone;
    s.rectangle = {0, 0, 1, 1};
    s.window = kNone;
    s.asleep = true;
    s.blinkLink = kEndOfList;
    return s;
}

// The fields with a blinking part in any of their styles, in ascending
// order, linked through their states. Style numbers beyond the table
// (which installation refuses) are passed over.
void buildBlinkList() {
    FieldModule& m = fieldModule();
    // Points to the place where the next field number belongs: first the list head, then the
    // blinkLink of the field added last. If fields 2 and 5 blink, the head becomes 2, the link of
    // 2 becomes 5, and the link of 5 keeps the kEndOfList that initialState gave it.
    std::int16_t* link = &m.blinkListHead;
    for (std::size_t n = 0; n < kFields; ++n) {
        for (const std::uint16_t style : (*m.definitions)[n].styles) {
            if (style < kFieldStyles && blinks(romdata::kFieldStyleTable[style])) {
                *link = static_cast<std::int16_t>(n);
                link = &m.states[n].blinkLink;
                // One blinking style is enough. Adding the field a second time would write its own
                // number into its own link and make the list endless.
                break;
            }
        }
    }
}

Result setUpState(const FieldHandle& h) {
    const FieldDefinition& d = *h.definition;
    FieldState& s = *h.state;
    // The blink list is built by Init alone, so its link must survive the reset of the state
    // below; the pending geometry bits are carried over too.
    const std::int16_t blinkLink = s.blinkLink;
    const std::uint8_t pending = s.pendingGeometry;
    s = initialState();
    s.blinkLink = blinkLink;
    s.pendingGeometry = pending;
    s.asleep = false;
    s.primaryParameter = d.primaryParameter;
    s.elementIndex = d.elementIndex;
    s.rectangle = {d.x, d.y, d.width, d.height};
    s.window = d.window;
    // Parameter and element must be in the state before the value is read; style and numeric view
    // are then worked out on top of it.
    if (const Result r = readCachedValue(h); r != kDone) return r;
    std::uint8_t style = 0;
    if (const Result r = calcSelection(h, style); isFailure(r)) return r;
    s.currentStyle = style;
    s.presentation = style;
    std::int16_t view = kNone;
    if (const Result r = calcNumview(h, view); isFailure(r)) return r;
    s.numericView = view;
    // Set last, so a field whose set-up failed on the way does not count as installed.
    s.installed = kFieldInstalled;
    return kDone;
}

Result installOne(const FieldHandle& h) {
    if (h.state->installed == kFieldInstalled) return report(Code::alreadyInstalled, kInstallOneName, h.field, kNoArgument);
    // Checked before the state is touched, so a refused definition leaves nothing to undo.
    if (const Result r = validateFieldDefinition(*h.definition); r != kDone) {
        return report(r, kInstallOneName, h.field, kNoArgument);
    }
    // setUpState overwrites the state before its first step that can fail. The copy puts
    // everything back, so a failed Install leaves the field as it was.
    const FieldState before = *h.state;
    if (const Result r = setUpState(h); r != kDone) {
        *h.state = before;
        return report(r, kInstallOneName, h.field, kNoArgument);
    }
    return kDone;
}

Result removeOne(const FieldHandle& h) {
    FieldState& s = *h.state;
    // A constructed field still holds a context and perhaps a window, so it must go through
    // Destruct first.
    if (s.objectState != ObjectState::installed) return report(Code::constructed, kRemoveOneName, h.field, kNoArgument);
    const std::int16_t blinkLink = s.blinkLink;
    const std::uint8_t pending = s.pendingGeometry;
    s = FieldState{};
    s.primaryParameter = s.graphicContext = s.shownText = s.numericView = s.unit = s.textCursor = kFiller;
    s.scrollX = s.scrollY = s.window = kFiller;
    s.rectangle = {kFiller, kFiller, kFiller, kFiller};
    s.elementIndex = s.editLength = kUnsignedFiller;
    // As a signed word 54321 is stored as -11215 (54321 - 65536).
    s.cachedValue = static_cast<std::int16_t>(kUnsignedFiller);
    s.presentation = kRemovedPresentation;
    s.asleep = true;
    // Other fields hang on this link: in a list 2, 5, 9, losing the link of 5 would cut off 9.
    // Install does not rebuild the list.
    s.blinkLink = blinkLink;
    s.pendingGeometry = pending;
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (const Result r = checkModuleInstance(instance, argument); r != kDone) return r;
    FieldModule& m = fieldModule();
    // Fields already installed are passed over, so the call can be repeated. It stops at the first
    // failure; the fields before that one stay installed, and a second call carries on from there.
    // A single field that is already installed is an error instead.
    if (instance == kWholeModule) {
        m.currentField = kNoCurrentField;
        for (std::size_t n = 0; n < kFields; ++n) {
            if (m.states[n].installed == kFieldInstalled) continue;
            if (const Result r = installOne(handleOf(static_cast<Instance>(n))); r != kDone) return r;
        }
        return kDone;
    }
    FieldHandle handle{};
    if (const Result r = checkAndGetInstance(instance, handle); isFailure(r)) return r;
    if (handle.state->installed == kFieldInstalled) return Code::alreadyInstalled;
    return installOne(handle);
}

Result remove(Instance instance, Argument argument) {
    if (const Result r = checkModuleInstance(instance, argument); r != kDone) return r;
    FieldModule& m = fieldModule();
    // Stops at the first field that is still constructed; those with lower numbers have been
    // removed by then.
    if (instance == kWholeModule) {
        m.currentField = kNoCurrentField;
        for (std::size_t n = 0; n < kFields; ++n) {
            if (m.states[n].installed != kFieldInstalled) continue;
            if (const Result r = removeOne(handleOf(static_cast<Instance>(n))); r != kDone) return r;
        }
        return kDone;
    }
    FieldHandle handle{};
    if (const Result r = checkAndGetInstance(instance, handle); isFailure(r)) return r;
    if (handle.state->installed != kFieldInstalled) return Code::notInstalled;
    return removeOne(handle);
}

// An undefined slot still names a field: it becomes the current field. An
// instance that names nothing is also a system error.
void noteUndefinedCall(Instance instance) {
    FieldModule& m = fieldModule();
    // The current instance names no new field, so currentField stays as it is.
    if (instance == kCurrentInstance) return;
    if (instance == kWholeModule || isField(instance)) {
        // kWholeModule is stored as well. It names no field, so a following call for the current
        // instance is refused until a field is named.
        m.currentField = instance;
        return;
    }
    m.currentField = kNoCurrentField;
    // The record lives on the stack and is valid just while system_error runs.
    struct UndefinedCall {
        std::uint8_t module;
        std::uint8_t method;
        Instance instance;
        std::uint16_t code;
    } call{kFieldModule, kNoMethod, instance, Code::undefinedWithBadInstance};
    system_error(kWholeModule, argumentOf(&call));
}

// The numbers are the ones callers use, so a method must keep its slot. The table has room for 0
// to 33; a higher slot needs a larger kFieldSlots.
constexpr auto fieldSlots = methodSlots<kFieldSlots>(field_error, {
    {0, field_init},
    {1, field_install},
    {2, field_remove},
    {ScreenSlot::control, field_control},
    {ScreenSlot::change, field_change},
    {ScreenSlot::select, field_select},
    {ScreenSlot::show, field_show},
    {ScreenSlot::hide, field_hide},
    {ScreenSlot::construct, field_construct},
    {ScreenSlot::destruct, field_destruct},
    {ScreenSlot::online, field_online},
    {ScreenSlot::offline, field_offline},
    {ScreenSlot::getScreenInfo, field_getScreenInfo},
    {20, field_showValue},
    {21, field_showText},
    {22, field_switchUnit},
    {23, field_sleep},
    {24, field_wakeup},
    {25, field_checkSize},
    {26, field_writeString},
    {27, field_binaryToString},
    {28, field_stringToBinary},
    {29, field_getViewInfo},
    {30, field_registerAgency},
    {kFieldToggle, field_toggle},
    {32, field_cursorToggle},
    {33, field_displayEvent},
});

}  // namespace

namespace detail {

// The order of the tests decides which code a call with several faults gets: readiness, then
// instance, then argument, then installation. The named field becomes the current one before the
// last test, so it stays current even when the answer is notInstalled.
Result enterField(Instance instance, Argument argument, ArgumentRule rule, FieldHandle& handle) {
    if (!isReady()) return Code::notInitialised;
    if (instance == kWholeModule) return Code::wholeModule;
    const Instance current = fieldModule().currentField;
    if (instance == kCurrentInstance && !isField(current)) return Code::noCurrentField;
    if (instance != kCurrentInstance && !isField(instance)) return Code::instanceRange;
    if (rule == ArgumentRule::needed && argument == kNoArgument) return Code::argumentMissing;
    if (rule == ArgumentRule::none && argument != kNoArgument) return Code::argumentGiven;
    if (const Result r = checkAndGetInstance(instance, handle); isFailure(r)) return r;
    if (handle.state->installed != kFieldInstalled) return Code::notInstalled;
    return kDone;
}

// Which methods a field takes in each object state.
Result checkMethodAllowed(std::uint8_t slot, std::uint8_t code, std::uint8_t state, std::int16_t kind,
                          std::uint8_t mode) {
    // Relies on shownOnline being the highest state and on the screen slots lying between control
    // and getScreenInfo. The comparison for shown below needs the same ordering of the states.
    if (state > ObjectState::shownOnline || slot < ScreenSlot::control || slot > ScreenSlot::getScreenInfo) {
        return Code::unknownMethod;
    }
    const bool constructed = state != ObjectState::installed;
    const bool shown = state >= ObjectState::shownOffline;
    // The state is tested before the kind: a constructed field answers notAllowed whatever the
    // kind, while an installed one accepts 2, 3 and 10 and answers unknownMethod to, say, 4.
    const auto constructAllowed = [&] {
        if (constructed) return Result{Code::notAllowed};
        return kind == 2 || kind == 3 || kind == 10 ? kDone : Result{Code::unknownMethod};
    };
    switch (slot) {
    case ScreenSlot::control:
        switch (code) {
        case ControlCode::construct: return constructAllowed();
        case ControlCode::show:
        case ControlCode::online: return constructed ? kDone : Result{Code::notAllowed};
        // Accepted in every state: Destruct and Offline find nothing to do on a field that is
        // merely installed.
        case ControlCode::destruct:
        case ControlCode::hide:
        case ControlCode::offline: return kDone;
        default: return Code::unknownMethod;
        }
    case ScreenSlot::change:
    // A change without drawing is accepted in every state; drawing needs a shown field. With
    // hiddenOnline, kDrawIntoWindow is therefore refused and kStateOnly accepted.
    case ScreenSlot::select: return mode < kDrawIntoWindow || shown ? kDone : Result{Code::notAllowed};
    case ScreenSlot::show:
    case ScreenSlot::online: return constructed ? kDone : Result{Code::notAllowed};
    case ScreenSlot::construct: return constructed ? Result{Code::notAllowed} : kDone;
    case ScreenSlot::hide:
    case ScreenSlot::destruct:
    case ScreenSlot::offline:
    case ScreenSlot::getScreenInfo: return kDone;
    default: return Code::unknownMethod;
    }
}

}  // namespace detail

const ModuleDescriptor fieldDescriptor = describeModule(kModuleKind, kAllMethodsLocked, fieldSlots);

// Keeps just the address, so the table must outlive its use by the module. It belongs before Init,
// which reads the definitions to build the blink list.
void field_useDefinitions(const FieldDefinitionTable& definitions) { fieldModule().definitions = &definitions; }
const FieldDefinitionTable& field_definitions() { return *fieldModule().definitions; }

Result field_init(Instance instance, Argument argument) {
    if (instance != kWholeModule) return report(Code::initInstance, kInitName, instance, argument);
    if (argument != kNoArgument) return report(Code::argumentGiven, kInitName, instance, argument);
    FieldModule& m = fieldModule();
    // Cleared during the reset and set again at the very end, so enterField and Install refuse
    // calls while the record is half built.
    m.ready = 0;
    m.currentField = kNoCurrentField;
    m.blinkPhase = 0;
    m.blinkListHead = kEndOfList;
    m.blinkTimerStarted = false;
    // Must come before buildBlinkList, which writes its links into these states and relies on the
    // kEndOfList already there to end the list.
    m.states.fill(initialState());
    buildBlinkList();
    m.ready = kModuleReady;
    return kDone;
}

Result field_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result field_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}

Result field_error(Instance instance, Argument argument) {
    // Runs before the report, so the current field has already been updated when the undefined
    // method is reported.
    noteUndefinedCall(instance);
    return report(Code::undefinedMethod, kErrorName, instance, argument);
}

namespace {
// Does not check the number: callers must pass a field from 0 to kFields - 1, not the current
// instance or the whole module.
const FieldState& stateAt(Instance field) { return fieldModule().states[static_cast<std::size_t>(field)]; }
}  // namespace

std::uint8_t field_blinkPhase() { return fieldModule().blinkPhase; }
// Like the other queries below, takes the field number directly: it leaves the current field alone
// and works whether or not the field is installed. A removed field then shows the filler values of
// removeOne.
bool field_isInstalled(Instance field) { return stateAt(field).installed == kFieldInstalled; }
std::uint8_t field_currentStyle(Instance field) { return stateAt(field).currentStyle; }
std::int16_t field_numericView(Instance field) { return stateAt(field).numericView; }
std::int16_t field_cachedValue(Instance field) { return stateAt(field).cachedValue; }
std::uint8_t field_objectState(Instance field) { return stateAt(field).objectState; }
std::uint8_t field_drawingLevel(Instance field) { return stateAt(field).drawingLevel; }
std::uint8_t field_presentation(Instance field) { return stateAt(field).presentation; }
bool field_actionsRegistered(Instance field) { return stateAt(field).actionsRegistered; }
std::int16_t field_graphicContext(Instance field) { return stateAt(field).graphicContext; }
std::int16_t field_scrollX(Instance field) { return stateAt(field).scrollX; }

}  // namespace screens
