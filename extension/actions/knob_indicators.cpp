// What the screens show about the knob: the threshold it adjusts on the
// panorama screen (the squelch threshold while squelch is on), and the
// knob-locked indicator, field 47, which stays up for a second after the
// last turn of a locked knob.

#include "extension/actions/action_outputs.h"
#include "extension/actions/action_values.h"
#include "extension/actions/parameter_actions.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "kernel/core/agency.h"
#include "kernel/core/call_message.h"
#include "kernel/core/memory_blocks.h"
#include "kernel/core/queues.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/screen_object.h"

namespace extension {
namespace {

using namespace kernel;
using namespace actions;

constexpr OperationName kPrepareRfPanName{kExtensionSource, "Extension - prepareRfPan"};
constexpr OperationName kLockedRollkeyName{kExtensionSource, "Extension - setFldLockedRollkey"};

constexpr std::uint8_t kCarryOut = 0;
constexpr std::uint8_t kDoNothing = 1;

constexpr std::int16_t kSquelchOn = 1;
constexpr std::int16_t kKnobTarget = 242;
constexpr std::int16_t kNoKnobTarget = 0;
constexpr std::int16_t kSquelchKnobTarget = 2;

constexpr std::int16_t kLockedIndicator = 47;
constexpr std::uint8_t kSetLockedIndicator = 38;
constexpr std::uint8_t kCallKind = 0x81;
constexpr std::uint16_t kIndicatorTicks = 100;  // 1 s at the framework's 10 ms tick
constexpr std::uint8_t kFieldMode = 3;
constexpr std::int16_t kOwnWindow = -1;
constexpr std::int16_t kConstructKind = 10;
constexpr std::uint8_t kNoSelection = 0;
// The field shows what its definition names.
constexpr std::int16_t kDefinitionsParameter = kNone;
constexpr std::int16_t kDefinitionsElement = -1;

// The argument is checked before it is read as a record. Control 1 succeeds without touching
// anything, and a code other than 0 or 1 is refused.
Result prepareRfPan(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const std::uint8_t control = recordAt<const screens::ControlArgument>(argument).code;
    if (control == kDoNothing) return kDone;
    if (control != kCarryOut) return ExtensionCode::badControl;
    std::int16_t squelch = 0;
    if (const Result r = readInt16(PAR_SQUELCH_STATE, 0, kNone, squelch); isFailure(r)) return r;
    const bool squelchOn = squelch == kSquelchOn;
    // The state takes the parameter the knob is to adjust, or kNone, while element 0 of parameter
    // 242 takes the matching code, 2 or 0. The two must change together; the state goes first, so
    // it has already switched if the placement fails.
    extensionState().varPotTarget = squelchOn ? std::int16_t{PAR_SQUELCH_THRESHOLD} : kNone;
    return placeElement(kKnobTarget, 0, squelchOn ? kSquelchKnobTarget : kNoKnobTarget);
}

// The timer posts this call to queue 0 when the indicator's second is up:
// a static message, never freed.
MemoryBlock& indicatorTimeout() {
    // Built on the first call and kept for the life of the program. Its address is part of the
    // timer's key, so it must be the same block each time.
    static MemoryBlock block = [] {
        MemoryBlock message = staticBlock(kCallKind, kWholeModule);
        // The posted call carries 47 as its instance, which is how extension_setFldLockedRollkey
        // tells the timer's message from a turn of the knob.
        writeCall(message, kCallKind, {kExtensionModule, kSetLockedIndicator}, kLockedIndicator);
        return message;
    }();
    return block;
}

// Starting, restarting and removing the timer all take handler, queue and message from here, so
// they refer to the same timer.
AgencyTimerKey indicatorTimer() { return {queue_post, kMessageQueue, dataAddressOf(indicatorTimeout())}; }

// The indicator is gone afterwards even when its field refused.
Result removeIndicator() {
    std::uint8_t mode = kFieldMode;
    const Result r = actionOutputs().destructField(kLockedIndicator, argumentOf(&mode));
    // Cleared whatever the field answered. Were it left at 1, the next turn would only restart a
    // timer that has already run out, and the field would not be built again.
    extensionState().lockedIndicatorTimer = 0;
    return r;
}

// The first turn builds the field and starts the timer; further turns while it is up only restart
// the timer. With turns at 0 s and 0.6 s the indicator goes at about 1.6 s.
Result showIndicator() {
    const ActionOutputs& out = actionOutputs();
    if (extensionState().lockedIndicatorTimer != 0) {
        AgencyTimerKey key = indicatorTimer();
        return out.resetTime(kTimerList, argumentOf(&key));
    }
    screens::ConstructArgument construct{kFieldMode,         kOwnWindow,   kExtensionMessageTemplate,
                                         kConstructKind,     kNoSelection, kDefinitionsParameter,
                                         kDefinitionsElement};
    // The field comes first, so a refused field leaves no timer running and the flag at 0, and the
    // next turn tries again.
    if (const Result r = out.constructField(kLockedIndicator, argumentOf(&construct)); isFailure(r)) return r;
    const AgencyTimerKey key = indicatorTimer();
    // A single call is enough, because each new showing sets the timer again.
    AgencyTimerRequest timer{kIndicatorTicks, TimerKind::singleCall, key.handler, key.instance, key.argument};
    if (const Result r = out.setTime(kTimerList, argumentOf(&timer)); isFailure(r)) return r;
    extensionState().lockedIndicatorTimer = 1;
    return kDone;
}

}  // namespace

Result extension_prepareRfPan(Instance instance, Argument argument) {
    return report(prepareRfPan(argument), kPrepareRfPanName, instance, argument);
}

Result extension_setFldLockedRollkey(Instance instance, Argument argument) {
    const Result r = instance == kLockedIndicator ? removeIndicator() : showIndicator();
    return report(r, kLockedRollkeyName, instance, argument);
}

Result stopLockedIndicator() {
    if (extensionState().lockedIndicatorTimer != 1) return kDone;
    AgencyTimerKey key = indicatorTimer();
    // The timer is removed before the field, so that it does not run out later and ask for a
    // second removal.
    if (const Result r = actionOutputs().removeTime(kUnalignedTimers, argumentOf(&key)); isFailure(r)) return r;
    // Goes through the public method so that a refusal by the field is reported under its name.
    // The missing argument is harmless, as that method passes it only to report.
    return extension_setFldLockedRollkey(kLockedIndicator, kNoArgument);
}

}  // namespace extension
