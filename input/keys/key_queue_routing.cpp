// Character: routing an input's key entries between its standard and its
// auxiliary queue while a notice holds the keys. Each operation runs under
// the interrupt lock, so that no entry can be posted between taking an
// input's entries out of a queue and posting the kept ones again.

#include <cstring>

#include "input/keys/character_state.h"
#include "kernel/core/call_message.h"
#include "kernel/core/interrupt_lock.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "kernel/drivers/frontpanel_driver.h"

namespace input {
namespace keys {
namespace {

using namespace kernel;
namespace Code = CharacterCode;

constexpr OperationName kSwitchToAuxiliaryName{kSource, "Character - SwitchToAuxiliaryInput"};
constexpr OperationName kDeleteAuxName{kSource, "Character - DeleteAuxQueueEntries"};
constexpr OperationName kSwitchToStandardName{kSource, "Character - SwitchToStandardInput"};

constexpr CallIdentifier kReceiveProtocol{kCharacterModule, 17};

// The entries that survive a switch: both forms of key 453.
constexpr FrontpanelInputCall kKeptEntries[] = {{279, kRawPanelCodeEntry}, {453, kKeyCodeEntry}};

// The owner that the message blocks of an input's entries carry.
QueueOwnerSearch ownerOf(Instance number) {
    const CharacterInputDefinition& input = definitionOf(number);
    if (hasDriver(input)) return {kFrontpanelDriver, input.driverInstance, kNoEntryFound};
    return {kCharacterModule, static_cast<std::int16_t>(input.inputNumber), kNoEntryFound};
}

bool isKept(QueueEntry entry) {
    const MemoryBlock& block = blockOf(entry);
    const CallMessage& call = callMessageAt(entry);
    if (block.length < kCallArgumentOffset + sizeof(FrontpanelInputCall) || !(call.callIdentifier == kReceiveProtocol)) {
        return false;
    }
    FrontpanelInputCall carried{};
    std::memcpy(&carried, call.argument, sizeof carried);
    for (const FrontpanelInputCall& kept : kKeptEntries) {
        if (carried.value == kept.value && carried.kind == kept.kind) return true;
    }
    return false;
}

// Takes the input's next entry out of `queue`: answers 1 with the entry,
// 0 when none is left, or the failure.
Result takeEntry(Instance queue, Instance number, QueueEntry& entry) {
    QueueOwnerSearch search = ownerOf(number);
    const Result result = queue_deleteEntry(queue, argumentOf(&search));
    if (result != kDone && result != kHandedBack) return Code::deleteFailed;
    entry = search.found;
    return result;
}

Result freeEntry(QueueEntry entry) {
    return isFailure(ram_free(kWholeModule, entry)) ? Result{Code::freeFailed} : kDone;
}

// Drops every entry of the input that waits in `queue`; with `keepTo`, the
// kept keys are moved into that queue instead (and dropped when it refuses).
Result takeEntries(Instance queue, Instance number, Instance keepTo = kNone) {
    QueueEntry entry = kNoEntryFound;
    for (;;) {
        const Result taken = takeEntry(queue, number, entry);
        if (taken != kHandedBack) return taken;
        if (keepTo != kNone && isKept(entry) && !isFailure(queue_post(keepTo, argumentOf(&entry)))) continue;
        if (const Result freed = freeEntry(entry); freed != kDone) return freed;
    }
}

// Points the input at `to`; the entries it left in `from` follow as far as
// they are kept keys.
Result switchInput(Instance number, Instance from, Instance to) {
    const CharacterInputDefinition& input = definitionOf(number);
    if (hasDriver(input)) {
        if (const Result pointed = setDriverKeyQueue(input, to); isFailure(pointed)) return pointed;
    } else {
        inputState(number).currentQueue = to;
    }
    if (const Result dropped = takeEntries(to, number); dropped != kDone) return dropped;
    return takeEntries(from, number, to);
}

Result switchToAuxiliary(Instance number) {
    const CharacterInputDefinition& input = definitionOf(number);
    return switchInput(number, input.standardQueue, input.auxiliaryQueue);
}

Result switchToStandard(Instance number) {
    const CharacterInputDefinition& input = definitionOf(number);
    return switchInput(number, input.auxiliaryQueue, input.standardQueue);
}

Result deleteEntries(Instance number) {
    const CharacterInputDefinition& input = definitionOf(number);
    if (const Result dropped = takeEntries(input.auxiliaryQueue, number); dropped != kDone) return dropped;
    return takeEntries(input.standardQueue, number);
}

template <typename Operation>
Result routeUnderLock(Instance instance, Operation operation) {
    InterruptLockHold hold;
    return forInputs(instance, operation);
}

}  // namespace
}  // namespace keys

kernel::Result character_switchToAuxiliaryInput(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(keys::routeUnderLock(instance, keys::switchToAuxiliary), keys::kSwitchToAuxiliaryName,
                          instance, argument);
}

kernel::Result character_deleteAuxQueueEntries(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(keys::routeUnderLock(instance, keys::deleteEntries), keys::kDeleteAuxName, instance,
                          argument);
}

kernel::Result character_switchToStandardInput(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(keys::routeUnderLock(instance, keys::switchToStandard), keys::kSwitchToStandardName,
                          instance, argument);
}

}  // namespace input
