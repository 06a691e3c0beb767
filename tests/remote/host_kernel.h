#pragma once
// A kernel for tests that run a session's active objects on the test's own
// thread: messages are real signal buffers, and an object attached to the
// host serves what is posted or called to it at once, in the caller.

#include "platform/ose/ose_host.h"
#include "receiver/runtime/generic.h"

namespace remote::testing {

struct HostKernel {
    ose::host::Kernel kernel;
};

inline void attachToHost(receiver::CGeneric& object) { object.Attach(ose::no_process); }

}  // namespace remote::testing
