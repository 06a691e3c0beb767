#pragma once
// The machine that carries every session of the 35 editors.

#include "input/editing/editor_machine.h"

namespace romdata {

extern const input::EditorMachineData kEditorMachine;

}  // namespace romdata
