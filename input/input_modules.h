#pragma once
// The framework modules of texts, views, key input, editors and notices,
// entered in the module registry at start-up.

namespace input {

// Enters Textview (9), Text (12), Editor (23), Character (25), Numview (33)
// and Notice (37).
void registerInputModules();

}  // namespace input
