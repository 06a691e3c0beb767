/*
 * Runs priority-ordered lists of actions over a range of changed items, including actions that
 * finish later or are triggered again while busy. Entries come from a pool that must be
 * initialised before a list is installed on it. A run hands the change from entry to entry; when a
 * handler goes on later, the run stops and an Agency work item calls action_recover to carry on
 * down the list. The running flag ties this together: changes that meet a running entry are kept
 * and merged, and its removal waits until its run ends.
 */
#include "kernel/machines/action_list.h"

#include <algorithm>

#include "kernel/core/agency.h"

namespace kernel {
namespace {

constexpr const char* kSource = "ACTION";
constexpr OperationName kInitName{kSource, "Action - Init"};
constexpr OperationName kInstallName{kSource, "Action - Install "};
constexpr OperationName kAddName{kSource, "Action - AddAction"};
constexpr OperationName kDeleteName{kSource, "Action - deleteAction"};
constexpr OperationName kRunName{kSource, "Action - RunActionList"};
constexpr OperationName kRecoverName{kSource, "Action - Recover"};

constexpr std::int16_t kReady = -1;
constexpr std::int16_t kInstalled = -1;

bool isRunning(const ActionEntry& entry) { return (entry.flags & ActionFlag::running) != 0; }

// The freeOrRemoved bit alone marks an entry in the pool; together with running it marks one
// deleted during its run and still linked.
bool isMarkedRemoved(const ActionEntry& entry) {
    constexpr std::uint8_t removed = ActionFlag::running | ActionFlag::freeOrRemoved;
    return (entry.flags & removed) == removed;
}

bool isSameAction(const ActionEntry& entry, const ActionRequest& request) {
    return entry.handler == request.handler && entry.instance == request.instance;
}

// A change that arrives while the entry's action runs or waits.
void keepChange(ActionEntry& entry, const ActionChange& change) {
    // The first change is stored as it is; only a later one reaching beyond it sets keptWidened,
    // which makes action_recover repeat the action.
    if ((entry.flags & ActionFlag::changeKept) == 0) {
        entry.kept = change;
        entry.flags |= ActionFlag::changeKept;
    } else if (action_mergeRange(entry.kept, change)) {
        entry.flags |= ActionFlag::keptWidened;
    }
}

// Merges the kept change into `change` and forgets it; answers whether that
// widened `change`.
bool takeKeptChange(ActionEntry& entry, ActionChange& change) {
    if ((entry.flags & ActionFlag::changeKept) == 0) {
        return false;
    }
    entry.flags &= static_cast<std::uint8_t>(~(ActionFlag::changeKept | ActionFlag::keptWidened));
    // After 4 items from 0, a kept change of 2 from 1 adds nothing and answers false, while 5 from
    // 2 widens the range to 7 from 0 and answers true.
    return action_mergeRange(change, entry.kept);
}

// Ends the entry's run; an entry deleted meanwhile leaves the list now.
void endRun(ActionEntry& entry) {
    // Read before the flags are cleared, because the mark needs the running bit. With that bit
    // gone, action_unlinkEntry frees the entry instead of deferring again.
    const bool removed = isMarkedRemoved(entry);
    entry.flags &= static_cast<std::uint8_t>(
        ~(ActionFlag::running | ActionFlag::changeKept | ActionFlag::keptWidened));
    if (removed) {
        action_unlinkEntry(entry.backLink);
    }
}

Result continueLater(ActionEntry& entry) {
    // The work item refers to the entry by address, so the entry has to stay marked running, and
    // thus out of the pool, until action_recover.
    AgencyWorkItem step{action_recover, kWholeModule, argumentOf(&entry), {}};
    if (agency_addList(kCurrentInstance, argumentOf(&step)) != kDone) {
        return ActionCode::continuationRefused;
    }
    return kGoesOnLater;
}

// Runs the actions from `entry` to the end of its list with `change`.
Result runFrom(ActionEntry* entry, ActionChange change) {
    while (entry != nullptr) {
        if (isRunning(*entry)) {
            // The action is busy in an outer call or waiting for action_recover. If that run
            // succeeds, it takes the kept change on to the entries behind, so this one stops here.
            keepChange(*entry, change);
            return kDone;
        }
        entry->flags |= ActionFlag::running;
        do {
            // The handler gets a copy, so its writes do not reach later actions.
            ActionChange copy = change;
            Result result = entry->handler(entry->instance, argumentOf(&copy));
            if (result == kGoesOnLater) {
                keepChange(*entry, change);
                result = continueLater(*entry);
            }
            if (isFailure(result)) {
                // Nothing will end this run any more. The entry must not
                // stay marked running: later changes would be kept for ever
                // and the actions behind it would never run again.
                endRun(*entry);
            }
            if (result == kGoesOnLater || isFailure(result)) {
                return result;
            }
        } while (takeKeptChange(*entry, change));
        // Read after the handler, which may have altered the list, and before endRun, which may
        // put the entry in the pool and overwrite its next pointer.
        ActionEntry* const next = entry->next;
        endRun(*entry);
        entry = next;
    }
    return kDone;
}

}  // namespace

Result action_init(ActionPool& pool, std::span<ActionEntry> entries) {
    pool.state = 0;
    if (entries.empty()) {
        return report(ActionCode::emptyPool, kInitName, kWholeModule, argumentOf(&pool));
    }
    pool.entries = entries;
    pool.entryCount = static_cast<std::int16_t>(entries.size());
    pool.freeHead = nullptr;
    // Going backwards leaves the first array entry at the head of the free list.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        *entry = ActionEntry{};
        entry->flags = ActionFlag::freeOrRemoved;
        entry->next = pool.freeHead;
        pool.freeHead = &*entry;
    }
    pool.state = kReady;
    return kDone;
}

