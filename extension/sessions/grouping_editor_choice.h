#pragma once
// Which editor a grouping's field is edited in: chosen by the value kind of
// its parameter and the entry bits of the field's flag word. The two plain
// number editors of each kind take turns, so that an edit can start while
// the one before is still being taken down.

#include <cstdint>
#include <optional>

#include "extension/core/state.h"

namespace extension::sessions {

// Entry bits of a grouping field's flag word that pick an editor variant.
namespace EditorVariant {
inline constexpr std::uint16_t stepped = 0x02;
inline constexpr std::uint16_t firstKind = 0x04;
inline constexpr std::uint16_t secondKind = 0x08;
inline constexpr std::uint16_t rolled = 0x40;
}  // namespace EditorVariant

// The text editor, which edits the antenna names.
inline constexpr std::int16_t kTextEditor = 34;

// Nothing for a value kind that no editor takes (1, and above 4).
std::optional<std::int16_t> groupEditorFor(std::uint8_t valueKind, std::uint16_t flags, const ExtensionState& state);

// After a plain number editor has been taken down, the next edit of its
// kind takes the other one.
void alternateNumberEditor(std::int16_t editor, ExtensionState& state);

}  // namespace extension::sessions
