#pragma once
// The settings of the remote-control interfaces are edited as copies in
// interface-only screen parameters (253 to 265). When the operator leaves
// the menu that edits them, or asks to apply them, the copies are compared
// with the stored settings; when any differ the menu "APPLY CHANGES?"
// (menu 57) asks whether to apply them. Applying copies the changed ones
// into the stored settings and transfers them to the parameter store.

#include <cstdint>

#include "kernel/core/framework_call.h"

namespace extension {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

namespace ApplyCode {
enum : Result { tooManyElements = 13901 };
}

// Argument: a 21-byte argument block whose first word is the control: 0
// when the menu is left (which goes up at once when nothing changed), any
// other value to ask in every case.
Result extension_startApplyWarning(Instance instance, Argument argument);
// Argument: a 21-byte argument block whose first word is the answer: 0
// discards the edited copies, any other value applies them.
Result extension_stopApplyWarning(Instance instance, Argument argument);

// One edited copy and the stored setting it edits, `count` 16-bit elements
// from `first` on; a count of 5 or more fails with 13901.
// Answers 0 when they are equal, 1 when they differ.
Result extension_compareSettings(std::int16_t edited, std::int16_t stored, std::uint16_t first, std::uint16_t count);
// Places the edited values into the stored setting, updates and transfers
// them when they differ; answers 0 also when they were equal.
Result extension_copySettings(std::int16_t edited, std::int16_t stored, std::uint16_t first, std::uint16_t count);

}  // namespace extension
