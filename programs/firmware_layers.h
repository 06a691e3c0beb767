#pragma once
// What the firmware is made of above the kernel: the framework modules of
// every upper layer, the stored call sequences, the receiver's event-loop
// module and how to tell that the parameter store runs. The firmware
// program and the tests that boot it take the same layers.

#include "kernel/startup/system_startup.h"

namespace programs {

kernel::FirmwareLayers firmwareLayers();

}  // namespace programs
