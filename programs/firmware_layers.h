#pragma once
// What the firmware is made of above the kernel: the framework modules of
// every upper layer, the stored call sequences, the receiver's event-loop
// module, how to tell that the parameter store runs, and the receiver
// side's part of the start process. The firmware program and the tests
// that boot it take the same layers and the same static processes.

#include "kernel/startup/system_startup.h"
#include "platform/ose/ose.h"

namespace programs {

kernel::FirmwareLayers firmwareLayers();

// Creates and starts the static processes: "emergency_process", which
// waits for the kernel to find a signal pool exhausted, and the start
// process "example" with `startProcess` as its body.
void StartStaticProcesses(const ose::ProcessEntry& startProcess);

}  // namespace programs
