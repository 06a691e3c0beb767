#pragma once
// The password that locks the front panel. The operator sets or changes it
// in menu 32 and deletes it in menu 33; while it is set, the lock box
// (menu 2) asks for it at start-up and opens the panel for the right one.
// Each entry is a session of text editor 32 on screen parameter 245;
// screen parameter 246 holds what the entry asks for (0 the password that
// unlocks, 1 the old one, 2 a new one, 3 the new one again). The password
// itself is a receiver parameter, PAR_PASSWORD, set only by the operator.

#include <cstdint>
#include <string_view>

#include "kernel/core/framework_call.h"

namespace extension {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

// Argument: the ControlArgument of the menu whose task list holds the
// call; its owner is the menu the entry runs in. Control 0 starts the
// entry, any other control does nothing.
Result extension_controlStartPasswordEditor(Instance instance, Argument argument);
// Argument: the key record of the key that ends an entry, its key code as
// first word (320 ENTER, 321 ESC, which the lock box ignores).
Result extension_inputKeyPwEditor(Instance instance, Argument argument);

// Whether a key now is one of the password's: while the lock box or a
// box that sets or deletes the password is up (or hidden under another
// screen), or the password's entry editor runs.
bool passwordKeys();

// The box of the entry that sets or deletes the password while one is up
// (menu 32 or 33), else kernel::kNone; the lock box is none of them.
std::int16_t passwordBoxUp();

namespace PasswordCode {
enum : Result {
    nothingToUnlock = 8000,  // the lock box while no password is set
    noDigits = 30001,
    tooLarge = 30002,
};
}

// A typed entry as a number: an empty text is 0; otherwise an optional
// sign, then the digits up to the first character that is not one.
struct TypedNumber {
    Result result;  // 0, PasswordCode::noDigits or PasswordCode::tooLarge
    std::int32_t value;
};
TypedNumber readTypedNumber(std::string_view text);

}  // namespace extension
