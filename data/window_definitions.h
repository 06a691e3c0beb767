#pragma once
// The stored definitions of the 30 windows of the front panel, which the
// Window module installs.

#include <array>

#include "graphics/window_definitions.h"

namespace graphics {

extern const std::array<WindowDefinition, kWindows> WindowDefinitions;

}  // namespace graphics
