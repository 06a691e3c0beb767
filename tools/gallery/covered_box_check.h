#pragma once
// The rule that a box a person attends to stands whole: no window shown
// above the box's window covers a word of it (a choice list opened while the
// number entry stands would lie under the entry's window), and no word of
// it reaches down into the row where a notice at the foot of the display
// comes, which any key the box takes may raise over it (a refused step of a
// choice list). The words that stand in that row, the labels of the keys
// under them, are left out: the notices stand over them by design and take
// the keys while they do.
//
// Runs in a process of the firmware, where the screens live.

#include <string>
#include <vector>

#include "tools/gallery/drawing_record.h"

namespace gallery {

// The words of the boxes that take the keys that a window above them
// covers or a notice would cut, one line each.
std::vector<std::string> coveredBoxFaults(const DrawingRecord& record);

}  // namespace gallery
