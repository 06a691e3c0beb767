// The Editor's life cycle (Init, Install, Remove, the error slots), its
// method table, and the routines the session, screen and value code share.

#include <algorithm>
#include <array>
#include <utility>

#include "data/screens/objects/editor_definitions.h"
#include "data/screens/objects/editor_machine.h"
#include "input/editing/editor_state.h"
#include "input/editing/entry_subclasses.h"
#include "input/text/text.h"
#include "input/text/text_reader.h"
#include "kernel/core/dispatcher_loop.h"
#include "screens/fields/field.h"

namespace input {
namespace {

using namespace kernel;
namespace Code = EditorCode;

// Holds the state of all editors in one module object, takes them through init, install and
// remove, and connects the stored state table to the action routines. Init has to come first,
// since it marks the module ready, sets up the block pools and clears the editor states; install
// and remove refuse to work before that. Installing checks an editor's stored definition and
// resets its machine. The shared routines turn an editor number into a context of definition and
// state, and from there reach the record, the subclasses and the machine. Outcomes go back into
// the machine through feed, failures through failWith.
constexpr const char* kSource = "EDITOR";
constexpr Instance kErrorEntryInstance = -6;
constexpr Instance kRemoveFctInstance = -9;
constexpr Instance kKeyQueue = -4;
constexpr std::int16_t kReady = -1;
constexpr std::size_t kRememberedDescriptors = 5;

EditorModule module{};
// Indexed by SubclassKind, so the order here must follow that enumeration. editor_useSubclass
// replaces an entry.
std::array<const EditorSubclassDescriptor*, kSubclassKinds> subclassDescriptors{&numberEntryDescriptor,
                                                                              &textEntryDescriptor};

// The machine calls a plain function without telling it which action is meant, so each action gets
// its own instance with the number built in.
template <EditorAction A>
Result actionEntry(const MachineContext* machine, Argument argument) {
    return editorAction(A, machine, argument);
}

template <std::size_t... I>
constexpr std::array<MachineAction, sizeof...(I)> actionEntries(std::index_sequence<I...>) {
    // The index is the enumerator's value, so the table follows the order of EditorAction by
    // itself. Entry 0 belongs to none and gets the waiting marker instead of a routine.
    return {(I == 0 ? kWaitingState : actionEntry<static_cast<EditorAction>(I)>)...};
}

// The length is taken from leaveValue, the last enumerator, which gives 26 entries. An action
// added after it would lie outside the table unless this line changes too.
constexpr auto kActionEntries =
    actionEntries(std::make_index_sequence<static_cast<std::size_t>(EditorAction::leaveValue) + 1>{});

bool isValueKind(std::uint8_t kind) { return kind <= 2 || kind == kTextValue; }

// Bit 0 is a flag; the rest, as a signed byte, names the cursor's kind.
bool isCursorMode(std::uint8_t mode, std::uint8_t valueKind) {
    // Clearing bit 0 leaves an even kind: mode 0xFB becomes 0xFA, which is -6 and accepted. Kind
    // -4 is refused for text editors.
    const auto kind = static_cast<std::int8_t>(mode & 0xFE);
    return kind == -2 || kind == -6 || kind == -8 || kind == -10 || (kind == -4 && valueKind != kTextValue);
}

// Calls each descriptor's init once, with the first slot that names it, however many editors share
// it. The first failure ends the walk.
Result initSubclasses() {
    std::array<const EditorSubclassDescriptor*, kRememberedDescriptors> initialised{};
    std::size_t count = 0;
    for (std::int16_t editor = 0; editor < static_cast<std::int16_t>(kEditors); ++editor) {
        const EditorContext context = contextOf(editor);
        for (std::size_t slot = 0; slot < kSubclassSlots; ++slot) {
            const EditorSubclassDescriptor* descriptor = subclassDescriptor(context, slot);
            if (descriptor == nullptr) continue;
            if (std::find(initialised.begin(), initialised.begin() + count, descriptor) != initialised.begin() + count) {
                continue;
            }
            // The list has five places for two subclass kinds, so it does not fill up; a
            // descriptor that found no place would be initialised again at its next slot.
            if (count < kRememberedDescriptors) initialised[count++] = descriptor;
            const Result r = descriptor->init(subclassSlot(context, slot), &kEditorServices);
            if (isFailure(r)) return r;
        }
    }
    return kDone;
}

Result init(Instance instance) {
    // Cleared first, so a call refused for its instance leaves the module not ready, and install
    // and remove then answer notReady.
    module.ready = 0;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    module.currentEditor = kWholeModule;
    module.ready = kReady;
    constexpr std::uint8_t noMerge = 1;
    // Records are of one or two units: a pool that never merged what comes
    // back would end in single units, and the text editors' two-unit
    // sessions (the password entry among them) could never start again.
    constexpr std::uint8_t merge = 0;
    memlist_init(module.records, merge);
    memlist_init(module.undoBlocks, noMerge);
    memlist_init(module.stringBlocks, noMerge);
    if (machine_init(editorMachineTable()) != kDone) return Code::badTable;
    for (EditorState& state : module.editors) {
        state = EditorState{};
        state.cursorOffset = -1;
        state.cursorPart = kNoCursor;
        // Handle 0 is a valid record in recordOf, so a cleared state needs an explicit "none"
        // here.
        state.record = kNone;
    }
    // Must precede initSubclasses, which hands pointers to these states to the subclasses' own
    // init.
    module.subclassStates = {};
    return initSubclasses();
}

Result installEditor(std::size_t number) {
    const EditorDefinition& definition = romdata::kEditorDefinitions[number];
    // Both checks come before the first write, so a bad definition leaves the editor's state as it
    // was.
    if (!isValueKind(definition.valueKind)) return Code::badValueKind;
    if (!isCursorMode(definition.cursorMode, definition.valueKind)) return Code::badCursorMode;
    EditorState& state = module.editors[number];
    state.installMark = kInstalled;
    state.flags = 0;
    state.numericView = definition.numericView;
    // Requester, starter and saved requester all begin as nobody, so no address from an earlier
    // installation survives.
    state.requester = {kNobodyAnswered, 0, 0, 0};
    state.starter = state.requester;
    state.savedRequester = state.requester;
    state.inputHeld = 0;
    state.target = kNone;
    state.record = kNone;
    state.field = definition.field;
    state.alternateField = definition.field;
    state.owner = kNone;
    state.constructed = 0;
    state.ownTransfer = 0;
    state.automatonReturn = kNoAutomatonReturn;
    state.subclass = kNoSubclass;
    state.lateAnswers.fill(0);
    if (machine_reset(editorMachineTable(), state.machine) != kDone) return Code::noReset;
    return kDone;
}

bool isInstallable(const EditorState& state) {
    return state.installMark != kInstalled && state.installMark != kRemovedForGood;
}

Result install(Instance instance) {
    if (module.ready != kReady) return Code::notReady;
    if (instance == kWholeModule) {
        for (std::size_t number = 0; number < kEditors; ++number) {
            // Installing everything passes over editors that are installed or removed for good,
            // whereas a call for one such editor reports an error. After a failure the editors
            // before it stay installed, and a repeated call goes on from there.
            if (!isInstallable(module.editors[number])) continue;
            if (const Result installed = installEditor(number); installed != kDone) return installed;
        }
        return kDone;
    }
    if (instance < 0) return Code::badNumber;
    if (!isEditorNumber(instance)) return Code::indexRange;
    module.currentEditor = instance;
    const std::int16_t mark = module.editors[static_cast<std::size_t>(instance)].installMark;
    if (mark == kInstalled) return Code::alreadyInstalled;
    if (mark == kRemovedForGood) return Code::removedForGood;
    return installEditor(static_cast<std::size_t>(instance));
}

Result removeEditor(std::size_t number) {
    EditorState& state = module.editors[number];
    // Removing an editor that is not installed succeeds, so removing the whole module can be
    // repeated after one editor was busy.
    if (state.installMark != kInstalled) return kDone;
    const std::uint16_t current = state.machine.current;
    // Only an editor without a running session may go. In state 2 (editing) or 4 (suspended), for
    // example, the answer is busy.
    if (current != EditorMachineState::free && current != EditorMachineState::prepared) return Code::busy;
    state.installMark = 0;
    return kDone;
}

Result remove(Instance instance) {
    if (module.ready != kReady) return Code::notReady;
    if (instance == kWholeModule) {
        for (std::size_t number = 0; number < kEditors; ++number) {
            if (const Result r = removeEditor(number); r != kDone) return r;
        }
        return kDone;
    }
    if (instance < 0) return Code::badNumber;
    if (!isEditorNumber(instance)) return Code::indexRange;
    module.currentEditor = instance;
    return removeEditor(static_cast<std::size_t>(instance));
}

// Slots 3 to 5 have no method here; editor_error is given for such places.
constexpr auto editorSlots = methodSlots<22>(editor_error, {
    {0, editor_init},
    {1, editor_install},
    {2, editor_remove},
    {6, editor_control},
    {7, editor_prepareSession},
    {8, editor_startSession},
    {9, editor_stopSession},
    {10, editor_stopSessionPreInput},
    {11, editor_breakSession},
    {12, editor_suspendSession},
    {13, editor_resumeSession},
    {14, editor_switchSession},
    {15, editor_switchSessionSave},
    {16, editor_switchSessionPreInput},
    {17, editor_switchSessionPostInput},
    {18, editor_inputKey},
    {19, editor_modifyInput},
    {20, editor_editParamAction},
    {21, editor_incrParamAction},
});

}  // namespace

// Slots 20 and 21 lie above the highest method: a call by call identifier
// cannot reach them, only the parameter action's routine address.
constinit const ModuleDescriptor editorDescriptor{19, kModuleKind, kAllMethodsLocked, editorSlots.data()};

EditorModule& editorModule() { return module; }

bool editor_leavingValue(const EditorState& state) {
    // The range test must stand first, because the state number indexes a table of 85 entries, the
    // last being 84.
    return state.machine.current < kEditorMachineStates &&
           romdata::kEditorMachine.actions[state.machine.current] == EditorAction::leaveValue;
}

const StateTable& editorMachineTable() {
    // Built at the first call and kept for good, since the table below stores a pointer into this
    // array. It must therefore be defined before the table.
    static const std::array<MachineAction, kEditorMachineStates> actions = [] {
        std::array<MachineAction, kEditorMachineStates> built{};
        for (std::size_t state = 0; state < kEditorMachineStates; ++state) {
            built[state] = kActionEntries[static_cast<std::size_t>(romdata::kEditorMachine.actions[state])];
        }
        return built;
    }();
    // The next states lie in one flat array: 8 states of 24 inputs, then 77 states of 10, which
    // makes 192 + 770 = 962 entries. The counts given here must match that layout.
    static const StateTable table{EditorMachineState::free, kEditorEventInputs, kEditorEventStates,
                                  kEditorOutcomeInputs, kEditorOutcomeStates, actions.data(),
                                  romdata::kEditorMachine.nextStates.data()};
    return table;
}

bool isEditorNumber(std::int16_t editor) { return editor >= 0 && editor < static_cast<std::int16_t>(kEditors); }

// Does no range check: the number has to pass isEditorNumber first, as -1 would turn into a huge
// index.
EditorContext contextOf(std::int16_t editor) {
    const auto index = static_cast<std::size_t>(editor);
    return {editor, &romdata::kEditorDefinitions[index], &module.editors[index]};
}

// Gives nullptr while the editor has no record, so callers test the result before using it.
EditRecord* recordOf(const EditorContext& context) {
    const std::int16_t handle = context.state->record;
    if (handle < 0 || handle >= static_cast<std::int16_t>(module.records.descriptors.size())) return nullptr;
    return reinterpret_cast<EditRecord*>(module.records.descriptors[static_cast<std::size_t>(handle)].data);
}

EditorSubclassSlot subclassSlot(const EditorContext& context, std::size_t slot) {
    const std::int8_t instance = context.definition->subclass[slot];
    // An empty slot gives a pair of null pointers, which subclassDescriptor turns into nullptr and
    // initSubclasses skips.
    if (instance == kEmptySlot) return {nullptr, nullptr};
    const auto index = static_cast<std::size_t>(instance);
    return {&romdata::kEditorSubclassInstances[index], &module.subclassStates[index]};
}

const EditorSubclassDescriptor* subclassDescriptor(const EditorContext& context, std::size_t slot) {
    const EditorSubclassSlot entry = subclassSlot(context, slot);
    if (entry.instance == nullptr) return nullptr;
    return subclassDescriptors[static_cast<std::size_t>(entry.instance->kind)];
}

// Stores only the pointer, so the descriptor has to outlive its use. Its init is not called here
// but by the next editor_init.
void editor_useSubclass(SubclassKind kind, const EditorSubclassDescriptor* descriptor) {
    subclassDescriptors[static_cast<std::size_t>(kind)] = descriptor;
}

void* editor_reserveArea(EditRecord& record, std::size_t bytes) {
    constexpr std::size_t alignment = alignof(std::max_align_t);
    // The area is cut from the record's own block, behind what is already used. With an alignment
    // of 16, used 100 and 40 bytes wanted, it starts at 112 and used becomes 152. If it does not
    // fit, used stays unchanged.
    const std::size_t start = (std::size_t{record.used} + alignment - 1) / alignment * alignment;
    if (start + bytes > record.size) return nullptr;
    record.used = static_cast<std::uint16_t>(start + bytes);
    return reinterpret_cast<std::byte*>(&record) + start;
}

bool editor_exceedsPrintableLength(const EditRecord& record) {
    if (record.maxPrintable == kNoPrintableLimit) return false;
    std::array<char, kEditStringRoom + 1> stripped{};
    TextStripRequest request{record.editString.data(), stripped.data(), static_cast<std::int16_t>(stripped.size()), 0};
    const Result r = callModule(kTextModule, TextMethod::stripString, kWholeModule, argumentOf(&request));
    // A string that cannot be stripped counts as too long. A length equal to the maximum is still
    // accepted.
    return isFailure(r) || request.length > record.maxPrintable;
}

Result reportAs(Result result, const char* label, Instance instance, Argument argument) {
    return report(result, {kSource, label}, instance, argument);
}

Result feed(const EditorContext& context, std::uint8_t outcome, const char* label) {
    // The outcome is the input number for the machine's current state; a refusal by the machine is
    // reported as cannotFeed.
    if (machine_recognize(editorMachineTable(), context.state->machine, outcome) == kDone) return kDone;
    return reportAs(Code::cannotFeed, label, context.editor, outcome);
}

Result failWith(const EditorContext& context, Result failure, const char* label) {
    reportAs(failure, label, context.editor, kNoArgument);
    // Keeps the first failure; later ones are reported but do not replace it. Outcome 0 then tells
    // the machine that the action failed, and the caller gets the result of that feed, not the
    // failure itself.
    if (context.state->failure == kDone) context.state->failure = failure;
    return feed(context, 0, label);
}

void holdInput(const EditorContext& context) {
    // An editor working for another one keeps the hold in its owner's state, so the two together
    // disable the key queue once.
    const std::int16_t owner = isEditorNumber(context.state->owner) ? context.state->owner : context.editor;
    EditorState& state = module.editors[static_cast<std::size_t>(owner)];
    if (state.inputHeld != 0) return;
    // Noted only when disabling worked, so releaseInput does not enable a queue that was not
    // disabled here.
    if (dispatcher_disable(kKeyQueue, kNoArgument) == kDone) state.inputHeld = 1;
}

void releaseInput(const EditorContext& context) {
    // The owner is looked up anew and must be the same as in holdInput; otherwise the mark is
    // sought in another editor and the queue stays disabled.
    const std::int16_t owner = isEditorNumber(context.state->owner) ? context.state->owner : context.editor;
    EditorState& state = module.editors[static_cast<std::size_t>(owner)];
    if (state.inputHeld == 0) return;
    dispatcher_enable(kKeyQueue, kNoArgument);
    state.inputHeld = 0;
}

Result callModule(std::uint8_t number, std::uint8_t method, Instance instance, Argument argument) {
    return callRegistered({number, method}, instance, argument);
}

Result fieldCall(const EditorContext& context, std::uint8_t slot, Argument argument) {
    return callModule(screens::kFieldModule, slot, context.state->field, argument);
}

Result editor_init(Instance instance, Argument argument) {
    return reportAs(init(instance), "Editor - Init", instance, argument);
}

Result editor_install(Instance instance, Argument argument) {
    return reportAs(install(instance), "Editor - Install", instance, argument);
}

Result editor_remove(Instance instance, Argument argument) {
    return reportAs(remove(instance), "Editor - Remove", instance, argument);
}

// Reported with instance -6, whatever the caller gave.
Result editor_error(Instance, Argument argument) {
    return reportAs(Code::noOperation, "Editor - Error", kErrorEntryInstance, argument);
}

std::uint16_t editor_machineState(Instance editor) {
    // An invalid number gives 0, the same answer as an editor in its free state.
    return isEditorNumber(editor) ? module.editors[static_cast<std::size_t>(editor)].machine.current : 0;
}

bool editor_asksUser(Instance editor) {
    return isEditorNumber(editor) && module.editors[static_cast<std::size_t>(editor)].shownUserError != 0;
}

std::int16_t editor_currentEditor() { return module.currentEditor; }

}  // namespace input
