#pragma once
// The record type of the stored definitions of the 35 editors
// (data/screens/objects/editor_definitions.h), as far as the Editor reads them so far:
// flags, value kind, views, field, record size, key automaton, cursor mode
// and length. The subclass of each editor (EditNum or EditChar) comes with
// the editor sessions.

#include <cstddef>
#include <cstdint>

namespace input {

inline constexpr std::size_t kEditors = 35;

struct EditorDefinition {
    std::uint32_t flags;
    std::uint8_t valueKind;     // 0, 1, 2 numbers, 4 text
    std::int16_t numericView;   // kernel::kNone: none
    std::int16_t field;         // kernel::kNone: none
    std::int16_t recordUnits;   // of 512 bytes
    std::int16_t keyAutomaton;  // kernel::kNone: none
    std::uint16_t automatonArgument;
    std::uint8_t cursorMode;    // bit 0 a flag; the rest, as a signed byte, -2 to -10
    std::int16_t noticeView;    // kernel::kNone: none
    std::uint16_t maximumLength;  // 0xFFFF: no limit
};

}  // namespace input
