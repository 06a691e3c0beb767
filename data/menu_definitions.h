#pragma once
// The menus' stored records: the menu tree of 60 definitions and the table
// of the menu shown for each menu state.

#include "screens/menu_definitions.h"

namespace screens {

extern const MenuDefinitionTable kMenuDefinitions;
extern const MenuStateTable kMenuStateTable;

}  // namespace screens
