#pragma once
// Menu (module 29): builds the screens of the front panel. A menu is a whole
// screen or a part of one; the menus that are up form the current chain.
// Nothing changes a screen directly: every change is an order. The
// navigation methods and the module's parameter actions put orders into a
// ring of 50, and the module executes one order at a time, holding key input
// back (dispatcher association 3) from the start of an order to its end.
// An order becomes a task list of menus (first those to take down, then
// those to build); each menu's task runs its stored task list, calling its
// objects (fields, groupings, softkeys, bars, editors, sub-menus and
// methods of the Extension) in steps that go on through queue 6 and the
// objects' answers. Conditional objects follow their parameters while their
// menu is up. The module keeps element 0 of PAR_MENU_SELECTION in step with
// the menu it builds and follows element 1, the receiver's menu state, and
// every write of PAR_GOTO_MENU.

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
inline constexpr std::uint8_t kMenuDoTaskDestruct = 31;
inline constexpr std::uint8_t kMenuDoTaskUpdate = 32;
inline constexpr Instance kMenuContinuationQueue = 6;
inline constexpr std::size_t kMenuOrders = 50;

namespace MenuCode {
enum : Result {
    installInstance = 3900,
    objectGoesOnLater = 3902,
    badConstructStep = 3904,
    destructAnswerKind = 3905,
    badDestructStep = 3907,
    noTaskList = 3909,
    ringFull = 3911,
    unknownKind = 3912,
    noSuchMethod = 3913,
    notInitialised = 3914,
    menuRange = 3915,
    notInstalled = 3916,
    noArgument = 3917,
    badSync = 3918,
    noDecision = 3919,
    constructAnswerKind = 3920,
    outOfTable = 10907,
};
}

// Order kinds; an order kind of 0 or more unwinds down to that menu.
namespace MenuOrderKind {
inline constexpr std::int16_t push = -6;
inline constexpr std::int16_t clear = -20;
inline constexpr std::int16_t toFullScreenInclusive = -22;
inline constexpr std::int16_t toFullScreen = -23;
inline constexpr std::int16_t up = -24;
inline constexpr std::int16_t toBottom = -26;
inline constexpr std::int16_t goTo = -27;
inline constexpr std::int16_t sync = -28;
inline constexpr std::int16_t reevaluate = -29;
inline constexpr std::int16_t upTwo = -30;
inline constexpr std::int16_t upThree = -31;
}  // namespace MenuOrderKind

Result menu_init(Instance instance, Argument argument);
Result menu_install(Instance instance, Argument argument);
Result menu_remove(Instance instance, Argument argument);
Result menu_error(Instance instance, Argument argument);
// A menu as an object of another menu's task list: a ControlArgument.
Result menu_control(Instance instance, Argument argument);
// The navigation methods: instance as their table says; argument a 21-byte
// OperationArgument or -1.
Result menu_controlOrder(Instance instance, Argument argument);
Result menu_stopSession(Instance instance, Argument argument);
Result menu_goTo(Instance instance, Argument argument);
Result menu_clearAndGoTo(Instance instance, Argument argument);
Result menu_up(Instance instance, Argument argument);
Result menu_home(Instance instance, Argument argument);
Result menu_sync(Instance instance, Argument argument);
// Argument: the address of an i16 (9999 hands the panel over), or -1.
Result menu_remote(Instance instance, Argument argument);
Result menu_local(Instance instance, Argument argument);
// Argument: the address of an i16 display state.
Result menu_changeDisplayState(Instance instance, Argument argument);
// Argument: a SessionEnd record.
Result menu_registerTermination(Instance instance, Argument argument);
// The step functions: argument -1 or the address of an AnswerRecord.
Result menu_doTaskConstruct(Instance instance, Argument argument);
Result menu_doTaskDestruct(Instance instance, Argument argument);
Result menu_doTaskUpdate(Instance instance, Argument argument);
// Parameter actions: on screen parameter 0 (instance -4, and the target
// menu of an order that waits for the state), on screen parameter 7, and
// on the condition parameters of a menu that is up (instance the menu).
Result menu_stateAction(Instance instance, Argument argument);
Result menu_queryAction(Instance instance, Argument argument);
Result menu_userbaseAction(Instance instance, Argument argument);
Result menu_objectAction(Instance instance, Argument argument);

// The object whose session ended, as menu_registerTermination takes it.
struct SessionEnd {
    std::uint8_t module;
    std::int16_t instance;
    std::uint8_t method;
};

extern const kernel::ModuleDescriptor menuDescriptor;

// Hands Menu the menu tree, the state table and the task lists it builds
// its screens from (the stored ones unless others are given).
void menu_useDefinitions(const MenuDefinitionTable& definitions, const MenuStateTable& states,
                         const MenuTaskListTable& lists);

// For read-out.
std::int16_t menu_currentMenu();
std::int16_t menu_previousMenu(Instance menu);
std::uint32_t menu_constructionState(Instance menu);
// Whether a menu is built (constructed, shown or online), and the key automaton it
// puts on the stack while it is (kNone: none).
bool menu_isBuilt(Instance menu);
std::int16_t menu_keyPage(Instance menu);
bool menu_isIdle();
std::uint32_t menu_remoteState();
// Whether the object of entry `entry` of the menu's task list is on the
// screen (constructed) and whether it belongs there.
bool menu_objectConstructed(Instance menu, std::size_t entry);
bool menu_objectEnabled(Instance menu, std::size_t entry);

}  // namespace screens
