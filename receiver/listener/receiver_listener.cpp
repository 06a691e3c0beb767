/*
 * Supplies the listener base's default bodies and stops the build when the operation list no
 * longer has 202 rows.
 */
#include "receiver/listener/receiver_listener.h"

namespace receiver {

void CReceiverListener::GetUrgentSignals(UrgentSignals&, std::uint32_t) {}

void CReceiverListener::SetOwner(std::uintptr_t owner) { owner_ = owner; }

#define RECEIVER_LISTENER_COUNT(Return, Name, Arguments) +1
static_assert(0 RECEIVER_LISTENER_OPERATIONS(RECEIVER_LISTENER_COUNT) == 202);
#undef RECEIVER_LISTENER_COUNT

}  // namespace receiver
