#pragma once
// The number entry subclass's machine and the table that turns a key event
// into one of its causes.

#include <array>

#include "input/editing/subclass_machines.h"

namespace romdata {

extern const input::NumberMachineData kNumberEntryMachine;
extern const std::array<input::EditCauseRule, 28> kNumberEntryCauses;

}  // namespace romdata
