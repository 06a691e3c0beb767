#pragma once
// The table of registered receiver listeners: the receiver application in
// slot 0 and one remote session per connected remote controller in the
// further slots. When a parameter changes, whoever changed it calls the
// same listener operation on every other entry, in ascending slot order,
// so that each listener sees the change once and the originator does not
// hear its own change back.
//
// The table changes only in the receiver object's process; it has no lock.

#include <array>
#include <cstdint>

#include "receiver/listener/receiver_listener.h"

namespace receiver {

inline constexpr std::uint32_t kListenerSlots = 11;
inline constexpr std::uint32_t kInitialListenerCapacity = 3;

struct ListenerTable {
    // Usable slots: 3 at start, 11 once the processor module reports its
    // expansion RAM; never lowered.
    std::uint32_t capacity;
    std::array<CReceiverListener*, kListenerSlots> slots;
    // One more than the highest slot filled and not yet trimmed; slots
    // from `used` on are never looked at.
    std::int32_t used;
};

// The one table of the receiver object.
ListenerTable& GetListenerTable();

// An iterator is the current slot index + 1; 0 means there is no further
// listener.
using ListenerIterator = std::uint32_t;

ListenerIterator FirstListener(const ListenerTable& table);
// Answers the listener the iterator points at and moves the iterator on.
CReceiverListener* NextListener(const ListenerTable& table, ListenerIterator& iterator);
ListenerIterator FirstListenerExcept(const ListenerTable& table, const CReceiverListener* excluded);
CReceiverListener* NextListenerExcept(const ListenerTable& table, ListenerIterator& iterator,
                                      const CReceiverListener* excluded);

// Calls `operation` with `arguments` on every listener of the table but
// `sender`, in slot order. The operations' answers are not looked at.
template <typename... Parameters, typename... Arguments>
void NotifyListenersExcept(const CReceiverListener* sender, void (CReceiverListener::*operation)(Parameters...),
                           Arguments&&... arguments) {
    const ListenerTable& table = GetListenerTable();
    for (ListenerIterator it = FirstListenerExcept(table, sender); it != 0;) {
        (NextListenerExcept(table, it, sender)->*operation)(arguments...);
    }
}

// The same on every listener of the table, the sender included.
template <typename... Parameters, typename... Arguments>
void NotifyAllListeners(void (CReceiverListener::*operation)(Parameters...), Arguments&&... arguments) {
    const ListenerTable& table = GetListenerTable();
    for (ListenerIterator it = FirstListener(table); it != 0;) (NextListener(table, it)->*operation)(arguments...);
}

// The same on every listener but the one in slot 0 (the receiver
// application), the sender included, in slot order, and then on the
// application.
template <typename... Parameters, typename... Arguments>
void NotifySessionsThenApplication(void (CReceiverListener::*operation)(Parameters...), Arguments&&... arguments) {
    const ListenerTable& table = GetListenerTable();
    CReceiverListener* application = table.slots[0];
    for (ListenerIterator it = FirstListenerExcept(table, application); it != 0;) {
        (NextListenerExcept(table, it, application)->*operation)(arguments...);
    }
    if (application != nullptr) (application->*operation)(arguments...);
}

}  // namespace receiver
