// The Menu module's frame: its method table, Init, Install, the error slots
// and the read-outs.

#include <array>

#include "kernel/machines/action_list.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "screens/navigation/menu_state.h"
#include "screens/navigation/operation_argument.h"

namespace screens {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = MenuCode;

constexpr OperationName kInitName{kMenuSource, "Menu - Init"};
constexpr OperationName kInstallName{kMenuSource, "Menu - Install"};
constexpr OperationName kRemoveName{kMenuSource, "Menu - Remove"};
constexpr OperationName kErrorName{kMenuSource, "Menu - Error"};

// One more than the highest method number, 39, because the slots count from 0.
constexpr std::size_t kMenuSlots = 40;

// The values are matched to the fields of MenuState by position, so a field added or moved there
// must be followed here.
MenuState initialMenuState() {
    return {0, 0, Step::initialised, 0, kNone, kNone, {kNone, kNone, 0, 0}, kNoAnswer, kNoSavedPosition, 0, kNone};
}

// Stops at the first failure, so the second action is not requested when the first was refused.
// Results that are no failure all become kDone, which is then what Install returns.
Result addActions() {
    ActionRequest state{menu_stateAction, kSpecialInstance, kMenuActionOrder};
    if (const Result r = paramdb::parameter_addAction(PAR_MENU_SELECTION, argumentOf(&state)); isFailure(r)) return r;
    ActionRequest goTo{menu_userbaseAction, kSpecialInstance, kMenuActionOrder};
    const Result r = paramdb::parameter_addAction(PAR_GOTO_MENU, argumentOf(&goTo));
    return isFailure(r) ? r : kDone;
}

// Works only for the module as a whole; a single menu's number is refused before anything changes.
// Init must have run before, since its fill of the menus would overwrite the step and the install
// mark set here. The actions come last, so the menus are already idle when the first parameter
// action can arrive.
Result install(Instance instance) {
    if (instance != kWholeModule) return Code::installInstance;
    for (MenuState& s : menuModule().menus) {
        s.step = Step::idle;
        s.installMark = kMenuInstalled;
        s.construction = Construction::destructed;
    }
    return addActions();
}

// Lets methods 34 to 36 succeed without effect, where menu_error would report noSuchMethod.
Result noOperation(Instance, Argument) { return kDone; }

constexpr auto menuSlots = methodSlots<kMenuSlots>(menu_error, {
    {0, menu_init},
    {1, menu_install},
    {2, menu_remove},
    {6, menu_control},
    {20, menu_controlOrder},
    {21, menu_stopSession},
    {22, menu_goTo},
    {23, menu_clearAndGoTo},
    {24, menu_up},
    {25, menu_home},
    {28, menu_remote},
    {29, menu_local},
    {kMenuDoTaskConstruct, menu_doTaskConstruct},
    {kMenuDoTaskDestruct, menu_doTaskDestruct},
    {kMenuDoTaskUpdate, menu_doTaskUpdate},
    {34, noOperation},
    {35, noOperation},
    {36, noOperation},
    {37, menu_registerTermination},
    {38, menu_sync},
    {39, menu_changeDisplayState},
});

// The order matters: the task list is looked up by menu number, so the number is checked first.
bool isEntry(Instance menu, std::size_t entry) { return isMenu(menu) && entry < tasksOf(menu).size(); }

}  // namespace

const ModuleDescriptor menuDescriptor = describeModule(kModuleKind, kAllMethodsLocked, menuSlots);

// Ignores both arguments and starts everything afresh, so a repeated call drops waiting orders and
// all construction states.
Result menu_init(Instance, Argument) {
    MenuModule& m = menuModule();
    releaseRequest();
    m.remoteState = Remote::local;
    m.requestedState = kStateUnchanged;
    m.stateValue = kStateUnchanged;
    m.displayState = kStateUnchanged;
    m.currentMenu = m.lastCurrentMenu = m.firstMenu = kNone;
    m.taskFirst = m.taskCursor = m.taskAnchor = kNone;
    m.runningTask = kNone;
    m.idle = true;
    m.writeIndex = 0;
    // A value of its own for the empty ring, so that it does not depend on comparing the two
    // indexes, which could be equal when the ring is full.
    m.readIndex = kRingEmpty;
    m.objectCall = false;
    m.nestedOrder = false;
    m.answer = {kDone, 0, 0, kNoAnswerData};
    m.constructArgument = {ControlCode::construct, 0, 0, {kNobodyAnswered, 0, kCurrentInstance, 0}, 0, 0, 0, 0, 0};
    // Copied first and then given its own code; the other way round, the copy would overwrite
    // destruct with construct.
    m.destructArgument = m.constructArgument;
    m.destructArgument.code = ControlCode::destruct;
    m.menus.fill(initialMenuState());
    m.taskStates.fill({0, ObjectState::notConstructed, 0});
    m.entryDepth = 0;
    m.orderFailure = kDone;
    // Set last, so the module does not count as ready while its fields are still being filled.
    m.ready = kMenuReady;
    return kDone;
}

Result menu_install(Instance instance, Argument argument) {
    return report(install(instance), kInstallName, instance, argument);
}

Result menu_remove(Instance instance, Argument argument) {
    return report(Code::noSuchMethod, kRemoveName, instance, argument);
}

Result menu_error(Instance instance, Argument argument) {
    return report(Code::noSuchMethod, kErrorName, instance, argument);
}

std::int16_t menu_currentMenu() { return menuModule().currentMenu; }
std::int16_t menu_previousMenu(Instance menu) { return menuState(menu).previousMenu; }
std::uint32_t menu_constructionState(Instance menu) { return menuState(menu).construction; }
// Gives false for a number that is no menu, before the menu's state is read.
bool menu_isBuilt(Instance menu) {
    if (!isMenu(menu)) return false;
    const std::uint32_t state = menuState(menu).construction;
    return state == Construction::constructed || state == Construction::shown || state == Construction::online;
}
// kNone has two meanings here: the number is no menu, or the menu has no key page.
std::int16_t menu_keyPage(Instance menu) { return isMenu(menu) ? definitionOf(menu).keyPage : kNone; }
bool menu_isIdle() { return menuModule().idle; }
std::uint32_t menu_remoteState() { return menuModule().remoteState; }

// Menus that share a task list share its states, so for the same entry they get the same answer.
bool menu_objectConstructed(Instance menu, std::size_t entry) {
    return isEntry(menu, entry) && taskStatesOf(menu)[entry].objectState == ObjectState::constructed;
}

bool menu_objectEnabled(Instance menu, std::size_t entry) {
    return isEntry(menu, entry) && taskStatesOf(menu)[entry].enabled != 0;
}

}  // namespace screens
