#pragma once
// The records of the parameter processes: the ROM row that describes a
// process, the RAM state the engine keeps for it, and the records through
// which a process body ends an event, asks for a timer entry or answers a
// condition.

#include <array>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/memory_blocks.h"
#include "paramdb/store/drain_event.h"
#include "paramdb/processes/event_check.h"
#include "paramdb/descriptors/value_types.h"

namespace paramdb {

inline constexpr std::uint8_t kPrcsimModule = 76;

inline constexpr std::int16_t kProcessCount = 264;
inline constexpr std::int16_t kDrainProcessCount = 259;

// The system-event processes.
inline constexpr std::int16_t kStartupCompleteProcess = 259;
inline constexpr std::int16_t kResetProcess = 260;
inline constexpr std::int16_t kSetDefaultProcess = 261;
inline constexpr std::int16_t kShutdownProcess = 262;
inline constexpr std::int16_t kErrorProcess = 263;

constexpr bool isProcess(std::int32_t number) { return number >= 0 && number < kProcessCount; }

// The standard bodies a process can run; the body library maps each to its
// routine.
enum class ProcessBody : std::uint8_t {
    simulateQuery,
    simulateValueNoResponse,
    simulateValue,
    simulateLimitEventNumericValue,
    simulateCheckEventNumericValue,
    control,
    simulateCompleteStartup,
    simulateReset,
    simulateSetDef,
    simulateShutDown,
    simulateError,
};
inline constexpr std::size_t kProcessBodyCount = 11;

inline constexpr std::size_t kScratchBytes = 10;
using Scratch = std::array<std::uint8_t, kScratchBytes>;

// A body gets the event it handles, its control record, its settings and
// its scratch area, and answers 0 when it ended the event with
// prcsim_return, 1 when it ended a condition that way, 6 when it parked its
// process, or a failure code of 1000 or more.
using BodyRoutine = kernel::Result (*)(const DrainEvent* event, ProcessControl* control,
                                       const ProcessSettings* settings, Scratch* scratch);
using BodyTable = std::array<BodyRoutine, kProcessBodyCount>;

// One row of the process table.
struct ProcessDescriptor {
    std::uint16_t number;  // equals the row
    ProcessBody body;
    // A wait message kept in ROM for the process; nullptr: a block is taken
    // for each timed wait.
    kernel::MemoryBlock* staticWaitMessage;
    ProcessSettings settings;
};

// The question a condition asks of a process, and where its answer goes.
struct ConditionRequest {
    std::uint8_t result;
    DrainEvent event;  // kind condition, parameter kNoParameter
};

struct ProcessState {
    std::int16_t installed;       // 0 not installed, -1 installed
    std::int16_t nextGranulated;  // kNoInstance: the end of the list
    ConditionRequest* conditionRequest;  // nullptr: none
    std::uint8_t busy;                   // 1 from the start of an event until it ends
    std::uint8_t answerToCallerProcess;  // 1 while running for another process's sub-call
    ProcessControl control;
    DrainEvent event;
    Scratch scratch;  // the body's; the engine never writes it
};

// A condition answer: the tag, then the result byte.
struct ConditionResult {
    std::uint8_t tag;
    std::uint8_t result;
};
inline constexpr std::uint8_t kConditionResultTag = 7;

// How a body ends its event (prcsim_return). A limit answer carries the low
// and the high value, a check answer the checked value; dataSize is the
// size of each value.
struct ProcessAnswer {
    const ConditionResult* conditionResult;  // nullptr: none
    std::array<std::uint16_t, 3> status;     // result class, result code, 0
    std::uint8_t flag;
    const std::uint8_t* firstData;   // nullptr: none
    const std::uint8_t* secondData;  // nullptr: none
    std::uint16_t dataSize;
};

// A queue entry that a timer posts (prcsim_setTime, prcsim_deleteTime).
struct ProcessTimer {
    std::uint32_t entryKind;  // kQueueEventEntry or kPlainEntry
    std::uint16_t queue;
    std::int16_t firstNumber;     // the process of a queue event
    std::uint16_t secondNumber;   // the low half of a plain entry
};
inline constexpr std::uint32_t kQueueEventEntry = 0;
inline constexpr std::uint32_t kPlainEntry = 1;

namespace PrcsimCode {
enum : kernel::Result {
    notAcceptable = 8600,
    descriptorMismatch = 8602,
    removeBusy = 8603,
    removeNotInstalled = 8604,
    notSpecialInstance = 8605,
    notInstalled = 8606,
    argumentNotNone = 8607,
    processRange = 8608,
    answerDoesNotFit = 8609,
    busy = 8610,
    systemErrorRefused = 8611,
    wrongState = 8612,
    granulationListEmpty = 8613,
    noWaitMessage = 8614,
    timerRefused = 8615,
    granulationQueueRefused = 8617,
    conditionWithoutRequest = 8618,
    badField = 8619,
    badConditionTag = 8620,
    conditionNobodyReceives = 8621,
    processOutOfRange = 8624,
    notInitialised = 8626,
    addressMissing = 8627,
    answerRoutineFailed = 8628,
    busyDoesNotFit = 8630,
    subProcessDidNotAnswer = 8631,
    distributionStart = 8632,
    noDistributingProcess = 10907,
};
}  // namespace PrcsimCode

}  // namespace paramdb
