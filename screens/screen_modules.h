#pragma once
// The framework modules of the screen objects, entered in the module
// registry at start-up.

namespace screens {

// Enters Field (13), GROUPING (19), Softkey (21) and Menu (29).
void registerScreenModules();

}  // namespace screens
