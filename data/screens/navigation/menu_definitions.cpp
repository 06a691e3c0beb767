// The menus' stored records: the menu tree and the state table. Menus 34 and
// 35 are not used by any screen; they are stored as empty pop-up menus.

#include "data/screens/navigation/menu_definitions.h"

namespace romdata {
namespace {

using screens::kStateUnchanged;
using screens::MenuDefinition;
using screens::MenuDefinitionTable;
using screens::MenuKind;
using screens::MenuStateTable;

// Marks an empty parent, window, key page or macro, and the gap in kMenuStateTable. Zero can't
// serve for this, since window 0 is a real entry in many rows. Keep it out of the argument and
// task count columns: both are unsigned 16-bit, so -6 would silently become 65530 there.
constexpr std::int16_t N = -6;              // none
// Belongs in the state column only, and differs from N. A menu carrying it may still be listed in
// kMenuStateTable, as menu 43 is at index 22.
constexpr std::int16_t U = kStateUnchanged;  // the menu leaves the state unchanged
constexpr MenuKind F = MenuKind::fullScreen;
// Menu 7, the number entry, is the one row of this kind.
constexpr MenuKind O = MenuKind::overlay;
// Every pop-up row leaves the state unchanged, and only the password boxes 2, 32 and 33 name a
// parent.
constexpr MenuKind P = MenuKind::popUp;

// kind, window installed, parent, state index, window, key page and its
// argument, construct macro, destruct macro, task count.
constexpr MenuDefinition menu(MenuKind kind, bool installsWindow, std::int16_t parent, std::int16_t state,
                              std::int16_t window, std::int16_t keyPage, std::uint16_t argument, std::int16_t construct,
                              std::int16_t destruct, std::uint16_t tasks) {
    // The third member is stored inverted: yes becomes 0 and no becomes 1. The cast is needed
    // because braces reject narrowing an int that is not a constant expression to a byte.
    return {kind, 0, static_cast<std::uint8_t>(installsWindow ? 0 : 1), parent, state, window, keyPage, argument,
            construct, destruct, tasks};
}

constexpr bool yes = true;
// Each row with this value has window 0, and each row with window 0 has this value.
constexpr bool no = false;

}  // namespace

// A row's position is its menu number, which parents and kMenuStateTable refer to, so inserting or
// moving a row shifts the meaning of both. Where a row names a state, the state table must lead
// back to it: menu 14 has parent 6 and state 2, and entry 2 there is 14. Menus 55 and 56 hold
// states 35 and 34, crosswise, and the table matches that order. Task counts are written by hand
// and do not follow a change to a task list.
const MenuDefinitionTable kMenuDefinitions{
    menu(F, yes, N, U, N, N, 0, N, N, 0),       // 0
    menu(F, no, N, 0, 0, 2, 4, 2, 3, 20),       // 1
    menu(P, yes, 1, U, 24, 26, 4, 31, N, 3),    // 2
    menu(P, no, N, U, 0, N, 0, 5, N, 0),        // 3
    menu(P, yes, N, U, 6, 3, 4, 6, N, 18),      // 4
    menu(P, yes, N, U, 7, 3, 4, 7, N, 17),      // 5
    menu(F, no, N, 1, 0, 3, 4, 4, N, 140),      // 6
    menu(O, yes, N, U, 16, N, 0, 8, N, 18),     // 7
    menu(P, yes, N, U, N, N, 0, N, N, 15),      // 8
    menu(P, yes, N, U, 17, 21, 4, 9, N, 14),    // 9
    menu(P, yes, N, U, 18, 22, 4, 10, N, 9),    // 10
    menu(P, yes, N, U, 19, 23, 4, 11, N, 6),    // 11
    menu(P, yes, N, U, 20, 24, 4, 12, N, 5),    // 12
    menu(P, yes, N, U, 21, 25, 4, 13, N, 6),    // 13
    menu(F, no, 6, 2, 0, 27, 4, 15, N, 172),    // 14
    menu(F, no, 14, 3, 0, 28, 4, 16, N, 27),    // 15
    menu(F, no, 15, 4, 0, 29, 4, 17, N, 19),    // 16
    menu(P, yes, N, U, 22, 30, 4, 18, N, 2),    // 17
    menu(F, no, 6, 5, 0, 31, 4, 19, N, 163),    // 18
    menu(F, no, 18, 6, 0, 32, 4, 20, N, 37),    // 19
    menu(P, yes, N, U, 23, 33, 4, 21, N, 4),    // 20
    menu(F, yes, 6, 7, 1, 34, 4, 22, N, 74),    // 21
    menu(P, yes, N, U, 4, N, 0, N, N, 1),       // 22
    menu(P, yes, N, U, 5, N, 0, N, N, 1),       // 23
    menu(F, no, 21, 8, 0, 35, 4, 23, N, 30),    // 24
    menu(F, no, 6, 9, 0, 38, 4, 24, N, 139),    // 25
    menu(F, no, 25, 10, 0, 39, 4, 25, N, 28),   // 26
    menu(F, no, 25, 11, 0, 40, 4, 26, N, 19),   // 27
    menu(F, no, 25, 12, 0, 41, 4, 27, N, 18),   // 28
    menu(F, no, 25, 13, 0, 42, 4, 28, N, 26),   // 29
    menu(F, no, 25, 14, 0, 43, 4, 29, N, 8),    // 30
    menu(F, no, 30, 15, 0, 44, 4, 30, N, 5),    // 31
    menu(P, yes, 31, U, 24, N, 0, 31, N, 3),    // 32
    menu(P, yes, 31, U, 24, N, 0, 31, N, 3),    // 33
    menu(P, yes, N, U, N, N, 0, N, N, 0),       // 34
    menu(P, yes, N, U, N, N, 0, N, N, 0),       // 35
    menu(P, yes, N, U, 22, 47, 4, 34, N, 2),    // 36
    menu(F, no, 25, 17, 0, 48, 4, 35, N, 35),   // 37
    menu(P, yes, N, U, 14, N, 0, 36, N, 4),     // 38
    menu(F, no, 37, 18, 0, 49, 4, 14, N, 54),   // 39
    menu(F, no, 6, 19, 0, 50, 4, 37, N, 155),   // 40
    menu(F, no, 40, 20, 0, 51, 4, 38, N, 17),   // 41
    menu(F, no, 40, 21, 0, 52, 4, 39, N, 42),   // 42
    menu(F, no, 40, U, 0, 53, 4, 40, N, 15),    // 43
    menu(F, no, 40, U, 0, 54, 4, 41, N, 14),    // 44
    menu(F, no, 6, 24, 0, 55, 4, 37, N, 146),   // 45
    menu(F, no, 45, U, 0, 56, 4, 42, N, 13),    // 46
    menu(F, no, 45, U, 0, 57, 4, 43, N, 49),    // 47
    menu(F, no, 45, U, 0, 58, 4, 44, N, 17),    // 48
    menu(F, no, 45, U, 0, 59, 4, N, N, 0),      // 49
    menu(F, no, 6, 29, 0, 60, 4, 45, N, 142),   // 50
    menu(F, no, 50, 30, 0, 61, 4, 46, N, 16),   // 51
    menu(F, no, 50, 31, 0, 62, 4, 47, N, 16),   // 52
    menu(F, no, 50, 32, 0, 63, 4, 48, N, 6),    // 53
    menu(F, no, 50, 33, 0, 64, 4, 49, N, 13),   // 54
    menu(F, no, 50, 35, 0, 65, 4, 56, N, 14),   // 55
    menu(F, no, 50, 34, 0, 66, 4, N, N, 121),   // 56
    menu(P, yes, N, U, 22, 67, 4, 55, N, 2),    // 57
    menu(P, yes, N, U, 25, 72, 0, 57, N, 2),    // 58
    menu(F, yes, N, 36, 26, 72, 0, N, N, 50),   // 59
};

// State 16 names no menu.
const MenuStateTable kMenuStateTable{
    1,  6,  14, 15, 16, 18, 19, 21, 24, 25, 26, 27, 28, 29, 30, 31, N,  37, 39,
    40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 56, 55, 59,
};

}  // namespace romdata
