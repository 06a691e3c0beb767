#pragma once
// The framework modules of key input and notices, entered in the module
// registry at start-up.

namespace input {

// Enters Character (25) and Notice (37).
void registerInputModules();

}  // namespace input
