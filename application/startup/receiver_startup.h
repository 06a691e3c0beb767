#pragma once
// The receiver side's part of the start process, after the kernel has
// attached the non-volatile memory and before BswProcess is created: the
// power-fail marker read and kept, the power-fail interrupt process, the
// board start-up (with the internal timer service and the bandwidth
// tables), the module registry attached to the application and published,
// the receiver object made current with the application in slot 0 of its
// listener table, and both given their references. The event-loop module,
// installed later by the user interface's start-up, attaches the
// application and the receiver object to their process.

#include "platform/board/bus/register_space.h"

namespace application {

// `processorBus` holds the processor's internal registers at 0xF0000000
// and must outlive the firmware's run.
void StartReceiverSide(board::RegisterSpace& processorBus);

}  // namespace application
