#pragma once
// The task lists of the scan screens: the frequency scan, the memory scan
// and the digital scan with their set-up pages and confirmations.

#include "data/screens/navigation/receiver_display_body.h"

namespace romdata::task_lists {

// ---- The frequency scan (m14) ----

// The status window: the last message while there is one, else the mode
// name while the scan stands and the direction it runs in while it runs
// (RUN + 1, RUN - 0, STOP 2).
inline constexpr std::int16_t kScanStopped = 2;
inline constexpr auto kScanStatusLine =
    tasks(begin(PAR_MESSAGE_FLAG, 1), field(88), end(),
          begin(PAR_MESSAGE_FLAG, 1, false), begin(PAR_FSCAN_RUN, kScanStopped),
          field(84), end(), fieldIf(93, PAR_FSCAN_RUN, 1),
          fieldIf(93, PAR_FSCAN_RUN, 0), end());

// Start, stop and cycles under the frequency line; step and dwell in the
// tuning aid's row while the aid is off. The small panorama leaves no room
// for them, so only the level layouts carry them.
inline constexpr auto kScanRange =
    tasks(field(91), field(92), field(96), begin(PAR_SPARE_SWITCH_A, 0),
          field(94), field(95), end());

// The small panorama drawn by the scan screen itself: the main screen's
// sub-menu is not up under a scan.
inline constexpr auto kScanPanorama = tasks(
    bar(12), begin(PAR_SQUELCH_STATE, 1), bar(17), bar(18), end(),
    extension(39, PAR_IFPAN_TRACE_63_ENABLE), field(75), field(76), field(77),
    field(78), field(79), field(80), field(81), field(82), field(83));

inline constexpr auto kScanBigLevel =
    join(tasks(begin(PAR_DISPLAY_MODE, 0)), kFrequencyLine, kScanRange,
         kLevelReadout, tasks(bar(5), bar(6), field(56), field(55)),
         kModeCaption, kFiveMarks, kIndicators, tasks(end()));
inline constexpr auto kScanLevelBars =
    join(tasks(begin(PAR_DISPLAY_MODE, 1)), kFrequencyLine, kScanRange,
         tasks(begin(PAR_TONE_STATE, 1), bar(9), bar(10)), kNineMarks,
         kLevelReadoutFields, kModeCaption,
         tasks(field(55), end(), begin(PAR_TONE_STATE, 0), bar(7), bar(8)),
         kFiveMarks, kLevelReadoutFields, kModeCaption,
         tasks(field(55), field(56), end()), kIndicators, tasks(end()));
inline constexpr auto kScanPanoramaBody =
    join(tasks(begin(PAR_DISPLAY_MODE, 2)), kFrequencyLine, kScanPanorama,
         kLevelReadout, kModeCaption,
         tasks(fieldIf(56, PAR_TUNING_MODE, 1), field(55)), kFiveMarks,
         kIndicators, tasks(end()));

// MAIN, RUN -, RUN +, STOP, SUPP, CONFIG.
inline constexpr auto kFrequencyScanKeys =
    tasks(softkey(16), softkey(12), softkey(11), softkey(13), softkey(14),
          softkey(15));

inline constexpr auto kFrequencyScan =
    join(kScanStatusLine, kTuningAid, kScanBigLevel, kScanLevelBars,
         kScanPanoramaBody, kFrequencyScanKeys);

// ---- Confirmations and marker boxes ----

// m17 deletes all suppressed ranges, m20 memory channels; m22 and m23 are
// the marker boxes of the digital scan (drawn by the marker action).
inline constexpr auto kDeleteAllRanges = tasks(softkey(21), softkey(22));
inline constexpr auto kDeleteMemory =
    tasks(field(137), softkey(30), softkey(31), softkey(32));
inline constexpr TaskArguments kMarkerFieldArguments{0x00, 0x0A, 0x06, 0xFF,
                                                     0xFA, 0xFF, 0xFF, 0x00};
inline constexpr auto kLevelMarker =
    tasks(object({13, 6}, 167, kMarkerFieldArguments));
inline constexpr auto kFrequencyMarker =
    tasks(object({13, 6}, 168, kMarkerFieldArguments));

// ---- The lists of this group ----

inline constexpr std::array kScanScreenLists{
    listOf(14, kFrequencyScan),   listOf(17, kDeleteAllRanges),
    listOf(20, kDeleteMemory),    listOf(22, kLevelMarker),
    listOf(23, kFrequencyMarker),
};

} // namespace romdata::task_lists