Result action_install(ActionPool& pool, ActionList& list) {
    if (pool.state != kReady) {
        return report(ActionCode::poolNotReady, kInstallName, kWholeModule, argumentOf(&list));
    }
    list = ActionList{kInstalled, nullptr, &pool};
    return kDone;
}

bool action_isListEmpty(const ActionList& list) { return list.first == nullptr; }

// The ends are added in 32 bits, so 65,000 + 1,000 does not wrap. Separate ranges are joined
// across their gap: 2 items from 2 and 2 from 10 give 10 from 2.
bool action_mergeRange(ActionChange& range, const ActionChange& other) {
    const std::uint32_t start = std::min(range.first, other.first);
    const std::uint32_t end = std::max(std::uint32_t{range.first} + range.count,
                                       std::uint32_t{other.first} + other.count);
    const bool changed = start != range.first || end - start != range.count;
    range.first = static_cast<std::uint16_t>(start);
    range.count = static_cast<std::uint16_t>(end - start);
    return changed;
}

Result action_linkEntry(ActionList& list, ActionEntry** link, const ActionRequest& request) {
    ActionEntry* const entry = list.pool->freeHead;
    if (entry == nullptr) {
        return ActionCode::noFreeEntry;
    }
    list.pool->freeHead = entry->next;
    *entry = ActionEntry{};
    entry->handler = request.handler;
    entry->instance = request.instance;
    entry->priority = request.priority;
    entry->list = &list;
    entry->next = *link;
    *link = entry;
    // A follower awaiting removal is now reached through the new entry, so its backLink must move
    // along or endRun would unlink through the wrong pointer.
    if (entry->next != nullptr && isMarkedRemoved(*entry->next)) {
        entry->next->backLink = &entry->next;
    }
    return kDone;
}

void action_unlinkEntry(ActionEntry** link) {
    ActionEntry* const entry = *link;
    // A running entry stays linked because its run still needs the next pointer; endRun returns
    // here through backLink.
    if (isRunning(*entry)) {
        entry->flags |= ActionFlag::freeOrRemoved;
        entry->backLink = link;
        return;
    }
    *link = entry->next;
    if (*link != nullptr && isMarkedRemoved(**link)) {
        (*link)->backLink = link;
    }
    ActionPool& pool = *entry->list->pool;
    entry->flags = ActionFlag::freeOrRemoved;
    entry->next = pool.freeHead;
    pool.freeHead = entry;
}

Result action_addAction(ActionList& list, const ActionRequest& request) {
    if (list.state != kInstalled) {
        return report(ActionCode::listNotInstalled, kAddName, kWholeModule, argumentOf(&request));
    }
    ActionEntry** insertion = nullptr;
    ActionEntry** existing = nullptr;
    ActionEntry** link = &list.first;
    for (; *link != nullptr; link = &(*link)->next) {
        // Strictly greater, so equal priorities keep their order of adding: a new 5 in 3, 5, 9
        // goes before the 9.
        if (insertion == nullptr && (*link)->priority > request.priority) {
            insertion = link;
        }
        if (existing == nullptr && isSameAction(**link, request)) {
            existing = link;
        }
    }
    if (existing != nullptr) {
        ActionEntry& entry = **existing;
        if (insertion == nullptr) {
            if (isRunning(entry)) {
                entry.flags &= static_cast<std::uint8_t>(~ActionFlag::freeOrRemoved);
            }
            return kDone;
        }
        if (entry.priority <= request.priority) {
            return kDone;
        }
        // The action moves forward. The insertion link lies at or before the existing one, so it
        // stays valid after unlinking.
        action_unlinkEntry(existing);
    }
    const Result result = action_linkEntry(list, insertion != nullptr ? insertion : link, request);
    return report(result, kAddName, kWholeModule, argumentOf(&request));
}

Result action_deleteAction(ActionList& list, const ActionRequest& key) {
    if (list.state != kInstalled) {
        return report(ActionCode::listNotInstalled, kDeleteName, kWholeModule, argumentOf(&key));
    }
    for (ActionEntry** link = &list.first; *link != nullptr; link = &(*link)->next) {
        // When a running action was moved, its marked old entry and its replacement are both
        // linked; only the replacement may match.
        if (isSameAction(**link, key) && !isMarkedRemoved(**link)) {
            action_unlinkEntry(link);
            break;
        }
    }
    return kDone;
}

Result action_runActionList(ActionList& list, const ActionChange& change) {
    if (list.state != kInstalled) {
        return report(ActionCode::listNotInstalled, kRunName, kWholeModule, argumentOf(&change));
    }
    return report(runFrom(list.first, change), kRunName, kWholeModule, argumentOf(&change));
}

Result action_recover(Instance instance, Argument argument) {
    if (instance != kWholeModule) {
        return report(ActionCode::recoverBadInstance, kRecoverName, instance, argument);
    }
    ActionEntry& entry = recordAt<ActionEntry>(argument);
    if (!isRunning(entry)) {
        return report(ActionCode::recoverNotRunning, kRecoverName, instance, argument);
    }
    const ActionChange change = entry.kept;
    // The action repeats only if its kept range grew: deferred with 4 items from 0 and then met by
    // 5 from 2, it runs again with 7 from 0. This is settled before endRun, which may recycle the
    // entry.
    ActionEntry* from = (entry.flags & ActionFlag::keptWidened) != 0 ? &entry : entry.next;
    if (isMarkedRemoved(entry)) {
        from = entry.next;
    }
    endRun(entry);
    return report(runFrom(from, change), kRecoverName, instance, argument);
}

}  // namespace kernel
