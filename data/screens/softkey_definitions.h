#pragma once
// The softkeys' stored records: the 105 definitions and the operations they
// name, which the Softkey module installs.

#include "screens/navigation/softkey_definitions.h"

namespace romdata {

extern const screens::SoftkeyDefinitionTable kSoftkeyDefinitions;

}  // namespace romdata
