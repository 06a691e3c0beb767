// The event target of every Translator context: a framework message leaves
// the user interface as SIG_UI_EVENT for the receiver's event-loop process.

#include "extension/extension.h"
#include "kernel/core/memory_blocks.h"
#include "paramdb/store/ui_event.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kSendEventSignalName{"EXTENSIO", "Extension - sendEventSignal"};

ose::PROCESS eventProcess = ose::no_process;

}  // namespace

void extension_recordEventProcess(ose::PROCESS process) { eventProcess = process; }

// The message is taken whatever happens to it: answering a failure would
// leave its block to the caller, who has handed it on. Without a process
// to take it, it is dropped here and the loss is reported.
Result extension_sendEventSignal(Instance instance, Argument argument) {
    if (argument == kNoArgument || argument == 0) {
        return report(ExtensionCode::missingArgument, kSendEventSignalName, instance, argument);
    }
    const std::intptr_t message = recordAt<const std::intptr_t>(argument);
    if (eventProcess == ose::no_process) {
        ram_free(kWholeModule, message);
        report(ExtensionCode::noEventProcess, kSendEventSignalName, instance, argument);
        return kDone;
    }
    paramdb::sendUiEvent(eventProcess, message);
    return kDone;
}

}  // namespace extension
