#pragma once
// The Editor's RAM: one state per editor, the record pools and the module
// words, and the routines its session, screen and value code share.

#include <array>
#include <cstdint>

#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "input/editing/editor_subclass.h"
#include "kernel/machines/memory_list.h"

namespace input {

using kernel::AnswerAddress;
using kernel::Argument;
using kernel::Instance;
using kernel::Result;

// Session flags of an editor's state.
namespace SessionFlag {
enum : std::uint16_t {
    terminationKind = 0x0007,
    terminated = 0x0008,
    brokenOff = 0x0010,
    correctionTaken = 0x0020,
    userErrorShown = 0x0040,
    saveAsked = 0x0080,
    answerOwed = 0x0100,
    endingRequest = 0x0200,
};
}

// Answer kinds.
namespace EditorAnswer {
enum : std::uint8_t { normal = 10, brokenOff = 11, terminated = 12, ended = 13, endedByKey = 16 };
}

// Session events (inputs of the waiting states 0 to 4).
namespace SessionEvent {
enum : std::uint8_t {
    accepted = 1,
    start = 2,
    refused = 3,
    key = 4,
    breakOff = 5,
    stop = 6,
    stopBeforeInput = 7,
    breakRedirected = 8,
    takeBack = 9,
    stopRedirected = 10,
    stopBeforeInputRedirected = 11,
    switchOver = 12,
    switchSave = 13,
    switchBeforeInput = 14,
    switchAfterInput = 15,
    takeOver = 16,
    takeOverWithKey = 17,
    suspend = 18,
    suspendSaving = 19,
    resume = 20,
    construct = 21,
    update = 22,
};
}

// The steps that tell the Editor's own answers apart.
namespace AnswerStep {
enum : std::uint16_t {
    enterSequence = 33,
    leaveSequence = 34,
    limit = 39,
    secondLimit = 40,
    check = 41,
    secondCheck = 43,
    correctedCheck = 49,
    transfer = 50,
    secondTransfer = 51,
    userError = 63,
};
}

inline constexpr std::int16_t kInstalled = -1;
inline constexpr std::int16_t kRemovedForGood = -6;
inline constexpr std::int32_t kNoAutomatonReturn = -1;
inline constexpr std::uint8_t kNoSubclass = 0xFF;
inline constexpr std::uint8_t kTextValue = 4;
inline constexpr std::uint8_t kShortValue = 3;

// The late answers of a broken session, counted per waiting state.
enum class LateAnswer : std::uint8_t { limit, check, transfer, secondLimit, secondCheck, secondTransfer };
inline constexpr std::size_t kLateAnswerKinds = 6;

struct EditorState {
    std::int16_t parameter;
    std::int16_t element;
    std::uint8_t attribute;
    std::int16_t numericView;
    std::int16_t menu;
    KeyEvent key;
    AnswerAddress requester;
    AnswerAddress starter;
    AnswerAddress savedRequester;
    std::int16_t installMark;  // kInstalled, 0, or kRemovedForGood
    std::int16_t answerData;
    std::uint16_t answerResult;
    std::uint8_t answerKind;
    std::uint16_t flags;  // SessionFlag
    std::int16_t target;
    std::int16_t owner;
    std::int16_t field;
    std::int16_t alternateField;
    std::uint8_t inputHeld;
    std::int16_t record;
    std::int32_t automatonReturn;  // stack in the high half, entry in the low half
    std::uint16_t lastAnswerCode;
    kernel::StateRecord machine;
    std::uint8_t sessionEvent;
    std::uint8_t subclass;  // slot, or kNoSubclass
    std::int8_t cursorOffset;
    std::uint8_t cursorPart;
    std::int16_t shownUserError;
    std::uint8_t constructed;
    std::uint8_t presentationMode;
    std::uint8_t ownTransfer;
    std::array<std::uint8_t, kLateAnswerKinds> lateAnswers;
    // The answer data of the parameter answer being taken (its AnswerRecord's).
    std::intptr_t pendingAnswer;
    // The first failure an action met in the current run of the machine;
    // the session method that started the run answers it.
    Result failure;
};

struct EditorModule {
    std::int16_t ready;
    std::int16_t currentEditor;
    kernel::MemListBuffer<kEditRecordUnit, 5, 5> records;
    kernel::MemListBuffer<256, 5, 5> undoBlocks;
    kernel::MemListBuffer<256, 1, 1> stringBlocks;
    std::array<EditorState, kEditors> editors;
    std::array<EditorSubclassState, kSubclassInstances> subclassStates;
};

EditorModule& editorModule();
const kernel::StateTable& editorMachineTable();
EditorContext contextOf(std::int16_t editor);
// Whether the editor's machine runs the action that leaves the value, which
// tells the session's menu that the session ended.
bool editor_leavingValue(const EditorState& state);
bool isEditorNumber(std::int16_t editor);
EditRecord* recordOf(const EditorContext& context);
EditorSubclassSlot subclassSlot(const EditorContext& context, std::size_t slot);
const EditorSubclassDescriptor* subclassDescriptor(const EditorContext& context, std::size_t slot);
extern const EditorServiceTable kEditorServices;

// Feeds an action's outcome; 0, or 3344 reported.
Result feed(const EditorContext& context, std::uint8_t outcome, const char* label);
// An action's failure: reported under its label, kept as the run's answer,
// and outcome 0 fed so that the machine leaves the value or the screen.
Result failWith(const EditorContext& context, Result failure, const char* label);
// Reports a failure of 1000..29999 under "Editor - <label>".
Result reportAs(Result result, const char* label, Instance instance, Argument argument);

// Holds the dispatcher's key queue for the session's owner once.
void holdInput(const EditorContext& context);
void releaseInput(const EditorContext& context);

// Framework calls through the registry.
Result callModule(std::uint8_t module, std::uint8_t method, Instance instance, Argument argument);
// A call of the session's field.
Result fieldCall(const EditorContext& context, std::uint8_t slot, Argument argument);

inline bool hasFlag(const EditorContext& context, std::uint32_t flag) { return (context.definition->flags & flag) != 0; }

// The request marks of a value's status byte.
inline constexpr std::uint8_t kRequestMarks = 0xC0;

// Value services shared by the value actions and the session methods.
Result editor_loadValue(const EditorContext& context);
Result editor_writeEditString(const EditorContext& context);
Result editor_showError(const EditorContext& context, const ShowErrorRequest& request);
Result editor_noteOutstandingAnswer(const EditorContext& context, std::uint16_t machineState);
// Counts the parameter answer that the session waits for in its current
// state, so that it is dropped when it comes after the session has left
// that state, and holds the keys until it has come.
void editor_countLateAnswer(const EditorContext& context);
// Whether the session waits for the answer of a parameter request.
bool editor_waitsForParameterAnswer(const EditorState& state);
Result editor_takeAnswerValue(const EditorContext& context, std::uint16_t waitingState, Argument answerData);
Result editor_refreshValue(NumberValueItem& item, std::int16_t parameter, std::uint16_t element);
Result editor_checkLimitsService(const EditorContext& context, EditRecord& record);
Result editor_prepareCursorService(const EditorContext& context);
Result editor_saveValueCallback(const EditorContext& context);
Result editor_convertEditStringService(const EditorContext& context);
Result editor_checkAcceptance(const EditorContext& context, std::uint16_t code, std::uint16_t waitingState);
Result editor_applyCorrectedValue(const EditorContext& context);
// The user error an answer code names for a request group (0 limit, 1
// check, 2 transfer answers); 0 none.
std::int16_t userErrorForAnswer(std::uint16_t code, int group);
std::uint8_t answerClass(std::uint16_t code);
int compareValues(std::uint8_t kind, const NumberData& a, const NumberData& b);
// Gives the record (and a text session's string block) back.
void freeRecord(const EditorContext& context);
Result editor_checkTermination(const EditorContext& context);
std::uint8_t editor_getDrawMode(const EditorContext& context);

// Machine actions.
Result editorAction(EditorAction action, const kernel::MachineContext* machine, Argument argument);
Result editor_enterScreen(const EditorContext& context);
Result editor_leaveScreenMacro(const EditorContext& context);
Result editor_leaveScreen(const EditorContext& context);
Result editor_redrawScreen(const EditorContext& context);
Result editor_showValue(const EditorContext& context);
Result editor_showValueWait(const EditorContext& context);
Result editor_clearString(const EditorContext& context);
Result editor_updateSubParam(const EditorContext& context);
Result editor_setBreakAnswer(const EditorContext& context);
Result editor_setTerminationAnswer(const EditorContext& context);
Result editor_finishRequest(const EditorContext& context);
Result editor_initNewInstance(const EditorContext& context);
Result editor_startNewInstance(const EditorContext& context);
Result editor_breakNewInstance(const EditorContext& context);
Result editor_enterValue(const EditorContext& context);
Result editor_processLimitAnswer(const EditorContext& context, Argument answer);
Result editor_secondParameter(const EditorContext& context);
Result editor_prepareInitView(const EditorContext& context);
Result editor_distributeToSubclass(const EditorContext& context);
Result editor_saveValue(const EditorContext& context);
Result editor_takeCorrectedValue(const EditorContext& context);
Result editor_placeParam(const EditorContext& context);
Result editor_sendTransferRequest(const EditorContext& context);
Result editor_processTransferAnswer(const EditorContext& context);
Result editor_leaveValue(const EditorContext& context);

// Enters a session event into an editor's machine, as the session methods do.
Result editor_enterSessionMachine(std::int16_t editor, Argument request, std::uint8_t event);

}  // namespace input
