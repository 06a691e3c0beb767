#pragma once
// The receiver's event-loop process for the whole-program tests.

#include "receiver/startup/in_receiver_loop.h"

namespace programs::testing {

using receiver::InReceiverLoop;

}  // namespace programs::testing
