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
          begin(PAR_TUNING_MODE, kMemoryTuning), field(72), field(41), end());

// The status line on window 15: the last message while there is one, else
// the mode name.
inline constexpr auto kStatusLine =
    tasks(begin(PAR_MESSAGE_FLAG, 1), field(88), end(),
          begin(PAR_MESSAGE_FLAG, 1, false), field(84), end());

// The tuning aid over the big level: its bar, and above it its caption and
// the offset, clear of the choice lists that open over the display (so
// that no list cuts the caption or covers the offset's digits and leaves
// its unit beside it). The level bars take the aid's rows for the level:
// there the aid keeps its row (kTuningAidRow).
inline constexpr auto kTuningAid =
    tasks(begin(PAR_SPARE_SWITCH_A, 1), bar(4), field(315), field(290), end());
// The tuning aid under the small panorama, which takes the aid's rows: the
// offset after its caption, without the aid's mark, which would run over
// the panorama's trace.
inline constexpr auto kPanoramaTuningAid =
    tasks(begin(PAR_SPARE_SWITCH_A, 1), field(151), field(304), end());
// The tuning aid in a row of its own, the offset after its caption and the
// mark under them, on the screens whose top row holds values of their own
// (the memory scan's channel, the measure settings).
inline constexpr auto kTuningAidRow =
    tasks(begin(PAR_SPARE_SWITCH_A, 1), bar(4), field(48), field(46), end());
// The same with the offset under the caption and the mark, where the status
// window's mode name would follow the offset in the caption's row.
inline constexpr auto kTuningAidRowOffsetUnder =
    tasks(begin(PAR_SPARE_SWITCH_A, 1), bar(4), field(48), field(316), end());

// The level readout: while the antenna correction is on the field
// strength in dBuV/m, or the no-value mark where the receiver has none (no
// antenna factor at the frequency), else the level in dBuV; big over the
// level bar, small right of the status window while the bars or the
// panorama take the level area.
inline constexpr std::int16_t kNoFieldStrength = 0;
// The states of the other measured values: no value, and measured.
inline constexpr std::int16_t kNoMeasuredValue = 0;
inline constexpr std::int16_t kMeasuredValid = 2;
constexpr auto levelReadout(std::int16_t level, std::int16_t levelUnit,
                            std::int16_t strength, std::int16_t noValue,
                            std::int16_t strengthUnit) {
  return tasks(begin(PAR_ANTENNA_CORRECTION, 1, false), field(level),
               field(levelUnit), end(), begin(PAR_ANTENNA_CORRECTION, 1),
               fieldIf(strength, PAR_FIELD_STRENGTH_STATUS, kNoFieldStrength,
                       false),
               fieldIf(noValue, PAR_FIELD_STRENGTH_STATUS, kNoFieldStrength),
               field(strengthUnit), end());
}
// The small level readout without the no-value mark, where the level is
// shown beside other values: the level or the field strength.
inline constexpr auto kSmallLevelReadoutFields =
    tasks(fieldIf(180, PAR_ANTENNA_CORRECTION, 1, false),
          fieldIf(275, PAR_ANTENNA_CORRECTION, 1, false),
          fieldIf(183, PAR_ANTENNA_CORRECTION, 1),
          fieldIf(279, PAR_ANTENNA_CORRECTION, 1));
inline constexpr auto kLevelReadout = levelReadout(49, 51, 50, 109, 52);
// The big level readout with the level's fields shown by condition, and
// the caption of the level mode beside it.
inline constexpr auto kCaptionedLevelReadout =
    tasks(fieldIf(49, PAR_ANTENNA_CORRECTION, 1, false),
          fieldIf(51, PAR_ANTENNA_CORRECTION, 1, false),
          begin(PAR_ANTENNA_CORRECTION, 1),
          fieldIf(50, PAR_FIELD_STRENGTH_STATUS, kNoFieldStrength, false),
          fieldIf(109, PAR_FIELD_STRENGTH_STATUS, kNoFieldStrength),
          field(52), end(), field(53));
inline constexpr auto kSmallLevelReadout = levelReadout(180, 275, 183, 136, 279);
inline constexpr auto kFiveMarks =
    tasks(field(58), field(59), field(60), field(61), field(62));
inline constexpr auto kNineMarks =
    tasks(field(63), field(64), field(65), field(66), field(67), field(68),
          field(69), field(70), field(71));

// A threshold line drawn only while the squelch is on.
constexpr auto squelchLine(std::int16_t levelBar, std::int16_t line) {
  return tasks(bar(levelBar), begin(PAR_SQUELCH_STATE, 1), bar(line), end());
}

