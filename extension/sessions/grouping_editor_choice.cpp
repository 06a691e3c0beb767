/*
 * An editor number is a base chosen by the value kind plus an offset chosen by the variant bits.
 * Without such bits, a number field takes the slot kept in the extension state instead, which
 * alternateNumberEditor sets for the next edit.
 */
#include "extension/sessions/grouping_editor_choice.h"

namespace extension::sessions {
namespace {

namespace ValueKind {
constexpr std::uint8_t integer = 0;
constexpr std::uint8_t fixed = 2;
constexpr std::uint8_t shortInteger = 3;
constexpr std::uint8_t text = 4;
}  // namespace ValueKind

constexpr std::int16_t kNumberEditor = 13;
constexpr std::int16_t kOtherNumberEditor = 14;
constexpr std::int16_t kWideNumberEditor = 22;
constexpr std::int16_t kOtherWideNumberEditor = 23;

constexpr std::uint16_t kAnyVariant =
    EditorVariant::stepped | EditorVariant::firstKind | EditorVariant::secondKind | EditorVariant::rolled;

std::optional<std::int16_t> baseEditorOf(std::uint8_t valueKind) {
    switch (valueKind) {
    case ValueKind::integer:
    case ValueKind::shortInteger: return kNumberEditor;
    case ValueKind::fixed: return kWideNumberEditor;
    case ValueKind::text: return kTextEditor;
    default: return std::nullopt;
    }
}

bool has(std::uint16_t flags, std::uint16_t bit) { return (flags & bit) != 0; }

// Needs at least one variant bit: without any it would return 2, the same as for stepped. Offsets
// start at 2, which steps past the pair of plain number editors.
std::int16_t variantOffset(std::uint16_t flags) {
    if (has(flags, EditorVariant::stepped)) return has(flags, EditorVariant::rolled) ? 8 : 2;
    if (has(flags, EditorVariant::rolled)) return has(flags, EditorVariant::firstKind) ? 7 : 6;
    // firstKind gives 3, secondKind 4 and both together 5, so a wide number field with firstKind
    // gets editor 25.
    return static_cast<std::int16_t>(((flags & (EditorVariant::firstKind | EditorVariant::secondKind)) >> 2) + 2);
}

}  // namespace

std::optional<std::int16_t> groupEditorFor(std::uint8_t valueKind, std::uint16_t flags, const ExtensionState& state) {
    const std::optional<std::int16_t> base = baseEditorOf(valueKind);
    if (!base) return std::nullopt;
    if ((flags & kAnyVariant) == 0) {
        if (*base == kNumberEditor) return state.numberEditorSlot;
        if (*base == kWideNumberEditor) return state.wideNumberEditorSlot;
        return base;
    }
    return static_cast<std::int16_t>(*base + variantOffset(flags));
}

// The new slot follows from the editor passed in, not from the slot's old value, so repeating the
// call changes nothing more. Variant and text editors leave both slots as they are.
void alternateNumberEditor(std::int16_t editor, ExtensionState& state) {
    switch (editor) {
    case kNumberEditor: state.numberEditorSlot = kOtherNumberEditor; break;
    case kOtherNumberEditor: state.numberEditorSlot = kNumberEditor; break;
    case kWideNumberEditor: state.wideNumberEditorSlot = kOtherWideNumberEditor; break;
    case kOtherWideNumberEditor: state.wideNumberEditorSlot = kWideNumberEditor; break;
    default: break;
    }
}

}  // namespace extension::sessions
