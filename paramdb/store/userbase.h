#pragma once
// Userbase: the store of the 193 receiver parameters (framework module 66).
//
// For every parameter a ROM descriptor says what the value is and where it
// lives; the store serves the current, default and reset values, changes
// them, saves them in non-volatile memory, reports changes to the
// front-panel interface and notifies the parameter's value drain of every
// change, merging changes that arrive while a notification is outstanding.
// The interface talks to the store only through requests (userbase_requests.h)
// and the reply messages of userbase_messages.h.
//
// Every operation is a framework method: a signed 16-bit instance (a
// parameter number 0 to 192, -1 the parameter named last, -2 the module as
// a whole), a pointer-sized argument (as a rule the address of an argument
// record, -1 for none) and a signed 16-bit result, below 100 success.
//
// Two processes enter the store: the framework process and the receiver's
// event-loop process. Each entry holds the store for its process until it
// returns, so the two never work in it at the same time; a call back into
// the store from a drain, in the same process, goes straight in.

#include <array>
#include <cstdint>
#include <span>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "paramdb/store/drain_event.h"
#include "paramdb/descriptors/parameter_descriptor.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace paramdb {

inline constexpr char kUserbaseSource[] = "USERBASE";

// The argument of userbase_getValue, userbase_getDefault, userbase_getReset
// and userbase_changeValue. Elements are in host byte order.
struct ValueDescriptor {
    std::uint16_t first;
    std::uint16_t count;       // kAllElements: to the last element (changeValue only)
    std::uint8_t* attributes;  // count attribute bytes; nullptr none
    std::uint8_t* values;      // count elements; nullptr none
    std::uint16_t size;        // bytes of the value buffer, 0 without one
    std::uint8_t flags;        // changeValue only
};
inline constexpr std::uint16_t kAllElements = 0xFFFE;

namespace ChangeFlag {
inline constexpr std::uint8_t store = 0x01;
inline constexpr std::uint8_t save = 0x02;
inline constexpr std::uint8_t write = 0x04;
inline constexpr std::uint8_t show = 0x08;
inline constexpr std::uint8_t writeAndShow = 0x0C;
inline constexpr std::uint8_t notify = 0x10;
}  // namespace ChangeFlag

// The answer record of userbase_getReference.
struct ParameterReference {
    std::uint8_t valueType;
    std::uint16_t elementSize;
    std::uint16_t elementCount;
    std::uint16_t attributeCount;
    std::int16_t screenParameter;
    std::int16_t unit;
    std::array<std::uint16_t, 3> fixed;  // always 0, 7, 2
};

// The argument of userbase_setDefaultData and userbase_setResetData: data
// laid out like the parameter's attribute bytes and elements.
struct DataReplacement {
    const std::uint8_t* attributes;  // nullptr none
    const std::uint8_t* values;      // nullptr none
};

// The argument of userbase_setSpecialDrain: the system events named by the
// mask bits take the drain.
struct SystemDrainRecord {
    std::uint16_t mask;
    DrainClass drainClass;
    DrainCallback callback;  // class Callback; called with (-4, event)
};

namespace SystemEventBit {
inline constexpr std::uint16_t startupComplete = 0x02;
inline constexpr std::uint16_t reset = 0x04;
inline constexpr std::uint16_t setDefault = 0x08;
inline constexpr std::uint16_t shutdown = 0x10;
inline constexpr std::uint16_t error = 0x20;
}  // namespace SystemEventBit

// The words of userbase_testOverload.
struct OverloadWords {
    std::uint16_t next;  // the next parameter number, kNoParameter after the last
    std::uint16_t replaceable;
    std::uint16_t replaced;
    std::uint16_t replacedSystemDrains;
};

// Replaced flags of userbase_testOverload.
namespace Replaced {
inline constexpr std::uint16_t valueDrain = 0x100;
inline constexpr std::uint16_t limitDrain = 0x200;
inline constexpr std::uint16_t checkDrain = 0x400;
inline constexpr std::uint16_t defaultData = 0x80;
inline constexpr std::uint16_t resetData = 0x40;
}  // namespace Replaced

