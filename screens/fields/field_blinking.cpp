// The module-wide drawing methods: the blink timer and the toggle it
// posts, and the display event that redraws the fields that follow their
// parameters only at display events.

#include "kernel/core/agency.h"
#include "kernel/core/call_message.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "screens/fields/field_state.h"

namespace screens {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = FieldCode;

constexpr OperationName kRegisterAgencyName{kFieldSource, "Field - RegisterAgency"};
constexpr OperationName kToggleName{kFieldSource, "Field - Toggle"};
constexpr OperationName kDisplayEventName{kFieldSource, "Field - DisplayEvent"};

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

Result enterModuleWide(Instance instance, Argument argument, bool argumentRefused) {
    if (fieldModule().ready != kModuleReady) return Code::notInitialised;
    if (instance != kWholeModule) return Code::initInstance;
    if (argumentRefused && argument != kNoArgument) return Code::argumentGiven;
    return kDone;
}

// One blink timer: a second would post a second toggle at each period,
// and the two would cancel out, so that nothing blinks.
Result registerAgency(Instance instance, Argument argument) {
    if (const Result r = enterModuleWide(instance, argument, false); r != kDone) return r;
    FieldModule& m = fieldModule();
    if (m.blinkTimerStarted) return Code::alreadyInstalled;
    AgencyTimerRequest timer{kBlinkPeriod, TimerKind::periodicCall, queue_post, kBlinkQueue,
                             dataAddressOf(toggleMessage())};
    const Result r = agency_setTime(kTimerList, argumentOf(&timer));
    if (r == kDone) m.blinkTimerStarted = true;
    return r;
}

Result toggle(Instance instance, Argument argument) {
    if (const Result r = enterModuleWide(instance, argument, true); r != kDone) return r;
    FieldModule& m = fieldModule();
    m.blinkPhase ^= 1;
    forgetCurrentField();
    for (Instance field = m.blinkListHead; field != kEndOfList;) {
        if (!isField(field)) return Code::outOfTable;
        const FieldHandle h = handleOf(field);
        if (h.state->installed == kFieldInstalled && blinks(currentStyle(h))) {
            h.state->drawingLevel = 0;
            if (const Result r = showSingle(h, kDrawAndShow); r != kDone) return r;
        }
        field = h.state->blinkLink;
    }
    return kDone;
}

Result displayEvent(Instance instance, Argument argument) {
    if (const Result r = enterModuleWide(instance, argument, true); r != kDone) return r;
    forgetCurrentField();
    for (Instance field = 0; field < static_cast<Instance>(kFields); ++field) {
        const FieldHandle h = handleOf(field);
        if (h.state->installed != kFieldInstalled || h.state->objectState != ObjectState::shownOnline) continue;
        const std::uint8_t kind = (h.definition->flags >> 4) & 0x03;
        if (kind < 2) continue;
        if (kind == 2) h.state->drawingLevel = 0;
        if (const Result r = showSingle(h, kDrawAndShow); r != kDone) return r;
    }
    return kDone;
}

}  // namespace

Result field_registerAgency(Instance instance, Argument argument) {
    return report(registerAgency(instance, argument), kRegisterAgencyName, instance, argument);
}

Result field_toggle(Instance instance, Argument argument) {
    return report(toggle(instance, argument), kToggleName, instance, argument);
}

Result field_displayEvent(Instance instance, Argument argument) {
    return report(displayEvent(instance, argument), kDisplayEventName, instance, argument);
}

}  // namespace screens
