// The editors' stored definitions.

#include "data/screens/objects/editor_definitions.h"

namespace romdata {
namespace {

using input::EditorDefinition;
using input::kEditors;

constexpr std::int16_t none = -6;
constexpr std::uint16_t noLimit = 0xFFFF;

constexpr std::uint8_t cursor(int mode) { return static_cast<std::uint8_t>(mode); }

}  // namespace

// The numeric-entry editors 0 to 31 and 33, the text editors 32 and 34.
const std::array<EditorDefinition, kEditors> kEditorDefinitions{{
    {0x205020, 1, none, 18, 1, 4, 2, cursor(-6), 73, 11},
    {0x339, 1, none, none, 1, none, 4, cursor(-8), 73, noLimit},
    {0x4C00, 1, 37, 29, 1, 5, 3, cursor(-8), 73, noLimit},
    {0x4CC8, 1, 37, 30, 1, 6, 3, cursor(-8), 73, noLimit},
    {0x4C00, 1, 37, 31, 1, 7, 3, cursor(-8), 73, noLimit},
    {0x4C00, 0, none, none, 1, 10, 2, cursor(-8), 73, noLimit},
    {0x4CC8, 2, 11, none, 1, 9, 2, cursor(-8), 73, noLimit},
    {0x4C00, 0, none, none, 1, 11, 2, cursor(-8), 73, noLimit},
    {0x4CC8, 0, none, none, 1, 12, 2, cursor(-8), 73, noLimit},
    {0x24CC8, 0, none, none, 1, 13, 4, cursor(-8), 73, noLimit},
    {0x24CC8, 0, none, none, 1, 14, 2, cursor(-8), 73, noLimit},
    {0x24CC8, 0, none, none, 1, 15, 2, cursor(-8), 73, noLimit},
    {0x24CC8, 0, none, none, 1, 16, 2, cursor(-8), 73, noLimit},
    {0x4C40, 0, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x4C40, 0, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x24C40, 0, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x84C40, 0, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x44C40, 0, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x104C40, 0, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x4CC8, 0, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x84CC8, 0, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x24C48, 0, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x4C40, 2, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x4C40, 2, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x24C40, 2, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x84C40, 2, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x44C40, 2, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x104C40, 2, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x4CC8, 2, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x84CC8, 2, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x24C48, 2, none, none, 1, 8, 2, cursor(-8), 73, noLimit},
    {0x40A8, 0, none, 281, 1, 18, 2, cursor(-2), 68, 8},
    {0x15020, 4, none, 281, 2, 19, 2, cursor(-2), none, 9},
    {0x40A8, 0, none, 287, 1, 20, 2, cursor(-2), 68, 8},
    {0x341A2, 4, none, 194, 2, 17, 2, cursor(-2), none, 14},
}};

}  // namespace romdata
