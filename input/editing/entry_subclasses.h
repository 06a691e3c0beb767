#pragma once
// The Editor's two subclasses: number entry (digits, sign, point, exponent,
// unit, and stepping with the knob and the step keys) and text entry
// (characters, new lines, and rolling a character through an alphabet).
// The Editor serves every instance of a kind with its descriptor.

#include "input/editing/editor_subclass.h"
#include "kernel/machines/state_machine.h"

namespace input {

extern const EditorSubclassDescriptor numberEntryDescriptor;
extern const EditorSubclassDescriptor textEntryDescriptor;

// A number entry session's step parameter changed: the record takes its
// new value as the step from the next step on. Nothing for another
// parameter or a session without a step parameter.
kernel::Result number_entry_refreshStep(EditRecord& record, std::int16_t parameter);

// The subclasses' machines, as their Init checks them.
const kernel::StateTable& numberEntryMachineTable();
const kernel::StateTable& textEntryMachineTable();

}  // namespace input
