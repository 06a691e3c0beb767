// The fields' blink timer and the toggle it calls.

#include "kernel/core/agency.h"
#include "kernel/core/call_message.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "screens/fields/field.h"
#include "screens/fields/field_state.h"

namespace screens {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = FieldCode;

constexpr OperationName kRegisterAgencyName{kFieldSource, "Field - RegisterAgency"};
constexpr OperationName kToggleName{kFieldSource, "Field - Toggle"};

// The toggle call that the timer posts at every expiry: a static message,
// never freed, so the timer posts it as it stands.
MemoryBlock& toggleMessage() {
    static MemoryBlock block = [] {
        MemoryBlock message = staticBlock(kFieldModule, kWholeModule);
        writeCall(message, 0, {kFieldModule, kFieldToggle}, kWholeModule);
        return message;
    }();
    return block;
}

Result registerAgency(Instance instance) {
    if (fieldModule().ready != kModuleReady) return Code::notInitialised;
    if (instance != kWholeModule) return Code::initInstance;
    AgencyTimerRequest timer{kBlinkPeriod, TimerKind::periodicCall, queue_post, kBlinkQueue,
                             dataAddressOf(toggleMessage())};
    return agency_setTime(kTimerList, argumentOf(&timer));
}

Result toggle(Instance instance, Argument argument) {
    FieldModule& m = fieldModule();
    if (m.ready != kModuleReady) return Code::notInitialised;
    if (instance != kWholeModule) return Code::initInstance;
    if (argument != kNoArgument) return Code::argumentGiven;
    m.blinkPhase ^= 1;
    m.currentField = kNoCurrentField;
    return kDone;
}

}  // namespace

Result field_registerAgency(Instance instance, Argument argument) {
    return report(registerAgency(instance), kRegisterAgencyName, instance, argument);
}

Result field_toggle(Instance instance, Argument argument) {
    return report(toggle(instance, argument), kToggleName, instance, argument);
}

}  // namespace screens
