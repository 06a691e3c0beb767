#pragma once
// The task lists of the DISPLAY screens: the two display pages (m40, m45)
// and the settings pages below them (m41-m44, m46-m48).
//
// Both pages show one body chosen by PAR_DISPLAY_MENU: the receiver display
// (shorter than the main screen's), the IF panorama, the level bars, the
// tone bars, the big frequency, the bandwidth measurement or the measured
// values. Page 1's keys choose the first four, page 2's the last three; a
// value set over the remote link shows its body on either page.
//
// A settings page builds its grouping's element fields first, then the
// Extension call that gives the knob back when the grouping is taken down
// (the destruct pass runs backwards), then the grouping.

#include "data/screens/navigation/receiver_display_body.h"

namespace romdata::task_lists {

// ---- Parts of the display pages ----

// The values of PAR_DISPLAY_MENU.
namespace DisplayMenu {
inline constexpr std::int16_t receiver = 0;
inline constexpr std::int16_t ifPanorama = 1;
inline constexpr std::int16_t level = 2;
inline constexpr std::int16_t tone = 3;
inline constexpr std::int16_t frequency = 4;
inline constexpr std::int16_t bandwidth = 5;
inline constexpr std::int16_t measuredValues = 6;
} // namespace DisplayMenu

// The value of PAR_IFPAN_AVERAGE_TYPE that averages (MIN, MAX, AVG,
// CLRWRITE).
inline constexpr std::int16_t kIfPanAverage = 2;

// A measured value shows only while its state says the receiver measured
// it, so that no value reads as a measured zero; the measured bandwidth's
// dashes stand in its place while it has none.
constexpr MenuTask measuredBandwidth() {
  return fieldIf(261, PAR_MEASURED_BANDWIDTH_STATUS, kMeasuredValid);
}
constexpr MenuTask noMeasuredBandwidth() {
  return fieldIf(262, PAR_MEASURED_BANDWIDTH_STATUS, kNoMeasuredValue);
}

constexpr MenuTask bodyIs(std::int16_t displayMenu) {
  return begin(PAR_DISPLAY_MENU, displayMenu);
}

// The receiver display, shorter than the main screen's: one status line and
// frequency line for all three layouts, the tuning aid for the two that
// leave it room (not the small panorama, which shows the offset itself):
// over the big level in the column right of the status window, over the
// level bars, which take that column, in its row; the level bars
// without the tone bars (the TONE body shows them) and the small panorama
// without its scale; the big level with the audio volume beside its bar,
// else the small level readout, built once for the bars and the panorama.
inline constexpr auto kReceiverDisplayBody = join(
    tasks(bodyIs(DisplayMenu::receiver),
          fieldIf(88, PAR_MESSAGE_FLAG, 1),
          fieldIf(84, PAR_MESSAGE_FLAG, 1, false),
          fieldIf(40, PAR_TUNING_MODE, kMemoryTuning, false),
          fieldIf(44, PAR_TUNING_MODE, kMemoryTuning, false),
          fieldIf(72, PAR_TUNING_MODE, kMemoryTuning),
          fieldIf(41, PAR_TUNING_MODE, kMemoryTuning)),
    tasks(begin(PAR_DISPLAY_MODE, 0)), kTuningAid, kLevelReadout,
    tasks(field(53), field(74)), squelchLine(5, 6),
    tasks(end(), begin(PAR_DISPLAY_MODE, 0, false)), kSmallLevelReadout,
    tasks(end(), begin(PAR_DISPLAY_MODE, 1)), kTuningAidRow, squelchLine(7, 8), kFiveMarks,
    tasks(end(), begin(PAR_DISPLAY_MODE, 2)), kSmallPanoramaTrace,
    tasks(extension(39, PAR_IFPAN_TRACE_63_ENABLE), end(), end()));

// The IF panorama: the 127-point trace with the squelch threshold while the
// squelch is on; page 1 adds its settings, built once the trace runs
// (bandwidth, span, reference, range, averaging and its measure time, under
// one column of captions, the reference's and the range's units in a column
// of their own).
inline constexpr auto kIfPanoramaPicture =
    tasks(bar(11), begin(PAR_SQUELCH_STATE, 1), bar(14), bar(15), end(),
          extension(39, PAR_IFPAN_TRACE_127_ENABLE));
inline constexpr auto kIfPanoramaSettings =
    tasks(field(288), field(289), field(264), field(291), field(310),
          field(292), field(314), field(293), field(303));
inline constexpr auto kIfPanoramaBodyWithSettings =
    join(tasks(bodyIs(DisplayMenu::ifPanorama)), kIfPanoramaPicture,
         kIfPanoramaSettings, tasks(end()));
inline constexpr auto kIfPanoramaBody =
    join(tasks(bodyIs(DisplayMenu::ifPanorama)), kIfPanoramaPicture,
         tasks(end()));

// The level bars with five marks, the tone bars with nine; the level
// readout beside them by antenna correction.
inline constexpr auto kLevelBody =
    join(tasks(bodyIs(DisplayMenu::level)), kSmallLevelReadout,
         squelchLine(7, 8), kFiveMarks, tasks(end()));
inline constexpr auto kToneBody =
    join(tasks(bodyIs(DisplayMenu::tone)), kSmallLevelReadout,
         squelchLine(9, 10), kNineMarks, tasks(end()));

// The frequency big with its unit, the level with its bar (the one level
// the body shows, without its caption); the measured bandwidth after
// its caption while the measurement runs; the offset, the modulation depth
// and the deviations in a column after their captions, with their units
// (the level, the one level the body shows, stands without its caption
// there).
// Both measurement bodies show the tuning aid's mark under its caption and
// the level under its own, as the frequency body does.
inline constexpr auto kFrequencyBody =
    tasks(bodyIs(DisplayMenu::frequency), field(276), field(268), field(277),
          bar(5), bar(6), end());
inline constexpr auto kBandwidthBody =
    tasks(bodyIs(DisplayMenu::bandwidth), field(48), field(56),
          measuredBandwidth(), noMeasuredBandwidth(), field(280), field(277),
          bar(4), extension(39, PAR_SPARE_FLAG_AD), end());
inline constexpr auto kMeasuredValuesBody =
    tasks(bodyIs(DisplayMenu::measuredValues), field(55), field(278),
          fieldIf(263, PAR_AM_DEPTH_STATUS, kMeasuredValid),
          fieldIf(265, PAR_FM_DEVIATION_STATUS, kMeasuredValid),
          fieldIf(267, PAR_PM_DEVIATION_STATUS, kMeasuredValid), field(266),
          field(48), field(277), bar(4), end());

inline constexpr auto kBodiesAfterThePanorama =
    join(kLevelBody, kToneBody, kFrequencyBody, kBandwidthBody,
         kMeasuredValuesBody);

// ---- m40 and m45, the display pages ----

// DEFAULT, IF-PAN, LEVEL, TONE, MORE, CONFIG.
inline constexpr auto kDisplayPageOneKeys =
    tasks(softkey(71), softkey(72), softkey(73), softkey(74), softkey(75),
          softkey(76));
// MAIN, FREQ, BANDW, MVALUE, MORE (back to page 1), CONFIG.
inline constexpr auto kDisplayPageTwoKeys =
    tasks(softkey(16), softkey(84), softkey(85), softkey(86), softkey(87),
          softkey(76));

inline constexpr auto kDisplayPageOne =
    join(kReceiverDisplayBody, kIfPanoramaBodyWithSettings,
         kBodiesAfterThePanorama, kDisplayPageOneKeys);
inline constexpr auto kDisplayPageTwo =
    join(kReceiverDisplayBody, kIfPanoramaBody, kBodiesAfterThePanorama,
         kDisplayPageTwoKeys);

// ---- The settings pages ----

// m41, the receiver display: display mode and tuning aid (their keys
// toggle them), with the aid's offset while it is on, illumination,
// switch-off time and measure time; the big level bar while the display
// shows it.
inline constexpr auto kDisplayDefaultSettings =
    join(tasks(field(295), field(297), field(85),
               fieldIf(269, PAR_SPARE_SWITCH_A, 1), field(294), field(296),
               field(309)),
         settings(11),
         tasks(softkey(77), softkey(78), begin(PAR_DISPLAY_MODE, 0)),
         squelchLine(5, 6), tasks(end()));

// m42, the IF panorama: the small panorama (the page leaves the wide trace
// no room beside its settings) with its scale's top and bottom while it
// runs, the level, the averaging (with its measure time after its caption
// while it averages), reference, range and span after their captions
// beside the scale, the volume; MIN, MAX, AVG, CLRWRITE.
inline constexpr auto kIfPanoramaSettingsPage = join(
    tasks(extension(39, PAR_IFPAN_TRACE_63_ENABLE), bar(12),
          begin(PAR_SQUELCH_STATE, 1), bar(17), bar(18), end()),
    kSmallLevelReadout,
    tasks(fieldIf(81, PAR_IFPAN_TRACE_63_ENABLE, 1),
          fieldIf(82, PAR_IFPAN_TRACE_63_ENABLE, 1), field(75), field(76),
          field(77), field(78), field(79), field(80),
          begin(PAR_IFPAN_AVERAGE_TYPE, kIfPanAverage), field(54), field(305),
          end()),
    tasks(field(301), field(309), field(74)),
    settings(12), tasks(softkey(79), softkey(80), softkey(81), softkey(82)));

// m43, the level bars: the level, the bar display mode and its low limit,
// the measure time after its caption; MODE. The page shows the level bars
// it sets, not the big level bar of the receiver display as well.
inline constexpr auto kLevelSettingsPage =
    join(tasks(field(180), field(275)),
         tasks(field(307), field(299), field(85), field(309)), settings(13),
         tasks(softkey(83), bar(7), begin(PAR_SQUELCH_STATE, 1), bar(8),
               end()));

// m44, the tone bars with their marks around the tone threshold: the level,
// the speaker, the audio offset and the tone control; TONE. As on the level
// bars' page, only the page's own bars.
inline constexpr auto kToneSettingsPage =
    join(tasks(field(180), field(275), field(312)),
         tasks(field(313), field(311)), settings(14),
         tasks(softkey(59), bar(9), begin(PAR_SQUELCH_STATE, 1), bar(10),
               end()),
         kNineMarks);

// m46, the big frequency: the level after its caption and the knob's three
// progressions. The level bar and the level mode's caption of the receiver
// display stay off the page: the bar would run under the progressions'
// row, the caption would stand without a value above the level's own.
inline constexpr auto kFrequencySettingsPage =
    join(tasks(field(276), field(280), field(277)),
         tasks(field(298), field(300), field(302)), settings(15));

// m47, the bandwidth measurement: the receiver display with the tuning aid
// (its offset under the mark, the mode name standing in the caption's row)
// and the level right of the status window, the measured bandwidth after
// its caption while the measurement runs, and the measure grouping (shared
// with the measure page) with the X dB or the beta value as the measure
// mode says; X dB/beta.
inline constexpr auto kBandwidthSettingsPage = join(
    tasks(extension(39, PAR_SPARE_FLAG_AD)), kStatusLine, kTuningAidRowOffsetUnder,
    kFrequencyLine, kSmallLevelReadout,
    tasks(begin(PAR_SPARE_FLAG_AD, 1), field(56), measuredBandwidth(),
          noMeasuredBandwidth(), end(),
          field(189), field(190), field(191), field(192), field(193),
          begin(PAR_BANDWIDTH_MEASURE_MODE, 0), field(195), end(),
          begin(PAR_BANDWIDTH_MEASURE_MODE, 1), field(196), end(),
          extension(50, 19)),
    settings(19), tasks(softkey(62)));

// m48, the measured values while the measurement runs (their captions and
// units in the page's picture), the offset in a row of its own after its
// caption, as the display's body shows it among the measured values, the
// measure mode and time and the beta share; IF-MODE. The tuning aid's row
// of the receiver display (its caption, offset and mark) stays off the
// page: it stood between the page's rows.
inline constexpr auto kMeasuredValuesSettingsPage = join(
    tasks(extension(39, PAR_SPARE_FLAG_AD), field(320),
          begin(PAR_SPARE_FLAG_AD, 1),
          fieldIf(321, PAR_AM_DEPTH_STATUS, kMeasuredValid),
          fieldIf(322, PAR_FM_DEVIATION_STATUS, kMeasuredValid),
          fieldIf(323, PAR_PM_DEVIATION_STATUS, kMeasuredValid), end(),
          field(46), field(309), field(317)),
    settings(16), tasks(softkey(88)));

// ---- The lists of this group ----

inline constexpr std::array kDisplayScreenLists{
    listOf(40, kDisplayPageOne),          listOf(41, kDisplayDefaultSettings),
    listOf(42, kIfPanoramaSettingsPage),  listOf(43, kLevelSettingsPage),
    listOf(44, kToneSettingsPage),        listOf(45, kDisplayPageTwo),
    listOf(46, kFrequencySettingsPage),   listOf(47, kBandwidthSettingsPage),
    listOf(48, kMeasuredValuesSettingsPage),
};

} // namespace romdata::task_lists
