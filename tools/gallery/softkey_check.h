#pragma once
// The softkey rule of the reading check: what each of the six softkeys does
// as the key automata in force take it (the first active automaton, in the
// order Automat offers keys, that has a call for it), against the words
// that stand under it in the softkey row.
//
// Runs in a process of the firmware, where the screens live.

#include <string>
#include <vector>

#include "tools/gallery/screen_words.h"

namespace gallery {

// The words of the softkey row that break the rule, and the keys that act
// without a label; one line each. A label of a page that a box covering
// part of the row leaves in sight is read as any other: the key under it
// must start it while the box stands (as a key the box hands on to the page
// does), also under a box above the row (the password entry). A word that
// a box taking the keys writes in the row itself (the number entry's
// ESCAPE) stands for keys that act, all alike. A word names the key under
// its middle; one set against its box's edge where the box ends a few
// columns into a key's place names that key too, which has no room for a
// word of its own.
std::vector<std::string> softkeyFaults(const std::vector<ScreenWord>& softkeyRow);

}  // namespace gallery
