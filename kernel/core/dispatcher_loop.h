#pragma once
// Dispatcher: the event loop of the framework process. Each served queue is
// bound to a handler by an Association. The loop sleeps on semaphore 0 and,
// when woken, takes one entry from the most urgent association that has one
// and calls its handler; between entries it runs the due work of the Agency.
// An association can be disabled, given another priority, locked while its
// handler waits for an answer, and watched by a time-out.

#include <array>
#include <cstdint>
#include <optional>

#include "kernel/core/agency.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace kernel {

inline constexpr std::size_t kAssociationCount = 13;
// The association of the key-input queue, which instance -4 names.
inline constexpr Instance kKeyInputAssociation = 3;

// Slots through which a queue or memory request would wait for, or wake,
// the dispatcher; both hold the Error method.
inline constexpr std::size_t kDispatcherWaitSlot = 10;
inline constexpr std::size_t kDispatcherWakeSlot = 11;

struct Association {
    std::int16_t queue;
    std::int16_t priority;  // 0 to 255, the lower the earlier
    std::uint8_t enabledAtInstall;
    std::optional<CallIdentifier> handler;          // receives the entries
    std::optional<CallIdentifier> recoveryHandler;  // runs due Agency work
    Instance handlerInstance;
    std::uint8_t contextLock;  // 1: a lock also locks the handler's Translator context
    std::int16_t partner;
    std::int16_t firstAssociation;
    std::int16_t freeInstance;
    std::uint8_t ownQueueLockRefused;
    std::uint8_t freeEntries;  // 1: the loop frees each entry's block after the handler
};

namespace association_table {
inline constexpr CallIdentifier kTranslatorCall{3, 6};
inline constexpr CallIdentifier kTranslatorCallRecover{3, 12};
inline constexpr CallIdentifier kUserbaseEnterTimerEvent{66, 15};
inline constexpr CallIdentifier kPrcsimTranslateQueueEvent{76, 15};
inline constexpr CallIdentifier kAgencyTick{7, 17};

constexpr Association context(std::int16_t queue, std::int16_t priority) {
    return {queue, priority, 1, kTranslatorCall, kTranslatorCallRecover, queue, 1, kNone, kNone, kNone, 1, 0};
}
constexpr Association plain(std::int16_t queue, std::int16_t priority, std::optional<CallIdentifier> handler,
                            Instance instance) {
    return {queue, priority, 1, handler, std::nullopt, instance, 0, kNone, kNone, kNone, 1, 0};
}
}  // namespace association_table

inline constexpr std::array<Association, kAssociationCount> Associations{
    association_table::context(0, 140),
    association_table::context(1, 0),
    association_table::context(2, 129),
    association_table::context(3, 140),
    association_table::context(4, 139),
    association_table::context(5, 138),
    association_table::context(6, 135),
    association_table::context(7, 200),
    association_table::context(8, 0),
    association_table::plain(13, 5, std::nullopt, kNone),
    association_table::plain(14, 135, association_table::kUserbaseEnterTimerEvent, kSpecialInstance),
    association_table::plain(15, 200, association_table::kPrcsimTranslateQueueEvent, kSpecialInstance),
    association_table::plain(16, 180, association_table::kAgencyTick, 0),
};

// Argument of dispatcher_withTimeout and dispatcher_setTimeout.
struct TimeoutRequest {
    std::uint16_t ticks;
    std::intptr_t message;  // data address of the message put into the queue on time-out
};

// Argument of dispatcher_lock (which writes the association) and
// dispatcher_unlock.
struct AssociationLock {
    AgencyIdentity identity;
    std::int16_t association;
};
// Identity kinds with a rule of their own.
inline constexpr std::uint8_t kOwnQueueIdentity = 1;
inline constexpr std::uint8_t kFreeInstanceIdentity = 3;

// Argument of dispatcher_install for one association, written.
struct AssociationSettings {
    std::int16_t queue;
    std::int16_t priority;
    std::uint8_t enabled;
};

struct AssociationInfoHalf {
    std::int16_t queue;
    Instance handlerInstance;
    std::int16_t association;
    std::optional<CallIdentifier> handler;
    std::optional<CallIdentifier> recoveryHandler;
};

// Answer of dispatcher_getAssociation.
struct AssociationInfo {
    AssociationInfoHalf first;
    AssociationInfoHalf second;
    std::int16_t secondFreeInstance;
};

namespace DispatcherCode {
enum : Result {
    notInitialised = 1200,
    notInstalled = 1201,
    badInstance = 1202,
    argumentNotNone = 1203,
    noArgument = 1204,
    noMessage = 1206,
    badAssociation = 1213,
    timeoutRunning = 1216,
    freeEntriesOnValueQueue = 1219,
    timeoutRefused = 1220,
    inquiryFailed = 1223,
    noTimeout = 1224,
    removeTimeRefused = 1225,
    badPriority = 1226,
    alreadyInstalled = 1230,
    installAllWithOutput = 1233,
    queueBusy = 1235,
    badLockInstance = 1236,
    contextLockRefused = 1238,
    ownQueueLock = 1239,
    notLocked = 1240,
    contextReleaseRefused = 1241,
    tickWithWholeModule = 1245,
    jamFailed = 1247,
    freeFailed = 1248,
    workListFailed = 1255,
    associationLocked = 1257,
    pendFailed = 1258,
    testFailed = 1259,
    watchdogRestartFailed = 1264,
    nothingServed = 1266,
    workFailed = 1268,
    handlerFailed = 1269,
    acceptFailed = 1271,
    noOperation = 1299,
};
}

Result dispatcher_init(Instance instance, Argument argument);
Result dispatcher_install(Instance instance, Argument argument);
Result dispatcher_remove(Instance instance, Argument argument);
Result dispatcher_error(Instance instance, Argument argument);
// Runs the loop until it is told to stop (answer 0) or a handler fails.
Result dispatcher_start(Instance instance, Argument argument);
Result dispatcher_enable(Instance instance, Argument argument);
Result dispatcher_disable(Instance instance, Argument argument);
Result dispatcher_exitLoop(Instance instance, Argument argument);
Result dispatcher_setPriority(Instance instance, Argument argument);
Result dispatcher_withTimeout(Instance instance, Argument argument);
Result dispatcher_setTimeout(Instance instance, Argument argument);
Result dispatcher_delTimeout(Instance instance, Argument argument);
Result dispatcher_tickTimeout(Instance instance, Argument argument);
Result dispatcher_getAssociation(Instance instance, Argument argument);
Result dispatcher_unlock(Instance instance, Argument argument);
Result dispatcher_lock(Instance instance, Argument argument);
Result dispatcher_clearQueue(Instance instance, Argument argument);
// How many disables hold the key-input association (instance -4 as
// dispatcher_disable takes it) or another association back; for read-out.
std::uint8_t dispatcher_disableCount(Instance instance);

// The routine of the exit timer: sets the stop flag.
Result dispatcher_stopCallback(Instance instance, Argument argument);

// Why the loop was told to exit when that is a failure of the system
// rather than a stop: ExitLoop as dispatcher_exitLoop, with `reason` and a
// few words for the operator kept until the next Init. A loop ended so is
// no orderly stop.
struct LoopExitFailure {
    Result reason;      // kDone: the loop was not ended by a failure
    const char* words;  // nullptr with kDone
};
Result dispatcher_exitLoopFailing(Result reason, const char* words);
LoopExitFailure dispatcher_exitFailure();

extern const ModuleDescriptor dispatcherDescriptor;

}  // namespace kernel
