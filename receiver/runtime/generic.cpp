/*
 * Routes messages between kernel processes and the objects bound to them. Attach gives an object a
 * registry index, Post and Call stamp that index into the signal number, and DispatchSignal in the
 * receiving process uses it to find the object and run its handler. A non-zero answer means the
 * handler has taken the message over; on 0 the dispatcher disposes of it. Since a called message
 * is disposed of by sending it back, disposal is also what ends the wait in Call.
 */
#include "receiver/runtime/generic.h"

#include <algorithm>
#include <vector>

#include "platform/board/time_base.h"
#include "receiver/runtime/time_base.h"

namespace receiver {

namespace {

std::array<GenericRegistryEntry, kGenericRegistryEntries> registry{};
std::uint32_t attachedCount = 0;

constexpr ose::OSTIME kWaitWithoutEnd = 0x7FFFFFFF;
constexpr std::int32_t kNoTimeout = -1;
constexpr std::uint32_t kMillisecond = 1000;

// The disposal rule for a message held in `server`: a plain kernel signal
// is freed, a posted message deleted through its class, and a called one
// handed back to the process that waits for it. A called message that
// never left the serving process is still held by its caller, who called
// the handler directly. (The kernel stand-in names no sender for a buffer
// that was never sent.)
void disposeIn(ose::PROCESS server, CGenericMessage* message) {
    ose::Signal* signal = signalOf(message);
    if (objectIndexOf(message->signalNumber) == 0) {
        ose::free_buf(&signal);
        return;
    }
    if (message->synchronous == 0) {
        DeleteMessage(message);
        return;
    }
    const ose::PROCESS from = ose::sender(&signal);
    if (from == server || from == ose::no_process) return;
    // Cleared before the send, since the buffer belongs to the receiver afterwards; a later
    // disposal by the caller then deletes the message instead of returning it again.
    message->synchronous = 0;
    ose::send(&signal, from);
}

// Element 0 holds the count of the numbers that follow, as the kernel's receive calls expect: one
// awaited number gives {1, awaited}.
std::vector<ose::SIGSELECT> selectionOf(std::initializer_list<ose::SIGSELECT> numbers) {
    std::vector<ose::SIGSELECT> selection{static_cast<ose::SIGSELECT>(numbers.size())};
    selection.insert(selection.end(), numbers);
    return selection;
}

void addToSelection(std::vector<ose::SIGSELECT>& selection, ose::SIGSELECT number) {
    // A full list drops the number silently. In ReceiveTimeout this leaves room for the awaited
    // number and 29 urgent ones; messages with a dropped number are not received by that wait.
    if (selection[0] >= kMaximumReceiveSelection) return;
    selection.push_back(number);
    ++selection[0];
}

std::int32_t offerToProcessObjects(ose::PROCESS process, CGenericMessage* message) {
    for (std::size_t index = 1; index < kGenericRegistryEntries; ++index) {
        if (registry[index].object == nullptr || registry[index].owner != process) continue;
        // The message may already be gone after a non-zero answer. The base handler answers 1, so
        // an object that passes the message on to it is the last one asked.
        if (const std::int32_t answer = registry[index].object->HandleSignal(message); answer != 0) return answer;
    }
    return 0;
}

}  // namespace

CGeneric::CGeneric() {
    if (attachedCount == 0) registry.fill({nullptr, ose::no_process});
}

CGeneric::~CGeneric() { Detach(this); }

// Answers 1 although nothing was served, because a 0 would make DispatchSignal dispose of the
// message a second time.
std::int32_t CGeneric::HandleSignal(CGenericMessage* message) {
    Dispose(message);
    return 1;
}

void CGeneric::OnAttach(ose::PROCESS) {}

std::int32_t CGeneric::Post(CGenericMessage* message) {
    // Number 0xD0001 for the object at index 5 becomes 0x050D0001; an index stamped earlier is
    // overwritten.
    message->signalNumber = stampedWith(message->signalNumber, objectIndex_);
    if (ose::current_process() == ownerProcess_) return HandleSignal(message);
    message->synchronous = 0;
    ose::Signal* signal = signalOf(message);
    ose::send(&signal, ownerProcess_);
    return 1;
}

std::int32_t CGeneric::Call(CGenericMessage* message) {
    message->signalNumber = stampedWith(message->signalNumber, objectIndex_);
    message->synchronous = 1;
    if (ose::current_process() == ownerProcess_) return HandleSignal(message);
    // The buffer comes back under the number it was sent with, so the wait selects that number,
    // and from the owner process alone.
    const ose::SIGSELECT awaited[] = {1, message->signalNumber};
    ose::Signal* signal = signalOf(message);
    ose::send(&signal, ownerProcess_);
    do {
        signal = ose::receive_from(kWaitWithoutEnd, awaited, ownerProcess_);
    } while (signal == nullptr);
    return 1;
}

// Has to run in the owner process, because the kernel receive reads the calling process's queue.
// The selection is built once before the wait, so urgent numbers of objects attached meanwhile are
// not in it.
std::int32_t CGeneric::ReceiveTimeout(ose::SIGSELECT messageNumber, std::int32_t timeoutMs) {
    const ose::SIGSELECT awaited = stampedWith(messageNumber, objectIndex_);
    std::vector<ose::SIGSELECT> selection = selectionOf({awaited});
    for (std::size_t index = 0; index < kGenericRegistryEntries; ++index) {
        const GenericRegistryEntry& entry = registry[index];
        if (entry.object == nullptr || entry.owner != ownerProcess_) continue;
        UrgentSignals urgent{};
        entry.object->GetUrgentSignals(urgent, kMaximumUrgentSignals);
        const std::uint32_t count = std::min<std::uint32_t>(urgent.count, kMaximumUrgentSignals);
        for (std::uint32_t i = 0; i < count; ++i) {
            addToSelection(selection, stampedWith(urgent.numbers[i], static_cast<std::uint32_t>(index)));
        }
    }
    // Kept in microseconds: each urgent message served ends a receive a
    // fraction of a millisecond into it, and whole milliseconds counted per
    // receive would stretch the wait by all those fractions.
    std::uint64_t remainingUs = std::uint64_t{static_cast<std::uint32_t>(timeoutMs)} * kMillisecond;
    for (;;) {
        ose::Signal* signal = nullptr;
        if (timeoutMs == kNoTimeout) {
            signal = ose::receive(selection.data());
        } else {
            const std::uint64_t before = board::readTimeBase();
            // Rounded up so that the receive does not end early: 1500 microseconds left wait 2 ms.
            // Nothing left gives 0, which only polls.
            const auto remainingMs = static_cast<ose::OSTIME>((remainingUs + kMillisecond - 1) / kMillisecond);
            signal = ose::receive_w_tmo(remainingMs, selection.data());
            const std::uint64_t elapsedUs = ElapsedMicroseconds(board::readTimeBase() - before);
            remainingUs = elapsedUs < remainingUs ? remainingUs - elapsedUs : 0;
        }
        if (signal == nullptr) return 0;
        // Read before dispatching, because the handler may free the buffer or send it off.
        const bool isAwaited = signal->sig_no == awaited;
        DispatchSignal(signal);
        if (isAwaited) return 1;
    }
}

void CGeneric::GetUrgentSignals(UrgentSignals&, std::uint32_t) {}

std::int32_t CGeneric::DiscardPending(ose::SIGSELECT messageNumber) {
    const ose::SIGSELECT pending[] = {1, stampedWith(messageNumber, objectIndex_)};
    ose::Signal* signal = ose::receive_w_tmo(0, pending);
    if (signal == nullptr) return 0;
    // Disposed of by the rule rather than simply freed, so that a process waiting in Call for this
    // message is released.
    Dispose(messageOf(signal));
    return 1;
}

// An object has one owner and one entry: attached again (a module's mailbox
// at each start of the module), it leaves its old entry, which would
// otherwise stay taken for good and fill the registry.
void CGeneric::Attach(ose::PROCESS owner) {
    Detach(this);
    for (std::size_t index = 1; index < kGenericRegistryEntries; ++index) {
        if (registry[index].object != nullptr) continue;
        registry[index] = {this, owner};
        ownerProcess_ = owner;
        objectIndex_ = static_cast<std::uint32_t>(index);
        ++attachedCount;
        OnAttach(owner);
        return;
    }
}

ose::PROCESS CGeneric::StartProcess(std::size_t stackSize, ose::OSPRIORITY priority, CGeneric* object,
                                    const char* name) {
    const ose::PROCESS process = ose::create_process(
        ose::ProcessType::prioritized, name != nullptr ? name : kGenericProcessName, GenericProcessBody, stackSize,
        priority);
    // The process is not running yet, so the object is registered before the body can receive its
    // first message.
    if (object != nullptr) object->Attach(process);
    return process;
}

// The object must not be null, since null would match a free entry. Messages still queued under
// the index find no object in DispatchSignal while the entry stays free, and are disposed of
// there.
void CGeneric::Detach(CGeneric* object) {
    for (std::size_t index = 1; index < kGenericRegistryEntries; ++index) {
        if (registry[index].object != object) continue;
        registry[index] = {nullptr, ose::no_process};
        object->ownerProcess_ = ose::no_process;
        --attachedCount;
        return;
    }
}

void CGeneric::Dispose(CGenericMessage* message) const { disposeIn(ownerProcess_, message); }

std::int32_t DispatchSignal(ose::Signal* signal) {
    CGenericMessage* message = messageOf(signal);
    const std::uint32_t index = objectIndexOf(signal->sig_no);
    // The index has 8 bits and can reach 255, beyond the registry's 100 entries; such a message
    // counts as having no object.
    CGeneric* object = index < kGenericRegistryEntries ? registry[index].object : nullptr;
    std::int32_t answer = 0;
    if (index == 0) {
        answer = offerToProcessObjects(ose::current_process(), message);
    } else if (object != nullptr) {
        answer = object->HandleSignal(message);
    }
    if (answer == 0) disposeIn(ose::current_process(), message);
    return answer;
}

void GenericProcessBody() {
    for (;;) DispatchSignal(ose::receive(ose::any_signal));
}

const GenericRegistryEntry& GenericRegistryEntryAt(std::size_t index) { return registry.at(index); }

std::uint32_t AttachedObjectCount() { return attachedCount; }

}  // namespace receiver
