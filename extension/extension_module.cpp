// The Extension's frame: its method table, Init and Install.

#include <array>

#include "extension/controller_settings.h"
#include "extension/actions/parameter_actions.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/protection/password_editor.h"
#include "extension/remote_settings/apply_warning.h"
#include "extension/sessions/sessions.h"
#include "kernel/drivers/beep_driver.h"
#include "kernel/drivers/driver_table.h"
#include "receiver/startup/event_loop.h"

namespace extension {
namespace {

using namespace kernel;

constexpr Instance kBeeper = 0;
// Methods 0 to 69. A method numbered 70 or higher needs this count raised along with its entry in
// the table.
constexpr std::size_t kExtensionSlots = 70;
// The receiver's event-loop module has one unit.
constexpr Instance kEventLoopUnit = 0;

// The number in front is the method number under which the framework reaches the routine, so an
// entry keeps its number even when neighbours change. extension_error is given as the routine for
// slots without an entry; at present each of the 70 has one. Slot 67 is filled on purpose with
// extension_noOperation, which succeeds, where extension_error would answer 13911.
constexpr auto extensionSlots = methodSlots<kExtensionSlots>(extension_error, {
    {0, extension_init},
    {1, extension_install},
    {2, extension_getStartupMode},
    {3, extension_notifyApplication},
    {4, extension_shutdown},
    {5, extension_place},
    {6, extension_placeUpdate},
    {7, extension_placeUpdateTransfer},
    {8, extension_checkAndPlace},
    {9, extension_toggleOption},
    {10, extension_switchRemoteType},
    {11, extension_switchInternalState},
    {12, extension_startPopEditor},
    {13, extension_popEditorForwardKey},
    {14, extension_inputPopEditor},
    {15, extension_stopPopEditor},
    {16, extension_stopPopAnswer},
    {17, extension_varPotEditor},
    {18, extension_varPotEditorAnswer},
    {19, extension_startGrpEditor},
    {20, extension_stopGrpEditor},
    {21, extension_modifyGrpEditor},
    {22, extension_restartGrouping},
    {23, extension_resetGrpInfo},
    {24, extension_rollkeySelect},
    {25, extension_rollkeySelectAnswer},
    {26, extension_initPopupMenu},
    {27, extension_controlKeyToPopupEditor},
    {28, extension_modifyAndResetTime},
    {29, extension_startConfigMenu},
    {30, extension_setParStopMenu},
    {31, extension_stopMenuForwardKey},
    {32, extension_stopMenuAnswer},
    {33, extension_forwardKey},
    {34, extension_startActions},
    {35, extension_startActionsRollkey},
    {36, extension_prepareRfPan},
    {37, extension_drawRemoteControl},
    {38, extension_setFldLockedRollkey},
    {39, extension_setParActualState},
    {40, extension_inputKey},
    {41, extension_setDisplayOnOff},
    {42, extension_controlStartPasswordEditor},
    {43, extension_inputKeyPwEditor},
    {44, extension_sendEventSignal},
    {45, extension_receiveFplEvent},
    {46, extension_receiveFplAnswer},
    {47, extension_startApplyWarning},
    {48, extension_stopApplyWarning},
    {49, extension_controlRfPanMarker},
    {50, extension_controlMeasureMode},
    {51, extension_actionSetFpl},
    {52, extension_actionCyclesOffUpper},
    {53, extension_actionDisplayInverse},
    {54, extension_actionSetLevelLimitsNormal},
    {55, extension_actionSetLevelLimitsTone},
    {56, extension_actionSetIfPanLimits},
    {57, extension_actionSetBandwidth},
    {58, extension_actionSetBandwidthSquelch},
    {59, extension_actionAttSelect},
    {60, extension_actionTestPower},
    {61, extension_actionSetMessage},
    {62, extension_actionRfPanValLimit},
    {63, extension_actionRfPanFreqLimit},
    {64, extension_actionRfPanMarker},
    {65, extension_actionMeasureIndicator},
    {66, extension_actionProtocol},
    {67, extension_noOperation},
    {68, extension_registerRuleDrains},
    {69, extension_showUserError},
});

// The message beeper belongs to the Extension: Init starts it.
Result startBeeper() {
    std::int16_t initWord = 0;
    // The driver is initialised as a whole first, and only then is its unit 0 installed. A failure
    // here returns at once, so install is not tried on a driver that did not initialise.
    const Result initialised =
        callDriver(beepDriverTable, DriverOperation::initDriver, kWholeModule, argumentOf(&initWord));
    if (isFailure(initialised)) return initialised;
    const Result installed = callDriver(beepDriverTable, DriverOperation::install, kBeeper, kNoArgument);
    // Results that are no failure become kDone, so extension_init sees either a failure code or
    // plain success.
    return isFailure(installed) ? installed : kDone;
}

}  // namespace

// A const object at namespace scope is private to its source file in C++; the extern declaration
// in extension.h, included above, is what lets other files link to this one.
const ModuleDescriptor extensionDescriptor = describeModule(kSpecialModuleKind, kAllMethodsLocked, extensionSlots);

// A failed beeper leaves every state word but the user error cursor as it was.
Result extension_init(Instance instance, Argument argument) {
    // Set before the beeper is tried, so the cycle of user errors begins again even if the start
    // fails. With the cursor left at 105, for example, the next step would first close error 104;
    // at 100 it closes nothing and shows 100.
    extensionState().userErrorCursor = kFirstUserError;
    const Result started = startBeeper();
    // Replaces the whole state at once, including a kept key event, the open editors and the
    // failure counts, so Init must not run while a session still relies on them.
    if (!isFailure(started)) resetExtensionState();
    return report(started, {kExtensionSource, "Extension - init"}, instance, argument);
}

// The events of the interface go to the receiver's event-loop process.
Result extension_install(Instance instance, Argument argument) {
    // Preset so that a call that succeeds without filling in a process leaves a defined value:
    // extension_sendEventSignal then drops messages and reports the loss.
    ose::PROCESS eventLoop = ose::no_process;
    const Result asked = receiver::GetLoopProcess(kEventLoopUnit, argumentOf(&eventLoop));
    // Leaves before anything is recorded, so the event target stays what it was. Before the first
    // successful Install that is no process, and each message is freed with error 13910 reported.
    if (isFailure(asked)) return report(asked, {kExtensionSource, "Extension - install"}, instance, argument);
    extension_recordEventProcess(eventLoop);
    return kDone;
}

// Succeeds without looking at instance or argument and reports nothing, so a caller cannot tell it
// from an operation that did its work.
Result extension_noOperation(Instance, Argument) { return kDone; }

// Answers 13911 through report, which is given the instance and argument of the call so that the
// entry can be traced to it.
Result extension_error(Instance instance, Argument argument) {
    return report(ExtensionCode::noOperation, {kExtensionSource, "Extension - Error"}, instance, argument);
}

}  // namespace extension
