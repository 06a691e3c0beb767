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
// does), also under a box above the row (the password entry). A label
// names the key under its middle, but for a box's label set against the
// box's edge where the box ends a few columns into a key's place: it names
// that key.
std::vector<std::string> softkeyFaults(const std::vector<ScreenWord>& softkeyRow);

}  // namespace gallery
