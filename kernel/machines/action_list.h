#pragma once
// Action: ordered lists of the routines that want to hear when a screen
// parameter's value changes. The caller owns the memory: one pool of
// entries and one list per parameter. Running a list calls each action
// with the changed element range; an action may answer that it finishes
// later, and the run then goes on as a further step of the Agency macro in
// which the change happened.
//
// A change that arrives for an action that is still running (a change made
// from inside its own action, or while it waits for its own answer) is kept
// in its entry and merged with later ones; when the action ends, it runs
// once more if the kept changes widened its range.

#include <cstdint>
#include <span>

#include "kernel/core/framework_call.h"

namespace kernel {

// The elements of one screen parameter that changed. Two changes merge into
// the smallest range that covers both.
struct ActionChange {
    std::int16_t parameter;
    std::uint16_t first;
    std::uint16_t count;
};

struct ActionList;

struct ActionEntry {
    std::uint8_t flags;
    // The action: called with its instance and the address of a copy of
    // the change.
    Method handler;
    Instance instance;
    std::uint8_t priority;
    // The link that points to the entry, kept while it is marked removed.
    ActionEntry** backLink;
    ActionChange kept;
    ActionList* list;
    ActionEntry* next;  // nullptr at the end
};

// Entry flags.
namespace ActionFlag {
inline constexpr std::uint8_t running = 0x01;  // running, or waiting for its own answer
inline constexpr std::uint8_t freeOrRemoved = 0x02;  // alone: free; with running: removed while it runs
inline constexpr std::uint8_t changeKept = 0x08;
inline constexpr std::uint8_t keptWidened = 0x80;
}  // namespace ActionFlag

struct ActionPool {
    std::int16_t state;  // 0 not ready, -1 ready
    std::int16_t entryCount;
    ActionEntry* freeHead;
    std::span<ActionEntry> entries;
};

// Ascending order of priority; equal priorities in the order of adding.
struct ActionList {
    std::int16_t state;  // -1 installed
    ActionEntry* first;  // nullptr when empty
    ActionPool* pool;
};

// What addAction takes; deleteAction uses handler and instance as the key.
struct ActionRequest {
    Method handler;
    Instance instance;
    std::uint8_t priority;
};

namespace ActionCode {
enum : Result {
    emptyPool = 10400,
    poolNotReady = 10401,
    listNotInstalled = 10402,
    continuationRefused = 10404,
    recoverNotRunning = 10406,
    noFreeEntry = 10407,
    recoverBadInstance = 10408,
};
}

Result action_init(ActionPool& pool, std::span<ActionEntry> entries);
Result action_install(ActionPool& pool, ActionList& list);
bool action_isListEmpty(const ActionList& list);
Result action_addAction(ActionList& list, const ActionRequest& request);
Result action_deleteAction(ActionList& list, const ActionRequest& key);
// 0 all actions done, 4 the run goes on later from action_recover, or an
// error.
Result action_runActionList(ActionList& list, const ActionChange& change);
// The continuation step of a suspended run; a framework method so that the
// Agency can call it: instance -2, argument the address of the entry.
Result action_recover(Instance instance, Argument argument);

// Widens `range` to cover `other`; answers whether it changed.
bool action_mergeRange(ActionChange& range, const ActionChange& other);
Result action_linkEntry(ActionList& list, ActionEntry** link, const ActionRequest& request);
void action_unlinkEntry(ActionEntry** link);

}  // namespace kernel
