// Keys wait for the screen change a key asked for. A main-level key writes
// the wanted menu state into element 0 of the menu selection and the
// receiver answers later in element 1; a key served in between would act on
// the screen that is still up. So a wish for another state, made while the
// module follows the selection, holds key input back until the receiver's
// answer arrives: the order that the answer starts holds the keys on, and a
// refusal ends the hold. A receiver that never answers must not lock the
// panel, so the hold also ends after a bound.

#include "kernel/core/agency.h"
#include "kernel/core/dispatcher_loop.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu_state.h"

namespace screens::detail {
namespace {

using namespace kernel;

// Far longer than the receiver takes to answer, short enough that a panel
// whose receiver has stopped answering comes back by itself: 3 s.
constexpr std::uint16_t kRequestBoundTicks = 300;

Result requestTimedOut(Instance, Argument);

AgencyTimerKey boundTimer() { return {requestTimedOut, kWholeModule, kNoArgument}; }

Result endHold(bool timerRunning) {
    MenuModule& m = menuModule();
    if (!m.requestHeld) return kDone;
    m.requestHeld = false;
    if (timerRunning) {
        AgencyTimerKey key = boundTimer();
        agency_removeTime(kTimerList, argumentOf(&key));
    }
    const Result r = dispatcher_enable(kSpecialInstance, kNoArgument);
    return isFailure(r) ? r : kDone;
}

Result requestTimedOut(Instance, Argument) { return endHold(false); }

}  // namespace

Result holdForRequest() {
    MenuModule& m = menuModule();
    if (m.requestHeld) return kDone;
    const ParameterValue wanted = readScreenParameter(PAR_MENU_SELECTION, 0);
    if (isFailure(wanted.result)) return wanted.result;
    if (wanted.value == m.stateValue) return kDone;
    if (const Result r = dispatcher_disable(kSpecialInstance, kNoArgument); isFailure(r)) return r;
    m.requestHeld = true;
    const AgencyTimerKey key = boundTimer();
    AgencyTimerRequest timer{kRequestBoundTicks, TimerKind::singleCall, key.handler, key.instance, key.argument};
    const Result armed = agency_setTime(kTimerList, argumentOf(&timer));
    if (!isFailure(armed)) return kDone;
    endHold(false);
    return armed;
}

Result releaseRequest() { return endHold(true); }

Result releaseRequestWhenGranted() {
    if (!menuModule().requestHeld) return kDone;
    const ParameterValue wanted = readScreenParameter(PAR_MENU_SELECTION, 0);
    const ParameterValue granted = readScreenParameter(PAR_MENU_SELECTION, kMenuStateElement);
    if (isFailure(wanted.result)) return wanted.result;
    if (isFailure(granted.result)) return granted.result;
    return wanted.value == granted.value ? releaseRequest() : kDone;
}

}  // namespace screens::detail
