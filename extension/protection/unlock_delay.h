#pragma once
// The delay the lock box puts before the next password entry once wrong
// passwords have been typed: none after the first two, then one second,
// doubling with every further wrong password up to a minute. The right
// password sets the count back. The count lives in the battery-backed
// memory, beside the parameter store's areas, so that switching the
// receiver off and on does not set it back either.

#include <cstdint>

namespace extension {

// The count of wrong passwords typed since the last right one (0 when the
// memory holds no count of its own).
std::uint16_t wrongPasswords();
void noteWrongPassword();
void noteRightPassword();

// The delay before the next entry after `wrong` wrong passwords, in the
// framework's 10 ms ticks.
std::uint16_t unlockDelayTicks(std::uint16_t wrong);

}  // namespace extension
