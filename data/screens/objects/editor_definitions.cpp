// The editors' stored definitions and the subclass instances they name.

#include "data/screens/objects/editor_definitions.h"

namespace romdata {
namespace {

using input::EditorDefinition;
using input::EditorSubclassInstance;
using input::kEditors;
using input::kSubclassInstances;
using input::SubclassKind;

// Describes the editors as two constant tables: one holds the settings of the number and text
// entries, the other has one row per editor. An editor row names its entry by index in the first
// slot, so several editors share one set of settings, and adds its own flags, key automaton,
// cursor mode and length limit. The order of both tables therefore matters: the position in the
// first is what the N and C constants hold, and the position in the second is the editor's number.
// The -6 marks a setting that a row does not use, such as the raster parameter, which is unused in
// every row.
constexpr std::int16_t none = -6;
// The largest value of the 16-bit length, 65535. Editors 0 and 31 to 34 carry real limits instead,
// from 8 to 14.
constexpr std::uint16_t noLimit = 0xFFFF;
// Fills the second subclass slot of every editor, as each row names just one entry. It has the
// type of the indices below because both go into the same slots.
constexpr std::int8_t empty = input::kEmptySlot;

// The subclass instances, by their index in kEditorSubclassInstances.
constexpr std::int8_t N1 = 0;
// The most shared entry: editors 1, 5 to 7 and 13 to 30 name it, so a change to its settings
// reaches all 22 of them.
constexpr std::int8_t N2 = 1;
// Differs from N2 only in the largest roll count, 150 instead of 10000, and is used by editors 2
// to 4.
constexpr std::int8_t N3 = 2;
// Named by editors 8 to 12. Its settings equal N2's, but it is a separate index, so a change to
// N2's row does not reach these five editors.
constexpr std::int8_t N4 = 3;
// Used by editor 32 alone, with a largest roll count of 1 where C2 has 3.
constexpr std::int8_t C1 = 4;
// Used by editor 34 alone. As the last index it must stay below kSubclassInstances, the size of
// the table it points into.
constexpr std::int8_t C2 = 5;

// Cursor modes are written as negative numbers but kept in an unsigned byte, so the value wraps
// modulo 256: -8 becomes 248, -6 becomes 250 and -2 becomes 254. The explicit cast is needed
// because a negative constant in a braced initialiser of an unsigned type is a narrowing error.
// Code that compares the stored byte with -8 as a plain int would not match. The -6 of editor 0 is
// a cursor mode and not the unused mark `none`, although the number is the same.
constexpr std::uint8_t cursor(int mode) { return static_cast<std::uint8_t>(mode); }

}  // namespace

// {subclass, first, second, third setting, largest roll count}: number
// entry {keyOptions, stepOptions, rollUnit}, text entry {charOptions,
// alphabetText, alphabetField}. N4 is a second instance with N2's settings.
const std::array<EditorSubclassInstance, kSubclassInstances> kEditorSubclassInstances{{
    {SubclassKind::number, 4, 1, none, 10000},   // N1
    {SubclassKind::number, 6, 6, none, 10000},   // N2
    {SubclassKind::number, 6, 6, none, 150},     // N3
    {SubclassKind::number, 6, 6, none, 10000},   // N4
    {SubclassKind::text, 1, 101, none, 1},       // C1
    {SubclassKind::text, 2, 101, none, 3},       // C2
}};

// {subclass slots, flags, value kind, numeric view, field, record units, key
// automaton, its argument, raster parameter, termination keys, enter and
// leave sequence, cursor mode, notice view, maximum length}. The numeric
// entries are editors 0 to 31 and 33, the text entries 32 and 34.
const std::array<EditorDefinition, kEditors> kEditorDefinitions{{
    {{N1, empty}, 0x205020, 1, none, 18, 1, 4, 2, none, 0, none, none, cursor(-6), 73, 11},  // 0
    {{N2, empty}, 0x339, 1, none, none, 1, none, 4, none, 0, none, none, cursor(-8), 73, noLimit},  // 1
    {{N3, empty}, 0x4C00, 1, 37, 29, 1, 5, 3, none, 0, none, none, cursor(-8), 73, noLimit},  // 2
    {{N3, empty}, 0x4CC8, 1, 37, 30, 1, 6, 3, none, 0, none, none, cursor(-8), 73, noLimit},  // 3
    {{N3, empty}, 0x4C00, 1, 37, 31, 1, 7, 3, none, 0, none, none, cursor(-8), 73, noLimit},  // 4
    {{N2, empty}, 0x4C00, 0, none, none, 1, 10, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 5
    {{N2, empty}, 0x4CC8, 2, 11, none, 1, 9, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 6
    {{N2, empty}, 0x4C00, 0, none, none, 1, 11, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 7
    {{N4, empty}, 0x4CC8, 0, none, none, 1, 12, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 8
    {{N4, empty}, 0x24CC8, 0, none, none, 1, 13, 4, none, 0, none, none, cursor(-8), 73, noLimit},  // 9
    {{N4, empty}, 0x24CC8, 0, none, none, 1, 14, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 10
    {{N4, empty}, 0x24CC8, 0, none, none, 1, 15, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 11
    {{N4, empty}, 0x24CC8, 0, none, none, 1, 16, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 12
    {{N2, empty}, 0x4C40, 0, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 13
    {{N2, empty}, 0x4C40, 0, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 14
    {{N2, empty}, 0x24C40, 0, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 15
    {{N2, empty}, 0x84C40, 0, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 16
    {{N2, empty}, 0x44C40, 0, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 17
    {{N2, empty}, 0x104C40, 0, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 18
    {{N2, empty}, 0x4CC8, 0, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 19
    {{N2, empty}, 0x84CC8, 0, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 20
    {{N2, empty}, 0x24C48, 0, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 21
    {{N2, empty}, 0x4C40, 2, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 22
    {{N2, empty}, 0x4C40, 2, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 23
    {{N2, empty}, 0x24C40, 2, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 24
    {{N2, empty}, 0x84C40, 2, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 25
    {{N2, empty}, 0x44C40, 2, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 26
    {{N2, empty}, 0x104C40, 2, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 27
    {{N2, empty}, 0x4CC8, 2, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 28
    {{N2, empty}, 0x84CC8, 2, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 29
    {{N2, empty}, 0x24C48, 2, none, none, 1, 8, 2, none, 0, none, none, cursor(-8), 73, noLimit},  // 30
    {{N1, empty}, 0x40A8, 0, none, 281, 1, 18, 2, none, 0, none, none, cursor(-2), 68, 8},  // 31
    {{C1, empty}, 0x15020, 4, none, 281, 2, 19, 2, none, 0, none, none, cursor(-2), none, 9},  // 32
    {{N1, empty}, 0x40A8, 0, none, 287, 1, 20, 2, none, 0, none, none, cursor(-2), 68, 8},  // 33
    {{C2, empty}, 0x341A2, 4, none, 194, 2, 17, 2, none, 0, none, none, cursor(-2), none, 14},  // 34
}};

}  // namespace romdata
