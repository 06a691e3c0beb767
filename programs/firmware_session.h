#pragma once
// The whole firmware booted in this process on the simulated board with
// the default rack, in fast virtual time, for host tools that want to look
// at or drive its user interface: `work` runs in a process of the firmware
// once the parameter store runs, and the firmware is stopped when it
// returns. Its non-volatile memory lives in a temporary file, removed
// afterwards.

#include <functional>

namespace programs {

void RunInBootedFirmware(const std::function<void()>& work);

}  // namespace programs
