#pragma once
// The stored definitions of the 35 editors and the subclass instances they
// name, which the Editor installs.

#include <array>

#include "input/editing/editor_definitions.h"

namespace romdata {

extern const std::array<input::EditorSubclassInstance, input::kSubclassInstances> kEditorSubclassInstances;
extern const std::array<input::EditorDefinition, input::kEditors> kEditorDefinitions;

}  // namespace romdata
