#pragma once
// The receiver application as far as it is built: the object that takes
// the messages of index 0 in the event-loop process. Its start message
// SIG_APP_START comes once the user interface has started; the application
// then tells the operator, on standard output, that it has started.
// Creating its sub-objects and applying the stored settings to the
// hardware come with the application itself.

#include "platform/ose/ose.h"

namespace receiver {

inline constexpr ose::SIGSELECT SIG_APP_START = 0xD0001;

// Posts SIG_APP_START to the application. Answers false, posting nothing,
// while there is no event-loop process to serve it.
bool SendAppStart();

// Serves one message to the application, which takes it.
void HandleApplicationSignal(ose::Signal** signal);

}  // namespace receiver
