#pragma once
// The receiver's side of the gallery's steps: a value set as the receiver
// sets it when a remote client asks (through the receiver object's setter,
// so that the receiver acts on it and the screens hear of it), or, for the
// values the receiver only reports (the go-to menu, the password's state,
// the link the receiver runs), stored and shown as its reports are.
//
// Runs in a process of the firmware; the work itself runs in the
// receiver's event-loop process.

#include <cstdint>

namespace gallery {

void setInReceiver(std::int16_t parameter, std::uint16_t element, std::int16_t value);

// The display given to the remote screen (off) or back (on).
void switchDisplay(bool on);

// Tunes the receiver; answers the frequency it was tuned to before (Hz).
std::uint32_t tuneReceiver(std::uint32_t hertz);

}  // namespace gallery
