#pragma once
// The Extension's methods that run the value-entry sessions of the front
// panel (the pop-up number entry, the knob session and the grouping
// editor) and the pop-up menus with their key forwarding. Each takes the packed argument block of
// extension/sessions/session_block.h unless said otherwise.

#include "kernel/core/framework_call.h"

namespace extension {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

// A typed number: the first key opens the entry window, the next go to its
// editor, the end key places the number where the key says.
Result extension_startPopEditor(Instance instance, Argument argument);
// Argument: the entry menu's ControlArgument.
Result extension_popEditorForwardKey(Instance instance, Argument argument);
Result extension_inputPopEditor(Instance instance, Argument argument);
Result extension_stopPopEditor(Instance instance, Argument argument);
// Nobody records an address for these answers: they answer nothing.
Result extension_stopPopAnswer(Instance instance, Argument argument);
Result extension_rollkeySelectAnswer(Instance instance, Argument argument);

// The knob session: started from the stored tuning mode at start-up, and
// switched by the lock, frequency, memory and antenna keys.
Result extension_startActionsRollkey(Instance instance, Argument argument);
Result extension_rollkeySelect(Instance instance, Argument argument);

// Knob 2 and the thresholds: instance the threshold. The answer routine
// finishes a switch whose check was answered later.
Result extension_varPotEditor(Instance instance, Argument argument);
Result extension_varPotEditorAnswer(Instance instance, Argument argument);

// The choice lists: instance the list's menu (init, stop) or its editor
// (control key: argument the menu's ControlArgument; modify: the key's own
// call record). The list's key, first and further, steps the list to the
// next choice the receiver takes.
Result extension_initPopupMenu(Instance instance, Argument argument);
Result extension_controlKeyToPopupEditor(Instance instance, Argument argument);
Result extension_modifyAndResetTime(Instance instance, Argument argument);
// Closes a menu and keeps the block's key for replay.
Result extension_stopMenuForwardKey(Instance instance, Argument argument);

// The display set-up page that PAR_DISPLAY_MENU names; and a setting of
// the block's first word to the parameter `instance` that closes its page.
Result extension_startConfigMenu(Instance instance, Argument argument);
Result extension_setParStopMenu(Instance instance, Argument argument);

// The grouping editor. Instance: the edited parameter; argument: the
// grouping's session record, whose first word is the field's flag word
// (the element in its high byte). Answers 8, and changes nothing, for a
// value kind that no editor takes.
Result extension_startGrpEditor(Instance instance, Argument argument);
// Argument: the grouping's session record; nobody is answered.
Result extension_stopGrpEditor(Instance instance, Argument argument);
// Argument: the key automaton's call record, whose first word is the key.
Result extension_modifyGrpEditor(Instance instance, Argument argument);
// A grouping stopped by a knob key starts again. Argument: the packed block.
Result extension_restartGrouping(Instance instance, Argument argument);
// Argument: the menu's ControlArgument; as the grouping's menu is taken
// down the parked knob session comes back.
Result extension_resetGrpInfo(Instance instance, Argument argument);

// The answer of a menu stop (an answer routine) and the replay it queues:
// a kept key goes to the key automata once.
Result extension_stopMenuAnswer(Instance instance, Argument argument);
Result extension_forwardKey(Instance instance, Argument argument);

}  // namespace extension
