#pragma once
// The start message of the receiver application: the user interface,
// once it has started, has SIG_APP_START posted to the application in
// slot 0 of the listener table, which then brings up the receiver.

namespace receiver {

// Posts SIG_APP_START to the application. Answers false, posting nothing,
// while no application is registered or it has no process to serve it, and
// when no signal buffer can be had.
bool SendAppStart();

}  // namespace receiver
