#pragma once
// The receiver side's part of the start process, as far as it is built:
// the internal timer service on the processor's RISC timers, the two
// bandwidth tables published, and the one receiver object made current
// with the receiver application in slot 0 of its listener table. The
// event-loop module's install then attaches both to the receiver's
// process.

#include "platform/board/register_space.h"
#include "receiver/device/device.h"

namespace receiver {

// The one receiver object, built after the receiver application.
CDevice& TheDevice();

// `processorBus` holds the processor's internal registers at 0xF0000000
// and must outlive the firmware's run.
void StartReceiverSide(board::RegisterSpace& processorBus);

}  // namespace receiver
