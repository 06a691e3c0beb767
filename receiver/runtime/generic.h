#pragma once
// Active objects: every component of the receiver side that owns state and
// receives messages derives from CGeneric and is bound to one kernel
// process, its owner, which is the only process that touches its state.
// One registry for the whole system maps an object index (1 to 99) to the
// object and its owner; a message names its object by that index in the
// top 8 bits of its signal number, so that one receive loop per process
// serves all the objects of that process.
//
// Other processes reach an object only by message: Post hands it over and
// goes on, Call waits until the object's process has served it and handed
// it back. Posting or calling from the owner process itself runs the
// handler at once, on the caller's stack.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/ose/ose.h"
#include "receiver/runtime/generic_message.h"

namespace receiver {

class CGeneric;

inline constexpr std::size_t kGenericRegistryEntries = 100;  // entry 0 is never used
inline constexpr std::size_t kMaximumUrgentSignals = 5;
inline constexpr std::size_t kMaximumReceiveSelection = 30;
inline constexpr const char* kGenericProcessName = "Generic";

struct GenericRegistryEntry {
    CGeneric* object;
    ose::PROCESS owner;
};

// The message numbers (low 24 bits) an object still serves while another
// object of its process waits in ReceiveTimeout.
struct UrgentSignals {
    std::uint32_t count;
    std::array<ose::SIGSELECT, kMaximumUrgentSignals> numbers;
};

class CGeneric {
public:
    // Constructing does not attach. The first object constructed while no
    // object is attached clears the registry.
    CGeneric();
    // Detaches the object.
    virtual ~CGeneric();
    CGeneric(const CGeneric&) = delete;
    CGeneric& operator=(const CGeneric&) = delete;

    // Serves one message addressed to the object; answers non-zero when
    // the message was taken. The base serves nothing and disposes of the
    // message: derived handlers serve what they know and pass every
    // message on to it.
    virtual std::int32_t HandleSignal(CGenericMessage* message);
    // Called once the object is in the registry with its owner and index.
    virtual void OnAttach(ose::PROCESS owner);
    // Hands the message to the object without waiting. From the owner
    // process the handler runs at once and its answer is returned;
    // otherwise the message is sent to the owner process and 1 returned.
    virtual std::int32_t Post(CGenericMessage* message);
    // Hands the message to the object and waits, without time limit, until
    // it has been served and has come back; the caller then owns it again,
    // reads its results and deletes it. Answers the handler's answer when
    // called in the owner process, 1 otherwise.
    virtual std::int32_t Call(CGenericMessage* message);
    // Waits up to `timeoutMs` milliseconds (-1: without limit) for the
    // object's message `messageNumber`, serving meanwhile, in the order
    // they come, the urgent messages of every object of the process.
    // Answers 1 when the awaited message has been served, 0 at the time-out.
    virtual std::int32_t ReceiveTimeout(ose::SIGSELECT messageNumber, std::int32_t timeoutMs);
    // Adds up to `maximum` urgent message numbers to the list; the base
    // adds none.
    virtual void GetUrgentSignals(UrgentSignals& list, std::uint32_t maximum);
    // Disposes of one queued message `messageNumber` of the object, if
    // there is one; answers 1 when there was, 0 otherwise.
    virtual std::int32_t DiscardPending(ose::SIGSELECT messageNumber);

    // Enters the object in the first free registry entry with `owner` as
    // its process. With all 99 entries taken the object stays unattached.
    void Attach(ose::PROCESS owner);
    // Creates, without starting it, a process whose body serves its
    // objects' messages, and attaches `object` to it when one is given.
    static ose::PROCESS StartProcess(std::size_t stackSize, ose::OSPRIORITY priority, CGeneric* object,
                                     const char* name);
    // Clears the object's registry entry and its owner process, so that
    // nothing is posted to it any more; an object that is not registered
    // changes nothing.
    static void Detach(CGeneric* object);

    ose::PROCESS OwnerProcess() const { return ownerProcess_; }
    std::uint32_t ObjectIndex() const { return objectIndex_; }

protected:
    // The disposal rule for a message the object's handler holds.
    void Dispose(CGenericMessage* message) const;

private:
    ose::PROCESS ownerProcess_ = ose::no_process;
    std::uint32_t objectIndex_ = 0;
};

// Routes one received message to its object by the index in its signal
// number; a message of index 0 is offered to the objects of the calling
// process in index order until one takes it. A message that no object
// takes is disposed of: freed, deleted, or handed back to a sender that
// waits for it. Answers the handler's answer, 0 when no object took it.
std::int32_t DispatchSignal(ose::Signal* signal);

// The body of the processes of StartProcess: serves every signal.
[[noreturn]] void GenericProcessBody();

// The registry, for reading.
const GenericRegistryEntry& GenericRegistryEntryAt(std::size_t index);
std::uint32_t AttachedObjectCount();

}  // namespace receiver
