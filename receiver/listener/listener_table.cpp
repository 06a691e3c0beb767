/*
 * Walks the listener slots in ascending order, passing over empty slots and one excluded listener.
 * A First function finds the starting iterator, and each Next call answers one listener and moves
 * on, until the iterator is 0.
 */
#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

ListenerTable table{kInitialListenerCapacity, {}, 0};

// The index + 1 of the first filled slot from `from` on whose listener is
// not `excluded`; 0 when there is none below `used`.
ListenerIterator findFrom(const ListenerTable& listeners, std::int32_t from, const CReceiverListener* excluded) {
    for (std::int32_t i = from; i < listeners.used; ++i) {
        const CReceiverListener* listener = listeners.slots[static_cast<std::size_t>(i)];
        if (listener != nullptr && listener != excluded) return static_cast<ListenerIterator>(i) + 1;
    }
    return 0;
}

CReceiverListener* takeAndAdvance(const ListenerTable& listeners, ListenerIterator& iterator,
                                  const CReceiverListener* excluded) {
    CReceiverListener* listener = listeners.slots[iterator - 1];
    // The iterator is the current index + 1, so it is also the index to search from: 1 stands for
    // slot 0 and continues at slot 1. It must not be 0 on entry. The next slot is chosen before
    // the caller uses this listener, so an operation must not empty that slot during the walk.
    iterator = findFrom(listeners, static_cast<std::int32_t>(iterator), excluded);
    return listener;
}

}  // namespace

ListenerTable& GetListenerTable() { return table; }

ListenerIterator FirstListener(const ListenerTable& listeners) { return findFrom(listeners, 0, nullptr); }

CReceiverListener* NextListener(const ListenerTable& listeners, ListenerIterator& iterator) {
    return takeAndAdvance(listeners, iterator, nullptr);
}

ListenerIterator FirstListenerExcept(const ListenerTable& listeners, const CReceiverListener* excluded) {
    return findFrom(listeners, 0, excluded);
}

CReceiverListener* NextListenerExcept(const ListenerTable& listeners, ListenerIterator& iterator,
                                      const CReceiverListener* excluded) {
    return takeAndAdvance(listeners, iterator, excluded);
}

}  // namespace receiver
