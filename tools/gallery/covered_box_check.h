#pragma once
// The rule that a box a person attends to stands whole: no window shown
// above the box's window covers a word of it. A choice list opened while the
// number entry stands would lie under the entry's window, and a notice at
// the foot of the display over a list's last row; the labels in the softkey
// row are left out, as the notices stand over that row by design and take
// the keys while they do.
//
// Runs in a process of the firmware, where the screens live.

#include <string>
#include <vector>

#include "tools/gallery/drawing_record.h"

namespace gallery {

// The words of the boxes that take the keys that a window above them
// covers, one line each.
std::vector<std::string> coveredBoxFaults(const DrawingRecord& record);

}  // namespace gallery
