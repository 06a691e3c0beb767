#pragma once
// SIG_UI_EVENT: the signal that carries a framework message from the user
// interface to the receiver's event-loop process, which owns the message's
// memory block from then on.

#include <cstdint>

#include "platform/ose/ose.h"

namespace extension {

inline constexpr ose::SIGSELECT SIG_UI_EVENT = 1;
inline constexpr std::int16_t kUiEventInstance = -4;

struct UiEventSignal {
    ose::SIGSELECT sigNo;  // SIG_UI_EVENT
    std::int16_t instance;  // kUiEventInstance
    std::intptr_t value;    // the data address of the message's memory block
};

}  // namespace extension
