#pragma once
// The Extension (module 129): the receiver-specific part of the front-panel
// user interface. What is built so far is what the framework relies on:
// Init (which starts the beeper) and Install, the event target of every
// Translator context (extension_sendEventSignal, which passes messages to
// the receiver's event-loop process), and the targets of the front-panel
// driver's controller events and request answers. The other slots answer
// 13911 until their operations are built.

#include <cstdint>

#include "kernel/framework_call.h"
#include "kernel/module_registry.h"
#include "platform/ose/ose.h"

namespace extension {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kExtensionModule = 129;

namespace ExtensionCode {
enum : Result {
    unknownTarget = 13900,        // an answer instance that no request names
    missingArgument = 13907,
    unknownEvent = 13909,
    noEventProcess = 13910,       // no process takes the events: the message is dropped
    noOperation = 13911,          // a slot whose operation is not built yet
};
}

Result extension_init(Instance instance, Argument argument);
Result extension_install(Instance instance, Argument argument);
Result extension_error(Instance instance, Argument argument);
// Argument: the address of a variable holding a message's data address.
Result extension_sendEventSignal(Instance instance, Argument argument);
// Argument: a kernel::FrontpanelEventCall.
Result extension_receiveFplEvent(Instance instance, Argument argument);
// Instance: the answer instance of the request; argument: a
// kernel::FrontpanelAnswerCall.
Result extension_receiveFplAnswer(Instance instance, Argument argument);

// Records the receiver's event-loop process, to which the events go; the
// receiver's event-loop module calls it when it has created the process.
// ose::no_process: none.
void extension_recordEventProcess(ose::PROCESS process);

extern const kernel::ModuleDescriptor extensionDescriptor;

}  // namespace extension
