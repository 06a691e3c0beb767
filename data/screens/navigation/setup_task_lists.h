#pragma once
// The task lists of the SETUP screen (m50) and the set-up pages below it:
// keys (m51), messages (m52), reference (m53), power (m54) and AUX (m55).
//
// Each page lists its grouping's element fields first, then the Extension
// call that gives the knob back and the grouping itself (see `settings`);
// the last mode name or message stands on window 15, and the pages that
// set something the tuning uses show the frequency above their values.

#include "data/screens/navigation/display_task_lists.h"

namespace romdata::task_lists {

// The values of PAR_POWER_SOURCE and PAR_BATTERY_STATE the screens test.
inline constexpr std::int16_t kBatteryPack = 2;
inline constexpr std::int16_t kBatteryNotEquipped = 2;

// ---- m50, SETUP ----

// The set-up at a glance: CPU speed and reference, and the battery's
// charge and time while the receiver runs on its battery pack.
inline constexpr auto kSetUpOverview =
    tasks(field(324), field(325), field(326), field(327),
          begin(PAR_POWER_SOURCE, kBatteryPack), field(328), field(329),
          field(330), end());

// The tuning aid without the ruler under it, whose rows the overview takes.
inline constexpr auto kSetUpTuningAid =
    tasks(begin(PAR_SPARE_SWITCH_A, 1), bar(4), field(48), field(46),
          field(57), end());

// The receiver display of the main screen, with the overview in the big
// level's layout: it takes the rows of the level bar and its scale, so the
// mode caption, the measure-time caption and the volume beside them stay
// away and the squelch readout stands alone. The level-bar and panorama
// layouts need those rows and show no overview; the panorama is drawn here,
// since the main screen's sub-menu that carries it is not up, and goes
// without the empty field the main screen lists beside its scale.
inline constexpr auto kSetUpBigLevel =
    join(tasks(begin(PAR_DISPLAY_MODE, 0)), kFrequencyLine, kLevelReadout,
         tasks(begin(PAR_SQUELCH_STATE, 1), field(73), end()), kSetUpOverview,
         tasks(end()));
inline constexpr auto kSetUpPanoramaBody =
    join(tasks(begin(PAR_DISPLAY_MODE, 2)), kFrequencyLine,
         kSmallPanoramaPicture, kLevelReadout, kModeCaption, tasks(field(55)),
         kFiveMarks, kIndicators, tasks(end()));

// KEYS, MESSAGE, POWER, REF, AUX, REMOTE.
inline constexpr auto kSetUpKeys = tasks(softkey(89), softkey(90), softkey(91),
                                         softkey(92), softkey(93), softkey(94));

inline constexpr auto kSetUpScreen =
    join(kStatusLine, kSetUpTuningAid, kSetUpBigLevel, kLevelBars,
         kSetUpPanoramaBody, kSetUpKeys);

// ---- The set-up pages ----

inline constexpr auto kFrequency = tasks(field(40), field(44));

// m51, the keys: the knob's progression, the increment, the key click and
// how a store picks its memory; the frequency while the knob tunes it
// (progression and increment do not step a memory channel's number).
inline constexpr auto kKeysPage =
    join(tasks(field(331), field(332), field(333), field(334)), kStatusLine,
         tasks(begin(PAR_TUNING_MODE, kMemoryTuning, false)), kFrequency,
         tasks(end()), settings(17));

// m52, the messages: how long and how loud a message stands, and whether
// user warnings and component failures are reported; USER, COMP.
inline constexpr auto kMessagePage =
    join(tasks(field(335), field(336), field(337), field(338)), kStatusLine,
         kFrequency, settings(18), tasks(softkey(95), softkey(96)));

// m53, the reference; REF. The message or the mode name as single fields:
// the page has room for nothing else.
inline constexpr auto kReferencePage =
    join(tasks(field(339), fieldIf(88, PAR_MESSAGE_FLAG, 1),
               fieldIf(84, PAR_MESSAGE_FLAG, 1, false)),
         settings(20), tasks(softkey(97)));

// m54, the power: CPU speed, the battery's state, its charge while one is
// fitted, its time to empty and the power source; a message while there is
// one; CPUSPEED. Five rows leave no room for the frequency.
inline constexpr auto kPowerPage = join(
    tasks(field(340), field(341), field(343), field(344),
          begin(PAR_BATTERY_STATE, kBatteryNotEquipped, false), field(342),
          end(), begin(PAR_MESSAGE_FLAG, 1), field(88), end()),
    settings(22), tasks(softkey(98)));

// m55, the AUX port: its output byte and control mode; MAIN, shown at once
// as on the screens it leads back from, and CTRL.
inline constexpr auto kAuxPage =
    join(tasks(field(345), field(346)), kStatusLine, kFrequency, settings(23),
         tasks(shownSoftkey(16), softkey(99)));

// ---- The lists of this group ----

inline constexpr std::array kSetupScreenLists{
    listOf(50, kSetUpScreen),  listOf(51, kKeysPage),  listOf(52, kMessagePage),
    listOf(53, kReferencePage), listOf(54, kPowerPage), listOf(55, kAuxPage),
};

} // namespace romdata::task_lists
