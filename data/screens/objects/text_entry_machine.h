#pragma once
// The text entry subclass's machine and the table that turns a key event
// into one of its causes.

#include <array>

#include "input/editing/subclass_machines.h"

namespace romdata {

extern const input::TextMachineData kTextEntryMachine;
extern const std::array<input::EditCauseRule, 20> kTextEntryCauses;

}  // namespace romdata
