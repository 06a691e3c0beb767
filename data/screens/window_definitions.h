#pragma once
// The stored definitions of the 30 windows of the front panel, which the
// Window module installs.

#include <array>

#include "graphics/windows/window_definitions.h"

namespace romdata {

extern const std::array<graphics::WindowDefinition, graphics::kWindows> WindowDefinitions;

}  // namespace romdata
