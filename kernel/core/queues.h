#pragma once
// Queue: the 17 fixed queues through which work reaches the framework
// process. Producers in any process put entries under the interrupt lock;
// the dispatcher loop takes them. A queue ticks its consumer semaphore when
// it becomes non-empty and again after every take that leaves entries, so
// the dispatcher's semaphore 0 counts the entries waiting in its queues.
//
// A message queue (kind 0) holds the data addresses of memory-block
// messages; a value queue (kind 1) holds plain values, and its handler gets
// the address of a variable that holds the value.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/agency.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace kernel {

inline constexpr std::size_t kQueueCount = 17;
inline constexpr std::size_t kQueueEntrySlots = 464;

// One entry: the data address of a message, or a plain value.
using QueueEntry = std::intptr_t;

inline constexpr std::uint8_t kMessageQueue = 0;
inline constexpr std::uint8_t kValueQueue = 1;
inline constexpr std::uint8_t kWakesBySemaphores = 0;
inline constexpr std::uint8_t kWakesByAgency = 1;

struct QueueDefinition {
    std::uint8_t kind;
    std::uint8_t waker;
    std::int16_t producerList;  // Agency list of producers waiting for room
    std::int16_t consumerList;  // Agency list of consumers waiting for an entry
    std::int16_t consumerSemaphore;
    std::int16_t producerSemaphore;
    std::uint16_t capacity;
    std::uint16_t lowWater;  // free entries before a producer on the list is woken
    std::uint16_t reserve;   // entries only queue_jam may fill
};

inline constexpr std::array<QueueDefinition, kQueueCount> QueueDefinitions{{
    {0, 1, kNone, kNone, 0, kNone, 50, 3, 3},
    {0, 1, 1, kNone, 0, kNone, 5, 3, 3},
    {0, 0, kNone, kNone, 0, 2, 50, 3, 3},
    {0, 1, 3, kNone, 0, kNone, 20, 3, 3},
    {0, 1, 4, kNone, 0, kNone, 10, 3, 3},
    {0, 1, 5, kNone, 0, kNone, 10, 2, 2},
    {0, 1, 6, kNone, 0, kNone, 10, 3, 3},
    {0, 1, 7, kNone, 0, kNone, 10, 3, 3},
    {0, 1, 8, kNone, 0, kNone, 10, 3, 3},
    {0, 0, kNone, kNone, 1, kNone, 10, 0, 0},
    {0, 0, kNone, kNone, 1, kNone, 10, 0, 0},
    {0, 0, kNone, kNone, 1, 4, 25, 0, 0},
    {1, 0, kNone, kNone, 1, kNone, 2, 0, 0},
    {0, 0, kNone, kNone, 1, kNone, 2, 0, 0},
    {1, 0, kNone, kNone, 0, kNone, 200, 0, 0},
    {1, 0, kNone, kNone, 0, kNone, 10, 0, 0},
    {1, 0, kNone, kNone, 0, kNone, 30, 0, 0},
}};

// Queues with a role of their own.
inline constexpr Instance kErrorAnswerQueue = 11;
inline constexpr Instance kUserbaseTimerQueue = 14;
inline constexpr Instance kPrcsimQueue = 15;
inline constexpr Instance kTickQueue = 16;

// Answer of queue_inquiry.
struct QueueInquiry {
    std::uint16_t capacity;
    std::uint16_t freeEntries;
    std::uint16_t count;
    std::uint16_t waitingProducers;
    std::uint16_t waitingConsumers;
    std::uint8_t kind;
};

// Argument of queue_postOrRecover and queue_acceptOrRecover (whose entry is
// written).
struct QueueRecovery {
    QueueEntry entry;
    AgencyWorkItem* workItem;
};

// Argument of queue_postOrRecoverN: room is wanted for n further entries.
struct QueueRecoveryN {
    QueueEntry entry;
    std::uint8_t n;
    AgencyWorkItem* workItem;
};

// Argument of queue_deleteEntry: the owner named in the block header.
struct QueueOwnerSearch {
    std::uint8_t ownerModule;
    std::int16_t ownerInstance;
    QueueEntry found;  // written; kNoEntryFound when none
};
inline constexpr QueueEntry kNoEntryFound = -1;

// Argument of queue_calculateData.
struct QueueCalculation {
    QueueEntry value;  // in and out
    std::uint32_t operation;
    std::uint8_t done;  // written 1
};
inline constexpr std::uint32_t kOr = 0;
inline constexpr std::uint32_t kAnd = 1;
inline constexpr std::uint32_t kXor = 2;

// Argument of queue_calculateBlock. The merge routine runs with interrupts
// disabled: it must be short and must not wait.
struct QueueBlockMerge {
    std::uint8_t ownerModule;
    std::int16_t ownerInstance;
    Method mergeRoutine;
    Instance routineInstance;
};

namespace QueueCode {
enum : Result {
    notInitialised = 1500,
    badInitInstance = 1501,
    argumentNotNone = 1502,
    badQueue = 1504,
    notInstalled = 1507,
    alreadyInstalled = 1508,
    badDefinition = 1509,
    capacitiesTooLarge = 1510,
    notEmpty = 1513,
    listInstallFailed = 1516,
    listRemoveFailed = 1517,
    full = 1518,
    empty = 1519,
    recoveryRefused = 1520,
    agencyWakeFailed = 1521,
    dispatcherWakeFailed = 1522,
    waitNotAllowed = 1523,
    recoveryNotAllowed = 1524,
    installAllWithOutput = 1525,
    semaphoreTickFailed = 1531,
    dispatcherWaitFailed = 1532,
    noOperation = 1533,
    markedRemoved = 1534,
    notAMessageQueue = 1535,
    notAValueQueue = 1536,
    badOperation = 1537,
};
}

Result queue_init(Instance instance, Argument argument);
Result queue_install(Instance instance, Argument argument);
Result queue_remove(Instance instance, Argument argument);
Result queue_error(Instance instance, Argument argument);
Result queue_inquiry(Instance instance, Argument argument);
Result queue_jam(Instance instance, Argument argument);
Result queue_post(Instance instance, Argument argument);
Result queue_postOrWait(Instance instance, Argument argument);
// Whether a queue is installed; answers without reporting, and false for a
// number that names no queue.
bool queue_isInstalled(Instance queue);
Result queue_postOrRecover(Instance instance, Argument argument);
Result queue_postOrRecoverN(Instance instance, Argument argument);
Result queue_accept(Instance instance, Argument argument);
Result queue_acceptOrWait(Instance instance, Argument argument);
Result queue_acceptOrRecover(Instance instance, Argument argument);
Result queue_deleteEntry(Instance instance, Argument argument);
Result queue_calculateData(Instance instance, Argument argument);
Result queue_calculateBlock(Instance instance, Argument argument);
Result queue_deleteData(Instance instance, Argument argument);

extern const ModuleDescriptor queueDescriptor;

}  // namespace kernel
