#pragma once
// The stored definitions of the 24 level bars of the front panel, which the
// Bar module installs on the menus' windows.

#include "graphics/bars/bar_definitions.h"

namespace romdata {

extern const graphics::BarDefinitionTable BarDefinitions;

}  // namespace romdata