// The small IF panorama: the trace with the squelch line while the squelch
// is on (the trace runs while the panorama is up), then its captions and
// settings. m8 names no window, so it can build no bar (a bar's Control
// needs one): the screen that holds it draws the trace, m8 the rest.
inline constexpr auto kSmallPanoramaTrace =
    tasks(bar(12), begin(PAR_SQUELCH_STATE, 1), bar(17), bar(18), end());
inline constexpr auto kSmallPanoramaScale =
    tasks(field(82), field(83), field(81), field(75), field(76), field(77),
          field(78), field(79), field(80));
inline constexpr auto kSmallPanorama =
    join(tasks(extension(39, PAR_IFPAN_TRACE_63_ENABLE)), kSmallPanoramaScale);

// The rows above the level area: the frequency line and the tuning aid,
// with the status line where each layout carries its own.
inline constexpr auto kFrequencyAndTuningAid = join(kFrequencyLine, kTuningAid);
inline constexpr auto kFrequencyAndTuningAidRow = join(kFrequencyLine, kTuningAidRow);
inline constexpr auto kReceiverLines = join(kStatusLine, kFrequencyAndTuningAid);
inline constexpr auto kReceiverLinesWithAidRow = join(kStatusLine, kFrequencyAndTuningAidRow);

// The status line built once for all layouts.
inline constexpr auto kStatusLineFields =
    tasks(fieldIf(88, PAR_MESSAGE_FLAG, 1),
          fieldIf(84, PAR_MESSAGE_FLAG, 1, false));

// The layouts by display mode, each with the rows above it: 0 the level big
// over the level bar, 1 the level bars with their marks (the tone bars
// while the tone is on), 2 the small IF panorama (m8 with the trace the
// screen draws, or the panorama the screen draws itself where the main
// screen's sub-menu is not up).
template <std::size_t Lines, std::size_t Beside>
constexpr auto bigLevel(const std::array<MenuTask, Lines> &lines,
                        const std::array<MenuTask, Beside> &beside) {
  return join(tasks(begin(PAR_DISPLAY_MODE, 0)), lines, kLevelReadout, beside,
              squelchLine(5, 6), tasks(end()));
}
template <std::size_t Lines>
constexpr auto levelBars(const std::array<MenuTask, Lines> &lines) {
  return join(tasks(begin(PAR_DISPLAY_MODE, 1)), lines, kSmallLevelReadout,
              tasks(begin(PAR_TONE_STATE, 1)), squelchLine(9, 10), kNineMarks,
              tasks(end(), begin(PAR_TONE_STATE, 1, false)), squelchLine(7, 8),
              kFiveMarks, tasks(end(), end()));
}
template <std::size_t Lines>
constexpr auto ownSmallPanorama(const std::array<MenuTask, Lines> &lines) {
  return join(tasks(begin(PAR_DISPLAY_MODE, 2)), lines, kSmallLevelReadout,
              kSmallPanoramaTrace, kSmallPanorama, tasks(end()));
}

// The level mode's caption beside the big level, and with it the audio
// volume at the bar's right end.
inline constexpr auto kLevelCaption = tasks(field(53));
inline constexpr auto kLevelCaptionAndVolume = tasks(field(53), field(74));

inline constexpr auto kBigLevel = bigLevel(kReceiverLines, kLevelCaption);
inline constexpr auto kLevelBars = levelBars(kReceiverLines);
// The small panorama takes the tuning aid's rows: the aid stands under it.
inline constexpr auto kSmallPanoramaBody =
    join(tasks(begin(PAR_DISPLAY_MODE, 2)), kStatusLine, kFrequencyLine, kPanoramaTuningAid,
         kSmallLevelReadout, kSmallPanoramaTrace, tasks(subMenu(8), end()));
inline constexpr auto kFrequencyAndPanoramaTuningAid = join(kFrequencyLine, kPanoramaTuningAid);

// The receiver display as a screen above the main screen shows it: the
// status line once, the panorama drawn by the screen itself.
inline constexpr auto kReceiverDisplay = join(
    kStatusLineFields, bigLevel(kFrequencyAndTuningAid, kLevelCaptionAndVolume),
    levelBars(kFrequencyAndTuningAid), ownSmallPanorama(kFrequencyAndPanoramaTuningAid));

// A grouping with the Extension call before it that gives the knob back to
// its session once the grouping is taken down.
constexpr auto settings(std::int16_t g) {
  return tasks(extension(23, g), grouping(g));
}

// M-SCAN, F-SCAN, D-SCAN, RX-CONF, DISPLAY, SETUP.
inline constexpr auto kMainKeys = tasks(softkey(40), softkey(41), softkey(42),
                                        softkey(43), softkey(44), softkey(46));

inline constexpr auto kMainScreen =
    join(kBigLevel, kLevelBars, kSmallPanoramaBody, kMainKeys);

} // namespace romdata::task_lists
