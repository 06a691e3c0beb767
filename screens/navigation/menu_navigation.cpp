// The navigation methods and parameter actions that make menu orders.

#include "data/screens/menu_definitions.h"
#include "kernel/machines/action_list.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/navigation/menu_state.h"
#include "screens/navigation/operation_argument.h"
#include "screens/fields/parameter_value.h"

namespace screens {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = MenuCode;

constexpr OperationName kGoToName{kMenuSource, "Menu - GoTo"};
constexpr OperationName kControlName{kMenuSource, "Menu - Control"};
constexpr OperationName kStateActionName{kMenuSource, "Menu - StateAction"};
constexpr OperationName kUserbaseActionName{kMenuSource, "Menu - UserbaseAction"};

constexpr std::uint16_t kStateElement = 1;

bool isReady() { return menuModule().ready == kMenuReady; }

// The order a navigation method makes of its argument: the argument's kind
// and answer address, or the default kind and no answer without one.
MenuOrder orderFrom(Argument argument, std::int16_t defaultKind, std::int16_t target) {
    if (argument == kNoArgument) return {kNoAnswer, defaultKind, target, 0, kConstruct};
    const OperationArgument operation = readOperationArgument(argument);
    return {operation.answerAddress, operation.operationWord, target, 0, kConstruct};
}

Result goTo(Instance instance, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(instance)) return Code::menuRange;
    MenuOrder order = orderFrom(argument, MenuOrderKind::push, instance);
    order.taskKind = order.kind == MenuOrderKind::goTo ? kConstructWithAncestors : kConstruct;
    menuState(instance).answerAddress = order.answerAddress;
    const Result added = addOrder(instance, order);
    return isFailure(added) ? added : orderAccepted(order);
}

Result controlOrder(Instance instance, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(instance)) return Code::menuRange;
    MenuOrder order = orderFrom(argument, MenuOrderKind::push, instance);
    // A caller that orders while an order executes is not answered.
    if (!menuModule().idle) order.answerAddress = kNoAnswer;
    const Result added = addOrder(instance, order);
    return isFailure(added) ? added : orderAccepted(order);
}

Result goToFromAction(std::int16_t menu) {
    if (!isMenu(menu)) return Code::outOfTable;
    return addOrder(menu, {kNoAnswer, MenuOrderKind::goTo, menu, 0, kConstructWithAncestors});
}

bool coversStateElement(const ActionChange& change) {
    return change.first == kStateElement || (change.first == 0 && change.count > 1);
}

// The menu of a menu state; -6 for a value that the state table has no
// menu for.
std::int16_t menuOfState(std::int16_t state) {
    if (state < 0 || state >= static_cast<std::int16_t>(kMenuStates)) return kNone;
    return romdata::kMenuStateTable[static_cast<std::size_t>(state)];
}

Result stateAction(Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (!coversStateElement(recordAt<const ActionChange>(argument))) return kDone;
    const ParameterValue state = readScreenParameter(PAR_MENU_SELECTION, kStateElement);
    if (isFailure(state.result)) return state.result;
    MenuModule& m = menuModule();
    if (state.value == m.stateValue) return kDone;
    m.stateValue = state.value;
    m.displayState = state.value;
    const Result added = goToFromAction(menuOfState(state.value));
    return isFailure(added) ? added : kDone;
}

Result userbaseAction() {
    if (!isReady()) return Code::notInitialised;
    const ParameterValue menu = readScreenParameter(PAR_GOTO_MENU, 0);
    if (isFailure(menu.result)) return menu.result;
    const Result added = goToFromAction(menu.value);
    return isFailure(added) ? added : kDone;
}

}  // namespace

Result menu_goTo(Instance instance, Argument argument) {
    return report(goTo(instance, argument), kGoToName, instance, argument);
}

Result menu_controlOrder(Instance instance, Argument argument) {
    return report(controlOrder(instance, argument), kControlName, instance, argument);
}

Result menu_stateAction(Instance instance, Argument argument) {
    return report(stateAction(argument), kStateActionName, instance, argument);
}

Result menu_userbaseAction(Instance instance, Argument argument) {
    return report(userbaseAction(), kUserbaseActionName, instance, argument);
}

}  // namespace screens
