#pragma once
// What a key or a knob step is to the rest of the user interface: a key code
// of the display code page or of the function keys, its key group and its
// index within the group, as Character (module 25) hands it to its
// consumer. The record is the one the key automata read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/machines/automaton.h"

namespace input {

// {u16 key code, or the signed step count of a knob; u8 key group; u16
// index within the group, or the knob's number 0 or 1; i16 status, 0 from
// key input}.
using KeyEvent = kernel::AutomatonKey;

// Codes 0 to 255 are the characters of the display code page, 256 to 531
// the function keys; 0 is no key wherever a layout yields it.
using KeyCode = std::uint16_t;
inline constexpr std::size_t kKeyCodes = 532;
inline constexpr KeyCode kNoKey = 0;

// The key groups. 13 to 19 hold the further function keys (the front
// panel's in 16 and 17); knob steps are group 20 and never in the table.
namespace KeyGroup {
enum : std::uint8_t {
    digitChar = 0,            // GR_DIGIT_CHAR
    asciiChar = 1,            // GR_ASCII_CHAR
    nationalChar = 2,         // GR_NATIONAL_CHAR
    numericMarks = 3,         // GR_NUMERIC_MARKS
    arithmeticMarks = 4,      // GR_ARITHMETIC_MARKS
    punctuationMarks = 5,     // GR_PUNCTUATION_MARKS
    exoticMarks = 6,          // GR_EXOTIC_MARKS
    unusual = 7,              // GR_UNUSUAL
    editKeys = 8,             // GR_EDIT_KEYS
    moveKeys = 9,             // GR_MOVE_KEYS
    blockKeys = 10,           // GR_BLOCK_KEYS
    breakKeys = 11,           // GR_BREAK
    terminationKeys = 12,     // GR_TERMINATION_KEYS
    roll = 20,
    controlCodes = 24,
};
}

// Control codes 0 to 31 all stand at this index of their group.
inline constexpr std::uint16_t kControlCodeIndex = 5;

// One entry of the key-code table; the flag is carried and read by nobody.
struct KeyCodeEntry {
    std::uint8_t group;
    std::uint16_t index;
    std::uint8_t flag;
};
using KeyCodeTable = std::array<KeyCodeEntry, kKeyCodes>;

// A keyboard layout: its type and its signed 16-bit key codes. A PC
// keyboard (type 1) has seven shift planes of 128 scan codes; the front
// panel (type 2) four planes of its 8 by 12 key grid.
inline constexpr std::uint8_t kPcKeyboardLayout = 1;
inline constexpr std::uint8_t kPanelGridLayout = 2;
inline constexpr std::size_t kPcPlanes = 7;
inline constexpr std::size_t kPcScanCodes = 128;
inline constexpr std::size_t kPanelPlanes = 4;
inline constexpr std::size_t kPanelRows = 8;
inline constexpr std::size_t kPanelColumns = 12;
inline constexpr std::size_t kPanelPlaneEntries = kPanelRows * kPanelColumns;

struct KeyboardLayout {
    std::uint8_t type;
    std::span<const std::int16_t> codes;
};
inline constexpr std::size_t kKeyboardLayouts = 4;
using KeyboardLayoutTable = std::array<KeyboardLayout, kKeyboardLayouts>;

// The key code at a raw front-panel code: bits 8 and 7 select the plane,
// bits 4 to 6 the row, bits 0 to 3 the column (12 to 15: no key).
constexpr KeyCode panelKeyAt(const KeyboardLayout& layout, std::uint16_t rawCode) {
    const std::size_t column = rawCode & 0x0F;
    const std::size_t row = (rawCode >> 4) & 0x07;
    const std::size_t plane = (rawCode >> 7) & 0x03;
    if (column >= kPanelColumns) return kNoKey;
    const std::size_t entry = plane * kPanelPlaneEntries + row * kPanelColumns + column;
    return entry < layout.codes.size() ? static_cast<KeyCode>(layout.codes[entry]) : kNoKey;
}

}  // namespace input
