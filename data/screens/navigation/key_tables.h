#pragma once
// The key tables of the two key inputs: the key-code table that gives every
// key code its group and index, and the four keyboard layouts (0 and 1 the
// PC keyboards, 2 and 3 the one front-panel key grid).

#include "input/keys/key_event.h"

namespace romdata {

extern const input::KeyCodeTable kKeyCodeTable;
extern const input::KeyboardLayoutTable kKeyboardLayouts;

} // namespace romdata
