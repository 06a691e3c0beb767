#pragma once
// The 74 key automata of the front panel: which call each key makes in each
// input mode (main screen, pages, pop-up lists, editors, notices, the remote
// screen), handed to Automat at start-up.

#include "kernel/machines/automaton.h"

namespace romdata {

extern const kernel::AutomatonDefinitionTable kKeyAutomata;

} // namespace romdata
