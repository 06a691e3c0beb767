#pragma once
// The stored definitions of the 35 editors, which the Editor installs.

#include <array>

#include "input/editing/editor_definitions.h"

namespace romdata {

extern const std::array<input::EditorDefinition, input::kEditors> kEditorDefinitions;

}  // namespace romdata
