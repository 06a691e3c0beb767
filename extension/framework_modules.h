#pragma once
// The framework modules of the layers above the kernel. The Extension is
// the topmost of them, so the list of all upper-layer modules lives here;
// the firmware's start process enters them before the start-up list runs.

namespace extension {

// Enters the upper layers' modules in the module registry: the parameter
// store (Parameter, Unit, Protection, Userbase, Prcsim and the Nonvolatile
// driver), the graphics modules and the display driver, the screen
// objects, the texts, views, key input, editors and notices, and the
// Extension (129).
void registerFrameworkModules();

}  // namespace extension
