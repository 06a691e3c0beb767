#pragma once
// The RAM of the Parameter module and the routines its operations share:
// the state of every screen parameter, the request machines, the module
// words, and element addressing and conversion.

#include <array>
#include <cstdint>

#include "kernel/machines/action_list.h"
#include "kernel/core/memory_blocks.h"
#include "paramdb/screen_parameters/parameter.h"

namespace paramdb::detail {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

namespace StateFlag {
inline constexpr std::uint8_t idle = 0x01;
inline constexpr std::uint8_t placed = 0x04;
inline constexpr std::uint8_t refused = 0x08;
inline constexpr std::uint8_t handedOut = placed | refused;
}  // namespace StateFlag

inline constexpr std::int16_t kStatusNotInstalled = 0;
inline constexpr std::int16_t kStatusValid = -1;
inline constexpr std::int16_t kStatusRemoved = -6;

struct ScreenParameterState {
    std::int16_t status;
    std::uint8_t stateFlags;
    std::uint16_t windowStart;
    std::int16_t editSlot;
    kernel::ActionList actionList;
    std::uint8_t resultChanged;
    std::uint32_t reserved;
    std::int16_t pendingFirst;
    std::int16_t pendingLast;
};

inline constexpr std::size_t kMachineCount = 60;
inline constexpr std::int16_t kMachineFree = 25;
inline constexpr std::int16_t kMachineTaken = 26;

namespace MachineKind {
inline constexpr std::uint8_t install = 3;
inline constexpr std::uint8_t editAnnouncement = 13;
inline constexpr std::uint8_t get = 29;
inline constexpr std::uint8_t transfer = 31;
inline constexpr std::uint8_t check = 32;
inline constexpr std::uint8_t limit = 33;
inline constexpr std::uint8_t defaults = 44;
inline constexpr std::uint8_t reset = 55;
inline constexpr std::uint8_t factoryDefault = 56;
inline constexpr std::uint8_t shutdown = 57;
}  // namespace MachineKind

// The states of the request machines (beside free and taken).
namespace MachineState {
inline constexpr std::int16_t start = 0;
inline constexpr std::int16_t examine = 1;
inline constexpr std::int16_t write = 2;
inline constexpr std::int16_t send = 3;
inline constexpr std::int16_t takeBlock = 4;
inline constexpr std::int16_t evaluate = 5;
inline constexpr std::int16_t waitInstall = 6;
inline constexpr std::int16_t waitGet = 7;
inline constexpr std::int16_t waitTransfer = 10;
inline constexpr std::int16_t waitCheck = 12;
inline constexpr std::int16_t waitLimit = 13;
inline constexpr std::int16_t waitReset = 14;
inline constexpr std::int16_t waitSetDefault = 15;
inline constexpr std::int16_t waitDefault = 16;
inline constexpr std::int16_t writeEditStart = 17;
inline constexpr std::int16_t writeEditEnd = 18;
inline constexpr std::int16_t writeCheck = 19;
inline constexpr std::int16_t writeLimit = 20;
inline constexpr std::int16_t sendCheck = 21;
inline constexpr std::int16_t sendLimit = 22;
inline constexpr std::int16_t spareForCheck = 23;
inline constexpr std::int16_t spareForLimit = 24;
}  // namespace MachineState

struct RequestMachine {
    std::int16_t state;
    std::uint8_t kind;
    std::intptr_t requestData;
    std::uint16_t requestLength;
    kernel::AnswerAddress answerAddress;
    std::uint8_t requesterType;
    std::int16_t parameter;
    std::int16_t currentParameter;
    std::int16_t firstParameter;
    std::int16_t lastRequested;
    std::int16_t lastParameter;
    std::uint16_t element;
    std::uint16_t count;
    std::uint16_t expectedElement;
    Result result;
    std::int16_t requesterUnit;
    std::uint32_t answerMode;
    std::intptr_t block;
    std::intptr_t spareBlock;
    std::uint8_t answerOwed;
    std::uint8_t isTransfer;
    std::uint16_t mergedElement;
    std::uint16_t mergedCount;
    std::uint16_t partCount;  // elements of the transfer part held in `block`
    bool awaitsAnswer;          // a request of its own is with the store
    std::uint8_t awaitedTicks;  // watchdog periods that answer has been awaited
};

inline constexpr std::size_t kActionEntries = 500;
inline constexpr std::size_t kEditEntries = 300;

struct EditRegistration {
    kernel::Method breakRoutine;
    Instance instance;  // kNone: free
};

struct DiagramRegistration {
    std::uint8_t active;
    Instance owner;
    std::int16_t screenParameter;
    kernel::Method frameRoutine;
};

struct ModuleRam {
    std::int16_t moduleState = ParameterState::notInitialised;
    std::int32_t savedState = 0;
    std::int16_t outstandingAnswers = 0;
    std::int16_t watchdogTicks = 0;
    std::int16_t highestMachine = -1;
    std::int16_t stalledTransfers = 0;
    std::array<ScreenParameterState, kScreenParameterCount> parameters{};
    std::array<RequestMachine, kMachineCount> machines{};
    kernel::ActionPool actionPool{};
    std::array<kernel::ActionEntry, kActionEntries> actionEntries{};
    std::array<EditRegistration, kEditEntries> edits{};
    DiagramRegistration diagram{};
    std::array<std::uint32_t, kScreenParameterCount> timerWords{};  // deferred-update timer arguments
    ScreenParameterTable table;
    RequestPort port;
};

ModuleRam& ram();

inline const ScreenParameterDescriptor& descriptorOf(std::int16_t p) { return ram().table[static_cast<std::size_t>(p)]; }
inline ScreenParameterState& stateOf(std::int16_t p) { return ram().parameters[static_cast<std::size_t>(p)]; }
inline bool isScreenParameter(std::int32_t p) { return p >= 0 && p < kScreenParameterCount; }
inline bool isUsableState(std::int16_t s) { return s <= ParameterState::reloaded && s >= ParameterState::factoryFromRunning; }
inline bool isRunning() { return ram().moduleState == ParameterState::running; }
// A reset or factory-default run begun while the module was running.
inline bool isRunFromRunning(std::int16_t s) {
    return s == ParameterState::resetFromRunning || s == ParameterState::factoryFromRunning;
}
// A reset or factory-default run, begun while running or after a reload.
inline bool isRunState(std::int16_t s) {
    return isRunFromRunning(s) || s == ParameterState::resetFromReloaded || s == ParameterState::factoryFromReloaded;
}

// Reports under the label and answers the result.
Result reportAs(Result result, const char* label, Instance instance, Argument argument);
// The checks of an operation on one screen parameter once the module's
// state allows it: 1104 for the whole module, 1105 without an argument,
// 1108 beyond the parameters, 1115 for one not valid.
Result checkParameterCall(Instance instance, Argument argument);

// Machines.
inline RequestMachine& machineAt(Instance index) { return ram().machines[static_cast<std::size_t>(index)]; }
inline bool isMachineIndex(Instance index) { return index >= 0 && index < static_cast<Instance>(kMachineCount); }
Result parameter_takeMachine(std::int16_t& index);
// Takes a free machine for a request of `kind` answered at `answerAddress`,
// in its start state and owing no answer yet.
Result takeMachineFor(std::uint8_t kind, const kernel::AnswerAddress& answerAddress, std::int16_t& index);
Result parameter_releaseMachine(std::int16_t index);
void parameter_requestSent(RequestMachine& machine);
Result parameter_answerArrived(RequestMachine& machine);

// Sending, common to all machines. Takes a block into `target` (1 taken, 4
// parked until the recovery call, else the failure); hands the machine's
// block out through Translator - Event or - Callback (0 handed over, 4
// parked, else the failure).
// A block handed over leaves the machine's `block` empty (kNoBlock) until
// the spare or a new block takes its place.
Result takeBlock(Instance machine, kernel::Method recovery, std::intptr_t& target);
Result sendBlock(Instance machine, kernel::Method recovery, bool callback);
// Hands the machine's request out and lets it wait for the answer in state
// `waiting`; 6 (the answer follows, also when the request is parked until
// the recovery call) or the failure.
Result sendForAnswer(Instance machine, kernel::Method recovery, std::int16_t waiting);
// Once the store has answered, the machine takes the block for its next
// request and moves on to evaluate the answer: 0, 4 parked until the
// recovery call, or 1136 when no block can be had.
Result takeBlockAfterAnswer(Instance machine, kernel::Method recovery);
inline constexpr std::intptr_t kNoBlock = 0;
inline void useSpareBlock(RequestMachine& machine) {
    machine.block = machine.spareBlock;
    machine.spareBlock = kNoBlock;
}
// Calls the requester's answer routine (nobody: 0).
Result answerRequester(const RequestMachine& machine, Result result, std::uint8_t kind, std::intptr_t data);
void setIdle(std::int16_t p, bool idle);
// Clears resultChanged and the placed and refused flags of all parameters.
void parameter_clearChanged();

// Element addressing (value set 0).
std::uint8_t* elementAddress(const ScreenParameterDescriptor& d, std::uint16_t element);
std::int16_t storedUnit(const ScreenParameterDescriptor& d, std::uint16_t element);
void setUnitWord(const ScreenParameterDescriptor& d, std::uint16_t element, std::int16_t unit);
// The parameter that gives a parameter of unit kind 0x18 its units must be
// a valid screen parameter: 0, 1179 or 1115.
Result checkUnitSource(const ScreenParameterDescriptor& d);
// The unit a value given in `unit` for element e is expected in, by the
// parameter's unit kind; 0, or the refusal of the unit given.
Result expectedUnit(const ScreenParameterDescriptor& d, std::uint16_t element, std::int16_t unit,
                    std::int16_t& expected);
// A value given or wanted in `unit` and `valueType` must fit element e,
// held in `storedType`: a text or byte string comes in its own type, a
// number in a unit and type that convert from the expected unit and the
// stored type. 0, the refusal of the unit, 1131 or 1165.
Result checkUnitAndType(const ScreenParameterDescriptor& d, std::uint16_t element, std::int16_t unit,
                        std::uint8_t valueType, std::uint8_t storedType);
std::uint8_t storedAttribute(const ScreenParameterDescriptor& d, std::uint16_t element);
void setAttribute(const ScreenParameterDescriptor& d, std::uint16_t element, std::uint8_t attribute);

// Element addressing in value set n.
std::uint8_t* elementIn(const ScreenParameterDescriptor& d, std::uint16_t valueSet, std::uint16_t element);
// The element's unit word, nullptr without one (unit kind 0x10).
std::int16_t* unitWordIn(const ScreenParameterDescriptor& d, std::uint16_t valueSet, std::uint16_t element);
// The element's attribute byte, nullptr without one.
std::uint8_t* attributeIn(const ScreenParameterDescriptor& d, std::uint16_t valueSet, std::uint16_t element);
// Entry i of an indirect parameter's index table of value set n.
std::uint16_t indexEntry(const ScreenParameterDescriptor& d, std::uint16_t valueSet, std::uint16_t i);
void setIndexEntry(const ScreenParameterDescriptor& d, std::uint16_t i, std::uint16_t entry);

// Marks a local change: placed (and not refused) for a parameter of the
// store, a deferred-update range for an interface variable that defers.
Result markChanged(std::int16_t p, std::uint16_t first, std::uint16_t count);

// Reads text number `text` with its includes into `buffer`; the length
// counts the bytes written with the closing zero. 0 or 1169.
Result readTextNumber(std::int16_t text, std::uint8_t* buffer, std::uint16_t size, std::uint16_t& length);

// Element size of a value type on the screen side (0 for strings and
// codes without one).
std::uint16_t parameter_typeSize(std::uint8_t valueType);
// 0 acceptable, 1138 refused.
Result parameter_checkElement(std::uint8_t valueType, std::uint16_t length, const void* element);
// A text or byte string a caller hands over, checked within the `length`
// bytes it gives and never beyond.
Result checkGivenText(std::uint8_t valueType, const void* value, std::uint16_t length);
Result parameter_checkValues(const ScreenParameterDescriptor& d, std::uint16_t count, std::uint8_t valueType,
                             const void* values);

// Where element e of value set n of p lives and how it is held: 1, or
// 1179 (no such parameter), 1115 (not valid), 1181 (no such element).
Result parameter_getElementReference(std::int16_t p, std::int32_t element, std::uint16_t valueSet,
                                     ElementReference& reference);

// Converts one value of element e of a parameter the way the parameter
// converts: relative to its reference value, or absolutely. 0, the failure
// of the reference, or 1144.
Result convertElement(const ScreenParameterDescriptor& d, std::uint16_t element, std::int16_t fromUnit,
                      std::uint8_t fromType, const void* from, std::int16_t toUnit, std::uint8_t toType, void* to);

// Copies one value when type and unit agree, else converts it through Unit;
// 0 or 1144.
Result convertValue(std::int16_t fromUnit, std::uint8_t fromType, const void* from, std::int16_t toUnit,
                    std::uint8_t toType, void* to);

// Runs the parameter's action list over a range when it is not empty.
Result runActions(std::int16_t p, std::uint16_t first, std::uint16_t count);

// Collects changed elements of an interface variable with deferred update.
Result parameter_noteDeferredRange(std::int16_t p, std::uint16_t first, std::uint16_t count);
Result parameter_deferredUpdate(std::int16_t p, std::uint16_t first, std::uint16_t count);
// Exchanges two memory areas of the same length, 100 bytes at a time.
void parameter_swapBytes(std::uint8_t* a, std::uint8_t* b, std::size_t length);

// Default records.
Result parameter_readValueRecord(const ScreenParameterDescriptor& d, const ValueRecord* record, std::uint8_t* values,
                                 std::uint8_t* attributes, std::int16_t* units, std::uint16_t element);

// ---- Answers of the store ----

enum class AnswerKind { result, status, check, limit };

// An answer read out of its message, values in host order. A limit answer
// holds its element in `first` and two values; a string's count is its
// length in bytes.
struct Answer {
    AnswerKind kind;
    std::uint16_t flags;
    std::int16_t screenParameter;
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint8_t attribute;
    std::uint16_t first;
    std::uint16_t count;
    // Room for the values of a full message widened from 32 to 64 bits.
    std::array<std::uint8_t, 2 * kernel::kBlockDataBytes> values;
};

// Reads the answer a result method received; false when the message is
// too short for its fields.
bool readAnswer(Argument argument, AnswerKind kind, Answer& answer);
// Writes a (converted) answer back into its message.
void rewriteAnswer(Argument argument, const Answer& answer);
// The answer against what its machine expects; 0 or the refusal.
Result parameter_checkAnswer(Instance machine, Answer& answer);
// Stores the values of an install, reset or set-default answer.
Result parameter_placeAnswer(const Answer& answer);
// Converts the values of a get, check or limit answer into the type and
// unit the requester wants.
Result parameter_convertAnswer(const RequestMachine& machine, Answer& answer);

// Machines of the request road.
Result parameter_installMachine(Instance machine, Argument argument);
Result parameter_transferMachine(Instance machine, Argument argument);
Result parameter_getMachine(Instance machine, Argument argument);
Result parameter_checkLimitMachine(Instance machine, Argument argument);
Result parameter_defaultMachine(Instance machine, Argument argument);
Result parameter_resetMachine(Instance machine, Argument argument);
Result parameter_shutdownMachine(Instance machine, Argument argument);
Result parameter_editMachine(Instance machine, Argument argument);

// Frees the edit and diagram registrations (Init).
void clearRegistrations();

// Starts a transfer of elements [first, first + count) of p with the
// caller's answer mode and address: 0 (mode 0) or 6, else the failure.
Result startTransferMachine(std::int16_t p, std::uint16_t first, std::uint16_t count, std::uint8_t answerMode,
                            const kernel::AnswerAddress& answerAddress);

// The answer routine of the module's own read-back after a refused
// transfer: hands back the result it is given.
Result parameter_passResult(Instance instance, Argument argument);


// ---- Element ranges ----

struct ElementRange {
    std::uint16_t first;
    std::uint16_t count;
};
inline constexpr std::size_t kMostRanges = 62;

// Follows the index tables of indirect parameters from p: one element maps
// through the table, a range of several becomes the whole target. 0 with
// the target, 1 when the element stands for no element, else the failure.
inline constexpr std::size_t kMostIndirections = 10;
Result followIndirection(std::int16_t& p, ElementRange& range);

// Maps receiver elements [first, first + count) of windowed parameter p onto
// at most two screen ranges; 1 when some of it is visible, 0 when none is.
Result parameter_mapWindowRange(std::int16_t p, std::uint16_t first, std::uint16_t count, ElementRange& piece0,
                                ElementRange& piece1);
// The same for a window of `shown` elements from `start` over a receiver
// array of `receiver` elements.
struct Window {
    std::uint16_t shown;
    std::uint16_t receiver;
    std::uint16_t start;
};
Result mapWindow(const Window& window, std::uint16_t first, std::uint16_t count, ElementRange& piece0,
                 ElementRange& piece1);
// Takes `range` out of every range of the list; 1, or 1119 when more than
// kMostRanges ranges would result (the list is then unchanged).
Result parameter_subtractRange(ElementRange range, ElementRange* list, std::uint16_t& length);
// Widens {first, count} to the smallest range that covers the other too.
void parameter_mergeRange(std::uint16_t& first, std::uint16_t& count, std::uint16_t otherFirst,
                          std::uint16_t otherCount);

}  // namespace paramdb::detail
