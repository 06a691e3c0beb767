#pragma once
// The Extension (module 129): the receiver-specific part of the front-panel
// user interface. What is built so far is what the framework relies on:
//  - Init (which starts the beeper) and Install (which learns the
//    receiver's event-loop process from the receiver's event-loop module);
//  - the event target of every Translator context (extension_sendEventSignal,
//    which passes messages to the receiver's event-loop process);
//  - the link with the front-panel controller (extension/controller_*):
//    the settings it keeps, sent as their parameters change, the volume
//    read back when it is turned on the panel, everything sent again when
//    the controller starts afresh, and its version and start-up letter;
//  - the calls of the user interface's start: the start-up mode, the start
//    actions and the application start. The start actions register the
//    parameter actions (extension/actions), the controller's settings
//    among them;
//  - the registration of the rule drains (extension/rules), which the
//    receiver's drains replace as soon as it returns;
//  - the key input (method 40), which hands every key event of both key
//    inputs to the key automata;
//  - the orderly stop, the place operations, the checks of proposed values
//    with their answers, the value steppers and the user error steps
//    (extension/core);
//  - the pop-up number entry, the knob session, knob 2's thresholds, the
//    choice lists with their time-out, the display set-up page, the
//    closing of a page after a setting, the grouping editor and the replay
//    of a kept key (extension/sessions);
//  - the parameter actions, which keep the screens' scales, markers and
//    indicators, the colours and the notices in step with the receiver,
//    with the panorama, knob-indicator and display methods that go with
//    them (extension/actions);
//  - the password entries (extension/protection) and the warning before
//    edited remote-control settings are applied (extension/remote_settings).
// The other slots answer 13911 until their operations are built.

#include <cstdint>

#include "input/keys/key_event.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "platform/ose/ose.h"

namespace extension {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kExtensionModule = 129;
// The module's name in the error store.
inline constexpr const char* kExtensionSource = "EXTENSIO";

namespace ExtensionCode {
enum : Result {
    unknownTarget = 13900,        // a parameter (or run value) the operation does not handle
    unconvertible = 13903,        // an entered value that does not convert into the target
    notAThreshold = 13904,        // knob 2 asked for a parameter that is no threshold
    missingArgument = 13907,
    badAnswer = 13908,            // an answer that fits no case
    unknownEvent = 13909,
    noEventProcess = 13910,       // no process takes the events: the message is dropped
    noOperation = 13911,          // a slot whose operation is not built yet
    badControl = 13902,           // a control byte other than 0 and 1
    controllerSilent = 13912,     // a controller request failed too often in a row: it is no longer sent
};
}

Result extension_init(Instance instance, Argument argument);
Result extension_install(Instance instance, Argument argument);
Result extension_error(Instance instance, Argument argument);
// Argument: the caller's AnswerAddress in its stored form (9 bytes). Both
// answer 6 when the controller has taken the request; the caller is
// answered once the controller has replied.
Result extension_getStartupMode(Instance instance, Argument argument);
Result extension_startActions(Instance instance, Argument argument);
Result extension_notifyApplication(Instance instance, Argument argument);
// Instance -2 to begin; later its own answers (instance -4, the step as
// the answer word).
Result extension_shutdown(Instance instance, Argument argument);
// Instance: the screen parameter. Argument: the packed block of
// screens/navigation/operation_argument.h, whose first word is the value of
// element 0 and whose answer address is where a transfer is answered.
Result extension_place(Instance instance, Argument argument);
Result extension_placeUpdate(Instance instance, Argument argument);
Result extension_placeUpdateTransfer(Instance instance, Argument argument);
// Instance: the parameter; argument: the proposed value as first word (an
// element for PAR_DSCAN_RESOLUTION_AUTO, the run value 0..2 for the scan
// runs).
Result extension_checkAndPlace(Instance instance, Argument argument);
// Instance: the parameter; argument: the element as first word.
Result extension_toggleOption(Instance instance, Argument argument);
Result extension_switchRemoteType(Instance instance, Argument argument);
Result extension_switchInternalState(Instance instance, Argument argument);
// Instance: below 1000 shows the next user error; 1000 or more is an error
// code, reported and returned.
Result extension_showUserError(Instance instance, Argument argument);
Result extension_noOperation(Instance instance, Argument argument);
// Argument: the address of a variable holding a message's data address.
Result extension_sendEventSignal(Instance instance, Argument argument);
// Argument: a kernel::FrontpanelEventCall.
Result extension_receiveFplEvent(Instance instance, Argument argument);
// Instance: the answer instance of the request; argument: a
// kernel::FrontpanelAnswerCall.
Result extension_receiveFplAnswer(Instance instance, Argument argument);
Result extension_registerRuleDrains(Instance instance, Argument argument);
// Instance -4 and an input::KeyEvent: the event goes to the key automata
// (automat_input); any other instance does nothing.
Result extension_inputKey(Instance instance, Argument argument);

// Called by menu task lists with the menu's ControlArgument (control 0 as
// the menu builds the screen, 1 as it takes it down).
// Instance: the remote-screen code; starts the sequence that draws it.
Result extension_drawRemoteControl(Instance instance, Argument argument);
// Instance: a two-state parameter; set to 1 (control 0) or 0 (control 1).
Result extension_setParActualState(Instance instance, Argument argument);
Result extension_controlMeasureMode(Instance instance, Argument argument);

// Shown every key event that reaches extension_inputKey, before the key
// automata take it; nullptr: none. A key of the password (typed while the
// lock box or a password entry is up) is shown as a null event: that a key
// came, and nothing of which.
using KeyEventObserver = void (*)(const input::KeyEvent* event);
void extension_observeKeyEvents(KeyEventObserver observer);

// Records the receiver's event-loop process, to which the events go.
// Install records the one that the receiver's event-loop module names;
// ose::no_process: none.
void extension_recordEventProcess(ose::PROCESS process);

extern const kernel::ModuleDescriptor extensionDescriptor;

}  // namespace extension
