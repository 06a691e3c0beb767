#pragma once
// The menus' stored records: the menu tree of 60 definitions and the table
// of the menu shown for each menu state.

#include "screens/navigation/menu_definitions.h"

namespace romdata {

extern const screens::MenuDefinitionTable kMenuDefinitions;
extern const screens::MenuStateTable kMenuStateTable;

} // namespace romdata
