/*
 * Runs the event loop that takes entries from the associations' queues, hands them to handlers and
 * fits deferred Agency steps in between. Servable associations stand in the active list, by
 * ascending priority value; locked ones move to a second list that the loop does not walk. runLoop
 * waits on the dispatcher semaphore, then runPass walks the active list until one entry is
 * handled. The loop shares its cursor and the current association with the public operations.
 * dispatcher_init must come first, then dispatcher_install, then dispatcher_start, which returns
 * when the loop ends.
 */
#include "kernel/core/dispatcher_loop.h"

#include "kernel/core/interrupt_lock.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "kernel/core/semaphores.h"
#include "kernel/core/translator.h"

namespace kernel {
namespace {

constexpr const char* kSource = "DISPATCH";
constexpr std::int16_t kHighestPriority = 255;
constexpr std::int16_t kRestorePriority = -1;
// Associations above this priority are served after the due Agency work.
constexpr std::int16_t kWorkPriority = 128;
// In ticks of 10 ms, so the loop gets 200 * 10 ms = 2 s to finish its entries before the stop
// timer fires.
constexpr std::uint16_t kExitTicks = 200;
// Answer of insertByPriority for an association that is already linked. isLoopFailure would count
// it as a failure, so enable turns it into kDone.
constexpr Result kAlreadyInList = 2;

// The list field must agree with the list the links belong to, because leaveList picks the head to
// repair from it.
enum : std::uint8_t { kInNoList = 0, kInActiveList = 1, kInLockedList = 4 };
// A watchdog starts its period anew with each accepted entry; a single time-out ends with its
// first firing or with the next accepted entry.
enum : std::uint8_t { kNoTimeout = 0, kWatchdog = 1, kSingleTimeout = 2 };

// Run-time state of one association, beside its constant table entry. It can be in one list at a
// time, since both lists use the same two links.
struct AssociationState {
    // -1 while installed, 0 otherwise; the module's own flag in DispatcherGlobals uses the same
    // values.
    std::int16_t installed;
    std::int16_t priority;
    AssociationState* previous;
    AssociationState* next;
    const Association* definition;
    std::int16_t number;
    // Counted locks still held. The association moves to the locked list at the step from 0 to 1
    // and leaves it at the step from 1 to 0.
    std::uint8_t lockCount;
    std::uint8_t enabled;
    // Disables not yet matched by an enable: after two disables it takes two enables to serve the
    // association again.
    std::uint8_t disableCount;
    std::uint8_t list;
    std::uint8_t timeoutMode;
    // Block to deliver at the time-out. It is also part of the timer's key, so it must stay
    // unchanged while the timer exists.
    std::intptr_t timeoutMessage;
    // The queue's own entry count, as handed out by queue_install, so that hasEntries can look at
    // it without a call.
    const std::uint16_t* countAddress;
    // Taken from the queue's kind. With 0 the entries are block addresses and go to the handler as
    // they are; otherwise the handler gets the address of a variable that holds the value.
    std::uint8_t passByAddress;
};

struct DispatcherGlobals {
    std::int16_t installed;
    // Stands for instance -1. It follows the entry or work step being served, but install and
    // remove set it too, even to -2, so it needs a range check before it serves as an index.
    Instance currentAssociation;
    // Asks the loop to end once no entry is signalled, while stopFlag ends it before the next pass
    // whatever is still waiting.
    std::uint8_t exitFlag;
    std::uint8_t stopFlag;
    LoopExitFailure exitFailure;
    AssociationState* activeList;
    // Association being looked at, null once a pass has reached the end of the list. A work step
    // points it at its own association, which may be outside the active list.
    AssociationState* cursor;
    AssociationState* lockedList;
    std::array<AssociationState, kAssociationCount> associations;
};

DispatcherGlobals globals{};

bool isAssociation(Instance number) {
    return number >= 0 && number < static_cast<Instance>(kAssociationCount);
}

AssociationState& stateOf(Instance number) { return globals.associations[static_cast<std::size_t>(number)]; }

bool hasEntries(const AssociationState& association) { return *association.countAddress != 0; }

// List routines. Both lists link through previous and next.
void unlink(AssociationState& association, AssociationState*& head) {
    // Without a predecessor the association is the head, so the head pointer itself has to move
    // on.
    if (association.previous != nullptr) {
        association.previous->next = association.next;
    } else {
        head = association.next;
    }
    if (association.next != nullptr) {
        association.next->previous = association.previous;
    }
    association.previous = nullptr;
    association.next = nullptr;
}

void insertBefore(AssociationState& association, AssociationState* successor, AssociationState* predecessor,
                  AssociationState*& head) {
    association.previous = predecessor;
    association.next = successor;
    if (predecessor != nullptr) {
        predecessor->next = &association;
    } else {
        head = &association;
    }
    if (successor != nullptr) {
        successor->previous = &association;
    }
}

void insertAtFront(AssociationState& association, AssociationState*& head) {
    // The head goes in twice: by value as the successor, which keeps the old first element, and by
    // reference as the pointer to update.
    insertBefore(association, head, nullptr, head);
}

// Leaves the links alone when the association is in no list, so callers need not check first.
void leaveList(AssociationState& association) {
    if (association.list == kInActiveList) {
        unlink(association, globals.activeList);
    } else if (association.list == kInLockedList) {
        unlink(association, globals.lockedList);
    }
    association.list = kInNoList;
}

// Places the association in the active list in front of the first one with
// a higher priority value, searching from `start` (the head unless the loop
// rotates). Entries waiting in its queue tick semaphore 0 so that the loop
// looks at it, when the search begins at the head.
Result insertByPriority(AssociationState& association, AssociationState* start) {
    if (association.list == kInActiveList) {
        return kAlreadyInList;
    }
    if (hasEntries(association) && start == globals.activeList) {
        if (const Result ticked = semaphor_tick(kDispatcherSemaphore, kNoArgument); ticked != kDone) {
            return ticked;
        }
    }
    AssociationState* predecessor = start != nullptr ? start->previous : nullptr;
    AssociationState* successor = start;
    // Going past equal values puts a newcomer behind its peers: with 10, 20, 20, 30 in the list, a
    // 20 lands between the second 20 and the 30, and a 5 in front of the 10.
    while (successor != nullptr && successor->priority <= association.priority) {
        predecessor = successor;
        successor = successor->next;
    }
    insertBefore(association, successor, predecessor, globals.activeList);
    association.list = kInActiveList;
    return kDone;
}

// Moves the served association behind the last one of its priority when
// the next one shares it, so that equal priorities take turns.
Result rotate(AssociationState& association) {
    // Read before unlink clears the links. The search can start here because the associations in
    // front have no higher value. With A, B and C all at 20 and A served, the order becomes B, C,
    // A.
    AssociationState* rest = association.next;
    if (rest == nullptr || rest->priority != association.priority) {
        return kDone;
    }
    unlink(association, globals.activeList);
    association.list = kInNoList;
    return insertByPriority(association, rest);
}

// Answers above 1 are failures, except kGoesOnLater, which lets the loop carry on.
bool isLoopFailure(Result answer) { return answer > kHandedBack && answer != kGoesOnLater; }

// Static blocks are never freed, so for them this succeeds without doing anything.
Result freeEntryBlock(std::intptr_t message) {
    if (blockOf(message).pool == kStaticPool) {
        return kDone;
    }
    return ram_free(kWholeModule, message) == kDone ? kDone : Result{DispatcherCode::freeFailed};
}

// Has to name the same handler, instance and message that startTimeout gave to agency_setTime, as
// these three identify the timer.
AgencyTimerKey timeoutKey(const AssociationState& association) {
    return {dispatcher_tickTimeout, association.number, association.timeoutMessage};
}

AgencyTimerKey stopKey() { return {dispatcher_stopCallback, kWholeModule, kNoArgument}; }

// One step of Agency work: 1 a work item ran, 0 nothing was due, or a
// failure code (reported by the loop).
Result serveWorkList() {
    AgencyWork work{};
    const Result handedOut = agency_workList(kWholeModule, argumentOf(&work));
    if (handedOut > kHandedBack) {
        return DispatcherCode::workListFailed;
    }
    if (handedOut == kDone) {
        return kDone;
    }
    if (!isAssociation(work.association)) {
        return DispatcherCode::badAssociation;
    }
    AssociationState& association = stateOf(work.association);
    if (association.installed != -1) {
        return DispatcherCode::notInstalled;
    }
    // Number and cursor are set before the call, so that dispatcher_lock, when called from within
    // the step, finds the association the step belongs to.
    globals.currentAssociation = work.association;
    globals.cursor = &association;
    const Association& definition = *association.definition;
    // A recovery handler gets the whole work record, a local variable that is gone after this
    // function; without such a handler the step's own method runs with its own instance and
    // argument.
    const Result answer =
        definition.recoveryHandler
            ? callRegistered(*definition.recoveryHandler, definition.handlerInstance, argumentOf(&work))
            : work.handler(work.instance, work.argument);
    // Called after a failed step too; the step's failure then takes precedence over the answer of
    // this call.
    const Result suspended = agency_suspendList(kWholeModule, kNoArgument);
    if (isLoopFailure(answer)) {
        return DispatcherCode::workFailed;
    }
    return isFailure(suspended) ? suspended : kHandedBack;
}

// Takes the association's next entry and handles its time-out, under the
// interrupt lock. Answers 1 with the entry, 1519 when the queue was empty,
// or a failure that ends the loop.
Result acceptEntry(AssociationState& association, QueueEntry& entry) {
    // The hold covers the accept together with the rotation and the time-out change, so an
    // interrupt cannot come between them. It ends before the handler runs.
    InterruptLockHold hold;
    const Result accepted = queue_accept(association.definition->queue, argumentOf(&entry));
    if (accepted == QueueCode::empty) {
        return accepted;
    }
    if (accepted != kHandedBack) {
        return DispatcherCode::acceptFailed;
    }
    globals.currentAssociation = association.number;
    // Done before the handler runs, because the handler may lock or disable its association and so
    // take it off the active list. runPass stops after this entry and does not follow the changed
    // next link.
    if (const Result rotated = rotate(association); rotated != kDone) {
        return rotated;
    }
    // The watchdog stays installed and its period starts again, so it fires after a full period
    // without an accepted entry.
    if (association.timeoutMode == kWatchdog) {
        AgencyTimerKey key = timeoutKey(association);
        if (agency_resetTime(kUnalignedTimers, argumentOf(&key)) != kDone) {
            return DispatcherCode::watchdogRestartFailed;
        }
    } else if (association.timeoutMode == kSingleTimeout) {
        // The entry came in time, so the timer goes and its unused message block is freed. A
        // single time-out's own message does not lead here, since tickTimeout resets the mode when
        // it queues it.
        dispatcher_delTimeout(association.number, kNoArgument);
    }
    return kHandedBack;
}

Result handleEntry(AssociationState& association, QueueEntry entry) {
    const Association& definition = *association.definition;
    if (!definition.handler) {
        return DispatcherCode::handlerFailed;
    }
    // The handler may write to this copy, while entry keeps the value for freeing. The copy lasts
    // no longer than this call, so its address must not be kept.
    QueueEntry variable = entry;
    const Argument argument = association.passByAddress != 0 ? argumentOf(&variable) : entry;
    if (isLoopFailure(callRegistered(*definition.handler, definition.handlerInstance, argument))) {
        return DispatcherCode::handlerFailed;
    }
    // With freeEntries set the dispatcher frees the block once the handler has returned, so the
    // handler must neither free it nor keep its address.
    return definition.freeEntries != 0 ? freeEntryBlock(entry) : kDone;
}

// One pass over the active list: handles at most one entry. Answers 1 when
// an entry was handled, 0 when none was found, or a failure.
Result runPass() {
    globals.cursor = globals.activeList;
    bool servedWork = false;
    while (globals.cursor != nullptr) {
        AssociationState& association = *globals.cursor;
        // Due work comes behind the associations up to 128 and ahead of those above. With
        // priorities 50, 128 and 200 the first two are looked at, then work runs, then 200 gets
        // its turn. If no association is above 128, a pass serves no work and leaves it to
        // runIdleWork.
        if (!servedWork && association.priority > kWorkPriority) {
            servedWork = true;
            const Result worked = serveWorkList();
            if (worked == kHandedBack) {
                // The step may have filled queues or changed the list, and it moved the cursor, so
                // the pass starts again at the head. Clearing servedWork lets the next due step
                // run as well before an association above 128 is served.
                globals.cursor = globals.activeList;
                servedWork = false;
                continue;
            }
            if (isLoopFailure(worked)) {
                return worked;
            }
        }
        QueueEntry entry = 0;
        // Looking at the count first saves the interrupt lock and the queue call for empty queues.
        // It is no promise: acceptEntry can still answer empty, and the walk then goes on.
        const Result accepted = hasEntries(association) ? acceptEntry(association, entry) : Result{QueueCode::empty};
        if (accepted == QueueCode::empty) {
            globals.cursor = association.next;
            continue;
        }
        if (accepted != kHandedBack) {
            return accepted;
        }
        const Result handled = handleEntry(association, entry);
        // One entry per pass goes with the one semaphore count that runLoop has taken, and the
        // next pass starts at the head again, so lower priority values come first after each
        // entry.
        return handled == kDone ? kHandedBack : handled;
    }
    return kDone;
}

Result semaphoreCount(std::int16_t& count) {
    return semaphor_test(kDispatcherSemaphore, argumentOf(&count)) == kHandedBack ? kDone
                                                                                  : Result{DispatcherCode::testFailed};
}

// Runs due Agency work while no entry is signalled.
Result runIdleWork() {
    // The count is read anew before each step, so a signalled entry has to wait for the running
    // step at most, not for the rest of the due work.
    for (;;) {
        std::int16_t count = 0;
        if (const Result failure = semaphoreCount(count); failure != kDone) {
            return failure;
        }
        if (count != 0) {
            return kDone;
        }
        const Result worked = serveWorkList();
        if (worked != kHandedBack) {
            return isLoopFailure(worked) ? worked : kDone;
        }
    }
}

Result runLoop() {
    globals.exitFlag = 0;
    // A stopFlag left at 1 by an earlier run would end this one before its first pass.
    globals.stopFlag = 0;
    while (globals.stopFlag == 0) {
        if (const Result failure = runIdleWork(); failure != kDone) {
            return failure;
        }
        // With no count left the pend below would wait for an entry that may never come, so an
        // exit request ends the loop here once the signalled entries are done.
        if (globals.exitFlag != 0) {
            std::int16_t count = 0;
            if (const Result failure = semaphoreCount(count); failure != kDone) {
                return failure;
            }
            if (count == 0) {
                break;
            }
        }
        if (semaphor_pend(kDispatcherSemaphore, kNoArgument) != kDone) {
            return DispatcherCode::pendFailed;
        }
        const Result passed = runPass();
        if (isLoopFailure(passed)) {
            return passed;
        }
        // A pass that finds nothing ends a loop that has been asked to exit; otherwise it is no
        // error and the loop goes on.
        if (passed == kDone && globals.exitFlag != 0) {
            break;
        }
    }
    // When the loop left through exitFlag the stop timer may still be running, and it is removed
    // so that it cannot set stopFlag later. An empty timer list is accepted. After a stop by the
    // timer there is nothing to remove, because it fires once.
    if (globals.stopFlag == 0) {
        AgencyTimerKey key = stopKey();
        const Result removed = agency_removeTime(0, argumentOf(&key));
        if (removed != kDone && removed != AgencyCode::noTimers) {
            return removed;
        }
    }
    // Marks the regular end; dispatcher_start turns it into kDone.
    return kHandedBack;
}

// Resolves an association instance: -1 the current one, -4 (where allowed)
// association 3. Answers 0 or the failure.
Result resolveAssociation(Instance instance, bool specialIsKeyInput, Instance& number) {
    if (globals.installed != -1) {
        return DispatcherCode::notInitialised;
    }
    number = instance;
    // The current association may be -2 after a call for the whole module; the range check below
    // then answers badAssociation.
    if (instance == kCurrentInstance) {
        number = globals.currentAssociation;
    } else if (specialIsKeyInput && instance == kSpecialInstance) {
        number = kKeyInputAssociation;
    }
    if (!isAssociation(number)) {
        return DispatcherCode::badAssociation;
    }
    return stateOf(number).installed == -1 ? kDone : Result{DispatcherCode::notInstalled};
}

// Resolves the association of an operation that takes an argument record.
Result resolveWithRecord(Instance instance, Argument argument, Instance& number) {
    if (const Result failure = resolveAssociation(instance, false, number); failure != kDone) {
        return failure;
    }
    return argument == kNoArgument ? Result{DispatcherCode::noArgument} : kDone;
}

Result enable(AssociationState& association) {
    InterruptLockHold hold;
    // The count stops at 0, so a surplus enable is not saved up against a later disable.
    if (association.disableCount != 0) {
        --association.disableCount;
    }
    if (association.disableCount != 0) {
        return kDone;
    }
    association.enabled = 1;
    // A locked association stays in the locked list. As enabled is now 1, its last unlock puts it
    // into the active list.
    if (association.list == kInNoList) {
        const Result inserted = insertByPriority(association, globals.activeList);
        return inserted == kAlreadyInList ? kDone : inserted;
    }
    return kDone;
}

void disable(AssociationState& association) {
    InterruptLockHold hold;
    ++association.disableCount;
    association.enabled = 0;
    // A locked association stays where it is; with enabled at 0 its last unlock leaves it out of
    // the active list.
    if (association.list == kInActiveList) {
        leaveList(association);
    }
}

Result inquire(const AssociationState& association, QueueInquiry& inquiry) {
    return queue_inquiry(association.definition->queue, argumentOf(&inquiry)) == kHandedBack
               ? kDone
               : Result{DispatcherCode::inquiryFailed};
}

Result installOne(Instance number, bool single) {
    AssociationState& association = stateOf(number);
    if (association.installed == -1) {
        // Installing twice is an error for an association named directly. A run over the whole
        // table passes over it, since a partner may have been installed ahead of its turn.
        return single ? Result{DispatcherCode::alreadyInstalled} : kDone;
    }
    const Association& definition = Associations[static_cast<std::size_t>(number)];
    const std::uint16_t* countAddress = nullptr;
    if (const Result installed = queue_install(definition.queue, argumentOf(&countAddress));
        installed != kHandedBack) {
        return installed;
    }
    QueueInquiry inquiry{};
    if (const Result inquired = queue_inquiry(definition.queue, argumentOf(&inquiry)); inquired != kHandedBack) {
        return inquired;
    }
    // handleEntry would hand a plain value to freeEntryBlock as if it were a block address, so
    // this pairing in the table is refused.
    if (definition.freeEntries != 0 && inquiry.kind == kValueQueue) {
        return DispatcherCode::freeEntriesOnValueQueue;
    }
    // Starts from a blank state, so links, lock count and time-out of an earlier installation do
    // not carry over.
    association = AssociationState{};
    association.priority = definition.priority;
    association.definition = &definition;
    association.number = number;
    association.timeoutMessage = kNoArgument;
    association.countAddress = countAddress;
    association.passByAddress = inquiry.kind;
    association.enabled = definition.enabledAtInstall;
    // A pair is installed together, and a partner that is already there is accepted. The partner
    // fields must not lead back to this association: it counts as installed only after this step,
    // so the recursion would not end.
    if (definition.partner != kNone) {
        const Result partner = installOne(definition.partner, true);
        if (partner != kDone && partner != DispatcherCode::alreadyInstalled) {
            return partner;
        }
    }
    association.installed = -1;
    if (definition.enabledAtInstall == 0) {
        // Counts as one disable, so a single dispatcher_enable brings the association into
        // service.
        association.disableCount = 1;
        return kDone;
    }
    return enable(association);
}

Result cancelTimeout(AssociationState& association) {
    association.timeoutMode = kNoTimeout;
    // The key is built while timeoutMessage still holds the block. The timer is removed before the
    // block is freed, so that it cannot deliver a freed one.
    AgencyTimerKey key = timeoutKey(association);
    if (agency_removeTime(kUnalignedTimers, argumentOf(&key)) != kDone) {
        return DispatcherCode::removeTimeRefused;
    }
    const std::intptr_t message = association.timeoutMessage;
    association.timeoutMessage = kEmptyLink;
    return freeEntryBlock(message);
}

Result removeOne(Instance number) {
    AssociationState& association = stateOf(number);
    if (association.installed != -1) {
        return kDone;
    }
    InterruptLockHold hold;
    // Refused while locks are held, because their holders still have to unlock and
    // dispatcher_unlock answers notInstalled for a removed association.
    if (association.lockCount != 0) {
        return DispatcherCode::associationLocked;
    }
    QueueInquiry inquiry{};
    if (const Result failure = inquire(association, inquiry); failure != kDone) {
        return failure;
    }
    // Waiting consumers block the removal just as waiting entries do. Nothing has been changed up
    // to this point.
    if (inquiry.count != 0 || inquiry.waitingConsumers != 0) {
        return DispatcherCode::queueBusy;
    }
    const std::int16_t partner = association.definition->partner;
    if (partner != kNone) {
        // The partner goes first. This call takes its own interrupt hold inside the present one.
        const Result removed = removeOne(partner);
        if (removed != kDone && removed != DispatcherCode::notInstalled) {
            return removed;
        }
    }
    if (association.timeoutMode != kNoTimeout) {
        if (const Result failure = cancelTimeout(association); failure != kDone) {
            return failure;
        }
    }
    if (queue_remove(association.definition->queue, kNoArgument) != kDone) {
        return DispatcherCode::queueBusy;
    }
    // With lockCount at 0 the association is in the active list or in none, so after this it is in
    // no list.
    disable(association);
    association.installed = 0;
    return kDone;
}

// Runs `change` for one association or, with -2, for all of them; the
// named association becomes the current one.
template <typename Change>
Result forNamedAssociations(Instance instance, Change change) {
    if (globals.installed != -1) {
        return DispatcherCode::notInitialised;
    }
    const Instance number = instance == kCurrentInstance ? globals.currentAssociation : instance;
    // Stored before the range check; dispatcher_install reads it back to find the association
    // whose settings it hands out.
    globals.currentAssociation = number;
    if (number == kWholeModule) {
        // Stops at the first failure; the associations handled before it keep their change.
        for (Instance a = 0; a < static_cast<Instance>(kAssociationCount); ++a) {
            if (const Result failure = change(a, false); failure != kDone) {
                return failure;
            }
        }
        return kDone;
    }
    if (!isAssociation(number)) {
        return DispatcherCode::badAssociation;
    }
    return change(number, true);
}

Result startTimeout(AssociationState& association, const TimeoutRequest& request, TimerKind kind,
                    std::uint8_t mode) {
    // The state has room for one time-out. A second would overwrite the message that cancelTimeout
    // needs for its key and has to free.
    if (association.timeoutMode != kNoTimeout) {
        return DispatcherCode::timeoutRunning;
    }
    AgencyTimerRequest timer{request.ticks, kind, dispatcher_tickTimeout, association.number, request.message};
    if (agency_setTime(kUnalignedTimers, argumentOf(&timer)) != kDone) {
        return DispatcherCode::timeoutRefused;
    }
    // Recorded once the Agency has accepted the timer, so a refusal leaves the state as it was.
    // From here on the message block is the dispatcher's to free.
    association.timeoutMode = mode;
    association.timeoutMessage = request.message;
    return kDone;
}

void fillInfoHalf(AssociationInfoHalf& half, const AssociationState& association) {
    const Association& definition = *association.definition;
    half = AssociationInfoHalf{definition.queue, definition.handlerInstance, association.number, definition.handler,
                               definition.recoveryHandler};
}

// The association named by a partner or first-association field.
Result pairedAssociation(std::int16_t number, const AssociationState*& paired) {
    if (!isAssociation(number)) {
        return DispatcherCode::badAssociation;
    }
    paired = &stateOf(number);
    return paired->installed == -1 ? kDone : Result{DispatcherCode::notInstalled};
}

Result lockAssociation(AssociationState& association, AssociationLock& lock) {
    const Association& definition = *association.definition;
    const AgencyIdentity& identity = lock.identity;
    // A request that names the association's own queue is never counted as a lock: the table
    // either refuses it or lets it succeed at once, with the queue number handed back. The free
    // instance below is granted in the same way.
    if (identity.kind == kOwnQueueIdentity && identity.instance == definition.queue) {
        if (definition.ownQueueLockRefused != 0) {
            return DispatcherCode::ownQueueLock;
        }
        lock.association = identity.instance;
        return kHandedBack;
    }
    if (identity.kind == kFreeInstanceIdentity && identity.instance == definition.freeInstance) {
        lock.association = identity.instance;
        return kHandedBack;
    }
    InterruptLockHold hold;
    // The first lock takes the context and moves the association, while further ones just count.
    // The context comes first, so that a refusal leaves list and count untouched.
    if (association.lockCount == 0) {
        if (definition.contextLock != 0 && translator_lockContext(definition.handlerInstance, kNoArgument) != kDone) {
            return DispatcherCode::contextLockRefused;
        }
        leaveList(association);
        insertAtFront(association, globals.lockedList);
        association.list = kInLockedList;
    }
    ++association.lockCount;
    // The caller named the association only as the current or the served one, and needs this
    // number to unlock it later.
    lock.association = association.number;
    return kHandedBack;
}

Result unlockAssociation(AssociationState& association, const AssociationLock& lock) {
    const Association& definition = *association.definition;
    const AgencyIdentity& identity = lock.identity;
    InterruptLockHold hold;
    // These two tests mirror lockAssociation: an identity that was granted its lock without
    // counting must not lower the count either.
    if (identity.kind == kOwnQueueIdentity && identity.instance == definition.queue) {
        return definition.ownQueueLockRefused != 0 ? Result{DispatcherCode::notLocked} : kDone;
    }
    if (identity.kind == kFreeInstanceIdentity && identity.instance == definition.freeInstance) {
        return kDone;
    }
    if (association.lockCount == 0) {
        return DispatcherCode::notLocked;
    }
    // With two locks held the first unlock leaves 1 and the association stays locked; the steps
    // below belong to the last one.
    if (--association.lockCount != 0) {
        return kDone;
    }
    if (definition.contextLock != 0 && translator_releaseContext(definition.handlerInstance, kNoArgument) != kDone) {
        // Puts the count back, so that the association stays locked and the unlock can be tried
        // again.
        association.lockCount = 1;
        return DispatcherCode::contextReleaseRefused;
    }
    leaveList(association);
    // If entries are waiting in the queue, insertByPriority ticks the semaphore for them. A
    // disabled association stays out until enable inserts it.
    return association.enabled != 0 ? insertByPriority(association, globals.activeList) : kDone;
}

Result clearQueue(AssociationState& association) {
    InterruptLockHold hold;
    QueueEntry entry = 0;
    // The hold lasts through the whole emptying, so no interrupt can add entries between two
    // accepts. Any answer but kHandedBack ends the loop, be it an empty queue or a failure.
    while (queue_accept(association.definition->queue, argumentOf(&entry)) == kHandedBack) {
        // Entries of a value queue are plain values, not blocks.
        if (association.passByAddress == 0) {
            if (const Result failure = freeEntryBlock(entry); failure != kDone) {
                return failure;
            }
        }
    }
    return kDone;
}

// Runs when the timer fires. For a single time-out the message is the block kept in
// timeoutMessage; for a watchdog, whose timer is periodic, it is a copy made for this firing.
Result tickTimeout(AssociationState& association, std::intptr_t message) {
    InterruptLockHold hold;
    QueueInquiry inquiry{};
    if (const Result failure = inquire(association, inquiry); failure != kDone) {
        return failure;
    }
    if (inquiry.count == 0) {
        if (queue_jam(association.definition->queue, argumentOf(&message)) != kDone) {
            return DispatcherCode::jamFailed;
        }
        if (association.timeoutMode == kSingleTimeout) {
            // The block now belongs to the queue, so the state forgets it; otherwise a later
            // cancelTimeout would free it a second time. A watchdog keeps its state for the next
            // firing.
            association.timeoutMode = kNoTimeout;
            association.timeoutMessage = kEmptyLink;
        }
        return kDone;
    }
    // Entries are waiting, so the time-out has lost its purpose and the stored block is freed
    // along with its timer.
    if (association.timeoutMode == kSingleTimeout) {
        return dispatcher_delTimeout(association.number, kNoArgument);
    }
    // This firing's copy was not queued, so it is freed here; the watchdog's own message stays for
    // the next period.
    return freeEntryBlock(message);
}

// Positions without an operation of their own hold dispatcher_error, which reports noOperation, so
// that the methods after them keep their places.
constexpr std::array<Method, 21> dispatcherSlots{
    dispatcher_init,        dispatcher_install,     dispatcher_remove,     dispatcher_error,
    dispatcher_error,       dispatcher_error,       dispatcher_start,      dispatcher_enable,
    dispatcher_disable,     dispatcher_exitLoop,    dispatcher_error,      dispatcher_error,
    dispatcher_setPriority, dispatcher_withTimeout, dispatcher_setTimeout, dispatcher_delTimeout,
    dispatcher_tickTimeout, dispatcher_getAssociation, dispatcher_unlock,  dispatcher_lock,
    dispatcher_clearQueue};

}  // namespace

const ModuleDescriptor dispatcherDescriptor = describeModule(kModuleKind, kAllMethodsLocked, dispatcherSlots);

Result dispatcher_init(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - Init"};
    // Cleared before the checks, so that after a refused init the operations that test it answer
    // notInitialised.
    globals.installed = 0;
    globals.currentAssociation = kWholeModule;
    if (instance != kWholeModule) {
        return report(DispatcherCode::badInstance, name, instance, argument);
    }
    if (argument != kNoArgument) {
        return report(DispatcherCode::argumentNotNone, name, instance, argument);
    }
    for (AssociationState& association : globals.associations) {
        association.installed = 0;
    }
    globals.installed = -1;
    globals.exitFlag = 0;
    // runLoop does not reset this, so the reason can still be read after the loop has ended.
    globals.exitFailure = {kDone, nullptr};
    globals.activeList = nullptr;
    globals.cursor = nullptr;
    globals.lockedList = nullptr;
    return kDone;
}

Result dispatcher_install(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - Install"};
    // The output record has room for the settings of one association, so it cannot go with a call
    // for the whole table.
    if (instance == kWholeModule && argument != kNoArgument) {
        return report(DispatcherCode::installAllWithOutput, name, instance, argument);
    }
    if (const Result failure = forNamedAssociations(instance, installOne); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    if (argument == kNoArgument) {
        return kDone;
    }
    const AssociationState& association = stateOf(globals.currentAssociation);
    recordAt<AssociationSettings>(argument) =
        AssociationSettings{association.definition->queue, association.priority, association.enabled};
    return kHandedBack;
}

Result dispatcher_remove(Instance instance, Argument argument) {
    return report(forNamedAssociations(instance, [](Instance number, bool) { return removeOne(number); }),
                  {kSource, "Dispatcher - Remove"}, instance, argument);
}

Result dispatcher_error(Instance instance, Argument argument) {
    return report(DispatcherCode::noOperation, {kSource, "Dispatcher - Error"}, instance, argument);
}

Result dispatcher_start(Instance instance, Argument argument) {
    Result result = kDone;
    if (globals.installed != -1) {
        result = DispatcherCode::notInitialised;
    } else if (instance != kWholeModule) {
        result = DispatcherCode::badInstance;
    } else if (argument != kNoArgument) {
        result = DispatcherCode::argumentNotNone;
    } else {
        // A failing loop is reported here under the name of the loop and once more below under
        // that of the start.
        result = report(runLoop(), {kSource, "Dispatcher - Loop"}, instance, argument);
    }
    if (result == kHandedBack) {
        return kDone;
    }
    return report(result, {kSource, "Dispatcher - Start"}, instance, argument);
}

Result dispatcher_enable(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - Enable"};
    Instance number = 0;
    if (const Result failure = resolveAssociation(instance, true, number); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    if (argument != kNoArgument) {
        return report(DispatcherCode::argumentNotNone, name, instance, argument);
    }
    return report(enable(stateOf(number)), name, instance, argument);
}

Result dispatcher_disable(Instance instance, Argument argument) {
    Instance number = 0;
    if (const Result failure = resolveAssociation(instance, true, number); failure != kDone) {
        return report(failure, {kSource, "Dispatcher - Disable"}, instance, argument);
    }
    disable(stateOf(number));
    return kDone;
}

std::uint8_t dispatcher_disableCount(Instance instance) {
    Instance number = 0;
    // 0 is also the answer for an association that is not disabled, so the caller cannot tell the
    // two apart; nothing is reported.
    if (resolveAssociation(instance, true, number) != kDone) return 0;
    return stateOf(number).disableCount;
}

Result dispatcher_exitLoop(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - ExitLoop"};
    if (globals.installed != -1) {
        return report(DispatcherCode::notInitialised, name, instance, argument);
    }
    if (instance != kWholeModule) {
        return report(DispatcherCode::badInstance, name, instance, argument);
    }
    // The flag lets the loop finish what is signalled, and the timer bounds how long that may take
    // by setting stopFlag. The timer's handler, instance and argument must match stopKey, with
    // which runLoop removes it.
    globals.exitFlag = 1;
    AgencyTimerRequest timer{kExitTicks, TimerKind::singleCall, dispatcher_stopCallback, kWholeModule, kNoArgument};
    const Result started = agency_setTime(0, argumentOf(&timer));
    return isFailure(started) ? report(started, name, instance, argument) : kDone;
}

Result dispatcher_exitLoopFailing(Result reason, const char* words) {
    // Stored before the exit is requested, so the reason is there whatever dispatcher_exitLoop
    // answers. A later call replaces it.
    globals.exitFailure = {reason, words};
    return dispatcher_exitLoop(kWholeModule, kNoArgument);
}

LoopExitFailure dispatcher_exitFailure() { return globals.exitFailure; }

Result dispatcher_stopCallback(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - StopCallback"};
    Result failure = kDone;
    if (globals.installed != -1) {
        failure = DispatcherCode::notInitialised;
    } else if (instance != kWholeModule) {
        failure = DispatcherCode::badInstance;
    } else if (argument != kNoArgument) {
        failure = DispatcherCode::argumentNotNone;
    }
    if (failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // runLoop sees this at its next turn; a handler that is running is not cut short.
    globals.stopFlag = 1;
    return kDone;
}

Result dispatcher_setPriority(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - SetPriority"};
    Instance number = 0;
    if (const Result failure = resolveWithRecord(instance, argument, number); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    const std::int16_t priority = recordAt<const std::int16_t>(argument);
    if (priority < kRestorePriority || priority > kHighestPriority) {
        return report(DispatcherCode::badPriority, name, instance, argument);
    }
    AssociationState& association = stateOf(number);
    InterruptLockHold hold;
    association.priority = priority == kRestorePriority ? association.definition->priority : priority;
    // Outside the active list the new value takes effect when enable or the last unlock inserts
    // the association.
    if (association.list != kInActiveList) {
        return kDone;
    }
    // Taking it out and inserting it anew keeps the list sorted. It lands behind the others of its
    // priority, even when the value has not changed.
    leaveList(association);
    return report(insertByPriority(association, globals.activeList), name, instance, argument);
}

Result dispatcher_withTimeout(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - WithTimeout"};
    Instance number = 0;
    if (const Result failure = resolveWithRecord(instance, argument, number); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    return report(startTimeout(stateOf(number), recordAt<const TimeoutRequest>(argument), TimerKind::periodicCall,
                               kWatchdog),
                  name, instance, argument);
}

Result dispatcher_setTimeout(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - SetTimeout"};
    Instance number = 0;
    if (const Result failure = resolveWithRecord(instance, argument, number); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    AssociationState& association = stateOf(number);
    QueueInquiry inquiry{};
    if (const Result failure = inquire(association, inquiry); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // An entry is already waiting, so there is nothing to time: no timer starts and the message
    // block stays with the caller.
    if (inquiry.count != 0) {
        return kDone;
    }
    return report(startTimeout(association, recordAt<const TimeoutRequest>(argument), TimerKind::singleCall,
                               kSingleTimeout),
                  name, instance, argument);
}

Result dispatcher_delTimeout(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - DelTimeout"};
    Instance number = 0;
    if (const Result failure = resolveAssociation(instance, false, number); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    AssociationState& association = stateOf(number);
    // A single time-out that has queued its message counts as none, so deleting it afterwards
    // gives noTimeout.
    if (association.timeoutMode == kNoTimeout) {
        return report(DispatcherCode::noTimeout, name, instance, argument);
    }
    return report(cancelTimeout(association), name, instance, argument);
}

Result dispatcher_tickTimeout(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - TickTimeout"};
    if (instance == kWholeModule) {
        return report(DispatcherCode::tickWithWholeModule, name, instance, argument);
    }
    Instance number = 0;
    if (const Result failure = resolveAssociation(instance, false, number); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    if (argument == kNoArgument) {
        return report(DispatcherCode::noMessage, name, instance, argument);
    }
    return report(tickTimeout(stateOf(number), argument), name, instance, argument);
}

Result dispatcher_getAssociation(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - GetAssociation"};
    Instance number = 0;
    if (const Result failure = resolveWithRecord(instance, argument, number); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    AssociationInfo& info = recordAt<AssociationInfo>(argument);
    const AssociationState& association = stateOf(number);
    const Association& definition = *association.definition;
    // An association without a first one leads the pair and fills the first half; the other half
    // comes through its partner field, or through firstAssociation when the second one was asked.
    // The record has the same order either way.
    const bool leadsPair = definition.firstAssociation == kNone;
    fillInfoHalf(leadsPair ? info.first : info.second, association);
    const AssociationState* paired = nullptr;
    const std::int16_t other = leadsPair ? definition.partner : definition.firstAssociation;
    if (const Result failure = pairedAssociation(other, paired); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    fillInfoHalf(leadsPair ? info.second : info.first, *paired);
    info.secondFreeInstance = (leadsPair ? paired : &association)->definition->freeInstance;
    return kHandedBack;
}

// The record must carry the identity with which the lock was granted, as it decides whether the
// count goes down.
Result dispatcher_unlock(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - Unlock"};
    Instance number = 0;
    if (const Result failure = resolveWithRecord(instance, argument, number); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    return report(unlockAssociation(stateOf(number), recordAt<const AssociationLock>(argument)), name, instance,
                  argument);
}

Result dispatcher_lock(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - Lock"};
    Result failure = kDone;
    if (globals.installed != -1) {
        failure = DispatcherCode::notInitialised;
    } else if (globals.cursor == nullptr) {
        failure = DispatcherCode::nothingServed;
    } else if (instance != kCurrentInstance && instance != kWholeModule) {
        failure = DispatcherCode::badLockInstance;
    } else if (argument == kNoArgument) {
        failure = DispatcherCode::noArgument;
    }
    if (failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // Here -2 means the association under the cursor, not the whole module. With -1 the current
    // number is used, which an install or remove may have changed since the entry was accepted.
    if (instance == kWholeModule) {
        globals.currentAssociation = globals.cursor->number;
    }
    if (!isAssociation(globals.currentAssociation)) {
        return report(DispatcherCode::badAssociation, name, instance, argument);
    }
    return report(lockAssociation(stateOf(globals.currentAssociation), recordAt<AssociationLock>(argument)), name,
                  instance, argument);
}

Result dispatcher_clearQueue(Instance instance, Argument argument) {
    const OperationName name{kSource, "Dispatcher - ClearQueue"};
    Instance number = 0;
    if (const Result failure = resolveAssociation(instance, true, number); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    return report(clearQueue(stateOf(number)), name, instance, argument);
}

}  // namespace kernel
