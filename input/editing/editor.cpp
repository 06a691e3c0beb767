/*
 * Prepares the editors' records and installs one editor or all of them. Init wipes every record
 * and makes the module ready; Install then checks an editor's stored definition and fills the
 * record from it. Both work through inner functions whose code the public method hands to report.
 * The install mark in each record decides whether Install may touch it.
 */
#include "input/editing/editor.h"

#include <array>

#include "data/screens/objects/editor_definitions.h"

namespace input {
namespace {

using namespace kernel;
namespace Code = EditorCode;

constexpr const char* kSource = "EDITOR";
constexpr OperationName kInitName{kSource, "Editor - Init"};
constexpr OperationName kInstallName{kSource, "Editor - Install"};
constexpr OperationName kErrorName{kSource, "Editor - Error"};

constexpr std::int16_t kReady = -1;
constexpr std::int16_t kInstalled = -1;
// Unlike 0, this mark bars a new install: the single form answers 3305 and installAll passes over
// the editor. Init zeroes it along with the rest of the record.
constexpr std::int16_t kRemovedForGood = -6;
constexpr std::uint8_t kNoCursor = 0xFF;
constexpr std::int32_t kNoAutomatonReturn = -1;
constexpr Instance kErrorEntryInstance = -6;
constexpr std::uint8_t kTextValue = 4;
constexpr AnswerAddress kNoAnswer{kNobodyAnswered, 0, 0, 0};

// What Init and Install set of an editor; the session fields come with the
// sessions.
struct EditorState {
    std::int16_t installMark;  // kInstalled, 0, or kRemovedForGood
    std::int16_t numericView;
    AnswerAddress requester;
    AnswerAddress starter;
    std::uint16_t flags;
    std::int16_t target;
    std::int16_t owner;
    std::int16_t field;
    std::int16_t alternateField;
    std::uint8_t inputHeld;
    std::int16_t record;
    std::int32_t automatonReturn;
    std::uint8_t cursorOffset;
    std::uint8_t cursorPart;
    std::int16_t shownUserError;
    std::uint8_t constructed;
    std::uint8_t ownTransfer;
    std::array<std::uint8_t, 6> lateAnswers;
};

struct EditorModule {
    std::int16_t ready;
    std::int16_t currentEditor;
    std::array<EditorState, kEditors> editors;
};

EditorModule editor{};

Result init(Instance instance) {
    // Cleared before the instance check, so a refused Init leaves the module not ready and Install
    // then answers notReady.
    editor.ready = 0;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    editor.currentEditor = kWholeModule;
    editor.ready = kReady;
    for (EditorState& state : editor.editors) {
        state = EditorState{};
        // The wipe leaves 0, but no cursor is 0xFF, so both cursor fields need setting. Install
        // does not touch them.
        state.cursorOffset = kNoCursor;
        state.cursorPart = kNoCursor;
    }
    return kDone;
}

// Accepts 0, 1, 2 and 4; 3 is refused.
bool isValueKind(std::uint8_t kind) { return kind <= 2 || kind == kTextValue; }

// Bit 0 is a flag; the rest, as a signed byte, names the cursor's kind.
bool isCursorMode(std::uint8_t mode, std::uint8_t valueKind) {
    // The signed cast makes the comparisons below work. Mode 0xFD loses bit 0 and becomes 0xFC,
    // which is -4: accepted for value kinds 0 to 2, refused for text.
    const auto kind = static_cast<std::int8_t>(mode & 0xFE);
    return kind == -2 || kind == -6 || kind == -8 || kind == -10 || (kind == -4 && valueKind != kTextValue);
}

Result installEditor(std::size_t number) {
    const EditorDefinition& definition = romdata::kEditorDefinitions[number];
    // Both checks come before the first write, so a refused definition leaves the record and its
    // install mark as they were.
    if (!isValueKind(definition.valueKind)) return Code::badValueKind;
    if (!isCursorMode(definition.cursorMode, definition.valueKind)) return Code::badCursorMode;
    EditorState& state = editor.editors[number];
    state.installMark = kInstalled;
    state.flags = 0;
    state.numericView = definition.numericView;
    state.requester = kNoAnswer;
    state.starter = kNoAnswer;
    state.inputHeld = 0;
    state.target = kNone;
    state.record = kNone;
    state.field = definition.field;
    // Both fields start from the same stored field; the definition gives no separate alternate
    // here.
    state.alternateField = definition.field;
    state.owner = kNone;
    state.constructed = 0;
    state.ownTransfer = 0;
    state.automatonReturn = kNoAutomatonReturn;
    state.lateAnswers.fill(0);
    return kDone;
}

bool isInstallable(const EditorState& state) {
    return state.installMark != kInstalled && state.installMark != kRemovedForGood;
}

Result installAll() {
    for (std::size_t number = 0; number < kEditors; ++number) {
        if (!isInstallable(editor.editors[number])) continue;
        // One bad definition ends the run: editors with lower numbers stay installed, higher ones
        // are not reached. A repeated call skips the installed ones and meets the same definition
        // again.
        if (const Result installed = installEditor(number); installed != kDone) return installed;
    }
    return kDone;
}

Result install(Instance instance) {
    if (editor.ready != kReady) return Code::notReady;
    // Tested before the range checks, so kWholeModule is not mistaken for a bad number. After them
    // the instance lies between 0 and kEditors - 1 and can serve as an index; kEditors itself
    // gives 3311, a negative number 3304.
    if (instance == kWholeModule) return installAll();
    if (instance < 0) return Code::badNumber;
    if (instance >= static_cast<Instance>(kEditors)) return Code::indexRange;
    const auto number = static_cast<std::size_t>(instance);
    const std::int16_t mark = editor.editors[number].installMark;
    if (mark == kInstalled) return Code::alreadyInstalled;
    if (mark == kRemovedForGood) return Code::removedForGood;
    return installEditor(number);
}

constexpr auto editorSlots =
    methodSlots<20>(editor_error, {{0, editor_init}, {1, editor_install}, {6, editor_control}});

}  // namespace

const ModuleDescriptor editorDescriptor = describeModule(kModuleKind, kAllMethodsLocked, editorSlots);

Result editor_init(Instance instance, Argument argument) {
    return report(init(instance), kInitName, instance, argument);
}

// For the whole module a single code is reported: kDone, or that of the first editor refused,
// without its number.
Result editor_install(Instance instance, Argument argument) {
    return report(install(instance), kInstallName, instance, argument);
}

// Stand-in until the editor sessions are built: a menu that names an
// editor builds without its session.
Result editor_control(Instance, Argument) { return kDone; }

// Reported with instance -6, whatever the caller gave.
Result editor_error(Instance, Argument argument) {
    return report(Code::noOperation, kErrorName, kErrorEntryInstance, argument);
}

}  // namespace input
