// The menus' task lists. Each list names the objects its menu builds, in
// the order they are built (they are taken down in reverse), with the
// conditions under which they belong on the screen. A block begin opens a
// run of entries that count only while its condition holds; blocks on one
// parameter are alternatives (one value each). Every block is closed.
//
// This file holds the start-up screen, the main screen with the strips and
// pop-ups around it, and the remote screen; the screens of each application
// keep their lists in a header of their own, joined into one table here.

#include "data/screens/navigation/menu_task_lists.h"

#include <array>
#include <cstddef>

#include "data/screens/navigation/configuration_task_lists.h"
#include "data/screens/navigation/display_task_lists.h"
#include "data/screens/navigation/receiver_display_body.h"
#include "data/screens/navigation/scan_task_lists.h"
#include "data/screens/navigation/setup_task_lists.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace romdata {
namespace {

using namespace task_lists;

// ---- The start-up screen (m1) and the password box (m2, m32, m33) ----

constexpr auto kStartUpScreen =
    tasks(field(1), field(2), field(3), field(4), field(5), field(6), field(7),
          field(8), field(9), field(10), field(11), field(12), field(13),
          field(14), field(15), field(16), field(17),
          // The password box while the receiver asks for the password.
          begin(PAR_PASSWORD_STATE, 1), subMenu(2), end());

constexpr auto kPasswordBox = tasks(field(281), field(282), extension(42, 2));

// ---- The strips that stay up under the main screens ----

// m4, the top strip: demodulation, bandwidth, knob mode, the three
// thresholds, and MGC, SQU and TONE with "OFF" while they are off. The
// strips' menus bring their windows to the display once their objects are
// built; the knob mode and the "OFF" indicators stand on windows of their
// own, which their fields bring there themselves.
constexpr auto kTopStrip =
    tasks(field(26), field(27), shownField(28), field(29), field(30),
          field(31), shownSoftkey(6), begin(PAR_GAIN_CONTROL_MODE, 0),
          shownField(32), end(), shownSoftkey(7), begin(PAR_SQUELCH_STATE, 0),
          shownField(33), end(), shownSoftkey(8), begin(PAR_TONE_STATE, 0),
          shownField(34), end());

// m5, the left column: attenuator, AFC, detector and the indicators; the
// knob-2 editor of the threshold the strip selects.
constexpr auto kLeftColumn = tasks(
    field(23), fieldIf(24, PAR_AFC, 1), field(25),
    fieldIf(35, PAR_SQUELCH_OPEN, 1), fieldIf(36, PAR_OVERLOAD, 1), field(37),
    field(38), field(39), begin(kKnobTwoThreshold, 1),
    editor(2, PAR_MGC_LEVEL), end(), begin(kKnobTwoThreshold, 2),
    editor(3, PAR_SQUELCH_THRESHOLD), end(), begin(kKnobTwoThreshold, 3),
    editor(4, PAR_TONE_THRESHOLD), end());

// ---- Pop-ups over the main screens ----

// m7, the number entry: editor 0's field after "EDIT", the knob session's
// state, and the unit ENTER takes it in with the unit keys of the value
// being typed (frequency or time), and the key that opened it as the
// editor's first input.
constexpr std::int16_t kEntryUnits = 243;
constexpr std::int16_t kFrequencyUnits = 1;
constexpr std::int16_t kTimeUnits = 2;
constexpr std::uint8_t kEntryValue = 239;
constexpr auto kNumberEntry = tasks(
    field(18), field(19), field(20), softkey(1),
    begin(kEntryUnits, kFrequencyUnits), field(21), softkey(2), softkey(3),
    end(), begin(kEntryUnits, kTimeUnits), field(22), softkey(4), softkey(5),
    end(), softkey(9), shownSoftkey(10), editor(0, kEntryValue),
    extension(13, 0));

// m9-m13, the choice lists: their items, the editor that steps the value,
// and the opening key as its first step.
template <std::size_t Items>
constexpr auto choiceList(std::int16_t firstField, std::int16_t editorNumber,
                          std::uint8_t parameter) {
  std::array<MenuTask, Items + 2> list{};
  for (std::size_t i = 0; i < Items; ++i)
    list[i] = field(static_cast<std::int16_t>(firstField + i));
  list[Items] = editor(editorNumber, parameter);
  list[Items + 1] = extension(27, editorNumber);
  return list;
}
constexpr auto kBandwidthList = choiceList<12>(375, 8, PAR_BANDWIDTH_INDEX);
constexpr auto kDemodulationList = choiceList<7>(387, 9, PAR_DEMODULATION);
constexpr auto kAttenuatorList = choiceList<4>(394, 10, PAR_ATTENUATOR);
constexpr auto kAfcList = choiceList<3>(398, 11, PAR_AFC);
constexpr auto kDetectorList = choiceList<4>(401, 12, PAR_DETECTOR);

// m36 and m57: the confirmations; m38 the box of a running test; m58 the
// keyboard lock line of the remote screen.
constexpr auto kResetConfirmation = tasks(softkey(67), softkey(68));
constexpr auto kTestRunning =
    tasks(field(257), field(258), field(259), field(260));
constexpr auto kApplyConfirmation = tasks(softkey(103), softkey(104));
constexpr auto kKeyboardLockLine = tasks(field(361), field(362));

// m59, the remote screen on window 26: the picture of the link the
// receiver runs (element 2 of the equipment flags: 1 RS 232, PPP by the
// serial mode, 2 RS 422/485, 3 IEC, 4 LAN) with its settings; without a
// link kind (a serial port in standard mode) the line settings alone. The
// pictures clear the window, so each comes before the fields of its block
// and the blocks before the fields of the top line: the mode name, with
// the receiver-mode line while a continuous mode holds the screen. The
// keyboard-lock line while the keys are locked.
constexpr MenuTask parityUnlessNone() {
  return fieldIf(374, PAR_SERIAL_PARITY, 0, false);
}
constexpr MenuTask inStandardMode(std::int16_t f) {
  return fieldIf(f, PAR_SERIAL_MODE, kStandardMode);
}
constexpr auto kRemoteScreen = tasks(
    linkIs(RemoteLink::lan, false), linkIs(RemoteLink::rs232),
    begin(PAR_SERIAL_MODE, kPppMode), extension(37, 65), field(366), field(367),
    field(374), end(), begin(PAR_SERIAL_MODE, kPppMode, false),
    extension(37, 1), field(366), field(367), parityUnlessNone(), end(), end(),
    linkIs(RemoteLink::rs422), extension(37, 2), field(366), field(367),
    parityUnlessNone(), end(), linkIs(RemoteLink::iec), extension(37, 3),
    field(368), field(369), end(), linkIs(RemoteLink::none),
    inStandardMode(366), inStandardMode(367), inStandardMode(374), end(), end(),
    linkIs(RemoteLink::lan), extension(37, 4), field(370), field(371),
    field(373), field(372), end(), begin(PAR_CONTINUOUS, 1), field(363),
    field(364), field(365), end(), begin(PAR_CONTINUOUS, 1, false), field(363),
    end(), begin(PAR_KEYBOARD_LOCK, 1), subMenu(58), end());

// m31, the password protection: its state and the keys that set and delete
// the password.
constexpr auto kProtection =
    tasks(field(283), fieldIf(284, PAR_PASSWORD_STATE, 1),
          fieldIf(285, PAR_PASSWORD_STATE, 1, false), softkey(65), softkey(66));

constexpr std::array kBaseLists{
    listOf(1, kStartUpScreen),     listOf(2, kPasswordBox),
    listOf(4, kTopStrip),          listOf(5, kLeftColumn),
    listOf(6, kMainScreen),        listOf(7, kNumberEntry),
    listOf(8, kSmallPanorama),     listOf(9, kBandwidthList),
    listOf(10, kDemodulationList), listOf(11, kAttenuatorList),
    listOf(12, kAfcList),          listOf(13, kDetectorList),
    listOf(31, kProtection),       listOf(36, kResetConfirmation),
    listOf(38, kTestRunning),      listOf(57, kApplyConfirmation),
    listOf(58, kKeyboardLockLine), listOf(59, kRemoteScreen),
};

constexpr auto kAuthoredLists = join(kBaseLists, kScanScreenLists, kConfigurationScreenLists,
                                    kDisplayScreenLists, kSetupScreenLists);

// Menus 32 and 33 use the list and the task states of menu 2.
constexpr std::array<std::int16_t, 2> kSharingPasswordBox{32, 33};
constexpr std::int16_t kPasswordBoxMenu = 2;

constexpr screens::MenuTaskListTable makeTable() {
  screens::MenuTaskListTable table{};
  for (auto &list : table)
    list = {nullptr, 0, 0};
  std::uint16_t offset = 0;
  for (const ListOf &list : kAuthoredLists) {
    table[static_cast<std::size_t>(list.menu)] = {list.tasks, list.count,
                                                  offset};
    offset = static_cast<std::uint16_t>(offset + list.count);
  }
  for (const std::int16_t menu : kSharingPasswordBox) {
    table[static_cast<std::size_t>(menu)] =
        table[static_cast<std::size_t>(kPasswordBoxMenu)];
  }
  return table;
}

constexpr std::size_t statesUsed() {
  std::size_t used = 0;
  for (const ListOf &list : kAuthoredLists)
    used += list.count;
  return used;
}
static_assert(statesUsed() <= screens::kMenuTaskStates);

} // namespace

const screens::MenuTaskListTable kMenuTaskLists = makeTable();

} // namespace romdata
