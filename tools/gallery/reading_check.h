#pragma once
// The reading check of a screen: the screen read as a person reads it, from
// the field definitions, the screen texts and the unit table, not from a
// list of what each screen should say.
//
// - Every value (a number, or a choice in words on a page's body) has its
//   caption beside it: the nearest caption left of it on its row or above
//   it in its columns; a scale's number has its bar there. No other caption
//   stands closer to it (a caption with a colon right of a value without a
//   unit counts), no word of another window stands between it and its
//   caption or right after it, and a caption above heads one value of a
//   row. The caption stands within a few characters of the value; only the
//   tuned frequency (and the level of a body that captions nothing) stands
//   without one. A number beside an upright scale fits that scale or has
//   its own caption above it; a number without a caption does not stand
//   among a scale's numbers. A field of the receiver display that a page
//   shows stands between none of the page's values and its caption (the
//   main screen's tuning offset inside a settings page's row).
// - Every value whose parameter or view has a unit shows that unit: in its
//   own text, or in the unit's word right beside it (a plain number, a
//   ratio without a unit of its own, by any word there). A level that is
//   the difference of two levels (a range below a reference, a graph of
//   differences) is in dB, whatever unit the tables give it. A scale's
//   numbers are read in the unit of the reading they scale: a unit they
//   show is that one, and a number beside the top or the bottom of a scale
//   shows the scale's value there.
// - No field shows an internal flag: one of the front panel's own integer
//   variables without unit, step or limits that no editor edits.
// - No value shows as a row of marks (too wide for its field); no value
//   without a caption ends a setting's row in the same unit ("DISPLAY
//   LIMITS: 20 dBuV  64 dBuV"); no caption stands twice, once over no value;
//   no value is filled into two bars in different places.
// - A bar's moving mark (the tuning aid's) keeps a blank row or column to
//   every text and to the box of an inverse caption.
// - The softkey row says what the keys do: each softkey that acts has its
//   label under it (the label of the softkey the key starts, or of one whose
//   operation the key makes), and no label stands over a key that does
//   nothing or something else, also a label of the page below a box that
//   the box leaves in sight.
//
// The strips that stay up around the main screens are the receiver's
// indicators, read by their places; the rules leave them out, but for the
// top strip's thresholds, each read with its key's label (they stand
// without their unit, for which the strip has no room). Words the strings
// of the receiver (names, versions, messages) show are read as they are.
//
// Runs in a process of the firmware, where the screens live.

#include <string>
#include <vector>

#include "tools/gallery/drawing_record.h"

namespace gallery {

// What the screen as it stands breaks of the rules above, one line each;
// the fields' texts as the record's last redraw of the standing fields drew
// them.
std::vector<std::string> readingFaults(const DrawingRecord& record);

// The layout check, the reading check and the check that the boxes that
// take the keys stand whole (tools/gallery/covered_box_check.h) of the
// screen as it stands, the standing fields drawn afresh first: what a
// whole-system test asks of a screen it brought up (the record watching
// since before it was built).
std::vector<std::string> screenFaults(DrawingRecord& record);

}  // namespace gallery
