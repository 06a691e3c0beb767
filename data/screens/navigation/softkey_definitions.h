#pragma once
// The softkeys' stored records: the 105 definitions and the 18 operations
// they name, which the Softkey module installs.

#include <array>

#include "screens/navigation/softkey_definitions.h"

namespace romdata {

extern const screens::SoftkeyDefinitionTable kSoftkeyDefinitions;
extern const std::array<screens::SoftkeyOperation, 18> &kSoftkeyOperations;

} // namespace romdata
