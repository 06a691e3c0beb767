#pragma once
// The record types of the menus' stored records (data/screens/navigation/menu_definitions.h,
// data/screens/navigation/menu_task_lists.h): the 60 definitions, which form the menu
// tree through their parents, the table that names the menu shown for each
// menu state of screen parameter 0, and the task lists: what each menu
// calls when it is built and taken down, with the conditions under which an
// object belongs on the screen.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"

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

// The call identifier of a block entry (a block begin or end), which names
// no object.
inline constexpr kernel::CallIdentifier kBlockEntry{0xFF, 0xFD};

namespace TaskFlag {
enum : std::uint16_t {
    noCondition = 0x0001,
    shownOnEqual = 0x0002,
    shownOnDifference = 0x0004,
    blockOnEqual = 0x0008,
    blockOnDifference = 0x0010,
    blockEnd = 0x0020,
    anyBit = 0x0080,
    noBit = 0x0100,
    greater = 0x0200,
    less = 0x0400,
};
}

// 0 plain; 1 yield: the construction pass goes on in a later dispatch after
// this object; 2 session: the object runs a session inside the menu.
namespace TaskKind {
enum : std::uint32_t { plain = 0, yield = 1, session = 2 };
}

using TaskArguments = std::array<std::uint8_t, 8>;

struct MenuTask {
    kernel::CallIdentifier callIdentifier;
    std::int16_t instance;             // -6 in block entries
    std::int16_t conditionParameter;   // -6: no condition
    std::int16_t indexParameter;       // -6: none
    std::int16_t element;              // of the condition or of the index parameter
    std::int16_t compareValue;
    std::uint16_t flags;               // TaskFlag
    TaskArguments arguments;           // handed to the object in its ControlArgument
    std::uint32_t kind;                // TaskKind
};

// A menu's task list and the place of its task states in the common area
// (menus that share a list share the states).
struct MenuTaskList {
    const MenuTask* tasks;
    std::uint16_t count;
    std::uint16_t stateOffset;
};

using MenuTaskListTable = std::array<MenuTaskList, kMenus>;
// Entries of all task lists together, each list counted once.
inline constexpr std::size_t kMenuTaskStates = 1994;

}  // namespace screens
