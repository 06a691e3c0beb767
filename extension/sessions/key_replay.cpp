// A key that ended a pop-up or closed a menu is kept and replayed once the
// menu module has answered, through the key input queue, so that it takes
// effect on the screen that follows. It goes ahead of the keys waiting
// there: they were pressed after it, while the menu held the keys back,
// and reach the key automata after it, in the order they were pressed.
// Where keys faster than a person have filled the queue, the kept key is
// dropped as the flood's own keys are that find no room.

#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/sessions/sessions.h"
#include "kernel/core/call_message.h"
#include "kernel/core/interrupt_lock.h"
#include "kernel/core/queues.h"
#include "kernel/machines/automaton.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kStopMenuAnswerName{kExtensionSource, "Extension - stopMenuAnswer"};
constexpr OperationName kForwardKeyName{kExtensionSource, "Extension - forwardKey"};

constexpr Instance kKeyInputQueue = 3;
constexpr CallIdentifier kForwardKeyCall{kExtensionModule, 33};
constexpr std::uint8_t kCallKind = 0x81;
constexpr std::int16_t kStaticValue = -2;
constexpr std::uint16_t kWantedMenuElement = 0;
constexpr std::uint16_t kGrantedMenuElement = 1;

MemoryBlock makeForwardKeyMessage() {
    MemoryBlock block = staticBlock(kCallKind, kStaticValue);
    writeCall(block, 0, kForwardKeyCall, 0);
    return block;
}
MemoryBlock forwardKeyMessage = makeForwardKeyMessage();

bool holdsKey() { return extensionState().savedKeyEvent.keyCode != 0; }

// A page's climb asks the receiver for the screen above, and the receiver
// refuses a locked one: the state it reports is then not the one asked
// for, the page stays, and its key, played on it again, would climb again
// for ever. Such a key is dropped.
Result dropKeyOfRefusedClimb() {
    ExtensionState& state = extensionState();
    if (!state.savedKeyClimbs) return kDone;
    state.savedKeyClimbs = false;
    std::int16_t wanted = 0;
    std::int16_t granted = 0;
    if (const Result r = readElement(PAR_MENU_SELECTION, kWantedMenuElement, wanted); isFailure(r)) return r;
    if (const Result r = readElement(PAR_MENU_SELECTION, kGrantedMenuElement, granted); isFailure(r)) return r;
    if (wanted != granted) state.savedKeyEvent = {};
    return kDone;
}

Result freeKeyEntries(std::uint16_t& free) {
    QueueInquiry inquiry{};
    const Result asked = queue_inquiry(kKeyInputQueue, argumentOf(&inquiry));
    free = inquiry.freeEntries;
    return asked == kHandedBack ? kDone : asked;
}

// The lock keeps the key driver from taking the last entry between the
// look and the jam.
Result stopMenuAnswer() {
    if (const Result r = dropKeyOfRefusedClimb(); isFailure(r)) return r;
    if (!holdsKey()) return kDone;
    InterruptLockHold hold;
    std::uint16_t free = 0;
    if (const Result asked = freeKeyEntries(free); isFailure(asked)) return asked;
    if (free == 0) {
        extensionState().savedKeyEvent = {};
        return kDone;
    }
    QueueEntry entry = dataAddressOf(forwardKeyMessage);
    const Result posted = queue_jam(kKeyInputQueue, argumentOf(&entry));
    return isFailure(posted) ? posted : kDone;
}

// The key is replayed once: a later answer of another menu or transfer
// finds none saved. It is let go before it is fed, since the screen it
// reaches may keep it again for a replay of its own.
Result forwardKey() {
    if (!holdsKey()) return kDone;
    input::KeyEvent key = extensionState().savedKeyEvent;
    extensionState().savedKeyEvent = {};
    return automat_input(kSpecialInstance, argumentOf(&key));
}

}  // namespace

Result extension_stopMenuAnswer(Instance instance, Argument argument) {
    return report(stopMenuAnswer(), kStopMenuAnswerName, instance, argument);
}

Result extension_forwardKey(Instance instance, Argument argument) {
    return report(forwardKey(), kForwardKeyName, instance, argument);
}

}  // namespace extension
