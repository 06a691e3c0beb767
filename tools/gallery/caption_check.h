#pragma once
// The caption and unit rules of the reading check.
//
// A value's caption is what a reader finds going left along its row: the
// first caption, passing over the words of one phrase with the value (other
// values and units at most three characters' widths apart) and over names
// and marks; or else the nearest caption above it over the columns of its
// field (which a caption far along the row gives way to). The mark a
// value's style draws beside it (the speaker before the volume) is its
// caption, and a scale's number has its bar; a bar of the value's own
// reading (the level bar under the level) heads no number of it. A caption
// stands within seven characters' widths of its value along the row, within
// two rows of text above it: farther, the value reads without one. No other
// caption may
// stand nearer to it (a reader looks to another row only where the rows
// are packed, and only for a caption that stands nearer by far: rows apart
// weigh eight times their gap and three characters' widths more; a caption
// that ends with a colon right of a value announces the value after it
// where the value's unit closes the value's phrase, "100.000 KHZ T_DWELL:",
// but after a value with no unit it reads with it, "CPU SPEED:   SLOW
// REFERENCE:"), no word of another window (the status window's "CW")
// stands between a value and its caption on their row, nor right after a
// value (within a quarter of the display's width, nothing between), where
// it reads as part of the value, and a caption above heads one value of a
// row. A number beside a bar that stands upright reads as one of its
// scale's numbers: it shows the scale's kind of unit and the scale's value
// where it stands, or has its own caption right above it. Only the tuned
// frequency, which heads the screen, stands without a caption, and the one
// level of a body that captions nothing (the frequency body: the frequency
// big, the level with its bar); but no number without a caption stands
// among a scale's numbers, above and below it in its columns, where it
// reads as one more of them.
//
// A number whose view or parameter has a unit shows it: at the end of its
// own text, as the word right beside it, or in its caption ("X dB:",
// "BETA %:"); a number without a unit of its own, or in a unit that writes as
// nothing (a plain ratio), takes the caption right beside it as its unit's
// name ("8 BIT", "1.25 RAD"). A value shown as a word (OFF, DEFAULT, the
// endless mark) has no unit to show, and a scale's numbers are read in the
// unit of the reading they scale.

#include <optional>
#include <string>
#include <vector>

#include "tools/gallery/screen_reading.h"

namespace gallery {

// What a value is read with: a caption's words, its style's mark or a bar.
struct Heading {
    std::string name;
    graphics::ScreenRect area;
    ScreenObject source;  // the field or picture that drew the caption, the field of the mark, the bar
    bool above = false;
    // How far the reader's eye goes from the value before it meets the
    // caption's phrase: to the caption, or to the first word of a phrase
    // the caption ends.
    int reach = 0;
    // The caption stands right beside the value, no other word between.
    bool direct = true;
};

struct CaptionedValue {
    Value value;
    std::optional<Heading> caption;
};

std::vector<CaptionedValue> captionedValues(const std::vector<Reading>& readings);

std::vector<std::string> captionFaults(const std::vector<Reading>& readings,
                                       const std::vector<CaptionedValue>& values);

}  // namespace gallery
