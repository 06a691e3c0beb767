#pragma once
// The parameter actions: routines that the Parameter module runs whenever
// a screen parameter they are registered on changes, and that keep the
// screens' derived values (bar scales and marks, panorama and bandwidth
// limits, the digital-scan scale and marker, the measurement indicator) and
// the display's colours and notices in step with the receiver. Most are
// also methods of the Extension; a few small display operations for menus
// and sequences come with them.
//
// An action is called with the parameter as instance and the changed range
// (a kernel::ActionChange) as argument; it ignores the range and works from
// the current values.

#include "extension/extension.h"

namespace extension {

// Registers every action of the start and runs each once; the first
// failure ends the registration and is returned.
Result registerStartActions();

Result extension_actionCyclesOffUpper(Instance instance, Argument argument);
Result extension_actionDisplayInverse(Instance instance, Argument argument);
Result extension_actionSetLevelLimitsNormal(Instance instance, Argument argument);
Result extension_actionSetLevelLimitsTone(Instance instance, Argument argument);
Result extension_actionSetIfPanLimits(Instance instance, Argument argument);
Result extension_actionSetBandwidth(Instance instance, Argument argument);
// Derive PAR_SQUELCH_OPEN, PAR_ATTENUATOR_ACTIVE and PAR_TEST_RESULT in the
// store; instance and argument are not read.
Result extension_actionSetBandwidthSquelch(Instance instance, Argument argument);
Result extension_actionAttSelect(Instance instance, Argument argument);
Result extension_actionTestPower(Instance instance, Argument argument);
Result extension_actionSetMessage(Instance instance, Argument argument);
Result extension_actionRfPanValLimit(Instance instance, Argument argument);
// The digital-scan marker column from the scan's frequencies; the marker
// action, while attached, shows it.
Result extension_actionRfPanFreqLimit(Instance instance, Argument argument);
Result extension_actionRfPanMarker(Instance instance, Argument argument);
Result extension_actionMeasureIndicator(Instance instance, Argument argument);
Result extension_actionProtocol(Instance instance, Argument argument);
Result extension_actionRfPanCenterMode(Instance instance, Argument argument);

// Called by menu task lists with the menu's ControlArgument.
// Gives the knob to the squelch threshold while squelch is on.
Result extension_prepareRfPan(Instance instance, Argument argument);
// Instance: the field that shows the marker value; control 0 attaches the
// marker action, 1 detaches it.
Result extension_controlRfPanMarker(Instance instance, Argument argument);

// Instance 47 (the timer's own message) removes the knob-locked indicator;
// any other shows it for a second, or a second longer.
Result extension_setFldLockedRollkey(Instance instance, Argument argument);
// Instance 0 blanks the display, any other lights it.
Result extension_setDisplayOnOff(Instance instance, Argument argument);
// Stops the knob-locked indicator's timer and removes the indicator, if it
// is up (the Extension's shutdown).
Result stopLockedIndicator();

}  // namespace extension
