#pragma once
// Parameter (framework module 1): the front-panel interface's typed, checked
// access to the 281 screen parameters. Parameters 0 to 192 mirror the
// receiver parameters of the store (their values arrive from it and local
// changes are transferred back to it by request machines); 193 to 280 are
// the interface's own variables and constants.
//
// Every method has the framework form result = method(instance, argument):
// the instance is a screen parameter 0 to 280, -2 for the module or all
// parameters, or a request-machine index for the result methods.

#include <array>
#include <cstdint>
#include <span>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/screen_parameters/screen_parameter_descriptor.h"
#include "paramdb/protection/protection_orders.h"

namespace paramdb {

inline constexpr char kParameterSource[] = "PARAMETE";

namespace ParameterCode {
enum : kernel::Result {
    elementTooLarge = 1100,
    wrongStateForAll = 1101,
    systemErrorCode = 1102,
    notForModule = 1103,
    wholeModule = 1104,
    noArgument = 1105,
    argumentNotNone = 1106,
    parameterRange = 1108,
    otherDiagramOwner = 1113,
    notUsable = 1114,
    notValid = 1115,
    sameDiagramOwner = 1116,
    noFrameRoutine = 1118,
    notIdle = 1119,
    noDiagram = 1120,
    removed = 1121,
    actionsLeft = 1122,
    frameCodeRefused = 1123,
    notChangeable = 1124,
    interfaceOnly = 1125,
    descriptorBroken = 1126,
    alreadyValid = 1127,
    notWindowed = 1129,
    attributeModeRefused = 1132,
    noUnitToConvert = 1133,
    unitRefused = 1130,
    typeRefused = 1131,
    timerEventRefused = 1134,
    ramNotInstalled = 1135,
    noBlock = 1136,
    noMachine = 1137,
    valueRefused = 1138,
    defaultNotConverted = 1139,
    flagsNotZero = 1141,
    conversionFailed = 1144,
    nothingPending = 1145,
    machineDidNotStart = 1146,
    constantWithoutUnit = 1147,
    answerRoutineFailed = 1148,
    defaultUnitWithoutUnit = 1150,
    defaultUnitWithoutReceiverUnit = 1151,
    notTakenAsSent = 1152,
    machineRange = 1157,
    elementRange = 1158,
    partOfSingleUnit = 1159,
    rangeBeyond = 1160,
    stringWithUnit = 1161,
    wrongMachineState = 1162,
    stringWithFixedType = 1163,
    notConvertible = 1165,
    attributeStorage = 1166,
    frameRoutineFailed = 1167,
    textUnreadable = 1169,
    bufferTooSmall = 1170,
    indirectRefused = 1171,
    referenceElementRange = 1172,
    tooManyLevels = 1173,
    valueSetShape = 1174,
    editRegistered = 1175,
    noEditSlot = 1176,
    noEdit = 1177,
    breakRefused = 1178,
    missingReference = 1179,
    answerModeRange = 1180,
    referenceElement = 1181,
    watchdogExpired = 1182,
    noAnswerOutstanding = 1183,
    noAnswerExpected = 1184,
    flagsRefused = 1185,
    otherParameter = 1186,
    otherElement = 1187,
    moreAtCompletion = 1188,
    lastBeforeCompletion = 1189,
    timerNotRemoved = 1190,
    unitWordMissing = 1192,
    noValueSet = 1193,
    notRunning = 1194,
    recordRefused = 1196,
    progressionOverflow = 1197,
    noOperation = 1199,
};
}  // namespace ParameterCode

// Module states.
namespace ParameterState {
inline constexpr std::int16_t notInitialised = 0;
inline constexpr std::int16_t initialised = -1;
inline constexpr std::int16_t ramTested = -2;
inline constexpr std::int16_t reloaded = -3;
inline constexpr std::int16_t installing = -4;
inline constexpr std::int16_t resetFromReloaded = -5;
inline constexpr std::int16_t factoryFromReloaded = -6;
inline constexpr std::int16_t running = -7;
inline constexpr std::int16_t resetFromRunning = -8;
inline constexpr std::int16_t factoryFromRunning = -9;
}  // namespace ParameterState

inline constexpr std::uint16_t kAllScreenElements = 0xFFFE;
inline constexpr std::uint8_t kNoSuchElement = 0xC2;
inline constexpr std::uint16_t kNoIndexedElement = 0xFFFF;

// ---- Argument records ----

// Install: the caller's AnswerAddress in its stored form, as the start-up
// sequence carries it.
using ParameterInstallOrder = kernel::StoredAnswerAddress;

// Update (Show reads the same from the store's show report).
struct ParameterRange {
    std::uint16_t first;  // kAllScreenElements: all
    std::uint16_t count;
};

// Write: values reported by the receiver (a value report of the store, read
// into host order).
struct ParameterWriteOrder {
    std::uint8_t valueType;
    std::int16_t unit;  // kReceiverUnit: the descriptor's receiver unit
    std::uint8_t attribute;
    std::uint16_t first;  // receiver element
    std::uint16_t count;  // strings: the length in bytes
    const void* values;
};
inline constexpr std::int16_t kReceiverUnit = -4;

// Copy: the order as the stored sequences carry it (packed, big-endian):
// u16 source element; i16 destination screen parameter; u16 destination
// element; u8 the attribute byte copied, which Copy writes.
using ParameterCopyOrder = std::array<std::uint8_t, 7>;
inline constexpr std::size_t kCopiedAttributeOffset = 6;

constexpr ParameterCopyOrder copyOrder(std::uint16_t sourceElement, std::int16_t destination,
                                       std::uint16_t destinationElement) {
    const auto to = static_cast<std::uint16_t>(destination);
    return {static_cast<std::uint8_t>(sourceElement >> 8), static_cast<std::uint8_t>(sourceElement),
            static_cast<std::uint8_t>(to >> 8),            static_cast<std::uint8_t>(to),
            static_cast<std::uint8_t>(destinationElement >> 8), static_cast<std::uint8_t>(destinationElement),
            0};
}

struct ParameterGetOrder {
    kernel::AnswerAddress answerAddress;
    std::uint8_t valueType;
    std::int16_t unit;
    std::uint16_t element;
};

struct ParameterTransferOrder {
    kernel::AnswerAddress answerAddress;
    std::uint16_t first;  // kAllScreenElements: all
    std::uint16_t count;
    std::uint8_t answerMode;  // 0, 1 or 2
};

// Convert: one value from one unit and type into another, the way the
// parameter converts.
struct ParameterConvertOrder {
    kernel::AnswerAddress answerAddress;  // not read
    std::uint16_t element;
    std::uint8_t sourceType;
    std::uint8_t destinationType;
    std::int16_t sourceUnit;
    std::int16_t destinationUnit;
    const void* source;
    void* destination;
};

// ConvertParameter: the parameter's values into a new unit, in place.
struct ParameterUnitOrder {
    kernel::AnswerAddress answerAddress;  // not read
    std::int16_t unit;
    std::uint16_t first;  // kAllScreenElements: all (rewritten to 0)
    std::uint16_t count;  // rewritten to the element count for all
};

// GetArray: a run of elements of one value set, converted into the wanted
// type and unit, with their attribute bytes.
struct ParameterArrayRead {
    std::uint8_t valueType;
    std::int16_t unit;  // -6 none
    std::uint16_t first;
    std::uint16_t count;
    std::uint16_t bufferSize;   // bytes of room at `values`
    std::uint8_t flags;         // out: placed and refused
    std::uint8_t* attributes;   // room for count bytes; nullptr: none wanted
    std::uint16_t elementSize;  // out: bytes per delivered element
    void* values;
    std::uint16_t valueSet;
};

namespace AttributeMode {
inline constexpr std::uint16_t perElement = 0x000;
inline constexpr std::uint16_t single = 0x080;
inline constexpr std::uint16_t none = 0x100;
}  // namespace AttributeMode

// PlaceArray: a run of elements from the interface.
struct ParameterArrayPlace {
    std::uint8_t valueType;
    std::int16_t unit;  // -6 none
    std::uint16_t first;
    std::uint16_t count;
    std::uint16_t attributeMode;  // AttributeMode
    const std::uint8_t* attributes;
    std::uint16_t textSize;  // bytes per element of a text or byte string
    const void* values;      // count packed elements
};

struct ParameterArrayMove {
    std::uint16_t sourceFirst;
    std::uint16_t destinationFirst;
    std::uint16_t count;
};

// GetArrayRef: index entries of the table `level` steps below the given
// indirect parameter.
struct ParameterIndexRead {
    std::uint16_t valueSet;
    std::uint16_t first;
    std::uint16_t count;
    std::uint16_t level;
    std::int16_t* buffer;
    std::int16_t screenParameter;  // out: whose table was read
    std::uint8_t flags;            // out: its placed and refused flags
};

struct ParameterIndexPlace {
    std::uint16_t first;
    std::uint16_t count;
    std::uint16_t level;
    const std::int16_t* buffer;
};

struct ParameterIndexTransferOrder {
    kernel::AnswerAddress answerAddress;
    std::uint16_t first;  // kAllScreenElements: all
    std::uint16_t count;
    std::int16_t level;
    std::uint8_t answerMode;
};

// Reset, SetToFactoryDefault and Shutdown: 11 bytes not read, then where
// the answer goes.
struct ParameterRunOrder {
    std::array<std::uint8_t, 11> unread;
    kernel::AnswerAddress answerAddress;
};

// Save and Exchange: the save groups (bits 0 to 12) and two value sets.
struct ParameterSetOrder {
    std::uint16_t groups;
    std::uint16_t destination;
    std::uint16_t source;
};

// EnterTimerEvent: a word whose low 16 bits are a screen parameter.
inline constexpr kernel::Instance kTimerEventInstance = -4;

// StartEdit: the routine BreakEditor calls, its instance, and the edit
// bytes announced to the store.
struct ParameterEditOrder {
    kernel::Method breakRoutine;
    kernel::Instance instance;
    std::uint16_t length;
    const void* data;
};
struct ParameterEditSwitch {
    kernel::Instance instance;
};
struct ParameterEditEnd {
    std::uint16_t length;
    const void* data;
};

// AddActionRef and DeleteActionRef: the routine is read from a word.
struct ParameterActionReference {
    const kernel::Method* routine;
    kernel::Instance instance;
    std::uint8_t priority;
};

// StartDiagram and EndDiagram.
struct ParameterDiagramOrder {
    kernel::Instance owner;
    kernel::Method frameRoutine;  // StartDiagram only; kernel::kNobodyAnswered: none
};
struct ParameterFrameReport {
    std::uint16_t frameCode;  // kFrameBegin or kFrameEnd
};

// AttachRemote: the window of a windowed parameter moves.
struct ParameterAttachOrder {
    kernel::AnswerAddress answerAddress;
    std::uint16_t windowStart;
};

// ---- Methods ----

kernel::Result parameter_init(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_testRam(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_reload(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_remove(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_error(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_write(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_show(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_write_show(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_getResult(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_installResult(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_transferResult(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_place(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_update(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_place_update(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_getValue(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_getReferences(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_copy(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_get(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_transfer(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_checkResult(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_limitResult(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_defaultResult(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_check(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_limit(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_convert(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_convertParameter(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_getDefault(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_reset(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_setToFactoryDefault(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_shutdown(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_resetResult(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_setDefResult(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_save(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_exchange(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_enterTimerEvent(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_systemError(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_breakEditor(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_measureFrame(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_attachRemote(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_startEdit(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_switchEdit(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_finishEdit(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_installTimer(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_removeTimer(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_addActionRef(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_deleteActionRef(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_startDiagram(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_endDiagram(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_getArray(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_placeArray(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_moveArray(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_getArrayRef(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_placeArrayRef(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_transferRef(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_addAction(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_deleteAction(kernel::Instance instance, kernel::Argument argument);
kernel::Result parameter_timeoutFct(kernel::Instance instance, kernel::Argument argument);

extern const kernel::ModuleDescriptor parameterDescriptor;

// Enters the module as number 1 in the registry and hands the stored
// sequences its read methods.
void parameter_register();

// ---- Where requests go ----

// How request machines take blocks and hand requests out of the framework
// process: Ram - AllocOrRecover of pool 2, and Translator - Event and
// Translator - Callback in the current context, unless replaced.
struct RequestPort {
    kernel::Method allocate;
    kernel::Method send;
    kernel::Method sendCallback;
};
void parameter_useRequestPort(const RequestPort& port);
RequestPort parameter_standardRequestPort();

using ScreenParameterTable = std::span<const ScreenParameterDescriptor, kScreenParameterCount>;
// The table the module serves from its next Init on: the ROM table unless
// another is named (a table built for a test).
void parameter_useTable(ScreenParameterTable table);

// Descriptor rules run by the install walk; 0 when all hold.
kernel::Result parameter_validateDescriptor(ScreenParameterTable table, std::int16_t number);

// For read-out.
std::int16_t parameter_moduleState();
std::int16_t parameter_status(std::int16_t screenParameter);
std::uint8_t parameter_stateFlags(std::int16_t screenParameter);

}  // namespace paramdb
