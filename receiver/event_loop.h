#pragma once
// The receiver's event-loop process: the process in which the parameter
// store serves the requests of the front-panel interface. For now it serves
// nothing else.

#include "platform/ose/ose.h"

namespace receiver {

inline constexpr const char* kEventLoopName = "enterusb_loopReceive";
inline constexpr ose::OSPRIORITY kEventLoopPriority = 4;

// Creates and starts the event-loop process and tells the Extension where
// the interface's events go. Called by the start process, before the
// start-up list installs Userbase.
void startEventLoop();

}  // namespace receiver
