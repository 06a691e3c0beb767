#pragma once
// The stored definitions of the 30 windows of the front panel, which the
// Window module installs, and of the 13 partitions that stack them.

#include <array>

#include "graphics/windows/window_definitions.h"

namespace romdata {

extern const std::array<graphics::WindowDefinition, graphics::kWindows> WindowDefinitions;
extern const std::array<graphics::PartitionDefinition, graphics::kPartitions> PartitionDefinitions;

}  // namespace romdata
