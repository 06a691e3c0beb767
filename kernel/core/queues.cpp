/*
 * Keeps fixed-size ring buffers of entries, all cut from one shared area, and lets producers and
 * consumers wait, or leave a recovery request, when a ring is full or empty. queue_init must run
 * first to lay out the rings, and a queue must then be installed before anything can be put into
 * it or taken from it. The put operations run through put() and the accept operations through
 * take(); each checks the queue, holds the interrupt lock, moves an entry and then wakes the other
 * side. The delete and calculate operations work on entries already queued, and those that remove
 * one also wake a waiting producer. The number of the last named queue is shared by all callers,
 * so a call for the current instance depends on the call before it.
 */
#include "kernel/core/queues.h"

#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/interrupt_lock.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/semaphores.h"

namespace kernel {
namespace {

constexpr const char* kSource = "QUEUE";
constexpr std::uint8_t kQueueModule = 5;

// The write position is the next free slot and the read position the oldest entry. They coincide
// both when the ring is empty and when it is full, so only count tells the two cases apart.
struct QueueState {
    std::int16_t installed;  // 0 not installed, -1 installed, -6 removed
    QueueEntry* ringStart;
    // The last slot of the ring itself, not one past it: a ring of 10 has ringEnd == ringStart +
    // 9.
    QueueEntry* ringEnd;
    QueueEntry* readPosition;
    QueueEntry* writePosition;
    std::uint16_t count;
    // Raised by the waiting side and lowered by the side that wakes it; a waiter lowers it itself
    // only when its wait fails.
    std::uint16_t waitingProducers;
    std::uint16_t waitingConsumers;
};

struct QueueGlobals {
    std::int16_t installed;
    // The queue number that kCurrentInstance stands for; one value for the whole module, not one
    // per caller.
    Instance current;
    std::array<QueueState, kQueueCount> queues;
    // The rings lie here back to back in queue order. The capacities in QueueDefinitions add up to
    // exactly 464, so raising one of them needs more slots here too, or queue_init fails.
    std::array<QueueEntry, kQueueEntrySlots> entryArea;
};

QueueGlobals globals{};

// What a put does when there is no room: post and jam fail at once, postOrWait blocks, and the two
// recover kinds leave a work item on the Agency list. Jam also differs in where it stores and in
// ignoring the reserve.
enum class Put { post, jam, postOrWait, postOrRecover, postOrRecoverN };
enum class Take { accept, acceptOrWait, acceptOrRecover };

// A queue's number with its changing state and its constant definition, which share the same
// index. The pointers are set only after the number has passed isQueue.
struct NamedQueue {
    Instance number;
    QueueState* state;
    const QueueDefinition* definition;
};

bool isQueue(Instance number) { return number >= 0 && number < static_cast<Instance>(kQueueCount); }

NamedQueue named(Instance number) {
    const auto index = static_cast<std::size_t>(number);
    return {number, &globals.queues[index], &QueueDefinitions[index]};
}

// The number is remembered before anyone checks its range, so a call with a bad number, or with
// -2, also changes what later calls for the current instance refer to.
Instance resolve(Instance instance) {
    if (instance != kCurrentInstance) {
        globals.current = instance;
    }
    return globals.current;
}

// The common entry of every operation but Init, Install, Remove and Error.
Result enter(Instance instance, NamedQueue& queue) {
    if (globals.installed != -1) {
        return QueueCode::notInitialised;
    }
    // The module check comes first, so a call before queue_init leaves the current instance as it
    // was.
    const Instance number = resolve(instance);
    if (!isQueue(number)) {
        return QueueCode::badQueue;
    }
    queue = named(number);
    return queue.state->installed == -1 ? kDone : Result{QueueCode::notInstalled};
}

// The common entry of the operations that serve one kind of queue only.
Result enterKind(Instance instance, std::uint8_t kind, NamedQueue& queue) {
    // Operations that read a memory-block header through the entry rely on this check: in a value
    // queue the entry is no address.
    if (const Result failure = enter(instance, queue); failure != kDone) {
        return failure;
    }
    if (queue.definition->kind == kind) {
        return kDone;
    }
    return kind == kMessageQueue ? QueueCode::notAMessageQueue : QueueCode::notAValueQueue;
}

// Steps forward with wrap-around: in a ring of 10, slot 9 is followed by slot 0.
QueueEntry* following(const QueueState& state, QueueEntry* position) {
    return position == state.ringEnd ? state.ringStart : position + 1;
}

QueueEntry* preceding(const QueueState& state, QueueEntry* position) {
    return position == state.ringStart ? state.ringEnd : position - 1;
}

// The k-th entry counted from the oldest.
QueueEntry* slotAt(const QueueState& state, std::size_t k) {
    // The +1 is needed because ringEnd is the last slot. With capacity 10, the oldest entry in
    // slot 8 and k = 3, the result is slot (8 + 3) % 10 = 1.
    const auto capacity = static_cast<std::size_t>(state.ringEnd - state.ringStart) + 1;
    const auto offset = static_cast<std::size_t>(state.readPosition - state.ringStart);
    return state.ringStart + (offset + k) % capacity;
}

// A recovery request needs both the Agency as waker and a list to stand on; some queues woken by
// the Agency have no producer list, such as queue 0.
bool hasProducerList(const QueueDefinition& definition) {
    return definition.waker == kWakesByAgency && definition.producerList != kNone;
}

bool hasConsumerList(const QueueDefinition& definition) {
    return definition.waker == kWakesByAgency && definition.consumerList != kNone;
}

// Calls a Dispatcher slot that lets a producer or consumer wait for, or be
// woken by, the dispatcher.
Result callDispatcher(std::size_t slot, Instance queue, std::uint8_t producer) {
    // The record lives on this stack frame, so its address is good only for the duration of the
    // call.
    AgencyIdentity record{kQueueModule, queue, producer};
    // The gap lasts until the call has returned. Queue state may change meanwhile, so callers must
    // have finished their own updates before and must look again at what they need afterwards.
    InterruptLockGap gap;
    return dispatcherDescriptor.slots[slot](kWholeModule, argumentOf(&record));
}

Result tickSemaphore(Instance semaphore) {
    InterruptLockGap gap;
    return semaphor_tick(semaphore, kNoArgument) == kDone ? kDone : Result{QueueCode::semaphoreTickFailed};
}

Result tickAgencyList(Instance list) {
    InterruptLockGap gap;
    return agency_tickList(list, kNoArgument) == kDone ? kDone : Result{QueueCode::agencyWakeFailed};
}

// Registers a recovery call on an Agency list; the waiting count grows only
// when the Agency took the request, so that no take or post later tries to
// wake a request that was never registered.
Result registerRecovery(const NamedQueue& queue, Instance list, AgencyWorkItem& item,
                        std::uint8_t identityKind, std::uint16_t& waiting) {
    // The identity is filled in before the item is handed over, because it tells the Agency which
    // queue and which side the request belongs to.
    item.identity = AgencyIdentity{kQueueModule, queue.number, identityKind};
    Result registered = kDone;
    {
        InterruptLockGap gap;
        registered = agency_putList(list, argumentOf(&item));
    }
    if (registered != kDone) {
        return QueueCode::recoveryRefused;
    }
    ++waiting;
    // Nothing has been stored or taken at this point; the answer says only that the request is
    // registered.
    return kGoesOnLater;
}

// Waits until a take makes room. The waiting count covers the wait only, and
// a wait that fails leaves no waiting producer behind.
Result waitForRoom(const NamedQueue& queue) {
    QueueState& state = *queue.state;
    // Counted before the gap opens, so that a take running during the gap already sees a producer
    // to wake.
    ++state.waitingProducers;
    Result waited = kDone;
    // Without a producer semaphore, the producer waits through the dispatcher; wakeProducer makes
    // the same choice, and the two must stay matched, or the wake goes where nobody waits.
    if (queue.definition->producerSemaphore == kNone) {
        waited = callDispatcher(kDispatcherWaitSlot, queue.number, kProducerWait) == kDone
                     ? kDone
                     : Result{QueueCode::dispatcherWaitFailed};
    } else {
        InterruptLockGap gap;
        const Result pended = semaphor_pend(queue.definition->producerSemaphore, kNoArgument);
        // Here a pend answer other than kDone still counts as a completed wait unless isFailure
        // says otherwise.
        waited = isFailure(pended) ? pended : kDone;
    }
    if (waited != kDone) {
        --state.waitingProducers;
    }
    return waited;
}

Result waitForEntry(const NamedQueue& queue) {
    QueueState& state = *queue.state;
    ++state.waitingConsumers;
    if (callDispatcher(kDispatcherWaitSlot, queue.number, kConsumerWait) != kDone) {
        --state.waitingConsumers;
        return QueueCode::dispatcherWaitFailed;
    }
    return kDone;
}

// Shows whether one entry may be stored now. Queue 0 has capacity 50 and reserve 3: a post needs
// count < 47, while a jam may fill it up to 50. With n = 5 the same queue needs count < 42, so
// that 5 more entries fit after this one.
bool hasRoom(const QueueState& state, const QueueDefinition& definition, Put kind, unsigned n) {
    switch (kind) {
    case Put::jam:
        return state.count < definition.capacity;
    case Put::postOrRecoverN:
        return state.count + n + definition.reserve < definition.capacity;
    default:
        return state.count + definition.reserve < definition.capacity;
    }
}

// Checked before room is looked at, so a put kind the queue does not support fails even when the
// entry would fit.
Result checkPutWaker(const QueueDefinition& definition, Put kind) {
    if (kind == Put::postOrWait && definition.waker != kWakesBySemaphores) {
        return QueueCode::waitNotAllowed;
    }
    if ((kind == Put::postOrRecover || kind == Put::postOrRecoverN) && !hasProducerList(definition)) {
        return QueueCode::recoveryNotAllowed;
    }
    return kDone;
}

Result wakeConsumer(const NamedQueue& queue) {
    QueueState& state = *queue.state;
    if (state.waitingConsumers == 0) {
        return kDone;
    }
    // Lowered before the wake, since the wake opens a gap in which another put could otherwise
    // count the same waiter again.
    --state.waitingConsumers;
    if (queue.definition->waker == kWakesBySemaphores) {
        return callDispatcher(kDispatcherWakeSlot, queue.number, kConsumerWait) == kDone
                   ? kDone
                   : Result{QueueCode::dispatcherWakeFailed};
    }
    // The list exists here: with the Agency as waker, a waiting consumer is only counted by
    // registerRecovery, which checkTakeWaker allows only with a consumer list.
    return tickAgencyList(queue.definition->consumerList);
}

// Wakes at most one producer per call. Under semaphores every freed slot wakes one; under the
// Agency the wake is held back until enough room has gathered.
Result wakeProducer(const NamedQueue& queue) {
    QueueState& state = *queue.state;
    const QueueDefinition& definition = *queue.definition;
    if (state.waitingProducers == 0) {
        return kDone;
    }
    if (definition.waker == kWakesBySemaphores) {
        --state.waitingProducers;
        if (definition.producerSemaphore == kNone) {
            return callDispatcher(kDispatcherWakeSlot, queue.number, kProducerWait) == kDone
                       ? kDone
                       : Result{QueueCode::dispatcherWakeFailed};
        }
        return tickSemaphore(definition.producerSemaphore);
    }
    // Queue 3 has capacity 20, reserve 3 and low water 3: at count 15 only 2 usable entries are
    // free and nobody is woken, at count 14 there are 3 and the list is ticked. The sum is signed,
    // so a jam into the reserve merely makes it negative.
    if (definition.capacity - state.count - definition.reserve < definition.lowWater) {
        return kDone;
    }
    --state.waitingProducers;
    return tickAgencyList(definition.producerList);
}

// The caller must have checked for room, as nothing here stops an overwrite. A jam steps the read
// position back and writes there, so its entry is taken next: with the oldest entry in slot 0 of a
// ring of 10, it lands in slot 9.
void store(QueueState& state, QueueEntry entry, Put kind) {
    if (kind == Put::jam) {
        state.readPosition = preceding(state, state.readPosition);
        *state.readPosition = entry;
    } else {
        *state.writePosition = entry;
        state.writePosition = following(state, state.writePosition);
    }
    ++state.count;
}

Result put(Instance instance, Put kind, QueueEntry entry, unsigned n, AgencyWorkItem* item) {
    NamedQueue queue{};
    if (const Result failure = enter(instance, queue); failure != kDone) {
        return failure;
    }
    // Held from the room check to the end, so that no other put can take the room in between; only
    // the gaps inside the helpers interrupt it.
    InterruptLockHold hold;
    QueueState& state = *queue.state;
    const QueueDefinition& definition = *queue.definition;
    if (const Result failure = checkPutWaker(definition, kind); failure != kDone) {
        return failure;
    }
    // Only postOrWait goes round again. Room is checked anew after the wait, because another
    // producer may have filled it during the gap.
    while (!hasRoom(state, definition, kind, n)) {
        switch (kind) {
        case Put::post:
        case Put::jam:
            return QueueCode::full;
        case Put::postOrWait:
            if (const Result failure = waitForRoom(queue); failure != kDone) {
                return failure;
            }
            break;
        case Put::postOrRecover:
        case Put::postOrRecoverN:
            return registerRecovery(queue, definition.producerList, *item, kProducerWait,
                                    state.waitingProducers);
        }
    }
    store(state, entry, kind);
    // Only the step from empty to one entry ticks. Post A and B: A ticks, B does not; taking A
    // leaves one entry and ticks again, taking B does not. That makes two ticks for two entries. A
    // failed tick is answered although the entry stays stored.
    if (definition.consumerSemaphore != kNone && state.count == 1) {
        if (const Result failure = tickSemaphore(definition.consumerSemaphore); failure != kDone) {
            return failure;
        }
    }
    return wakeConsumer(queue);
}

// The mirror of checkPutWaker: waiting needs a queue woken by semaphores, recovery needs a
// consumer list on the Agency.
Result checkTakeWaker(const QueueDefinition& definition, Take kind) {
    if (kind == Take::acceptOrWait && definition.waker != kWakesBySemaphores) {
        return QueueCode::waitNotAllowed;
    }
    if (kind == Take::acceptOrRecover && !hasConsumerList(definition)) {
        return QueueCode::recoveryNotAllowed;
    }
    return kDone;
}

Result take(Instance instance, Take kind, QueueEntry& entry, AgencyWorkItem* item) {
    NamedQueue queue{};
    if (const Result failure = enter(instance, queue); failure != kDone) {
        return failure;
    }
    InterruptLockHold hold;
    QueueState& state = *queue.state;
    const QueueDefinition& definition = *queue.definition;
    if (const Result failure = checkTakeWaker(definition, kind); failure != kDone) {
        return failure;
    }
    // After a wait the count is tested again, since another consumer may have taken the entry
    // first.
    while (state.count == 0) {
        switch (kind) {
        case Take::accept:
            return QueueCode::empty;
        case Take::acceptOrWait:
            if (const Result failure = waitForEntry(queue); failure != kDone) {
                return failure;
            }
            break;
        case Take::acceptOrRecover:
            return registerRecovery(queue, definition.consumerList, *item, kConsumerWait,
                                    state.waitingConsumers);
        }
    }
    entry = *state.readPosition;
    state.readPosition = following(state, state.readPosition);
    // The entry has left the queue from here on; a failure answered by the tick or the wake below
    // does not put it back, and the caller's variable already holds it.
    --state.count;
    if (definition.consumerSemaphore != kNone && state.count > 0) {
        if (const Result failure = tickSemaphore(definition.consumerSemaphore); failure != kDone) {
            return failure;
        }
    }
    const Result woken = wakeProducer(queue);
    // Success is kHandedBack rather than kDone, because the caller's record has been written.
    return woken == kDone ? kHandedBack : woken;
}

// Removes the k-th entry from the oldest: the later entries move one slot
// towards the read position.
void removeAt(QueueState& state, std::size_t k) {
    // k must be below count. With entries A B C D and k = 1, C and D move up to give A C D, and
    // the write position steps back onto the freed slot. Order is kept; the cost grows with the
    // number of later entries.
    for (std::size_t i = k; i + 1 < state.count; ++i) {
        *slotAt(state, i) = *slotAt(state, i + 1);
    }
    state.writePosition = preceding(state, state.writePosition);
    --state.count;
}

// Valid for entries of a message queue only, as it reads the block header that belongs to the
// entry's address.
bool isOwnedBy(QueueEntry entry, std::uint8_t module, std::int16_t instance) {
    const MemoryBlock& block = blockOf(entry);
    return block.kind == module && block.value == instance;
}

// The flag separates a call for one queue from a call for all: an already installed queue is an
// error in the first case and is passed over in the second.
Result installOne(const NamedQueue& queue, bool single) {
    QueueState& state = *queue.state;
    const QueueDefinition& definition = *queue.definition;
    if (state.installed == -1 || state.installed == kNone) {
        if (!single) {
            return kDone;
        }
        return state.installed == -1 ? QueueCode::alreadyInstalled : QueueCode::markedRemoved;
    }
    if (definition.kind > kValueQueue || definition.waker > kWakesByAgency || definition.capacity == 0 ||
        definition.capacity < definition.reserve) {
        return QueueCode::badDefinition;
    }
    // Emptying the ring belongs here and not in queue_init, so a queue that was removed and is
    // installed again starts clean; ringStart must have been set by queue_init.
    state.readPosition = state.ringStart;
    state.writePosition = state.ringStart;
    state.count = 0;
    state.waitingProducers = 0;
    state.waitingConsumers = 0;
    if (definition.waker == kWakesByAgency) {
        for (const Instance list : {definition.producerList, definition.consumerList}) {
            if (list != kNone && agency_install(list, kNoArgument) != kDone) {
                return QueueCode::listInstallFailed;
            }
        }
    }
    // Set last, so that enter() admits no operation before the ring is reset and the Agency lists
    // are installed.
    state.installed = -1;
    return kDone;
}

Result removeOne(const NamedQueue& queue) {
    QueueState& state = *queue.state;
    const QueueDefinition& definition = *queue.definition;
    // A queue in use cannot be removed. For a queue that is not installed the answer is kDone in
    // either branch, which lets a call for all queues pass over it.
    if (state.count != 0 || state.waitingConsumers != 0) {
        return state.installed == -1 ? Result{QueueCode::notEmpty} : kDone;
    }
    if (state.installed != -1) {
        return kDone;
    }
    // Cleared before the lists go, so new operations are refused first; the queue stays removed
    // even if removing a list then fails.
    state.installed = 0;
    if (definition.waker == kWakesByAgency) {
        for (const Instance list : {definition.producerList, definition.consumerList}) {
            if (list != kNone && agency_remove(list, kNoArgument) != kDone) {
                return QueueCode::listRemoveFailed;
            }
        }
    }
    return kDone;
}

// Runs `change` for the named queue or, with -2, for every queue.
template <typename Change>
Result forNamedQueues(Instance instance, Change change) {
    if (globals.installed != -1) {
        return QueueCode::notInitialised;
    }
    const Instance number = resolve(instance);
    if (number == kWholeModule) {
        // Stops at the first failure; the queues before it keep their change and those after it
        // are left untouched.
        for (Instance q = 0; q < static_cast<Instance>(kQueueCount); ++q) {
            if (const Result failure = change(named(q), false); failure != kDone) {
                return failure;
            }
        }
        return kDone;
    }
    if (!isQueue(number)) {
        return QueueCode::badQueue;
    }
    return change(named(number), true);
}

// The position is the method number callers use in a call identifier: queue_init is 0, queue_post
// 8, queue_deleteData 18. Reordering would redirect existing calls; 3 to 5 lead to the error
// entry.
constexpr std::array<Method, 19> queueSlots{
    queue_init,          queue_install,        queue_remove,          queue_error,
    queue_error,         queue_error,          queue_inquiry,         queue_jam,
    queue_post,          queue_postOrWait,     queue_postOrRecover,   queue_postOrRecoverN,
    queue_accept,        queue_acceptOrWait,   queue_acceptOrRecover, queue_deleteEntry,
    queue_calculateData, queue_calculateBlock, queue_deleteData};

}  // namespace

// The 19 slots give highest method 18, and the full lock mask bars each method from restricted
// queued calls.
const ModuleDescriptor queueDescriptor = describeModule(kModuleKind, kAllMethodsLocked, queueSlots);

Result queue_init(Instance instance, Argument argument) {
    const OperationName name{kSource, "Queue - Init"};
    // Marked not initialised before the arguments are checked, so a failed init leaves the module
    // refusing work with 1500, even if it had been initialised before.
    globals.installed = 0;
    globals.current = kWholeModule;
    if (instance != kWholeModule) {
        return report(QueueCode::badInitInstance, name, instance, argument);
    }
    if (argument != kNoArgument) {
        return report(QueueCode::argumentNotNone, name, instance, argument);
    }
    std::size_t used = 0;
    for (std::size_t q = 0; q < kQueueCount; ++q) {
        QueueState& state = globals.queues[q];
        const std::size_t capacity = QueueDefinitions[q].capacity;
        state.installed = 0;
        // Tested before the ring is laid out, so no ring reaches past the entry area.
        if (used + capacity > kQueueEntrySlots) {
            return report(QueueCode::capacitiesTooLarge, name, instance, argument);
        }
        state.ringStart = globals.entryArea.data() + used;
        // Queue 0 gets slots 0 to 49, queue 1 slots 50 to 54, and queue 2 starts at 55. A capacity
        // of 0 would put the end before the start, so it is held at the start; installOne refuses
        // such a queue.
        state.ringEnd = state.ringStart + (capacity == 0 ? 0 : capacity - 1);
        used += capacity;
    }
    globals.installed = -1;
    return kDone;
}

Result queue_install(Instance instance, Argument argument) {
    const OperationName name{kSource, "Queue - Install"};
    // An output can name the count of one queue only, so it is refused together with -2 before
    // anything is installed.
    if (instance == kWholeModule && argument != kNoArgument) {
        return report(QueueCode::installAllWithOutput, name, instance, argument);
    }
    const Result result = forNamedQueues(instance, installOne);
    if (result != kDone) {
        return report(result, name, instance, argument);
    }
    if (argument == kNoArgument) {
        return kDone;
    }
    // Hands out the address of the live counter, not a copy, so the caller sees later puts and
    // takes without another call.
    recordAt<const std::uint16_t*>(argument) = &globals.queues[static_cast<std::size_t>(globals.current)].count;
    return kHandedBack;
}

Result queue_remove(Instance instance, Argument argument) {
    const OperationName name{kSource, "Queue - Remove"};
    if (argument != kNoArgument) {
        return report(QueueCode::argumentNotNone, name, instance, argument);
    }
    return report(forNamedQueues(instance, [](const NamedQueue& queue, bool) { return removeOne(queue); }),
                  name, instance, argument);
}

Result queue_error(Instance instance, Argument argument) {
    return report(QueueCode::noOperation, {kSource, "Queue - Error"}, instance, argument);
}

Result queue_inquiry(Instance instance, Argument argument) {
    NamedQueue queue{};
    if (const Result failure = enter(instance, queue); failure != kDone) {
        return report(failure, {kSource, "Queue - Inquiry"}, instance, argument);
    }
    InterruptLockHold hold;
    const QueueState& state = *queue.state;
    const std::uint16_t capacity = queue.definition->capacity;
    recordAt<QueueInquiry>(argument) = QueueInquiry{
        capacity,
        static_cast<std::uint16_t>(state.count < capacity ? capacity - state.count : 0),
        state.count,
        state.waitingProducers,
        state.waitingConsumers,
        queue.definition->kind};
    return kHandedBack;
}

Result queue_jam(Instance instance, Argument argument) {
    return report(put(instance, Put::jam, recordAt<QueueEntry>(argument), 0, nullptr),
                  {kSource, "Queue - Jam"}, instance, argument);
}

// Passes the code back without reporting it; queue_calculateData, which posts through here,
// reports a failure under its own name.
Result queue_post(Instance instance, Argument argument) {
    return put(instance, Put::post, recordAt<QueueEntry>(argument), 0, nullptr);
}

Result queue_postOrWait(Instance instance, Argument argument) {
    return report(put(instance, Put::postOrWait, recordAt<QueueEntry>(argument), 0, nullptr),
                  {kSource, "Queue - PostOrWait"}, instance, argument);
}

bool queue_isInstalled(Instance queue) {
    // Goes round enter(), so asking does not change the current instance. The range test must
    // precede named(), which indexes the table.
    return globals.installed == -1 && isQueue(queue) && named(queue).state->installed == -1;
}

Result queue_postOrRecover(Instance instance, Argument argument) {
    QueueRecovery& request = recordAt<QueueRecovery>(argument);
    return report(put(instance, Put::postOrRecover, request.entry, 0, request.workItem),
                  {kSource, "Queue - PostOrRecover"}, instance, argument);
}

Result queue_postOrRecoverN(Instance instance, Argument argument) {
    QueueRecoveryN& request = recordAt<QueueRecoveryN>(argument);
    return report(put(instance, Put::postOrRecoverN, request.entry, request.n, request.workItem),
                  {kSource, "Queue - PostOrRecoverN"}, instance, argument);
}

Result queue_accept(Instance instance, Argument argument) {
    return report(take(instance, Take::accept, recordAt<QueueEntry>(argument), nullptr),
                  {kSource, "Queue - Accept"}, instance, argument);
}

Result queue_acceptOrWait(Instance instance, Argument argument) {
    return report(take(instance, Take::acceptOrWait, recordAt<QueueEntry>(argument), nullptr),
                  {kSource, "Queue - AcceptOrWait"}, instance, argument);
}

Result queue_acceptOrRecover(Instance instance, Argument argument) {
    QueueRecovery& request = recordAt<QueueRecovery>(argument);
    return report(take(instance, Take::acceptOrRecover, request.entry, request.workItem),
                  {kSource, "Queue - AcceptOrRecover"}, instance, argument);
}

Result queue_deleteEntry(Instance instance, Argument argument) {
    const OperationName name{kSource, "Queue - DeleteEntry"};
    NamedQueue queue{};
    if (const Result failure = enterKind(instance, kMessageQueue, queue); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    QueueOwnerSearch& search = recordAt<QueueOwnerSearch>(argument);
    // Set before the search, so a caller who gets kDone finds -1 here and can tell that nothing
    // matched.
    search.found = kNoEntryFound;
    InterruptLockHold hold;
    QueueState& state = *queue.state;
    // Runs from the oldest entry and removes only the first match; further messages of the same
    // owner stay queued. The block is not freed here, its address goes to the caller.
    for (std::size_t k = 0; k < state.count; ++k) {
        const QueueEntry entry = *slotAt(state, k);
        if (isOwnedBy(entry, search.ownerModule, search.ownerInstance)) {
            search.found = entry;
            removeAt(state, k);
            const Result woken = wakeProducer(queue);
            return woken == kDone ? kHandedBack : report(woken, name, instance, argument);
        }
    }
    return kDone;
}

Result queue_calculateData(Instance instance, Argument argument) {
    const OperationName name{kSource, "Queue - CalculateData"};
    NamedQueue queue{};
    if (const Result failure = enterKind(instance, kValueQueue, queue); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    QueueCalculation& calculation = recordAt<QueueCalculation>(argument);
    InterruptLockHold hold;
    QueueState& state = *queue.state;
    if (state.count == 0) {
        // With nothing to combine with, the value itself becomes the first entry, whatever the
        // operation. Posting it also ticks the semaphore and wakes a consumer, which changing an
        // existing entry does not need. The record's value stays as given, hence kDone.
        const Result posted = queue_post(queue.number, argumentOf(&calculation.value));
        if (isFailure(posted)) {
            return report(posted, name, instance, argument);
        }
        calculation.done = 1;
        return kDone;
    }
    // The newest entry lies just before the write position. If it is 6 and the value is 3, or
    // gives 7, and gives 2 and xor gives 5; the result replaces the entry and goes back in the
    // record.
    QueueEntry& newest = *preceding(state, state.writePosition);
    switch (calculation.operation) {
    case kOr:
        newest |= calculation.value;
        break;
    case kAnd:
        newest &= calculation.value;
        break;
    case kXor:
        newest ^= calculation.value;
        break;
    default:
        return report(QueueCode::badOperation, name, instance, argument);
    }
    calculation.value = newest;
    calculation.done = 1;
    return kHandedBack;
}

Result queue_calculateBlock(Instance instance, Argument argument) {
    const OperationName name{kSource, "Queue - CalculateBlock"};
    NamedQueue queue{};
    if (const Result failure = enterKind(instance, kMessageQueue, queue); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    const QueueBlockMerge& merge = recordAt<const QueueBlockMerge>(argument);
    InterruptLockHold hold;
    const QueueState& state = *queue.state;
    // Searches from the newest entry. The decrement inside the test lets k visit 2, 1, 0 for a
    // count of 3 and ends at once for 0, without an unsigned wrap.
    for (std::size_t k = state.count; k-- > 0;) {
        QueueEntry entry = *slotAt(state, k);
        if (isOwnedBy(entry, merge.ownerModule, merge.ownerInstance) && blockOf(entry).pool != kStaticPool) {
            // The routine gets the address of a local copy of the entry: it can change the block's
            // contents, but a new address written there would not reach the queue. It runs once at
            // most, while the lock is held.
            return report(merge.mergeRoutine(merge.routineInstance, argumentOf(&entry)), name, instance,
                          argument);
        }
    }
    return kDone;
}

Result queue_deleteData(Instance instance, Argument argument) {
    const OperationName name{kSource, "Queue - DeleteData"};
    NamedQueue queue{};
    if (const Result failure = enterKind(instance, kValueQueue, queue); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    const QueueEntry value = recordAt<const QueueEntry>(argument);
    InterruptLockHold hold;
    QueueState& state = *queue.state;
    if (state.count == 0) {
        return kDone;
    }
    // Removes only the oldest entry equal to the value; duplicates behind it remain.
    for (std::size_t k = 0; k < state.count; ++k) {
        if (*slotAt(state, k) == value) {
            removeAt(state, k);
            return report(wakeProducer(queue), name, instance, argument);
        }
    }
    // Distinguishes a queue that holds other values from an empty one, which answers kDone above;
    // this code is returned without a report.
    constexpr Result kNotInQueue = 8;
    return kNotInQueue;
}

}  // namespace kernel
