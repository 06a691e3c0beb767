#pragma once
// The machine that every softkey runs, and the display code its label takes
// for each input and starting state.

#include "screens/navigation/softkey_definitions.h"

namespace romdata {

extern const screens::SoftkeyMachineData kSoftkeyMachine;
extern const screens::SoftkeyDisplayTable kSoftkeyDisplayTable;

} // namespace romdata
