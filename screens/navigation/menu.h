#pragma once
// Menu (module 29): builds the screens of the front panel. Every change of
// screen is an order: the navigation methods and the module's parameter
// actions put orders into a ring of 50, and the module executes one order at
// a time, holding key input back (dispatcher association 3) from the start
// of an order to its end. An order's work runs later, as a continuation call
// that the module posts to queue 6; when it is done the order's caller is
// answered (answer kind 10) and the next order starts.
//
// What is built so far is what the start-up of the front panel needs: Init,
// Install (menu states and the actions on screen parameters 0 and 7), the
// GoTo and ControlOrder navigation methods, the actions that turn a new menu
// state (screen parameter 0, element 1) or a write of PAR_GOTO_MENU into a
// go-to order, and the order ring. A done order makes its target menu the
// current menu: a full-screen or overlay menu joins the current chain on top
// (one already in the chain stays where it is), a pop-up menu is marked
// constructed. Not built yet: building a menu's screen from its task list
// (windows, key pages, construct macros and the screen objects), taking
// menus down (the unwinding of order kinds other than push) and building the
// missing ancestors of a go-to order's target first, the hand-over
// of screen parameter 0 to the receiver before an order runs, Sync orders,
// remote hand-over and the other navigation methods, whose slots answer 3913
// like the module's error slots.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"
#include "screens/navigation/menu_definitions.h"

namespace screens {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kMenuModule = 29;
inline constexpr std::uint8_t kMenuDoTaskConstruct = 30;
inline constexpr Instance kMenuContinuationQueue = 6;
inline constexpr std::size_t kMenuOrders = 50;

namespace MenuCode {
enum : Result {
    installInstance = 3900,
    noTaskList = 3909,
    ringFull = 3911,
    unknownKind = 3912,
    noSuchMethod = 3913,
    notInitialised = 3914,
    menuRange = 3915,
    outOfTable = 10907,
};
}

// Order kinds.
namespace MenuOrderKind {
inline constexpr std::int16_t push = -6;
inline constexpr std::int16_t goTo = -27;
}  // namespace MenuOrderKind

Result menu_init(Instance instance, Argument argument);
Result menu_install(Instance instance, Argument argument);
Result menu_error(Instance instance, Argument argument);
// Instance: the menu to build; argument: a 21-byte OperationArgument or -1.
Result menu_controlOrder(Instance instance, Argument argument);
// Instance: the menu to go to; argument: a 21-byte OperationArgument or -1.
Result menu_goTo(Instance instance, Argument argument);
// The continuation of the executing order, posted to queue 6.
Result menu_doTaskConstruct(Instance instance, Argument argument);
// Parameter actions on screen parameters 0 and 7 (instance -4).
Result menu_stateAction(Instance instance, Argument argument);
Result menu_userbaseAction(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor menuDescriptor;

// For read-out.
std::int16_t menu_currentMenu();
std::int16_t menu_previousMenu(Instance menu);
std::uint32_t menu_constructionState(Instance menu);
bool menu_isIdle();

}  // namespace screens
