#pragma once
// The layout check of a screen. Once a screen stands, each of its objects
// (its fields, bars and pictures) must own its pixels alone, every
// field's text and other drawing (a mark, an edit cursor) must lie in its
// field, and a box's fields in the box's window. Where the design lays one
// thing over another on purpose (a box
// over the screen it opens on, the digital scan's window over the strips,
// the remote screen over everything, a threshold line across its trace)
// the two may share pixels; so may a softkey label and the separator its
// highlight reaches, while the separator stands whole. A box lays over
// words of the screen below (the strips' included) whole or leaves them
// whole beside, above or below it, as it stands with the box up: no edge
// of it cuts one, but for a choice list over a page above the main
// screen: the list's
// window stands at the left of the display, where every page starts its
// rows, and its side stands across them. A box writes no text outside its
// window.
//
// Runs in a process of the firmware, where the screens live.

#include <string>
#include <vector>

#include "tools/gallery/drawing_record.h"

namespace gallery {

// What the screen as it stands breaks of the rules above, one line each.
std::vector<std::string> layoutFaults(const DrawingRecord& record);

// The words of a page above the main screen that the side of a choice list
// standing over it cuts, one line each.
std::vector<std::string> wordsCutByAChoiceList(const DrawingRecord& record);

}  // namespace gallery
