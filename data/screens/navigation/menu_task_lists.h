#pragma once
// The menus' task lists: for each of the 60 menus the objects it builds and
// takes down, with their conditions (menus 2, 32 and 33 share one list and
// its task states).

#include "screens/navigation/menu_definitions.h"

namespace romdata {

extern const screens::MenuTaskListTable kMenuTaskLists;

} // namespace romdata
