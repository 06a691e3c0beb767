#pragma once
// The receiver display body: the frequency line, the level readout, the
// bars and marks of the main screen and the status and tuning-aid rows
// around them, shared by the screens that show the receiver.

#include "data/screens/navigation/task_list_builders.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace romdata::task_lists {

// ---- The receiver display body of the main screen (m6) ----

// The frequency line by tuning mode: the frequency (before the knob session
// has chosen a mode, and while the knob tunes it), or the memory channel.
inline constexpr auto kFrequencyLine =
    tasks(begin(PAR_TUNING_MODE, 0), field(40), field(44), end(),
          begin(PAR_TUNING_MODE, 1), field(40), field(44), end(),
          begin(PAR_TUNING_MODE, 2), field(72), field(41), end());

// The status line on window 15: the last message while there is one, else
// the mode name.
inline constexpr auto kStatusLine =
    tasks(begin(PAR_MESSAGE_FLAG, 1), field(88), end(),
          begin(PAR_MESSAGE_FLAG, 1, false), field(84), end());

inline constexpr auto kTuningAid =
    tasks(begin(PAR_SPARE_SWITCH_A, 1), bar(4), field(48), field(46), field(57),
          field(54), end());

// The squelch indicators and the bandwidth readout that every layout of the
// level area carries.
inline constexpr auto kIndicators =
    tasks(fieldIf(73, PAR_SQUELCH_STATE, 1),
          fieldIf(85, PAR_SQUELCH_STATE, 1, false), field(74));

// The level readout: the field strength while the antenna correction is
// on, else the level.
inline constexpr auto kLevelReadout =
    tasks(begin(PAR_ANTENNA_CORRECTION, 1), field(50), field(52), end(),
          begin(PAR_ANTENNA_CORRECTION, 1, false), field(49), field(51), end());
inline constexpr auto kLevelReadoutFields =
    tasks(fieldIf(49, PAR_ANTENNA_CORRECTION, 0),
          fieldIf(51, PAR_ANTENNA_CORRECTION, 0),
          fieldIf(50, PAR_ANTENNA_CORRECTION, 1),
          fieldIf(52, PAR_ANTENNA_CORRECTION, 1));
inline constexpr auto kFiveMarks =
    tasks(field(58), field(59), field(60), field(61), field(62));
inline constexpr auto kNineMarks =
    tasks(field(63), field(64), field(65), field(66), field(67), field(68),
          field(69), field(70), field(71));
inline constexpr auto kModeCaption = tasks(fieldIf(53, PAR_TUNING_MODE, 1));

// The small IF panorama: the trace with the squelch line while the squelch
// is on (the trace runs while the panorama is up), then its captions,
// settings and scale. m8 names no window, so it can build no bar (a bar's
// Control needs one): the screen that holds it draws the trace, m8 the rest.
inline constexpr auto kSmallPanoramaTrace =
    tasks(bar(12), begin(PAR_SQUELCH_STATE, 1), bar(17), bar(18), end());
inline constexpr auto kSmallPanoramaPicture =
    join(kSmallPanoramaTrace, tasks(extension(39, PAR_IFPAN_TRACE_63_ENABLE)));
inline constexpr auto kSmallPanoramaScale =
    tasks(field(75), field(76), field(77), field(78), field(79), field(80),
          field(81), field(82), field(83));
inline constexpr auto kSmallPanorama =
    join(tasks(extension(39, PAR_IFPAN_TRACE_63_ENABLE)), kSmallPanoramaScale);

// The screen body by display mode (each with its own frequency line): 0 the
// big level with its bars, 1 the level bars with their marks (tone bars
// while the tone is on), 2 the small IF panorama under the level readout.
inline constexpr auto kBigLevel =
    join(tasks(begin(PAR_DISPLAY_MODE, 0)), kFrequencyLine, kLevelReadout,
         tasks(bar(5), bar(6), field(56), field(55)), kModeCaption, kFiveMarks,
         kIndicators, tasks(end()));
inline constexpr auto kLevelBars =
    join(tasks(begin(PAR_DISPLAY_MODE, 1)), kFrequencyLine,
         tasks(begin(PAR_TONE_STATE, 1), bar(9), bar(10)), kNineMarks,
         kLevelReadoutFields, kModeCaption,
         tasks(field(55), end(), begin(PAR_TONE_STATE, 0), bar(7), bar(8)),
         kFiveMarks, kLevelReadoutFields, kModeCaption,
         tasks(field(55), field(56), end()), kIndicators, tasks(end()));
inline constexpr auto kSmallPanoramaBody =
    join(tasks(begin(PAR_DISPLAY_MODE, 2)), kFrequencyLine, kSmallPanoramaTrace, tasks(subMenu(8)),
         kLevelReadout, kModeCaption,
         tasks(fieldIf(56, PAR_TUNING_MODE, 1), field(55)), kFiveMarks,
         kIndicators, tasks(end()));

// A threshold line drawn only while the squelch is on.
constexpr auto squelchLine(std::int16_t levelBar, std::int16_t line) {
  return tasks(bar(levelBar), begin(PAR_SQUELCH_STATE, 1), bar(line), end());
}

// A grouping with the Extension call before it that gives the knob back to
// its session once the grouping is taken down.
constexpr auto settings(std::int16_t g) {
  return tasks(extension(23, g), grouping(g));
}

// M-SCAN, F-SCAN, D-SCAN, RX-CONF, DISPLAY, SETUP.
inline constexpr auto kMainKeys = tasks(softkey(40), softkey(41), softkey(42),
                                        softkey(43), softkey(44), softkey(46));

inline constexpr auto kMainScreen =
    join(kStatusLine, kTuningAid, kBigLevel, kLevelBars, kSmallPanoramaBody,
         kMainKeys);

} // namespace romdata::task_lists
