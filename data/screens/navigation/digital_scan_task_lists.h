#pragma once
// The task lists of the digital scan: its screen on window 1 (m21), which
// covers the strips, its set-up page (m24) and the marker boxes the marker
// action moves over the graph (m22, m23).

#include "data/screens/navigation/receiver_display_body.h"

namespace romdata::task_lists {

// ---- The digital scan (m21) ----

// The graph inside the frame its picture draws: the trace (running while
// the screen is up), the marker and its line, and the squelch level with
// its line while the squelch is on.
inline constexpr auto kDigitalScanGraph =
    tasks(extension(39, PAR_SPARE_FLAG_AC), bar(19), bar(20), bar(21),
          begin(PAR_SQUELCH_STATE, 1), bar(22), bar(23), end());

// The range above the graph, a frequency to the hertz each: start and
// stop, or centre and span, as the key function edits them.
inline constexpr auto kRangeByEnds = tasks(field(138), field(139));
inline constexpr auto kRangeBySpan = tasks(field(141), field(140));

// While the scan stands, the keys edit the range: by its ends (g4) or by
// centre and span (g5) as the key function says, each grouping moving the
// marker too, whose column the status window shows. The range fields are
// built in the order of the grouping's elements, with it.
inline constexpr std::int16_t kScanStands = 0;
inline constexpr std::int16_t kScanRuns = 1;
inline constexpr std::int16_t kKeysSetTheEnds = 0;
inline constexpr auto kDigitalScanStanding =
    join(tasks(begin(PAR_DSCAN_RUN, kScanStands), field(147),
               begin(PAR_DSCAN_KEY_FUNCTION, kKeysSetTheEnds)),
         kRangeByEnds,
         settings(4),
         tasks(end(), begin(PAR_DSCAN_KEY_FUNCTION, kKeysSetTheEnds, false)),
         kRangeBySpan, settings(5), tasks(end(), end()));

// While it runs, the range it scans and its settings, and the status window
// the trace's averaging, or the display range while the graph shows level
// differences.
inline constexpr std::int16_t kDifferenceGraph = 1;
inline constexpr auto kDigitalScanRunning =
    join(tasks(begin(PAR_DSCAN_RUN, kScanRuns),
               begin(PAR_DSCAN_KEY_FUNCTION, kKeysSetTheEnds)),
         kRangeByEnds,
         tasks(end(), begin(PAR_DSCAN_KEY_FUNCTION, kKeysSetTheEnds, false)),
         kRangeBySpan,
         tasks(end(), begin(PAR_DSCAN_DIFF_MODE, kDifferenceGraph), field(148), end(),
               begin(PAR_DSCAN_DIFF_MODE, kDifferenceGraph, false), field(146),
               end(), end()));

// Right of the graph its level scale, the top and the bottom of the scale
// the trace is drawn on, with the unit the graph shows: dB while it shows
// the difference from the trace it held, else dBuV (beside the marker
// boxes below).
inline constexpr auto kDigitalScanScale =
    tasks(field(142), field(143), begin(PAR_DSCAN_DIFF_MODE, kDifferenceGraph),
          field(306), field(308), end());

// The level window beside the graph (the strips are covered): while the
// antenna correction is on the field strength under its unit, or the
// no-value mark where the receiver has none, else the level; its caption
// above it, under the scale's top, so that the value does not read as one
// of the scale's numbers.
inline constexpr auto kLevelWindow =
    tasks(begin(PAR_ANTENNA_CORRECTION, 1), field(286),
          fieldIf(153, PAR_FIELD_STRENGTH_STATUS, kNoFieldStrength, false),
          fieldIf(149, PAR_FIELD_STRENGTH_STATUS, kNoFieldStrength), end(),
          fieldIf(152, PAR_ANTENNA_CORRECTION, 1, false));
// On the scan screen the frequency offset takes the window while the tuning
// aid is on, under the aid's caption in place of the level's.
inline constexpr auto kDigitalScanLevel = join(
    tasks(begin(PAR_SPARE_SWITCH_A, 0), field(270)), kLevelWindow,
    tasks(end(), fieldIf(144, PAR_SPARE_SWITCH_A, 1), fieldIf(154, PAR_SPARE_SWITCH_A, 1)));

// The marker box: the level difference in the difference graph, else the
// marker's frequency and the scale's level units. The marker action is
// attached to the field the box shows (f167 of m22, f168 of m23), which it
// hides and shows with the box.
inline constexpr std::int16_t kLevelMarkerField = 167;
inline constexpr std::int16_t kFrequencyMarkerField = 168;
inline constexpr auto kMarkerBoxes =
    tasks(begin(PAR_DSCAN_DIFF_MODE, kDifferenceGraph), subMenu(22),
          extension(49, kLevelMarkerField), end(),
          begin(PAR_DSCAN_DIFF_MODE, kDifferenceGraph, false), subMenu(23),
          extension(49, kFrequencyMarkerField), field(145), field(57), end());

// MAIN, RUN/STOP, ZOOM/DIFF, the key function, BW ZOOM, CONFIG.
inline constexpr auto kDigitalScanKeys =
    tasks(softkey(16), softkey(33), softkey(34), softkey(35), softkey(36),
          softkey(37));

// The range's unit, inverse while the keys set centre and span, and the
// resolution's mark.
inline constexpr auto kDigitalScan =
    join(kDigitalScanGraph, kDigitalScanStanding, kDigitalScanRunning,
         kDigitalScanScale, kDigitalScanLevel, tasks(field(157), field(156)),
         kMarkerBoxes, tasks(extension(36, 21)), kDigitalScanKeys);

// ---- The set-up page (m24) ----

// Captions and values of the scan's settings, the trace's averaging (MAX
// and CLRWRITE set it), the measure time per channel at the low speed
// (under the captions the page's picture draws), and the level window as
// on the scan screen, after the caption LEVEL the page's picture draws at
// the end of the display limits' row, with the tuning aid on as well: the
// offset, which the scan screen shows there, is no setting of the page and
// stays off it. The page shows no trace, so it
// does not keep one running. g6's element of the display range has no field
// here: its field stands on the scan screen's status window, which this
// page, with the strips up, cannot show.
inline constexpr std::int16_t kLowSpeed = 0;
inline constexpr auto kDigitalScanSetUp = join(
    tasks(field(164), field(158), field(163), field(159), field(165),
          field(160), field(166), field(161), field(162),
          begin(PAR_DSCAN_SPEED, kLowSpeed), field(309), end()),
    kLevelWindow, settings(6),
    tasks(softkey(16), softkey(33), softkey(34), softkey(36), softkey(38),
          softkey(39)));

// ---- The marker boxes (m22, m23), drawn by the marker action ----

inline constexpr TaskArguments kMarkerFieldArguments{0x00, 0x0A, 0x06, 0xFF,
                                                     0xFA, 0xFF, 0xFF, 0x00};
inline constexpr auto kLevelMarker =
    tasks(object({13, 6}, kLevelMarkerField, kMarkerFieldArguments));
inline constexpr auto kFrequencyMarker =
    tasks(object({13, 6}, kFrequencyMarkerField, kMarkerFieldArguments));

} // namespace romdata::task_lists
