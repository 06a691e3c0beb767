#pragma once
// The task lists of the SETUP screen (m50) and the set-up pages below it:
// keys (m51), messages (m52), reference (m53), power (m54), AUX (m55) and
// the remote interface (m56).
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

// The receiver display of the main screen, with the overview in the big
// level's layout in the rows of the level bar, and the level under its
// caption right of the status window; the panorama is drawn here, since
// the main screen's sub-menu that carries it is not up.
inline constexpr auto kSetUpBigLevel =
    join(tasks(begin(PAR_DISPLAY_MODE, 0)), kFrequencyAndTuningAid,
         kSmallLevelReadout, kSetUpOverview, tasks(end()));

// KEYS, MESSAGE, POWER, REF, AUX, REMOTE.
inline constexpr auto kSetUpKeys = tasks(softkey(89), softkey(90), softkey(91),
                                         softkey(92), softkey(93), softkey(94));

inline constexpr auto kSetUpScreen =
    join(kStatusLineFields, kSetUpBigLevel, levelBars(kFrequencyAndTuningAidRow),
         ownSmallPanorama(kFrequencyAndPanoramaTuningAid), kSetUpKeys);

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

// m55, the AUX port: its output byte and control mode; MAIN and CTRL.
inline constexpr auto kAuxPage =
    join(tasks(field(345), field(346)), kStatusLine, kFrequency, settings(23),
         tasks(softkey(16), softkey(99)));

// ---- m56, the remote interface ----

// The link the receiver runs: element 2 of PAR_EQUIPMENT_FLAGS (1 RS 232,
// 2 RS 422/485, 3 IEC, 4 LAN; 0 none), and the serial port's mode.
namespace RemoteLink {
inline constexpr std::int16_t none = 0;
inline constexpr std::int16_t rs232 = 1;
inline constexpr std::int16_t rs422 = 2;
inline constexpr std::int16_t iec = 3;
inline constexpr std::int16_t lan = 4;
} // namespace RemoteLink
inline constexpr std::int16_t kLinkKindElement = 2;
inline constexpr std::int16_t kStandardMode = 0;
inline constexpr std::int16_t kPppMode = 1;

constexpr MenuTask linkIs(std::int16_t kind, bool equal = true) {
  return begin(PAR_EQUIPMENT_FLAGS, kind, equal, kLinkKindElement);
}

// The Extension's remote-page pictures. Each copies the settings into the
// edit copies the page's grouping changes (screen parameters 253 to 265)
// before it draws, so a page shows the settings as they stand when it comes
// up; APPLY (and ESC) ask the Extension whether to send the copies.
namespace RemotePicture {
inline constexpr std::int16_t rs232 = 129;
inline constexpr std::int16_t rs422 = 130;
inline constexpr std::int16_t iec = 131;
inline constexpr std::int16_t lan = 132;
inline constexpr std::int16_t ppp = 193;
} // namespace RemotePicture

// The values of each interface, in the order of its grouping's elements,
// with the name of the element selected: baud rate, data bits, stop bits,
// parity and handshake of a serial port (RS 232 and RS 422/485 alike); baud
// rate, address and port of PPP; IEC address and mode; LAN address, port,
// subnet mask and gateway.
inline constexpr auto kSerialValues = tasks(field(347), field(348), field(349),
                                            field(350), field(351), field(271));
inline constexpr auto kPppValues =
    tasks(field(347), field(353), field(354), field(272));
inline constexpr auto kIecValues = tasks(field(355), field(356), field(273));
inline constexpr auto kLanValues =
    tasks(field(357), field(358), field(359), field(360), field(274));

// A page: its picture, which clears the display window, then the frequency
// line and the values on it.
template <std::size_t Values>
constexpr auto remotePicture(std::int16_t picture,
                             const std::array<MenuTask, Values> &values) {
  return join(tasks(extension(37, picture)), kFrequencyLine, values);
}

// A link's page or pages in the block of the link, with the status line
// (on a window of its own, which the pictures leave alone).
template <std::size_t Size>
constexpr auto linkPage(std::int16_t kind,
                        const std::array<MenuTask, Size> &page) {
  return join(tasks(linkIs(kind), fieldIf(88, PAR_MESSAGE_FLAG, 1),
                    fieldIf(84, PAR_MESSAGE_FLAG, 1, false)),
              page, tasks(end()));
}

// RS 232 in its standard mode or as PPP, with STANDARD and PPP. The two
// modes share one Extension call that gives the knob back, so the keys,
// which exchange the pages, leave the knob alone.
inline constexpr auto kRs232Pages = join(
    tasks(extension(23, 24), begin(PAR_SERIAL_MODE, kPppMode)),
    remotePicture(RemotePicture::ppp, kPppValues),
    tasks(grouping(25), end(), begin(PAR_SERIAL_MODE, kPppMode, false)),
    remotePicture(RemotePicture::rs232, kSerialValues),
    tasks(grouping(24), end(), softkey(100), softkey(101)));

// APPLY on every link's page.
inline constexpr auto kRemotePage = join(
    linkPage(RemoteLink::rs232, kRs232Pages),
    linkPage(RemoteLink::rs422,
             join(remotePicture(RemotePicture::rs422, kSerialValues),
                  settings(24))),
    linkPage(RemoteLink::iec,
             join(remotePicture(RemotePicture::iec, kIecValues), settings(26))),
    linkPage(RemoteLink::lan,
             join(remotePicture(RemotePicture::lan, kLanValues), settings(27))),
    tasks(softkey(102)));

// ---- The lists of this group ----

inline constexpr std::array kSetupScreenLists{
    listOf(50, kSetUpScreen), listOf(51, kKeysPage),
    listOf(52, kMessagePage), listOf(53, kReferencePage),
    listOf(54, kPowerPage),   listOf(55, kAuxPage),
    listOf(56, kRemotePage),
};

} // namespace romdata::task_lists
