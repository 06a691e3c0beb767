/*
 * Moves a request block between processes as a signal: one function allocates, fills and sends it,
 * the other passes its contents to the store and frees it.
 */
#include "paramdb/store/ui_event.h"

#include "paramdb/store/userbase.h"

namespace paramdb {

void sendUiEvent(ose::PROCESS eventLoop, std::intptr_t request) {
    auto* event = ose::alloc_record<UiEventSignal>(SIG_UI_EVENT);
    event->instance = kernel::kSpecialInstance;
    event->value = request;
    auto* signal = reinterpret_cast<ose::Signal*>(event);
    ose::send(&signal, eventLoop);
}

kernel::Result userbase_serveUiEvent(ose::Signal** signal) {
    const auto* event = reinterpret_cast<const UiEventSignal*>(*signal);
    const kernel::Result answer = userbase_receiveProtocol(event->instance, event->value);
    // The event pointer refers to this same buffer, so its fields must be read before the free.
    ose::free_buf(signal);
    return answer;
}

}  // namespace paramdb
