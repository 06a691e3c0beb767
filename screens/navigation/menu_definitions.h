#pragma once
// The record types of the menus' stored records (data/screens/menu_definitions.h):
// the 60 definitions, which form the menu tree through their parents, and
// the table that names the menu shown for each menu state of screen
// parameter 0.

#include <array>
#include <cstddef>
#include <cstdint>

namespace screens {

inline constexpr std::size_t kMenus = 60;
inline constexpr std::size_t kMenuStates = 37;
// A state index that building the menu leaves unchanged.
inline constexpr std::int16_t kStateUnchanged = 9999;

enum class MenuKind : std::uint8_t { fullScreen = 1, overlay = 2, popUp = 3 };

struct MenuDefinition {
    MenuKind kind;
    std::uint16_t flags;    // 0x0002 root, 0x0100 offline-below
    std::uint8_t noWindow;  // 1: the menu neither installs nor removes its window
    std::int16_t parent;    // -6 none
    std::int16_t stateIndex;  // kStateUnchanged: none
    std::int16_t window;      // -6 none
    std::int16_t keyPage;     // -6 none
    std::uint16_t keyPageArgument;
    std::int16_t constructMacro;  // -6 none
    std::int16_t destructMacro;   // -6 none
    std::uint16_t taskCount;
};

using MenuDefinitionTable = std::array<MenuDefinition, kMenus>;
// The menu of each menu state; -6 for a state that names none.
using MenuStateTable = std::array<std::int16_t, kMenuStates>;

}  // namespace screens
