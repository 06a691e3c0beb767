#pragma once
// The stored definitions of the 35 editors, which the Editor installs.

#include <array>

#include "input/editor_definitions.h"

namespace input {

extern const std::array<EditorDefinition, kEditors> kEditorDefinitions;

}  // namespace input
