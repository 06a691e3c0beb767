#pragma once
// The task lists of the RX-CONF screen (m25) and the pages below it: the
// antenna (m26), the RF mode (m27), the AF (m28), the measurement (m29), the
// system (m30), the test (m37) and its diagnostics (m39). The password
// protection (m31) and the boxes over these pages (m32, m33, m36, m38) keep
// their lists beside the main screen's.
//
// A settings page lists its grouping's element fields first, then the
// grouping with the Extension call that gives the knob back (see
// `settings`). The pages that change what the receiver hears show the big
// level bar (the antenna and RF mode pages with the level over it), so that
// the effect of a change is seen at once.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "data/screens/navigation/display_task_lists.h"

namespace romdata::task_lists {

// The value of PAR_TUNING_MODE while the knob steps the test points.
inline constexpr std::int16_t kTestPointTuning = 3;

// The big level bar with the squelch threshold's line while the squelch is
// on.
inline constexpr auto kBigLevelBar = squelchLine(5, 6);

// ---- m25, RX-CONF ----

// ANT, ATT, MEASURE, AF, SYSTEM, TEST.
inline constexpr auto kConfigurationKeys =
    tasks(softkey(47), softkey(48), softkey(49), softkey(50), softkey(51),
          softkey(52));

// The receiver display stays in view while the receiver is configured.
inline constexpr auto kReceiverConfiguration =
    join(kReceiverDisplay, kConfigurationKeys);

// ---- The configuration pages ----

// m26, the antenna: the antenna's number and name, the AUX output's byte
// and mode, the HF input with the HF tuner's upper frequency while the HF
// input is in use; the level under its caption right of the status window,
// as field strength while the antenna correction is on (ANT ACT), and the
// big level bar. ANT PAS, ANT ACT.
inline constexpr auto kAntennaPage =
    join(tasks(field(175), field(169), field(170), field(176), field(171),
               field(172), field(177), field(173), begin(PAR_HF_INPUT, 1),
               field(174), end()),
         settings(7), kSmallLevelReadout, kBigLevelBar,
         tasks(softkey(53), softkey(54)));

// m27, the RF mode, with the level it brings under the level caption.
// NORMAL, LOW NOISE, LOW DIST.
inline constexpr auto kRfModePage =
    join(tasks(field(178), field(179)), settings(8), kCaptionedLevelReadout,
         kBigLevelBar, tasks(softkey(55), softkey(56), softkey(57)));

// m28, the AF: the speaker, the tone control, the balance and the audio
// offset (the grouping's order), the volume beside them; the balance bar
// while the speaker is on, the bar that clears it while it is off.
// SPEAKER, TONE.
inline constexpr auto kAfPage = join(
    tasks(field(184), field(185), field(186), field(187), field(188),
          field(182), field(181), field(74)),
    settings(9),
    tasks(begin(PAR_SPEAKER, 1), bar(2), end(), begin(PAR_SPEAKER, 1, false),
          bar(3), end(), softkey(58), softkey(59)));

// m29, the measurement: measure time and mode, the bandwidth measurement
// with its X dB or beta value (X dB/beta switches which the grouping
// offers), the measured bandwidth while the receiver has measured it; what
// it measures in the receiver display's rows: the tuning aid (its offset
// after its caption, the mark under them) while it is on, and the level
// after the level mode's caption, right of the big level bar. CONTIN,
// PERIODIC, X dB/beta.
inline constexpr auto kMeasurePage = join(
    tasks(field(189), field(190), field(191), field(192), field(193),
          begin(PAR_BANDWIDTH_MEASURE_MODE, 0), field(195), end(),
          begin(PAR_BANDWIDTH_MEASURE_MODE, 1), field(196), end(),
          fieldIf(197, PAR_MEASURED_BANDWIDTH_STATUS, kMeasuredValid)),
    tasks(field(53), extension(50, 19)), settings(19), kLevelReadout, kTuningAidRow,
    kBigLevelBar, tasks(softkey(60), softkey(61), softkey(62)));

// m30, the system: the software versions and the serial number. PROTECT,
// RESET.
inline constexpr auto kSystemPage =
    tasks(field(198), field(199), field(200), field(201), field(118),
          field(202), softkey(63), softkey(64));

// ---- The test and its diagnostics ----

// The frequency line with, while the knob steps the test points, the test
// point's number and name in its place.
inline constexpr auto kTestFrequencyLine =
    join(kFrequencyLine, tasks(begin(PAR_TUNING_MODE, kTestPointTuning),
                               field(42), field(43), end()));

// m37, the test: the group under test while a long test runs, else the
// mode name, as the other screens show it (window 15); the frequency and
// the level the test measures; the states of the modules the test checks;
// the box of the running test over the page. LONGTEST, DIAGN.
inline constexpr auto kTestPage = join(
    tasks(fieldIf(243, PAR_SELFTEST, 1), fieldIf(84, PAR_SELFTEST, 1, false)),
    kTestFrequencyLine, kSmallLevelReadoutFields,
    tasks(field(245), field(246), field(247), field(248), field(249),
          field(250), field(251), field(252), begin(PAR_SELFTEST, 1),
          subMenu(38), end(), softkey(69), softkey(70)));

// A field of the diagnostics grid: the grid's fields show the element of
// the test groups' labels their entry names.
constexpr MenuTask gridField(std::int16_t f, std::uint8_t element) {
  TaskArguments arguments = kFieldArguments;
  arguments[1] = 0x03;
  arguments[5] = 0x00;
  arguments[6] = element;
  return object({13, 6}, f, arguments);
}

template <std::size_t... Elements>
constexpr auto diagnosticsGrid(std::index_sequence<Elements...>) {
  return tasks(gridField(static_cast<std::int16_t>(203 + Elements),
                         static_cast<std::uint8_t>(Elements))...);
}

// m39, the diagnostics: the 6 by 6 grid of the test groups and the test
// point line with its limits. While a long test runs it rewrites the test
// groups, so the grid gives way to the group under test (or the last
// message) on window 15 and the level in dBuV the test measures.
inline constexpr auto kDiagnosticsPage = join(
    tasks(begin(PAR_SELFTEST, 1, false)),
    diagnosticsGrid(std::make_index_sequence<36>{}),
    tasks(end(), field(239), field(240), field(241), field(242), field(155),
          field(119)),
    settings(10),
    tasks(begin(PAR_SELFTEST, 1), begin(PAR_MESSAGE_FLAG, 1), field(88), end(),
          fieldIf(243, PAR_MESSAGE_FLAG, 1, false), field(180), field(275),
          end()));

// ---- The lists of this group ----

inline constexpr std::array kConfigurationScreenLists{
    listOf(25, kReceiverConfiguration), listOf(26, kAntennaPage),
    listOf(27, kRfModePage),            listOf(28, kAfPage),
    listOf(29, kMeasurePage),           listOf(30, kSystemPage),
    listOf(37, kTestPage),              listOf(39, kDiagnosticsPage),
};

} // namespace romdata::task_lists
