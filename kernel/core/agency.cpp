/*
 * Runs deferred work and timers from one fixed pool of entries. Work lists hold macros, chains of
 * steps in which the first entry carries the association and the rest follow as continuations; a
 * put starts a macro, adds extend it, and a tick or a finish stamps its next step due. Lists whose
 * first entry is due are linked by stamp in a ready list, from which agency_workList hands out one
 * step per call and keeps the association lock of an ended macro until the next call or a suspend.
 * List 0 holds timers instead, which agency_tick counts down and fires. All of this lives in one
 * global state, so agency_init must come first, then the install of each list that is used.
 */
#include "kernel/core/agency.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/interrupt_lock.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "kernel/drivers/timer_reading.h"

namespace kernel {
namespace {

constexpr const char* kSource = "AGENCY";
constexpr std::int16_t kIdle = 9;
constexpr std::int16_t kWorking = 10;
// Waiting stamps are negative and due stamps positive, so the sign alone tells the two apart.
constexpr std::int16_t kWaiting = -1;
// Also waiting, but the served association was unlocked when the entry was put; finishMacro must
// lock again before the macro ends or goes on.
constexpr std::int16_t kWaitingLockHandedBack = -2;
// Shares its value with "no association", so the first entry of a macro must have a real
// association or it would be read as part of the macro before it.
constexpr Instance kContinuation = kNone;
// Keeps stamps inside std::int16_t. At 32751 nextStamp still counts on to 32752; the call after
// that halves the counter to 16376 and returns 16377.
constexpr std::uint16_t kDueCounterLimit = 32751;
// The tick count restarts at 0 after this value. The largest 16-bit period can still be added to
// it without overflow: 0xFFFF0000 + 0xFFFF = 0xFFFFFFFF, which armedTime relies on.
constexpr std::uint32_t kTickCountWrap = 0xFFFF0000;
constexpr std::uint32_t kMicrosecondsPerTick = 10000;
constexpr std::uint8_t kMaxRetries = 10;
// Answers from this value up count as a failed call and let rearmOrEnd repeat a single timer.
constexpr Result kRepeatFrom = 1000;

// A work entry (lists 1 to 18) or a timer entry (list 0).
struct AgencyEntry {
    // Links the entry within its list, or within the free list while it is unused.
    AgencyEntry* next;
    // Work entries.
    Instance association;  // kContinuation: belongs to the macro of the entry before
    std::int16_t stamp;    // kWaiting, kWaitingLockHandedBack, or due with its order number
    // Means something in the first entry of a macro; a continuation receives it when it moves up
    // to be the first.
    AgencyIdentity identity;
    // Timer entries.
    TimerKind kind;
    std::uint16_t period;
    // Ticks until due. It may go below zero when several ticks are taken at once: -3 means three
    // ticks late, which rearmOrEnd uses to keep the phase.
    std::int32_t remaining;
    // Repeats made so far after failed calls of a single timer.
    std::uint8_t retries;
    // Fired in the running tick, or set or reset by a handler during it: the
    // timer waits for the next tick, so that a timer of period 0 that starts
    // itself again fires once per tick instead of without end.
    bool heldToNextTick;
    // Both.
    Method handler;
    Instance instance;
    Argument argument;
};

struct AgencyList {
    std::int16_t state;  // 0 not installed, -1 installed
    // Next list in the ready list; it has a meaning only while this list is linked there.
    AgencyList* nextReady;
    AgencyEntry* first;
    // nullptr when the list is empty, which makes append fall back to inserting at the front.
    AgencyEntry* last;
};

// The association lock of a macro whose last step has been handed out.
struct HeldLock {
    Instance association;  // kNone: no lock is held
    AgencyIdentity identity;
};

struct AgencyState {
    std::int16_t installed;
    std::int16_t mode;
    // The list agency_addList appends to. It may hold a number that failed the checks, so users
    // must check it again.
    Instance currentList;
    std::uint32_t tickCount;
    std::uint16_t dueCounter;
    HeldLock heldLock;
    // Counts puts while working, from 0 when work starts after idling. At 0 with no lock held a
    // put joins the running macro; above 1 agency_addList no longer uses the insertion point.
    std::uint16_t stepCount;
    AgencyList* readyList;
    // The entry behind which agency_addList continues a macro spliced into the running one;
    // nullptr when there is none.
    AgencyEntry* insertionPoint;
    AgencyList* insertionList;
    AgencyList* runningList;  // the list of the step being run
    AgencyEntry* freeList;
    AgencyList* searchList;
    // Where a continued search resumes. It may point to an entry that has since left the list, so
    // searchPosition looks for it by address before it is used.
    AgencyEntry* searchEntry;
    AgencyEntry* firing;      // the timer whose handler is running
    bool firingTouched;       // that handler reset or removed it
    std::array<AgencyEntry, kAgencyEntries> entries;
    std::array<AgencyList, kAgencyLists> lists;
};

// Zeroed at start, so `installed` is not -1 and the list and timer methods refuse to work until
// agency_init has run.
AgencyState agency{};
const DriverTable* timerDriver = nullptr;

bool isList(Instance list) { return list >= 0 && list < static_cast<Instance>(kAgencyLists); }
AgencyList& listOf(Instance list) { return agency.lists[static_cast<std::size_t>(list)]; }
// Accepts nullptr so that the first entry of an empty list can be passed straight in.
bool isDue(const AgencyEntry* entry) { return entry != nullptr && entry->stamp > 0; }
bool isWaitingMacro(const AgencyEntry& entry) { return entry.association != kContinuation && entry.stamp < 0; }
bool holdsLock() { return agency.heldLock.association != kNone; }
// A timer's handler is running: the tick's walk over the timers is on.
bool isFiring() { return agency.firing != nullptr; }

// The free list must not be empty; callers test it first. The entry comes back with its fields
// cleared, so nothing of its former use as work or timer entry remains.
AgencyEntry* takeFreeEntry() {
    AgencyEntry* entry = agency.freeList;
    agency.freeList = entry->next;
    *entry = AgencyEntry{};
    return entry;
}

// The entry must already be out of its list, because its link is overwritten here. Whatever is
// still needed from it has to be copied before.
void releaseEntry(AgencyEntry* entry) {
    entry->next = agency.freeList;
    agency.freeList = entry;
}

// The entry must be in the list, since the walk has no other end. nullptr means that it is the
// first.
AgencyEntry* predecessorOf(const AgencyList& list, const AgencyEntry* entry) {
    AgencyEntry* predecessor = nullptr;
    for (AgencyEntry* e = list.first; e != entry; e = e->next) {
        predecessor = e;
    }
    return predecessor;
}

// Stops in front of the next entry that has an association of its own, so a macro of one step
// returns `start` itself.
AgencyEntry* lastOfMacro(AgencyEntry* start) {
    AgencyEntry* last = start;
    while (last->next != nullptr && last->next->association == kContinuation) {
        last = last->next;
    }
    return last;
}

// Inserts the chain first..last behind `predecessor` (nullptr: at the front).
void insertChain(AgencyList& list, AgencyEntry* predecessor, AgencyEntry* first, AgencyEntry* last) {
    // A reference to the link that has to change, so the front of the list and a place behind an
    // entry are handled by the same two assignments.
    AgencyEntry*& link = predecessor != nullptr ? predecessor->next : list.first;
    last->next = link;
    link = first;
    if (last->next == nullptr) {
        list.last = last;
    }
}

// Takes the chain first..last out of the list.
void removeChain(AgencyList& list, AgencyEntry* first, AgencyEntry* last) {
    // Looked up first, because both the link to the chain and possibly `last` of the list have to
    // move back to it.
    AgencyEntry* predecessor = predecessorOf(list, first);
    (predecessor != nullptr ? predecessor->next : list.first) = last->next;
    if (list.last == last) {
        list.last = predecessor;
    }
    // Cuts the chain off from the rest of its old list; the links inside the chain stay, so it can
    // be inserted elsewhere as a whole.
    last->next = nullptr;
}

void append(AgencyList& list, AgencyEntry* first, AgencyEntry* last) { insertChain(list, list.last, first, last); }

// Walks by link rather than by list, so the first list needs no special case. A list that is not
// linked is left as it is.
void leaveReadyList(AgencyList& list) {
    AgencyList** link = &agency.readyList;
    while (*link != nullptr && *link != &list) {
        link = &(*link)->nextReady;
    }
    if (*link == &list) {
        *link = list.nextReady;
        list.nextReady = nullptr;
    }
}

// Puts the list into the ready list by the stamp of its first entry, or
// leaves it out when that entry is not due.
void placeInReadyList(AgencyList& list) {
    // Taken out first, so the method serves both to enter a list and to move it after its first
    // entry has changed. It must be called whenever a linked list loses its first entry, because
    // the comparison below reads the first entry of each list it passes.
    leaveReadyList(list);
    if (!isDue(list.first)) {
        return;
    }
    AgencyList** link = &agency.readyList;
    // Lowest stamp first: with lists at 5 and 9, a list at 7 is linked between them.
    while (*link != nullptr && (*link)->first->stamp < list.first->stamp) {
        link = &(*link)->nextReady;
    }
    list.nextReady = *link;
    *link = &list;
}

// The next order number for an entry that becomes due. Before the counter
// runs out, the stamps of the ready lists are halved (rounding up, so that a
// due entry stays due) to keep their order.
std::int16_t nextStamp() {
    if (agency.dueCounter > kDueCounterLimit) {
        for (AgencyList* list = agency.readyList; list != nullptr; list = list->nextReady) {
            for (AgencyEntry* e = list->first; e != nullptr; e = e->next) {
                if (e->stamp > 0) {
                    e->stamp = static_cast<std::int16_t>((e->stamp + 1) / 2);
                }
            }
        }
        agency.dueCounter = static_cast<std::uint16_t>(agency.dueCounter / 2);
    }
    return static_cast<std::int16_t>(++agency.dueCounter);
}

// Replaces whatever refusal the Dispatcher gives with the Agency's own code.
Result unlockAssociation(Instance association, const AgencyIdentity& identity) {
    AssociationLock lock{identity, association};
    return dispatcher_unlock(association, argumentOf(&lock)) == kDone ? kDone : Result{AgencyCode::unlockRefused};
}

Result releaseHeldLock() {
    if (!holdsLock()) {
        return kDone;
    }
    // Copied and cleared before the unlock, so a refused unlock is reported once and the next
    // agency_workList does not try it again.
    const HeldLock held = agency.heldLock;
    agency.heldLock.association = kNone;
    return held.identity.kind == kRunsUnlocked ? kDone : unlockAssociation(held.association, held.identity);
}

void becomeIdle() {
    agency.mode = kIdle;
    agency.stepCount = 0;
    agency.insertionPoint = nullptr;
}

// The association being served, as the Dispatcher reports it.
Instance servedAssociation() {
    AssociationInfo info{};
    // Preset, so that a call that leaves the record untouched reads as "no association".
    info.first.association = kNone;
    dispatcher_getAssociation(kCurrentInstance, argumentOf(&info));
    return info.first.association;
}

// Gives the new entry of a put its own association: the served one, locked
// for the item's identity unless the identity runs unlocked.
Result lockForEntry(AgencyEntry& entry, Instance served) {
    if (entry.identity.kind == kRunsUnlocked) {
        entry.association = served;
        // Without a served association the entry would carry kNone and look like a continuation,
        // so the put is refused.
        return served == kNone ? Result{AgencyCode::lockRefused} : kDone;
    }
    // Asks for a lock without naming an association; the Dispatcher writes the one it chose into
    // the record.
    AssociationLock lock{entry.identity, kNone};
    if (dispatcher_lock(kCurrentInstance, argumentOf(&lock)) != kHandedBack) {
        return AgencyCode::lockRefused;
    }
    entry.association = lock.association;
    return kDone;
}

// The first put of a step whose macro goes on: the new entry becomes the
// macro's next step, and the macro waits with its remaining steps on the
// named list until that entry is made due.
void spliceIntoRunningMacro(AgencyList& list, AgencyEntry* entry) {
    AgencyList& from = *agency.runningList;
    AgencyEntry* next = from.first;
    AgencyEntry* last = lastOfMacro(next);
    // The new entry takes over the association and identity that agency_workList passed on to the
    // next step, and that step drops back to a continuation. If step A1 of A1 A2 A3 puts X, the
    // list ends up with X A2 A3.
    entry->association = next->association;
    entry->identity = next->identity;
    next->association = kContinuation;
    removeChain(from, next, last);
    append(list, entry, entry);
    append(list, next, last);
    // Later adds go behind X and in front of A2, so adding Y gives X Y A2 A3.
    agency.insertionPoint = entry;
    agency.insertionList = &list;
    // The list has lost its due first entry, so its place among the ready lists must be worked out
    // again. The target needs none, as the entry appended there is still waiting.
    placeInReadyList(from);
}

// Links the entry as the last thing that can matter to the caller: on a failure it is in no list
// yet, and agency_putList may simply free it. There are three outcomes: it inherits the held lock,
// it gets an association of its own, or it joins the running macro.
Result putEntry(AgencyList& list, AgencyEntry* entry) {
    Instance served = kNone;
    if (entry->identity.kind == kRunsUnlocked) {
        served = servedAssociation();
        if (served != kNone && unlockAssociation(served, entry->identity) == kDone) {
            entry->stamp = kWaitingLockHandedBack;
        }
    }
    if (agency.mode == kIdle || agency.stepCount > 0 || holdsLock()) {
        if (agency.stepCount > 1) {
            agency.insertionPoint = nullptr;
        }
        // The step just run was the last of its macro, so its lock passes to the new entry instead
        // of being released by the next agency_workList.
        if (holdsLock()) {
            entry->association = agency.heldLock.association;
            entry->identity = agency.heldLock.identity;
            agency.heldLock.association = kNone;
            // Counted here and again at the end, so a first put goes from 0 to 2. A following
            // agency_addList then sees more than 1 and appends to the current list.
            ++agency.stepCount;
        } else if (const Result failure = lockForEntry(*entry, served); failure != kDone) {
            return failure;
        }
        append(list, entry, entry);
    } else {
        spliceIntoRunningMacro(list, entry);
    }
    if (agency.mode == kWorking) {
        ++agency.stepCount;
    }
    return kDone;
}

// The checks of the methods that name a work list.
Result checkList(Instance list, bool storeCurrent) {
    if (agency.installed != -1) {
        return AgencyCode::notInitialised;
    }
    if (list == kCurrentInstance) {
        return AgencyCode::listMinusOne;
    }
    // Stored before the range check, so a rejected list number becomes the current one too.
    if (storeCurrent) {
        agency.currentList = list;
    }
    if (!isList(list)) {
        return AgencyCode::badList;
    }
    return listOf(list).state == -1 ? kDone : Result{AgencyCode::listNotInstalled};
}

// Queue routines are handed the address of the argument, other handlers the argument itself; see
// fireTimer.
bool isQueueRoutine(Method handler) { return handler == queue_post || handler == queue_jam; }

// Periodic timers are the ones aligned to multiples of kTimerAlignment.
bool isPeriodic(TimerKind kind) { return kind == TimerKind::periodicPost || kind == TimerKind::periodicCall; }

// Lengthens the first period so that the timer falls due on a multiple of the alignment. Taking an
// alignment of 10, tick count 3 and period 5: the sum 8 lacks 2, so 7 ticks remain and it falls
// due at 10. The outer modulo makes the addition 0 instead of 10 when the sum is already a
// multiple.
std::int32_t armedTime(TimerKind kind, std::uint16_t period, Instance instance) {
    std::int32_t remaining = period;
    if (isPeriodic(kind) && instance != kUnalignedTimers) {
        remaining += static_cast<std::int32_t>((kTimerAlignment - (agency.tickCount + period) % kTimerAlignment) %
                                               kTimerAlignment);
    }
    return remaining;
}

Result checkTimerCall(Instance instance) {
    if (agency.installed != -1) {
        return AgencyCode::notInitialised;
    }
    if (instance != 0 && instance != kUnalignedTimers) {
        return AgencyCode::badTimerInstance;
    }
    return listOf(kTimerList).state == -1 ? kDone : Result{AgencyCode::listNotInstalled};
}

// Returns the earliest entry with this key. Setting a timer does not look for an existing one, so
// the same key may be in the list several times.
AgencyEntry* findTimer(const AgencyTimerKey& key) {
    for (AgencyEntry* e = listOf(kTimerList).first; e != nullptr; e = e->next) {
        if (e->handler == key.handler && e->instance == key.instance && e->argument == key.argument) {
            return e;
        }
    }
    return nullptr;
}

Result readTimer(TimerReading& reading) {
    if (timerDriver == nullptr) {
        return AgencyCode::timerInputFailed;
    }
    return callDriver(*timerDriver, DriverOperation::input, 0, argumentOf(&reading)) == kHandedBack
               ? kDone
               : Result{AgencyCode::timerInputFailed};
}

// Installs or removes the Timer driver; answers `failure` when it refuses.
Result callTimerDriver(DriverOperation operation, Result failure) {
    if (timerDriver == nullptr || callDriver(*timerDriver, operation, 0, kNoArgument) != kDone) {
        return failure;
    }
    return kDone;
}

// Calls the handler of a due timer. A periodic message timer sends a fresh
// copy of its message at every firing.
Result fireTimer(const AgencyEntry& timer, Result& answer) {
    Argument argument = timer.argument;
    switch (timer.kind) {
    case TimerKind::periodicPost:
    case TimerKind::singlePost:
        break;
    case TimerKind::singleCall:
        if (!isQueueRoutine(timer.handler)) {
            InterruptLockGap gap;
            answer = timer.handler(timer.instance, argument);
            return kDone;
        }
        break;
    case TimerKind::periodicCall:
        // The message goes to its receiver with each firing, so the original has to stay behind
        // for the next one. A block of the static pool is sent as it is.
        if (argument != kNoArgument && blockOf(argument).pool != kStaticPool) {
            const MemoryBlock& original = blockOf(argument);
            RamRequest request{original.kind, original.value, 0};
            if (ram_alloc(original.pool, argumentOf(&request)) != kHandedBack) {
                // Returned before the timer is rearmed, so `remaining` stays at or below zero and
                // the timer is still due at the next tick.
                return AgencyCode::noBlockForMessage;
            }
            MemoryBlock& copy = blockOf(request.data);
            // The whole data area is copied whatever the length in use, and the length is carried
            // over separately.
            std::memcpy(copy.data, original.data, kBlockDataBytes);
            copy.length = original.length;
            argument = request.data;
        }
        if (!isQueueRoutine(timer.handler)) {
            InterruptLockGap gap;
            answer = timer.handler(timer.instance, argument);
            return kDone;
        }
        break;
    default:
        return AgencyCode::badTimerKind;
    }
    InterruptLockGap gap;
    // Passes the address of the local variable, which holds either the timer's argument or the
    // fresh copy. It is valid only until the handler returns.
    answer = timer.handler(timer.instance, argumentOf(&argument));
    return kDone;
}

// After a firing: a periodic timer keeps its phase, a single timer whose
// call failed is repeated up to ten times, any other single timer ends.
void rearmOrEnd(AgencyEntry* timer, Result answer) {
    if (isPeriodic(timer->kind)) {
        // The timer is due here, so this is zero or more. With period 10 and `remaining` -3 the
        // next firing is 7 ticks away; at -23 it is 7 as well, and the missed periods are not made
        // up. Period 0 is kept apart because the remainder would divide by zero.
        const std::int32_t late = -timer->remaining;
        timer->remaining = timer->period == 0 ? 0 : timer->period - late % timer->period;
        return;
    }
    // A call that keeps failing is made eleven times in all, the first one and ten repeats, each a
    // full period apart; then the timer is removed.
    if (answer >= kRepeatFrom && timer->retries < kMaxRetries) {
        ++timer->retries;
        timer->remaining = timer->period;
        return;
    }
    AgencyList& timers = listOf(kTimerList);
    removeChain(timers, timer, timer);
    releaseEntry(timer);
}

// Walks the timers and fires every due one, each at most once. A handler
// may set, reset and remove timers; when it reset or removed its own timer
// the walk starts again at the first timer.
Result fireDueTimers() {
    AgencyList& timers = listOf(kTimerList);
    // Done for the whole list before the first handler runs, because the marks set from then on
    // must last for the rest of this walk.
    for (AgencyEntry* e = timers.first; e != nullptr; e = e->next) {
        e->heldToNextTick = false;
    }
    AgencyEntry* timer = timers.first;
    while (timer != nullptr) {
        if (timer->remaining > 0 || timer->heldToNextTick) {
            timer = timer->next;
            continue;
        }
        // Set before the call, so a walk that starts again from the first timer passes over those
        // already fired.
        timer->heldToNextTick = true;
        agency.firing = timer;
        agency.firingTouched = false;
        Result answer = kDone;
        const Result fired = fireTimer(*timer, answer);
        agency.firing = nullptr;
        if (fired != kDone) {
            // Due timers further on are not reached in this tick. They stay at or below zero and
            // are found due again by the next one.
            return fired;
        }
        // The entry may be free by now, or already in use for a new timer, so neither its link nor
        // its fields can be used. A flag is needed because a reused entry has the same address.
        if (agency.firingTouched) {
            timer = timers.first;
            continue;
        }
        // Read after the handler, which may have removed the following timer or added one, and
        // before rearmOrEnd, which may free this entry and overwrite its link.
        AgencyEntry* next = timer->next;
        rearmOrEnd(timer, answer);
        timer = next;
    }
    return kDone;
}

void copyIntoQuery(const AgencyEntry& entry, bool timer, AgencyQuery& query) {
    if (timer) {
        query.kind = entry.kind;
        query.period = entry.period;
        query.remaining = entry.remaining;
    } else {
        query.association = entry.association;
        query.stamp = entry.stamp;
        query.identity = entry.identity;
    }
    query.handler = entry.handler;
    query.instance = entry.instance;
    query.argument = entry.argument;
}

// A field whose filter bit is not set is ignored, so a filter with none of the three bits matches
// each entry.
bool matches(const AgencyEntry& entry, const AgencyQuery& query) {
    return ((query.filter & kMatchHandler) == 0 || entry.handler == query.handler) &&
           ((query.filter & kMatchInstance) == 0 || entry.instance == query.instance) &&
           ((query.filter & kMatchArgument) == 0 || entry.argument == query.argument);
}

// Where a continued search goes on: the remembered entry if it is still in
// the searched list (entries may have been freed since), else nowhere.
AgencyEntry* searchPosition() {
    // No search has been started since agency_init.
    if (agency.searchList == nullptr) {
        return nullptr;
    }
    for (AgencyEntry* e = agency.searchList->first; e != nullptr; e = e->next) {
        if (e == agency.searchEntry) {
            return e;
        }
    }
    return nullptr;
}

// Compares first entries of macros only; a continuation with the same handler, instance and
// argument is passed over.
AgencyEntry* findMacro(const AgencyList& list, const AgencyFinishRequest& request) {
    for (AgencyEntry* e = list.first; e != nullptr; e = e->next) {
        if (e->association != kContinuation && e->handler == request.handler && e->instance == request.instance &&
            e->argument == request.argument) {
            return e;
        }
    }
    return nullptr;
}

// Makes the next step of a finished macro step due at once and moves it,
// with the rest of the macro, in front of the first waiting macro.
void advanceMacro(AgencyList& list, AgencyEntry* finished, const AgencyFinishRequest& request,
                  AgencyEntry* appended) {
    AgencyEntry* next = finished->next;
    AgencyEntry* last = lastOfMacro(next);
    // A continuation has no valid association or identity of its own, so both must be handed over
    // before the finished entry goes.
    next->association = finished->association;
    next->identity = finished->identity;
    next->stamp = nextStamp();
    removeChain(list, finished, finished);
    removeChain(list, next, last);
    AgencyEntry* predecessor = nullptr;
    AgencyEntry* waiting = list.first;
    // Due macros stay in front, so they keep their turn: from due D, waiting W and finished F with
    // next step F2, the list becomes D F2 W. With no waiting macro the chain goes to the end.
    while (waiting != nullptr && !isWaitingMacro(*waiting)) {
        predecessor = waiting;
        waiting = waiting->next;
    }
    insertChain(list, predecessor, next, last);
    // Becomes the new last step of the macro, behind all the steps it already had.
    if (appended != nullptr) {
        appended->association = kContinuation;
        appended->stamp = kWaiting;
        appended->handler = request.appendHandler;
        appended->instance = request.appendInstance;
        appended->argument = request.appendArgument;
        insertChain(list, last, appended, appended);
    }
    placeInReadyList(list);
}

Result finishMacro(AgencyList& list, AgencyFinishRequest& request) {
    AgencyEntry* finished = findMacro(list, request);
    if (finished == nullptr) {
        return AgencyCode::noSuchMacro;
    }
    // agency_addList links new steps behind this entry, so it must not be freed while it is the
    // insertion point.
    if (finished == agency.insertionPoint) {
        return AgencyCode::finishOfMacroBeingBuilt;
    }
    if (isDue(finished)) {
        return AgencyCode::finishOfDueStep;
    }
    const bool goesOn = finished->next != nullptr && finished->next->association == kContinuation;
    // Tested before anything changes, so a refusal leaves the macro as it was. The finished entry
    // cannot serve as the appended one, since it is freed only at the end.
    if (goesOn && request.append != 0 && agency.freeList == nullptr) {
        return AgencyCode::noFreeEntry;
    }
    // The put gave the lock back for the waiting time; it has to be held again before the macro
    // goes on or ends.
    if (finished->stamp == kWaitingLockHandedBack) {
        AssociationLock lock{finished->identity, kNone};
        if (dispatcher_lock(kCurrentInstance, argumentOf(&lock)) != kHandedBack) {
            return AgencyCode::lockRefused;
        }
    }
    request.goesOn = goesOn ? 1 : 0;
    if (goesOn) {
        advanceMacro(list, finished, request, request.append != 0 ? takeFreeEntry() : nullptr);
    } else {
        removeChain(list, finished, finished);
        placeInReadyList(list);
        // The macro is already out of the list at this point. A refused unlock is reported, but
        // the entry is freed all the same and the macro does not come back.
        if (finished->identity.kind != kRunsUnlocked &&
            unlockAssociation(finished->association, finished->identity) != kDone) {
            releaseEntry(finished);
            return AgencyCode::unlockRefused;
        }
    }
    releaseEntry(finished);
    return kHandedBack;
}

// With `single` an installed list is an error; when all lists are gone through it is passed over,
// so installing the whole module can be repeated.
Result installList(Instance list, bool single) {
    AgencyList& target = listOf(list);
    if (target.state == -1) {
        return single ? Result{AgencyCode::listInstalled} : kDone;
    }
    // The driver comes first, so that a refusal leaves the timer list not installed.
    if (list == kTimerList) {
        if (const Result failure = callTimerDriver(DriverOperation::install, AgencyCode::timerInstallFailed);
            failure != kDone) {
            return failure;
        }
    }
    target = AgencyList{-1, nullptr, nullptr, nullptr};
    return kDone;
}

Result removeList(Instance list, bool single) {
    AgencyList& target = listOf(list);
    if (target.state != -1) {
        return single ? Result{AgencyCode::listNotInstalled} : kDone;
    }
    if (list == kTimerList) {
        if (const Result failure = callTimerDriver(DriverOperation::remove, AgencyCode::timerRemoveFailed);
            failure != kDone) {
            return failure;
        }
    }
    if (target.first != nullptr) {
        return AgencyCode::listNotEmpty;
    }
    target.state = 0;
    return kDone;
}

// Applies the change to one list or to all of them. The run over all stops at the first failure,
// and the lists changed before it stay changed.
template <typename Change>
Result forNamedLists(Instance instance, Change change) {
    if (agency.installed != -1) {
        return AgencyCode::notInitialised;
    }
    if (instance == kCurrentInstance) {
        return AgencyCode::listMinusOne;
    }
    if (instance == kWholeModule) {
        for (Instance list = 0; list < static_cast<Instance>(kAgencyLists); ++list) {
            if (const Result failure = change(list, false); failure != kDone) {
                return failure;
            }
        }
        return kDone;
    }
    if (!isList(instance)) {
        return AgencyCode::badList;
    }
    return change(instance, true);
}

// The position in the table counts: slots 3 to 5, counted from 0, are filled with agency_error so
// that the methods behind them keep their places.
constexpr std::array<Method, 18> agencySlots{
    agency_init,        agency_install,   agency_remove,      agency_error,       agency_error,
    agency_error,       agency_getTime,   agency_putList,     agency_addList,     agency_getList,
    agency_finishMacro, agency_tickList,  agency_workList,    agency_suspendList, agency_setTime,
    agency_removeTime,  agency_resetTime, agency_tick};

}  // namespace

const ModuleDescriptor agencyDescriptor = describeModule(kModuleKind, kAllMethodsLocked, agencySlots);

// Keeps the pointer, not a copy, so the table must live as long as the Agency uses it. With
// nullptr, reading the timer and installing or removing the timer list fail.
void attachTimerDriver(const DriverTable* timer) { timerDriver = timer; }

Result agency_init(Instance instance, Argument) {
    agency.mode = kIdle;
    agency.tickCount = 0;
    agency.dueCounter = 0;
    agency.stepCount = 0;
    agency.heldLock.association = kNone;
    agency.readyList = nullptr;
    agency.insertionPoint = nullptr;
    agency.insertionList = nullptr;
    agency.runningList = nullptr;
    agency.searchList = nullptr;
    agency.searchEntry = nullptr;
    agency.firing = nullptr;
    agency.freeList = nullptr;
    // Freed from the back, so that the entries are later taken in array order starting with the
    // first.
    for (std::size_t i = kAgencyEntries; i-- > 0;) {
        releaseEntry(&agency.entries[i]);
    }
    for (AgencyList& list : agency.lists) {
        list = AgencyList{0, nullptr, nullptr, nullptr};
    }
    agency.currentList = instance;
    // Set last, after the lists and the free list are in order, because the other methods take it
    // as their permission to run.
    agency.installed = -1;
    return kDone;
}

Result agency_install(Instance instance, Argument argument) {
    return report(forNamedLists(instance, installList), {kSource, "Agency - Install"}, instance, argument);
}

Result agency_remove(Instance instance, Argument argument) {
    return report(forNamedLists(instance, removeList), {kSource, "Agency - Remove"}, instance, argument);
}

Result agency_error(Instance instance, Argument argument) {
    return report(AgencyCode::noOperation, {kSource, "Agency - Error"}, instance, argument);
}

Result agency_getTime(Instance instance, Argument argument) {
    if (agency.installed != -1) {
        return AgencyCode::notInitialised;
    }
    if (instance != kWholeModule) {
        return AgencyCode::badInstance;
    }
    TimerReading reading{0, 0, kReadClock};
    {
        InterruptLockHold hold;
        if (const Result failure = readTimer(reading); failure != kDone) {
            return failure;
        }
    }
    TimeStamp& stamp = recordAt<TimeStamp>(argument);
    // Full ticks contained in the microseconds are carried over: 120 ticks and 25000 microseconds
    // give 122 and a fraction of 5000.
    stamp.whole = reading.ticks + reading.microseconds / kMicrosecondsPerTick;
    stamp.fraction = static_cast<std::uint16_t>(reading.microseconds % kMicrosecondsPerTick);
    return kHandedBack;
}

Result agency_putList(Instance instance, Argument argument) {
    const OperationName name{kSource, "Agency - PutList"};
    if (const Result failure = checkList(instance, true); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // From the test of the free list to the linking of the entry the hold must last, or the last
    // free entry could be taken in between.
    InterruptLockHold hold;
    if (agency.freeList == nullptr) {
        return report(AgencyCode::noFreeEntry, name, instance, argument);
    }
    const AgencyWorkItem& item = recordAt<const AgencyWorkItem>(argument);
    AgencyEntry* entry = takeFreeEntry();
    entry->stamp = kWaiting;
    entry->handler = item.handler;
    entry->instance = item.instance;
    entry->argument = item.argument;
    entry->identity = item.identity;
    if (const Result failure = putEntry(listOf(instance), entry); failure != kDone) {
        releaseEntry(entry);
        return report(failure, name, instance, argument);
    }
    return kDone;
}

Result agency_addList(Instance instance, Argument argument) {
    const OperationName name{kSource, "Agency - AddList"};
    if (agency.installed != -1) {
        return report(AgencyCode::notInitialised, name, instance, argument);
    }
    if (instance != kCurrentInstance || argument == kNoArgument) {
        return report(AgencyCode::addWithInstance, name, instance, argument);
    }
    InterruptLockHold hold;
    if (agency.freeList == nullptr) {
        return report(AgencyCode::noFreeEntry, name, instance, argument);
    }
    // True while the running step has made a single put that was spliced into its own macro; the
    // add then belongs to that put, whatever the current list is.
    const bool afterInsertionPoint =
        agency.mode == kWorking && agency.stepCount <= 1 && agency.insertionPoint != nullptr;
    if (!afterInsertionPoint && (!isList(agency.currentList) || listOf(agency.currentList).state != -1)) {
        return report(AgencyCode::listNotInstalled, name, instance, argument);
    }
    const AgencyWorkItem& item = recordAt<const AgencyWorkItem>(argument);
    AgencyEntry* entry = takeFreeEntry();
    entry->association = kContinuation;
    entry->stamp = kWaiting;
    entry->handler = item.handler;
    entry->instance = item.instance;
    entry->argument = item.argument;
    if (afterInsertionPoint) {
        insertChain(*agency.insertionList, agency.insertionPoint, entry, entry);
        // Moves on to the added step, so that several adds keep the order in which they were made.
        agency.insertionPoint = entry;
    } else {
        // Being a continuation, the entry extends whichever macro is last in the current list.
        append(listOf(agency.currentList), entry, entry);
    }
    return kDone;
}

// Finds one match per call: kHandedBack with the query filled in, or kDone when nothing more
// matches. There is one remembered position for all callers, so a new search ends the one before.
Result agency_getList(Instance instance, Argument argument) {
    const OperationName name{kSource, "Agency - GetList"};
    if (agency.installed != -1) {
        return report(AgencyCode::notInitialised, name, instance, argument);
    }
    AgencyQuery& query = recordAt<AgencyQuery>(argument);
    InterruptLockHold hold;
    AgencyEntry* position = nullptr;
    if (query.mode == kContinueSearch) {
        if (instance != kCurrentInstance) {
            return report(AgencyCode::searchContinuedWithList, name, instance, argument);
        }
        position = searchPosition();
    } else {
        const Instance list = instance == kCurrentInstance ? agency.currentList : instance;
        agency.currentList = list;
        if (!isList(list)) {
            return report(AgencyCode::badList, name, instance, argument);
        }
        if (listOf(list).state != -1) {
            return report(AgencyCode::listNotInstalled, name, instance, argument);
        }
        agency.searchList = &listOf(list);
        position = agency.searchList->first;
    }
    const bool timers = agency.searchList == &listOf(kTimerList);
    for (AgencyEntry* e = position; e != nullptr; e = e->next) {
        if (matches(*e, query)) {
            copyIntoQuery(*e, timers, query);
            // Remembers the entry behind the match, so a continued search does not find the same
            // one again. After a match at the end this is nullptr and the next call finds nothing.
            agency.searchEntry = e->next;
            return kHandedBack;
        }
    }
    agency.searchEntry = nullptr;
    return kDone;
}

Result agency_finishMacro(Instance instance, Argument argument) {
    const OperationName name{kSource, "Agency - FinishMacro"};
    Result failure = kDone;
    if (agency.installed != -1) {
        failure = AgencyCode::notInitialised;
    } else if (instance == kCurrentInstance) {
        failure = AgencyCode::listMinusOne;
    } else if (argument == kNoArgument) {
        failure = AgencyCode::finishWithoutArgument;
    } else {
        failure = checkList(instance, false);
    }
    // The list number may be used as an index only after the checks above have passed, hence the
    // test of the failure first.
    if (failure == kDone && listOf(instance).first == nullptr) {
        failure = AgencyCode::finishOnEmptyList;
    }
    if (failure != kDone) {
        return report(failure, name, instance, argument);
    }
    InterruptLockHold hold;
    return report(finishMacro(listOf(instance), recordAt<AgencyFinishRequest>(argument)), name, instance, argument);
}

Result agency_tickList(Instance instance, Argument argument) {
    const OperationName name{kSource, "Agency - TickList"};
    if (const Result failure = checkList(instance, false); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    InterruptLockHold hold;
    AgencyList& list = listOf(instance);
    if (list.first == nullptr) {
        return report(AgencyCode::tickOnEmptyList, name, instance, argument);
    }
    AgencyEntry* waiting = list.first;
    while (waiting != nullptr && !isWaitingMacro(*waiting)) {
        waiting = waiting->next;
    }
    if (waiting == nullptr) {
        return report(AgencyCode::noWaitingMacro, name, instance, argument);
    }
    waiting->stamp = nextStamp();
    // Behind another first entry the new stamp does not matter to the ready list, which is ordered
    // by first entries; the macro has its turn when it gets to the front.
    if (waiting == list.first) {
        placeInReadyList(list);
    }
    return kDone;
}

// Hands out the next due step, kHandedBack with the work record filled in, or kDone with the
// record untouched when nothing is due.
Result agency_workList(Instance instance, Argument argument) {
    const OperationName name{kSource, "Agency - WorkList"};
    if (agency.installed != -1) {
        return report(AgencyCode::notInitialised, name, instance, argument);
    }
    if (instance != kWholeModule) {
        return report(AgencyCode::badInstance, name, instance, argument);
    }
    InterruptLockHold hold;
    // The step handed out last has been run by now, so the lock of its ended macro can go, unless
    // a put has taken it over.
    if (const Result failure = releaseHeldLock(); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    if (agency.readyList == nullptr) {
        becomeIdle();
        return kDone;
    }
    if (agency.mode == kIdle) {
        agency.stepCount = 0;
        agency.mode = kWorking;
    }
    AgencyList& list = *agency.readyList;
    AgencyEntry* step = list.first;
    AgencyEntry* next = step->next;
    const bool macroEnds = next == nullptr || next->association != kContinuation;
    if (macroEnds) {
        // The association must stay locked while the caller runs this last step, although its
        // entry is freed below.
        agency.heldLock = HeldLock{step->association, step->identity};
    } else {
        next->association = step->association;
        next->identity = step->identity;
        // With the same stamp the list keeps its place in the ready list, so the macro goes on
        // without being sorted again.
        next->stamp = step->stamp;
    }
    // Copied out before the entry is freed.
    recordAt<AgencyWork>(argument) = AgencyWork{step->association, step->handler, step->instance, step->argument};
    removeChain(list, step, step);
    releaseEntry(step);
    agency.runningList = &list;
    if (macroEnds) {
        placeInReadyList(list);
    }
    return kHandedBack;
}

Result agency_suspendList(Instance instance, Argument argument) {
    const OperationName name{kSource, "Agency - SuspendList"};
    if (agency.installed != -1) {
        return report(AgencyCode::notInitialised, name, instance, argument);
    }
    InterruptLockHold hold;
    const Result released = releaseHeldLock();
    // Happens even when the unlock was refused. Due steps stay in the ready list, and a later
    // agency_workList takes them up again.
    becomeIdle();
    return report(released, name, instance, argument);
}

Result agency_setTime(Instance instance, Argument argument) {
    const OperationName name{kSource, "Agency - SetTime"};
    if (const Result failure = checkTimerCall(instance); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    InterruptLockHold hold;
    if (agency.freeList == nullptr) {
        return report(AgencyCode::noFreeEntry, name, instance, argument);
    }
    const AgencyTimerRequest& request = recordAt<const AgencyTimerRequest>(argument);
    switch (request.kind) {
    case TimerKind::periodicPost:
    case TimerKind::singlePost:
        // These kinds pass the handler the address of the argument, which the two queue routines
        // expect.
        if (!isQueueRoutine(request.handler)) {
            return report(AgencyCode::notAQueueRoutine, name, instance, argument);
        }
        break;
    case TimerKind::periodicCall:
    case TimerKind::singleCall:
        break;
    default:
        return report(AgencyCode::badTimerKind, name, instance, argument);
    }
    AgencyEntry* timer = takeFreeEntry();
    timer->kind = request.kind;
    timer->period = request.period;
    timer->remaining = armedTime(request.kind, request.period, instance);
    timer->handler = request.handler;
    timer->instance = request.instance;
    timer->argument = request.argument;
    timer->heldToNextTick = isFiring();
    append(listOf(kTimerList), timer, timer);
    return kDone;
}

Result agency_removeTime(Instance instance, Argument argument) {
    const OperationName name{kSource, "Agency - RemoveTime"};
    if (const Result failure = checkTimerCall(instance); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    InterruptLockHold hold;
    AgencyList& timers = listOf(kTimerList);
    if (timers.first == nullptr) {
        return report(AgencyCode::noTimers, name, instance, argument);
    }
    AgencyEntry* timer = findTimer(recordAt<const AgencyTimerKey>(argument));
    if (timer == nullptr) {
        return report(AgencyCode::noSuchTimerToRemove, name, instance, argument);
    }
    // Tells fireDueTimers that the entry it is firing is gone and that it must start again at the
    // first timer.
    if (timer == agency.firing) {
        agency.firingTouched = true;
    }
    removeChain(timers, timer, timer);
    releaseEntry(timer);
    return kDone;
}

Result agency_resetTime(Instance instance, Argument argument) {
    const OperationName name{kSource, "Agency - ResetTime"};
    if (const Result failure = checkTimerCall(instance); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    InterruptLockHold hold;
    if (listOf(kTimerList).first == nullptr) {
        return report(AgencyCode::noTimersToReset, name, instance, argument);
    }
    AgencyEntry* timer = findTimer(recordAt<const AgencyTimerKey>(argument));
    if (timer == nullptr) {
        return report(AgencyCode::noSuchTimerToReset, name, instance, argument);
    }
    if (timer == agency.firing) {
        // Keeps rearmOrEnd from overwriting the time set below or, for a single timer, from ending
        // it.
        agency.firingTouched = true;
    }
    // Kind and period stay as they were set; whether a periodic timer is aligned again depends on
    // the instance of this call.
    timer->remaining = armedTime(timer->kind, timer->period, instance);
    timer->heldToNextTick = isFiring();
    return kDone;
}

// A timer with `remaining` ticks falls due at the tick that many ticks on.
std::uint64_t agency_quietTicks(const AgencyTimerKey& besides) {
    if (agency.installed != -1 || listOf(kTimerList).state != -1) {
        return 0;
    }
    std::uint64_t quiet = std::numeric_limits<std::uint64_t>::max();
    for (const AgencyEntry* timer = listOf(kTimerList).first; timer != nullptr; timer = timer->next) {
        if (timer->handler == besides.handler && timer->instance == besides.instance &&
            timer->argument == besides.argument) {
            continue;
        }
        if (timer->remaining <= 1) {
            return 0;
        }
        // A timer with 5 ticks remaining fires at the fifth, so four pass quietly before it.
        quiet = std::min(quiet, static_cast<std::uint64_t>(timer->remaining - 1));
    }
    return quiet;
}

Result agency_tick(Instance instance, Argument) {
    if (const Result failure = checkTimerCall(instance); failure != kDone) {
        return failure;
    }
    InterruptLockHold hold;
    TimerReading reading{0, 0, kTakePendingTicks};
    if (const Result failure = readTimer(reading); failure != kDone) {
        return failure;
    }
    agency.tickCount = agency.tickCount >= kTickCountWrap ? 0 : agency.tickCount + 1;
    bool anyDue = false;
    // All timers are counted down before a handler runs, so a timer set by a handler does not lose
    // ticks that passed before it existed.
    for (AgencyEntry* timer = listOf(kTimerList).first; timer != nullptr; timer = timer->next) {
        timer->remaining -= static_cast<std::int32_t>(reading.ticks);
        anyDue = anyDue || timer->remaining <= 0;
    }
    if (!anyDue) {
        return kDone;
    }
    const Result fired = fireDueTimers();
    // A message timer that found no memory block stays due and fires at the
    // next tick; the shortage is normal operation and must not end the loop.
    return fired == AgencyCode::noBlockForMessage ? kGoesOnLater : fired;
}

}  // namespace kernel