// The system state of the store.
namespace SystemState {
inline constexpr std::uint32_t initial = 0;
inline constexpr std::uint32_t installed = 1;
inline constexpr std::uint32_t tested = 2;
inline constexpr std::uint32_t startup = 3;  // values loaded; the interface fetches them
inline constexpr std::uint32_t startupComplete = 6;
inline constexpr std::uint32_t running = 7;
inline constexpr std::uint32_t shuttingDown = 8;
inline constexpr std::uint32_t ended = 9;
}  // namespace SystemState

namespace UserbaseCode {
enum : kernel::Result {
    badInstance = 7600,
    currentNotParameter = 7601,
    notInstalled = 7602,
    notInitialised = 7603,
    removeRange = 7605,
    screenParameterRange = 7606,
    screenParameterTwice = 7607,
    argumentNotNone = 7608,
    noArgument = 7609,
    messageLengthTooSmall = 7610,
    descriptorInconsistent = 7611,
    drainNotAcceptable = 7612,
    textElementSize = 7613,
    byteStringElementSize = 7614,
    areaNumber = 7615,
    directoryOverflow = 7616,
    writeRefused = 7617,
    formatWithoutParameters = 7618,
    directoryUnderfilled = 7619,
    alreadyListed = 7620,
    badResultJob = 7621,
    pendingWhileRunning = 7622,
    recoverWithoutWait = 7623,
    noRoomForAnswer = 7624,
    outOfOrder = 7625,
    removeNotInstalled = 7626,
    removeBusy = 7627,
    badSequenceKind = 7628,
    noScreenParameter = 7630,
    notMirrored = 7631,
    recoverForOther = 7634,
    rangeOutside = 7635,
    sizeMismatch = 7636,
    notAllowed = 7637,
    attributeNotZero = 7638,
    sizeDoesNotFit = 7639,
    transferWhileRequest = 7640,
    countedDuringCall = 7641,
    noRoomForTransfer = 7642,
    resultForKind = 7643,
    unknownRequest = 7644,
    drainDidNotAnswer = 7645,
    limitForText = 7646,
    dataMissing = 7647,
    dataSizeMismatch = 7648,
    resultNotAllowed = 7649,
    badReply = 7651,
    badDrainClass = 7653,
    noRoomForRequest = 7656,
    shuttingDown = 7657,
    noDeferredRange = 7658,
    noAnswerOutstanding = 7659,
    notLoaded = 7660,
    noRequestOutstanding = 7661,
    noOpenFrame = 7664,
    maskBitTooHigh = 7665,
    badSystemDrainClass = 7666,
    resetDataForConstant = 7667,
    notInPendingList = 7668,
    slotTaken = 7669,
    setdefPending = 7670,
    resetPending = 7671,
    noCallback = 7672,
};
}  // namespace UserbaseCode

// The slots of the module's method table.
kernel::Result userbase_init(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_testRam(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_reload(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_remove(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_getReference(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_getValue(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_getDefault(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_changeValue(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_beginMeasureFrame(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_endMeasureFrame(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_sendResult(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_sendSystemError(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_shutdown(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_receiveProtocol(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_enterTimerEvent(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_recover(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_setValueDrain(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_setLimitDrain(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_setCheckDrain(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_setSpecialDrain(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_setDefaultData(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_setResetData(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_testOverload(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_enterIrqEvent(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_getReset(kernel::Instance instance, kernel::Argument argument);

// The answer routine of value drains that answer later (argument: the
// address of a ProcessReply).
kernel::Result userbase_enterAnswer(kernel::Instance instance, kernel::Argument argument);

// The answer entries of the system events (instance -2, a ProcessReply).
kernel::Result userbase_enterStartup(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_enterReset(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_enterSetdef(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_enterShutdown(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_enterShutdownNoExitLoop(kernel::Instance instance, kernel::Argument argument);
kernel::Result userbase_enterError(kernel::Instance instance, kernel::Argument argument);

extern const kernel::ModuleDescriptor userbaseDescriptor;

using DescriptorTable = std::span<const UserParameterDescriptor, kReceiverParameterCount>;

// The descriptor table the store serves from its next Init on: the ROM
// table of the receiver parameters unless another is named (a table built
// for a test).
void userbase_useTable(DescriptorTable table);

// The system state, for read-out.
std::uint32_t userbase_systemState();

// Whether `parameter` is a receiver parameter that the front-panel
// interface may change (its report kind says so); a parameter the receiver
// only reports has no limits or checks to ask and takes no change.
bool userbase_interfaceMayChange(std::int16_t parameter);

}  // namespace paramdb
