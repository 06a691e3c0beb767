#pragma once
// The receiver's event-loop module: a framework module that is not in the
// module registry; the start-up list calls its Init (step 32) and Install
// (step 36) through its descriptor. Install creates the process
// "enterusb_loopReceive", in which the parameter store serves every request
// of the front-panel interface and the receiver's objects get their
// messages, points the store's drains at the receiver side, and attaches
// the receiver application and then the current receiver object to the
// process.
//
// The module has one unit (instance -2 or 0); its methods follow the
// framework convention but report nothing: every failure is answered only.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "platform/ose/ose.h"

namespace receiver {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr const char* kEventLoopName = "enterusb_loopReceive";
inline constexpr std::size_t kEventLoopStack = 8000;
inline constexpr ose::OSPRIORITY kEventLoopPriority = 4;

namespace EventLoopCode {
enum : Result {
    initInstance = 31000,       // Init with an instance other than -2
    notInitialised = 31001,
    badUnit = 31002,            // instance neither -2 nor 0, or Install of an installed unit
    argumentNotNone = 31003,    // Install with an argument other than -1
    processNotCreated = 31004,
    noResultPointer = 31005,    // GetLoopProcess with argument -1
};
}

// Slot 0, called with (-2, any argument).
Result EventLoopInit(Instance instance, Argument argument);
// Slot 1, called with (-2 or 0, -1).
Result EventLoopInstall(Instance instance, Argument argument);
// Slot 2; argument: the address of an ose::PROCESS that receives the
// event-loop process (0 while the unit is not installed). Answers 1.
Result GetLoopProcess(Instance instance, Argument argument);
// Slot 3: stops and kills the event-loop process. Neither list calls it.
Result EventLoopRemove(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor eventLoopDescriptor;

}  // namespace receiver
