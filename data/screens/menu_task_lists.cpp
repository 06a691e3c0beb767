// The menus' task lists. Each list names the objects its menu builds, in
// the order they are built (they are taken down in reverse), with the
// conditions under which they belong on the screen. A block begin opens a
// run of entries that count only while its condition holds; blocks on one
// parameter are alternatives (one value each). Every block is closed.
//
// Fields are built in state-only or redraw mode (argument byte 7: 2), the
// indicators of the strips that must reach the display at once in mode 3;
// softkeys, groupings, bars, editors, sub-menus and the Extension's methods
// take the argument bytes of their kind.

#include "data/screens/menu_task_lists.h"

#include <array>
#include <cstddef>

#include "paramdb/descriptors/receiver_parameters.h"

namespace romdata {
namespace {

using screens::kBlockEntry;
using screens::MenuTask;
using screens::TaskArguments;
namespace TaskFlag = screens::TaskFlag;
namespace TaskKind = screens::TaskKind;

constexpr std::int16_t kTaskNone = -6;  // no parameter, no instance
// Screen parameter 242: the threshold that knob 2 adjusts (1 MGC, 2 squelch,
// 3 tone).
constexpr std::int16_t kKnobTwoThreshold = 242;

// ---- Entries ----

constexpr TaskArguments kFieldArguments{0x00, 0x0A, 0x06, 0xFF, 0xFA, 0xFF, 0xFF, 0x02};
constexpr TaskArguments kShownFieldArguments{0x00, 0x0A, 0x06, 0xFF, 0xFA, 0xFF, 0xFF, 0x03};
constexpr TaskArguments kGroupingArguments{0x00, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x02};
constexpr TaskArguments kSoftkeyArguments{0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
constexpr TaskArguments kShownSoftkeyArguments{0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
constexpr TaskArguments kBarArguments{0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
constexpr TaskArguments kCallArguments{0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
constexpr TaskArguments kBlockArguments{0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};

constexpr MenuTask object(kernel::CallIdentifier call, std::int16_t instance, const TaskArguments& arguments,
                          std::uint32_t kind = TaskKind::plain) {
    return {call, instance, kTaskNone, kTaskNone, -1, 0, TaskFlag::noCondition, arguments, kind};
}

constexpr MenuTask field(std::int16_t f) { return object({13, 6}, f, kFieldArguments); }
// A field drawn straight to the display.
constexpr MenuTask shownField(std::int16_t f) { return object({13, 6}, f, kShownFieldArguments); }
// A field shown while the parameter's element 0 has the value (or, with
// `equal` false, while it has another).
constexpr MenuTask fieldIf(std::int16_t f, std::int16_t parameter, std::int16_t value, bool equal = true) {
    return {{13, 6},
            f,
            parameter,
            kTaskNone,
            0,
            value,
            equal ? TaskFlag::shownOnEqual : TaskFlag::shownOnDifference,
            kFieldArguments,
            TaskKind::plain};
}
constexpr MenuTask bar(std::int16_t b) { return object({17, 15}, b, kBarArguments); }
constexpr MenuTask softkey(std::int16_t k) { return object({21, 14}, k, kSoftkeyArguments); }
constexpr MenuTask shownSoftkey(std::int16_t k) { return object({21, 14}, k, kShownSoftkeyArguments); }
constexpr MenuTask grouping(std::int16_t g) { return object({19, 6}, g, kGroupingArguments); }
constexpr MenuTask editor(std::int16_t e) {
    TaskArguments arguments = kCallArguments;
    arguments[4] = static_cast<std::uint8_t>(e);
    return object({23, 6}, e, arguments, TaskKind::session);
}
constexpr MenuTask subMenu(std::int16_t m) { return object({29, 6}, m, kCallArguments); }
constexpr MenuTask extension(std::uint8_t method, std::int16_t instance) {
    return object({129, method}, instance, kCallArguments);
}

// A block begin on element `element` of the parameter.
constexpr MenuTask begin(std::int16_t parameter, std::int16_t value, bool equal = true, std::int16_t element = 0) {
    return {kBlockEntry,
            kTaskNone,
            parameter,
            kTaskNone,
            element,
            value,
            equal ? TaskFlag::blockOnEqual : TaskFlag::blockOnDifference,
            kBlockArguments,
            TaskKind::plain};
}
constexpr MenuTask end() {
    return {kBlockEntry, kTaskNone, kTaskNone, kTaskNone, -1, 0, TaskFlag::blockEnd, kBlockArguments, TaskKind::plain};
}

template <std::size_t... Sizes>
constexpr auto join(const std::array<MenuTask, Sizes>&... parts) {
    std::array<MenuTask, (Sizes + ... + 0)> all{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + static_cast<std::ptrdiff_t>(at)), at += parts.size()), ...);
    return all;
}

template <typename... Tasks>
constexpr std::array<MenuTask, sizeof...(Tasks)> tasks(Tasks... entries) {
    return {entries...};
}

// ---- The start-up screen (m1) and the password box (m2, m32, m33) ----

constexpr auto kStartUpScreen = tasks(field(1), field(2), field(3), field(4), field(5), field(6), field(7), field(8),
                                      field(9), field(10), field(11), field(12), field(13), field(14), field(15),
                                      field(16), field(17),
                                      // The password box while the receiver asks for the password.
                                      begin(PAR_PASSWORD_STATE, 1), subMenu(2), end());

constexpr auto kPasswordBox = tasks(field(281), field(282), extension(42, 2));

// ---- The strips that stay up under the main screens ----

// m4, the top strip: demodulation, bandwidth, knob mode, the three
// thresholds, and MGC, SQU and TONE with "OFF" while they are off.
constexpr auto kTopStrip = tasks(shownField(26), shownField(27), shownField(28), shownField(29), shownField(30),
                                 shownField(31), shownSoftkey(6), begin(PAR_GAIN_CONTROL_MODE, 0), shownField(32), end(),
                                 shownSoftkey(7), begin(PAR_SQUELCH_STATE, 0), shownField(33), end(), shownSoftkey(8),
                                 begin(PAR_TONE_STATE, 0), shownField(34), end());

// m5, the left column: attenuator, AFC, detector and the indicators; the
// knob-2 editor of the threshold the strip selects.
constexpr auto kLeftColumn = tasks(shownField(23), fieldIf(24, PAR_AFC, 1), shownField(25),
                                   fieldIf(35, PAR_SQUELCH_OPEN, 1), fieldIf(36, PAR_OVERLOAD, 1), shownField(37),
                                   shownField(38), shownField(39), begin(kKnobTwoThreshold, 1), editor(2), end(),
                                   begin(kKnobTwoThreshold, 2), editor(3), end(), begin(kKnobTwoThreshold, 3), editor(4),
                                   end());

// ---- The receiver display body of the main screen (m6) ----

// The frequency line by tuning mode: the frequency (before the knob session
// has chosen a mode, and while the knob tunes it), or the memory channel.
constexpr auto kFrequencyLine = tasks(begin(PAR_TUNING_MODE, 0), field(40), field(44), end(),
                                      begin(PAR_TUNING_MODE, 1), field(40), field(44), end(),
                                      begin(PAR_TUNING_MODE, 2), field(72), field(41), end());

// The status line on window 15: the last message while there is one, else
// the mode name.
constexpr auto kStatusLine =
    tasks(begin(PAR_MESSAGE_FLAG, 1), field(88), end(), begin(PAR_MESSAGE_FLAG, 1, false), field(84), end());

constexpr auto kTuningAid =
    tasks(begin(PAR_SPARE_SWITCH_A, 1), bar(4), field(48), field(46), field(57), field(54), end());

// The squelch indicators and the bandwidth readout that every layout of the
// level area carries.
constexpr auto kIndicators = tasks(fieldIf(73, PAR_SQUELCH_STATE, 1), fieldIf(85, PAR_SQUELCH_STATE, 1, false), field(74));

// The level readout: the field strength while the antenna correction is
// on, else the level.
constexpr auto kLevelReadout = tasks(begin(PAR_ANTENNA_CORRECTION, 1), field(50), field(52), end(),
                                     begin(PAR_ANTENNA_CORRECTION, 1, false), field(49), field(51), end());
constexpr auto kLevelReadoutFields = tasks(fieldIf(49, PAR_ANTENNA_CORRECTION, 0), fieldIf(51, PAR_ANTENNA_CORRECTION, 0),
                                           fieldIf(50, PAR_ANTENNA_CORRECTION, 1), fieldIf(52, PAR_ANTENNA_CORRECTION, 1));
constexpr auto kFiveMarks = tasks(field(58), field(59), field(60), field(61), field(62));
constexpr auto kNineMarks =
    tasks(field(63), field(64), field(65), field(66), field(67), field(68), field(69), field(70), field(71));
constexpr auto kModeCaption = tasks(fieldIf(53, PAR_TUNING_MODE, 1));

// The screen body by display mode (each with its own frequency line): 0 the
// big level with its bars, 1 the level bars with their marks (tone bars
// while the tone is on), 2 the small IF panorama under the level readout.
constexpr auto kBigLevel = join(tasks(begin(PAR_DISPLAY_MODE, 0)), kFrequencyLine, kLevelReadout,
                                tasks(bar(5), bar(6), field(56), field(55)), kModeCaption, kFiveMarks, kIndicators,
                                tasks(end()));
constexpr auto kLevelBars =
    join(tasks(begin(PAR_DISPLAY_MODE, 1)), kFrequencyLine, tasks(begin(PAR_TONE_STATE, 1), bar(9), bar(10)),
         kNineMarks, kLevelReadoutFields, kModeCaption, tasks(field(55), end(), begin(PAR_TONE_STATE, 0), bar(7), bar(8)),
         kFiveMarks, kLevelReadoutFields, kModeCaption, tasks(field(55), field(56), end()), kIndicators, tasks(end()));
constexpr auto kSmallPanoramaBody =
    join(tasks(begin(PAR_DISPLAY_MODE, 2)), kFrequencyLine, tasks(subMenu(8)), kLevelReadout, kModeCaption,
         tasks(fieldIf(56, PAR_TUNING_MODE, 1), field(55)), kFiveMarks, kIndicators, tasks(end()));

// M-SCAN, F-SCAN, D-SCAN, RX-CONF, DISPLAY, SETUP.
constexpr auto kMainKeys = tasks(softkey(40), softkey(41), softkey(42), softkey(43), softkey(44), softkey(46));

constexpr auto kMainScreen = join(kStatusLine, kTuningAid, kBigLevel, kLevelBars, kSmallPanoramaBody, kMainKeys);

// m8, the small IF panorama of the main screen.
constexpr auto kSmallPanorama = tasks(bar(12), begin(PAR_SQUELCH_STATE, 1), bar(17), bar(18), end(),
                                      extension(39, PAR_IFPAN_TRACE_63_ENABLE), field(75), field(76), field(77),
                                      field(78), field(79), field(80), field(81), field(82), field(83));

// ---- The frequency scan (m14) ----

// The status window: the last message while there is one, else the mode
// name while the scan stands and the direction it runs in while it runs
// (RUN + 1, RUN - 0, STOP 2).
constexpr std::int16_t kScanStopped = 2;
constexpr auto kScanStatusLine = tasks(begin(PAR_MESSAGE_FLAG, 1), field(88), end(), begin(PAR_MESSAGE_FLAG, 1, false),
                                       begin(PAR_FSCAN_RUN, kScanStopped), field(84), end(), fieldIf(93, PAR_FSCAN_RUN, 1),
                                       fieldIf(93, PAR_FSCAN_RUN, 0), end());

// Start, stop and cycles under the frequency line; step and dwell in the
// tuning aid's row while the aid is off. The small panorama leaves no room
// for them, so only the level layouts carry them.
constexpr auto kScanRange =
    tasks(field(91), field(92), field(96), begin(PAR_SPARE_SWITCH_A, 0), field(94), field(95), end());

// The small panorama drawn by the scan screen itself: the main screen's
// sub-menu is not up under a scan.
constexpr auto kScanPanorama = tasks(bar(12), begin(PAR_SQUELCH_STATE, 1), bar(17), bar(18), end(),
                                     extension(39, PAR_IFPAN_TRACE_63_ENABLE), field(75), field(76), field(77),
                                     field(78), field(79), field(80), field(81), field(82), field(83));

constexpr auto kScanBigLevel = join(tasks(begin(PAR_DISPLAY_MODE, 0)), kFrequencyLine, kScanRange, kLevelReadout,
                                    tasks(bar(5), bar(6), field(56), field(55)), kModeCaption, kFiveMarks, kIndicators,
                                    tasks(end()));
constexpr auto kScanLevelBars =
    join(tasks(begin(PAR_DISPLAY_MODE, 1)), kFrequencyLine, kScanRange, tasks(begin(PAR_TONE_STATE, 1), bar(9), bar(10)),
         kNineMarks, kLevelReadoutFields, kModeCaption, tasks(field(55), end(), begin(PAR_TONE_STATE, 0), bar(7), bar(8)),
         kFiveMarks, kLevelReadoutFields, kModeCaption, tasks(field(55), field(56), end()), kIndicators, tasks(end()));
constexpr auto kScanPanoramaBody =
    join(tasks(begin(PAR_DISPLAY_MODE, 2)), kFrequencyLine, kScanPanorama, kLevelReadout, kModeCaption,
         tasks(fieldIf(56, PAR_TUNING_MODE, 1), field(55)), kFiveMarks, kIndicators, tasks(end()));

// MAIN, RUN -, RUN +, STOP, SUPP, CONFIG.
constexpr auto kFrequencyScanKeys =
    tasks(softkey(16), softkey(12), softkey(11), softkey(13), softkey(14), softkey(15));

constexpr auto kFrequencyScan = join(kScanStatusLine, kTuningAid, kScanBigLevel, kScanLevelBars, kScanPanoramaBody,
                                     kFrequencyScanKeys);

// ---- Pop-ups over the main screens ----

// m7, the number entry: editor 0's field and captions, the unit keys of the
// value being typed (frequency or time), and the key that opened it as the
// editor's first input.
constexpr std::int16_t kEntryUnits = 243;
constexpr auto kNumberEntry =
    tasks(field(18), field(19), field(20), field(21), field(22), softkey(1), begin(kEntryUnits, 1), softkey(2),
          softkey(3), end(), begin(kEntryUnits, 2), softkey(4), softkey(5), end(), softkey(9), softkey(10), editor(0),
          extension(13, 0));

// m9-m13, the choice lists: their items, the editor that steps the value,
// and the opening key as its first step.
template <std::size_t Items>
constexpr auto choiceList(std::int16_t firstField, std::int16_t editorNumber) {
    std::array<MenuTask, Items + 2> list{};
    for (std::size_t i = 0; i < Items; ++i) list[i] = field(static_cast<std::int16_t>(firstField + i));
    list[Items] = editor(editorNumber);
    list[Items + 1] = extension(27, editorNumber);
    return list;
}
constexpr auto kBandwidthList = choiceList<12>(375, 8);
constexpr auto kDemodulationList = choiceList<7>(387, 9);
constexpr auto kAttenuatorList = choiceList<4>(394, 10);
constexpr auto kAfcList = choiceList<3>(398, 11);
constexpr auto kDetectorList = choiceList<4>(401, 12);

// m17, m20, m36 and m57: the confirmations; m22 and m23 the marker boxes of
// the digital scan (drawn by the marker action); m38 the box of a running
// test; m58 the keyboard lock line of the remote screen.
constexpr auto kDeleteAllRanges = tasks(softkey(21), softkey(22));
constexpr auto kDeleteMemory = tasks(field(137), softkey(30), softkey(31), softkey(32));
constexpr TaskArguments kMarkerFieldArguments{0x00, 0x0A, 0x06, 0xFF, 0xFA, 0xFF, 0xFF, 0x00};
constexpr auto kLevelMarker = tasks(object({13, 6}, 167, kMarkerFieldArguments));
constexpr auto kFrequencyMarker = tasks(object({13, 6}, 168, kMarkerFieldArguments));
constexpr auto kResetConfirmation = tasks(softkey(67), softkey(68));
constexpr auto kTestRunning = tasks(field(257), field(258), field(259), field(260));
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
constexpr std::int16_t kLinkKind = 2;  // element of PAR_EQUIPMENT_FLAGS
constexpr std::int16_t kLan = 4;
constexpr std::int16_t kPppMode = 1;
constexpr std::int16_t kStandardMode = 0;
constexpr MenuTask linkIs(std::int16_t kind, bool equal = true) {
    return begin(PAR_EQUIPMENT_FLAGS, kind, equal, kLinkKind);
}
constexpr MenuTask parityUnlessNone() { return fieldIf(374, PAR_SERIAL_PARITY, 0, false); }
constexpr MenuTask inStandardMode(std::int16_t f) { return fieldIf(f, PAR_SERIAL_MODE, kStandardMode); }
constexpr auto kRemoteScreen = tasks(
    linkIs(kLan, false),
    linkIs(1),
    begin(PAR_SERIAL_MODE, kPppMode), extension(37, 65), field(366), field(367), field(374), end(),
    begin(PAR_SERIAL_MODE, kPppMode, false), extension(37, 1), field(366), field(367), parityUnlessNone(), end(),
    end(),
    linkIs(2), extension(37, 2), field(366), field(367), parityUnlessNone(), end(),
    linkIs(3), extension(37, 3), field(368), field(369), end(),
    linkIs(0), inStandardMode(366), inStandardMode(367), inStandardMode(374), end(),
    end(),
    linkIs(kLan), extension(37, 4), field(370), field(371), field(373), field(372), end(),
    begin(PAR_CONTINUOUS, 1), field(363), field(364), field(365), end(),
    begin(PAR_CONTINUOUS, 1, false), field(363), end(),
    begin(PAR_KEYBOARD_LOCK, 1), subMenu(58), end());

// m31, the password protection: its state and the keys that set and delete
// the password.
constexpr auto kProtection = tasks(field(283), fieldIf(284, PAR_PASSWORD_STATE, 1),
                                   fieldIf(285, PAR_PASSWORD_STATE, 1, false), softkey(65), softkey(66));

// ---- The table ----

struct ListOf {
    std::int16_t menu;
    const MenuTask* tasks;
    std::uint16_t count;
};

template <std::size_t Size>
constexpr ListOf listOf(std::int16_t menu, const std::array<MenuTask, Size>& list) {
    return {menu, list.data(), static_cast<std::uint16_t>(Size)};
}

constexpr std::array kAuthoredLists{
    listOf(1, kStartUpScreen),    listOf(2, kPasswordBox),      listOf(4, kTopStrip),
    listOf(5, kLeftColumn),       listOf(6, kMainScreen),       listOf(7, kNumberEntry),
    listOf(8, kSmallPanorama),    listOf(9, kBandwidthList),    listOf(10, kDemodulationList),
    listOf(11, kAttenuatorList),  listOf(12, kAfcList),         listOf(13, kDetectorList),     listOf(14, kFrequencyScan),
    listOf(17, kDeleteAllRanges), listOf(20, kDeleteMemory),    listOf(22, kLevelMarker),
    listOf(23, kFrequencyMarker), listOf(31, kProtection),      listOf(36, kResetConfirmation),
    listOf(38, kTestRunning),     listOf(57, kApplyConfirmation), listOf(58, kKeyboardLockLine), listOf(59, kRemoteScreen),
};

// Menus 32 and 33 use the list and the task states of menu 2.
constexpr std::array<std::int16_t, 2> kSharingPasswordBox{32, 33};
constexpr std::int16_t kPasswordBoxMenu = 2;

constexpr screens::MenuTaskListTable makeTable() {
    screens::MenuTaskListTable table{};
    for (auto& list : table) list = {nullptr, 0, 0};
    std::uint16_t offset = 0;
    for (const ListOf& list : kAuthoredLists) {
        table[static_cast<std::size_t>(list.menu)] = {list.tasks, list.count, offset};
        offset = static_cast<std::uint16_t>(offset + list.count);
    }
    for (const std::int16_t menu : kSharingPasswordBox) {
        table[static_cast<std::size_t>(menu)] = table[static_cast<std::size_t>(kPasswordBoxMenu)];
    }
    return table;
}

constexpr std::size_t statesUsed() {
    std::size_t used = 0;
    for (const ListOf& list : kAuthoredLists) used += list.count;
    return used;
}
static_assert(statesUsed() <= screens::kMenuTaskStates);

}  // namespace

const screens::MenuTaskListTable kMenuTaskLists = makeTable();

}  // namespace romdata
