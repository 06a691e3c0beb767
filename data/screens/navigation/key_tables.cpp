// The key tables. The key-code table is built from its group rules; the
// front-panel grid is the key grid as it stands on the panel; the two PC
// keyboards are ordinary keyboards (plane 0 unshifted, 1 shifted, 2 with
// Control, 3 with AltGr), layout 0 with the German arrangement of the
// character keys (QWERTZ) and layout 1 with the US one (QWERTY), in the
// display code page (0x81 ü, 0x84 ä, 0x94 ö, 0xE1 ß, 0xE6 µ, 0xF8 °).
// Characters the code page lacks (§, ³, €) give no key.

#include "data/screens/navigation/key_tables.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace romdata {
namespace {

using input::KeyCodeEntry;
using input::KeyCodeTable;
namespace Group = input::KeyGroup;

// ---- The key-code table ----

struct ListedGroup {
    std::uint8_t group;
    std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> runs;  // first and last code of each run
};

// Groups 2 to 6: their members in index order, as runs of codes.
constexpr ListedGroup kListedGroups[] = {
    {Group::nationalChar, {{94, 94}, {96, 96}, {126, 126}, {128, 154}, {160, 168}, {173, 173}, {176, 177}}},
    {Group::numericMarks,
     {{32, 32}, {37, 37}, {43, 46}, {227, 228}, {230, 230}, {237, 237}, {241, 241}, {248, 248}}},
    {Group::arithmeticMarks,
     {{40, 42}, {47, 47}, {60, 62}, {91, 91}, {93, 93}, {242, 243}, {246, 246}, {253, 253}}},
    {Group::punctuationMarks,
     {{33, 34}, {38, 39}, {58, 59}, {63, 63}, {92, 92}, {95, 95}, {174, 175}}},
    {Group::exoticMarks, {{35, 36}, {64, 64}, {123, 125}, {155, 159}, {213, 213}}},
};

// The function-key groups 8 to 19 by their first codes; each ends where the
// next begins, the last at 531.
constexpr std::uint16_t kFunctionGroupStarts[] = {256, 285, 301, 313, 320, 324, 360, 386, 410, 442, 474, 506, 532};
constexpr std::uint8_t kFirstFunctionGroup = Group::editKeys;

constexpr KeyCodeTable buildKeyCodeTable() {
    KeyCodeTable table{};
    std::array<bool, input::kKeyCodes> placed{};
    const auto place = [&](std::uint16_t code, std::uint8_t group, std::uint16_t index) {
        table[code] = KeyCodeEntry{group, index, 0};
        placed[code] = true;
    };
    for (std::uint16_t code = 0; code < 32; ++code) place(code, Group::controlCodes, input::kControlCodeIndex);
    for (std::uint16_t digit = 0; digit < 10; ++digit) place(static_cast<std::uint16_t>('0' + digit), Group::digitChar, digit);
    for (std::uint16_t letter = 0; letter < 26; ++letter) {
        place(static_cast<std::uint16_t>('a' + letter), Group::asciiChar, letter);
        place(static_cast<std::uint16_t>('A' + letter), Group::asciiChar, static_cast<std::uint16_t>(26 + letter));
    }
    for (const ListedGroup& listed : kListedGroups) {
        std::uint16_t index = 0;
        for (const auto& [first, last] : listed.runs) {
            for (std::uint16_t code = first; code <= last; ++code) place(code, listed.group, index++);
        }
    }
    std::uint16_t unusualIndex = 0;
    for (std::uint16_t code = 127; code < 256; ++code) {
        if (!placed[code]) place(code, Group::unusual, unusualIndex++);
    }
    for (std::size_t group = 0; group + 1 < std::size(kFunctionGroupStarts); ++group) {
        for (std::uint16_t code = kFunctionGroupStarts[group]; code < kFunctionGroupStarts[group + 1]; ++code) {
            place(code, static_cast<std::uint8_t>(kFirstFunctionGroup + group),
                  static_cast<std::uint16_t>(code - kFunctionGroupStarts[group]));
        }
    }
    return table;
}

// ---- The front-panel key grid ----

using PanelGrid = std::array<std::int16_t, input::kPanelPlanes * input::kPanelPlaneEntries>;

// Plane 0, rows 0 to 4, columns 0 to 7 (0: no key).
constexpr std::int16_t kPanelPlane0[5][8] = {
    {432, 431, 430, 429, 428, 427, 426, 0},
    {442, 443, 444, 445, 446, 0, 0, 447},
    {410, 411, 412, 413, 414, 415, 321, 452},
    {448, '1', '2', '3', 449, '4', '5', '6'},
    {0, '7', '8', '9', 450, '.', '0', 320},
};
// The release of the key at row 1, column 7 comes in plane 2.
constexpr std::size_t kReleasePlane = 2;
constexpr std::size_t kReleaseRow = 1;
constexpr std::size_t kReleaseColumn = 7;
constexpr std::int16_t kReleaseKey = 453;

constexpr PanelGrid buildPanelGrid() {
    PanelGrid grid{};
    for (std::size_t row = 0; row < std::size(kPanelPlane0); ++row) {
        for (std::size_t column = 0; column < std::size(kPanelPlane0[row]); ++column) {
            grid[row * input::kPanelColumns + column] = kPanelPlane0[row][column];
        }
    }
    grid[kReleasePlane * input::kPanelPlaneEntries + kReleaseRow * input::kPanelColumns + kReleaseColumn] = kReleaseKey;
    return grid;
}

// ---- The PC keyboards ----

using PcLayout = std::array<std::int16_t, input::kPcPlanes * input::kPcScanCodes>;

enum Plane : std::size_t { unshifted = 0, shifted = 1, control = 2, altGr = 3 };

struct ScanRun {
    std::size_t plane;
    std::uint8_t firstScan;
    std::string_view characters;  // one per scan code; '\0' gives no key
};

struct ScanKey {
    std::size_t plane;
    std::uint8_t scan;
    std::int16_t code;
};

constexpr void putRun(PcLayout& layout, const ScanRun& run) {
    for (std::size_t i = 0; i < run.characters.size(); ++i) {
        layout[run.plane * input::kPcScanCodes + run.firstScan + i] =
            static_cast<std::int16_t>(static_cast<unsigned char>(run.characters[i]));
    }
}

constexpr void putKey(PcLayout& layout, const ScanKey& key) {
    layout[key.plane * input::kPcScanCodes + key.scan] = key.code;
}

// Runs of function keys: scan codes 59 to 70 (F1 to F10, Num Lock, Scroll
// Lock) give twelve consecutive key codes from `first`.
constexpr void putFunctionKeys(PcLayout& layout, std::size_t plane, std::int16_t first) {
    for (std::uint8_t i = 0; i < 12; ++i) putKey(layout, {plane, static_cast<std::uint8_t>(59 + i), static_cast<std::int16_t>(first + i)});
}

// The keypad's Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins and Del.
constexpr std::uint8_t kKeypadScans[] = {71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
constexpr std::int16_t kKeypadCodes[][10] = {
    {291, 285, 289, 287, 288, 292, 286, 290, 257, 258},  // move keys, insert and delete
    {307, 301, 305, 303, 304, 308, 302, 306, 310, 311},  // block keys
    {295, 299, 297, 293, 294, 296, 300, 298, 309, 312},  // further move keys
};

// What both arrangements share: Escape, Backspace, Tab, Enter, the keypad's
// operators, the space bar, the function keys and the keypad's move keys.
constexpr void putCommonKeys(PcLayout& layout) {
    for (const std::size_t plane : {unshifted, shifted, control}) {
        putKey(layout, {plane, 1, 321});
        putKey(layout, {plane, 14, 256});
        putKey(layout, {plane, 15, 260});
        putKey(layout, {plane, 28, 320});
        putKey(layout, {plane, 57, ' '});
    }
    for (const std::size_t plane : {unshifted, shifted}) {
        putKey(layout, {plane, 55, '*'});
        putKey(layout, {plane, 74, '-'});
        putKey(layout, {plane, 78, '+'});
    }
    putFunctionKeys(layout, unshifted, 410);
    putFunctionKeys(layout, shifted, 426);
    putFunctionKeys(layout, control, 442);
    putFunctionKeys(layout, altGr, 474);
    putKey(layout, {altGr, 15, 486});
    for (std::size_t plane = 0; plane < std::size(kKeypadCodes); ++plane) {
        for (std::size_t key = 0; key < std::size(kKeypadScans); ++key) {
            putKey(layout, {plane, kKeypadScans[key], kKeypadCodes[plane][key]});
        }
    }
}

// Control with a letter gives the control code of that letter.
constexpr void putControlLetters(PcLayout& layout, const std::initializer_list<ScanRun>& letterRows) {
    for (const ScanRun& row : letterRows) {
        for (std::size_t i = 0; i < row.characters.size(); ++i) {
            putKey(layout, {control, static_cast<std::uint8_t>(row.firstScan + i),
                            static_cast<std::int16_t>(row.characters[i] - 'a' + 1)});
        }
    }
}

constexpr PcLayout buildGermanLayout() {
    PcLayout layout{};
    putCommonKeys(layout);
    for (const ScanRun& run : {
             ScanRun{unshifted, 2, "1234567890\xe1'"},
             ScanRun{unshifted, 16, "qwertzuiop\x81+"},
             ScanRun{unshifted, 30, "asdfghjkl\x94\x84^"},
             ScanRun{unshifted, 43, "#yxcvbnm,.-"},
             ScanRun{unshifted, 86, "<"},
             ScanRun{shifted, 2, std::string_view("!\"\0$%&/()=?`", 12)},
             ScanRun{shifted, 16, "QWERTZUIOP\x9a*"},
             ScanRun{shifted, 30, "ASDFGHJKL\x99\x8e\xf8"},
             ScanRun{shifted, 43, "'YXCVBNM;:_"},
             ScanRun{shifted, 86, ">"},
             ScanRun{altGr, 3, "\xfd"},
             ScanRun{altGr, 8, "{[]}\\"},
             ScanRun{altGr, 16, "@"},
             ScanRun{altGr, 27, "~"},
             ScanRun{altGr, 50, "\xe6"},
             ScanRun{altGr, 86, "|"},
         }) {
        putRun(layout, run);
    }
    putControlLetters(layout, {{control, 16, "qwertzuiop"}, {control, 30, "asdfghjkl"}, {control, 44, "yxcvbnm"}});
    // The step keys of the running knob session.
    putKey(layout, {altGr, 72, 263});
    putKey(layout, {altGr, 80, 264});
    return layout;
}

constexpr PcLayout buildUsLayout() {
    PcLayout layout{};
    putCommonKeys(layout);
    for (const ScanRun& run : {
             ScanRun{unshifted, 2, "1234567890-="},
             ScanRun{unshifted, 16, "qwertyuiop[]"},
             ScanRun{unshifted, 30, "asdfghjkl;'`"},
             ScanRun{unshifted, 43, "\\zxcvbnm,./"},
             ScanRun{unshifted, 86, "\\"},
             ScanRun{shifted, 2, "!@#$%^&*()_+"},
             ScanRun{shifted, 16, "QWERTYUIOP{}"},
             ScanRun{shifted, 30, "ASDFGHJKL:\"~"},
             ScanRun{shifted, 43, "|ZXCVBNM<>?"},
             ScanRun{shifted, 86, "|"},
         }) {
        putRun(layout, run);
    }
    putControlLetters(layout, {{control, 16, "qwertyuiop"}, {control, 30, "asdfghjkl"}, {control, 44, "zxcvbnm"}});
    return layout;
}

constexpr PanelGrid kPanelGrid = buildPanelGrid();
constexpr PcLayout kGermanLayout = buildGermanLayout();
constexpr PcLayout kUsLayout = buildUsLayout();

}  // namespace

constexpr KeyCodeTable kKeyCodeTable = buildKeyCodeTable();

constexpr input::KeyboardLayoutTable kKeyboardLayouts{{
    {input::kPcKeyboardLayout, kGermanLayout},
    {input::kPcKeyboardLayout, kUsLayout},
    {input::kPanelGridLayout, kPanelGrid},
    {input::kPanelGridLayout, kPanelGrid},
}};

}  // namespace romdata
