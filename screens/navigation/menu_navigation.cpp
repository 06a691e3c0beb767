// The Menu module's face towards the rest of the system: the navigation
// methods that make orders (go to, clear, up, home, sync, control order,
// stop session), a menu as an object of another menu's list, the actions
// through which screen parameters 0 and 7 drive the menus, and the
// hand-over of the panel to a remote controller and back.

#include <algorithm>

#include "kernel/machines/action_list.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu_state.h"
#include "screens/navigation/operation_argument.h"

namespace screens {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = MenuCode;
namespace Kind = MenuOrderKind;

constexpr OperationName kGoToName{kMenuSource, "Menu - GoTo"};
constexpr OperationName kClearAndGoToName{kMenuSource, "Menu - ClearAndGoTo"};
constexpr OperationName kUpName{kMenuSource, "Menu - Up"};
constexpr OperationName kHomeName{kMenuSource, "Menu - Home"};
constexpr OperationName kControlName{kMenuSource, "Menu - Control"};
constexpr OperationName kStopSessionName{kMenuSource, "Menu - StopSession"};
constexpr OperationName kSyncName{kMenuSource, "Menu - Sync"};
constexpr OperationName kRemoteName{kMenuSource, "Menu - Remote"};
constexpr OperationName kLocalName{kMenuSource, "Menu - Local"};
constexpr OperationName kChangeDisplayStateName{kMenuSource, "Menu - ChangeDisplayState"};
constexpr OperationName kRegisterTerminationName{kMenuSource, "Menu - RegisterTermination"};
constexpr OperationName kStateActionName{kMenuSource, "Menu - StateAction"};
constexpr OperationName kQueryActionName{kMenuSource, "Menu - QueryAction"};
constexpr OperationName kUserbaseActionName{kMenuSource, "Menu - UserbaseAction"};
constexpr OperationName kUpdateMenuParamName{kMenuSource, "Menu - UpdateMenuParam"};
constexpr OperationName kUpdateMenuIndexName{kMenuSource, "Menu - UpdateMenuIndex"};

constexpr OperationName kHandBackName{kMenuSource, "Menu - HandBack"};

constexpr std::int16_t kHandOver = 9999;
// The screen shown while a remote controller holds the panel.
constexpr std::int16_t kRemoteScreenMenu = 59;
constexpr std::uint8_t kNoModule = 0xFF;

// The order a navigation method makes of its argument: the argument's kind
// and answer address, or the default kind and no answer without one. A
// caller inside a menu step is never answered: its order runs only after
// the order that calls it.
MenuOrder orderFrom(Argument argument, std::int16_t defaultKind, std::int16_t pushBecomes, std::int16_t target,
                    std::uint32_t taskKind) {
    MenuOrder order{kNoAnswer, defaultKind, target, 0, taskKind};
    if (argument != kNoArgument) {
        const OperationArgument operation = readOperationArgument(argument);
        order.answerAddress = operation.answerAddress;
        order.kind = operation.operationWord;
    }
    if (order.kind == Kind::push) order.kind = pushBecomes;
    if (menuModule().objectCall) order.answerAddress.answerRoutine = kNobodyAnswered;
    return order;
}

Result placeOrder(Instance instance, const MenuOrder& order) {
    const Result added = addOrder(instance, order);
    return isFailure(added) ? added : orderAccepted(order);
}

Result goTo(Instance instance, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(instance)) return Code::menuRange;
    MenuOrder order = orderFrom(argument, Kind::push, Kind::push, instance, Task::construct);
    if (order.kind == Kind::goTo) order.taskKind = Task::constructWithAncestors;
    menuState(instance).answerAddress = order.answerAddress;
    return placeOrder(instance, order);
}

Result clearAndGoTo(Instance instance, Argument argument) {
    return placeOrder(instance, orderFrom(argument, Kind::clear, Kind::push, instance, Task::construct));
}

Result up(Instance instance, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    const bool inObjectCall = menuModule().objectCall;
    if (instance >= 0 && !inObjectCall) return stopSession(instance, argument);
    const std::int16_t target = inObjectCall && instance >= 0 ? instance : kNone;
    const Instance orderInstance = instance == kWholeModule ? menuModule().currentMenu : instance;
    return placeOrder(orderInstance, orderFrom(argument, Kind::up, Kind::up, target, Task::destruct));
}

Result home(Instance instance, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    return placeOrder(instance, orderFrom(argument, Kind::clear, Kind::clear, kNone, Task::destruct));
}

// While an order executes, the caller of a control order or a stop is not
// answered: its argument says so from then on.
void dropAnswerWhileOrdering(Argument argument) {
    if (menuModule().idle || argument == kNoArgument) return;
    const StoredAnswerAddress none = storedAnswerAddress(kStoredNobodyAnswered, kNoModule, kNone, 0);
    std::copy(none.begin(), none.end(), reinterpret_cast<std::uint8_t*>(argument) + kOperationAnswerOffset);
}

// A task put ahead of the running one by an object that a menu step calls.
Result insertNested(std::int16_t menu, std::uint32_t taskKind) {
    MenuTaskRequest request{kNoAnswer, menu, Kind::push, 0, taskKind, Insert::duringObjectCall};
    return addTaskList(menu, request);
}

Result controlOrder(Instance instance, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(instance)) return Code::menuRange;
    dropAnswerWhileOrdering(argument);
    MenuModule& m = menuModule();
    if (m.objectCall) {
        m.nestedOrder = true;
        return insertNested(instance, Task::construct);
    }
    // The menu remembers who built it, as a go-to does: a caller that stays
    // active while the menu is up (a softkey whose box it is) is told when
    // the menu is taken down.
    const MenuOrder order = orderFrom(argument, Kind::push, Kind::push, instance, Task::construct);
    menuState(instance).answerAddress = order.answerAddress;
    return placeOrder(instance, order);
}

Result stopSessionOf(Instance instance, Argument argument) {
    dropAnswerWhileOrdering(argument);
    MenuModule& m = menuModule();
    if (m.objectCall) {
        m.nestedOrder = true;
        AnswerAddress caller{kNobodyAnswered, kNoModule, kNone, 0};
        if (argument != kNoArgument) caller = readOperationArgument(argument).answerAddress;
        if (isMenu(instance)) {
            AnswerAddress& stored = menuState(instance).answerAddress;
            if (stored.module == caller.module && stored.instance == caller.instance) {
                stored.answerRoutine = kNobodyAnswered;
            }
        }
        return insertNested(instance, Task::destruct);
    }
    MenuOrder order = orderFrom(argument, Kind::push, Kind::push, kSpecialInstance, Task::destruct);
    order.kind = instance;
    return placeOrder(instance, order);
}

Result sync(Instance instance, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (argument == kNoArgument) return Code::noArgument;
    const OperationArgument operation = readOperationArgument(argument);
    MenuOrder order{operation.answerAddress, Kind::sync, instance, 0, 0};
    MenuModule& m = menuModule();
    if (instance == kSpecialInstance) {
        if (m.readIndex == kRingEmpty || m.readIndex == m.writeIndex) return kDone;
        return placeOrder(instance, order);
    }
    if (instance >= static_cast<Instance>(kMenus)) return Code::outOfTable;
    if (!isMenu(instance)) return Code::badSync;
    const std::int16_t code = operation.operationWord;
    const std::uint32_t state = menuState(instance).construction;
    bool met = false;
    if (code == 0) {
        order.taskKind = SyncUntil::takenDown;
        met = state == Construction::destructed || state == Construction::offline;
    } else if (code >= 2 && code <= 7) {
        order.taskKind = SyncUntil::built;
        met = state == Construction::constructed || state == Construction::shown || state == Construction::online;
    } else {
        return Code::badSync;
    }
    return met ? kDone : placeOrder(instance, order);
}

// Control codes 0-5 to task kinds: construct, destruct, show, hide,
// online, offline.
constexpr std::array<std::uint32_t, 6> kTaskOfControlCode{Task::construct, Task::destruct, Task::show,
                                                          Task::hide,      Task::online,   Task::offline};

Result control(Instance instance, Argument argument) {
    const std::uint8_t code = recordAt<const ControlArgument>(argument).code;
    // A code without a task kind would insert a task no step knows.
    if (code >= kTaskOfControlCode.size()) return Code::noSuchMethod;
    const Result inserted = insertNested(instance, kTaskOfControlCode[code]);
    return isFailure(inserted) ? inserted : 12;
}

bool coversStateElement(const ActionChange& change) {
    return change.first == kMenuStateElement || (change.first == 0 && change.count > 1);
}

// A go-to order to the menu of a new state or of a write of PAR_GOTO_MENU.
// A value that names no menu makes no order.
Result goToFromAction(std::int16_t menu) {
    if (!isMenu(menu)) return kDone;
    const Result added = addOrder(menu, {kNoAnswer, Kind::goTo, menu, 0, Task::constructWithAncestors});
    return isFailure(added) ? added : kDone;
}

Result handBackAction(Instance instance, Argument argument);

Result handBackWatch(Result (*operation)(Instance, Argument)) {
    ActionRequest request{handBackAction, kSpecialInstance, kMenuActionOrder};
    const Result r = operation(PAR_MENU_SELECTION, argumentOf(&request));
    return isFailure(r) ? r : kDone;
}

// The module follows the menu state again; the watch of the remote screen
// ends.
Result followAgain() {
    const Result r = menuStateActionRequest(paramdb::parameter_addAction);
    return r == kDone ? handBackWatch(paramdb::parameter_deleteAction) : r;
}

Result remote(Argument argument);

// The receiver shows the remote screen: the panel is handed over. The
// remote screen goes over the screen that was up, whose state stays the
// display state, so that LOCAL can return to it.
Result handOver(std::int16_t state) {
    if (const Result r = remote(kNoArgument); isFailure(r)) return r;
    if (const Result r = handBackWatch(paramdb::parameter_addAction); isFailure(r)) return r;
    menuModule().stateValue = state;
    const MenuOrder push{kNoAnswer, Kind::push, kRemoteScreenMenu, 0, Task::construct};
    const Result added = addOrder(kRemoteScreenMenu, push);
    return isFailure(added) ? added : kDone;
}

// The receiver has left the remote screen by itself: the panel is local
// again and goes to the receiver's screen.
Result handBack(std::int16_t state) {
    MenuModule& m = menuModule();
    if (const Result r = followAgain(); isFailure(r)) return r;
    m.remoteState = Remote::local;
    m.stateValue = state;
    m.displayState = state;
    return goToFromAction(menuOfState(state));
}

Result followState() {
    const ParameterValue state = readScreenParameter(PAR_MENU_SELECTION, kMenuStateElement);
    if (isFailure(state.result)) return state.result;
    return state.value == menuModule().stateValue ? kDone : followMenuState(state.value);
}

// A wish alone (element 0) holds the keys for the receiver's answer; the
// answer (element 1) ends the hold once the order it starts holds them.
Result stateAction(Argument argument) {
    if (!isReady()) return Code::notInitialised;
    const ActionChange& change = recordAt<const ActionChange>(argument);
    if (!coversStateElement(change)) return change.first == 0 ? holdForRequest() : kDone;
    const Result followed = followState();
    const Result released = releaseRequest();
    return isFailure(followed) ? followed : released;
}

// The receiver has answered the state an order asked for. Only a change of
// element 1 is its answer: the order's own write of element 0 is not.
Result queryAction(Instance target, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    MenuModule& m = menuModule();
    if (!coversStateElement(recordAt<const ActionChange>(argument))) return kDone;
    if (m.idle || m.readIndex == kRingEmpty || currentOrder().phase != 1) return kDone;
    const ParameterValue state = readScreenParameter(PAR_MENU_SELECTION, kMenuStateElement);
    if (isFailure(state.result)) return noteOrderFailure(state.result);
    if (state.value == m.requestedState) {
        m.stateValue = state.value;
        m.displayState = state.value;
    }
    return noteOrderFailure(doOrder(target, nullptr));
}

Result userbaseAction() {
    if (!isReady()) return Code::notInitialised;
    const ParameterValue menu = readScreenParameter(PAR_GOTO_MENU, 0);
    if (isFailure(menu.result)) return menu.result;
    return goToFromAction(menu.value);
}

Result remote(Argument argument) {
    const std::int16_t value = argument == kNoArgument ? kHandOver : recordAt<const std::int16_t>(argument);
    if (value != kHandOver) return kDone;
    MenuModule& m = menuModule();
    switch (m.remoteState) {
        case Remote::local: {
            const Result r = menuStateActionRequest(paramdb::parameter_deleteAction);
            if (r == kDone) m.remoteState = Remote::remote;
            return r;
        }
        case Remote::remote:
            m.remoteState = Remote::remoteFollowing;
            return menuStateActionRequest(paramdb::parameter_addAction);
        default: {
            const Result r = menuStateActionRequest(paramdb::parameter_deleteAction);
            if (r == kDone) m.remoteState = Remote::remote;
            return r;
        }
    }
}

// The keys need no return of their own: the remote screen's key page goes
// with the screen, and a return from the bottom level of stack 0 would take
// away the automaton that every screen stands on.
Result local(Instance instance, Argument argument) {
    MenuModule& m = menuModule();
    if (m.remoteState == Remote::remoteFollowing) {
        m.remoteState = Remote::local;
        return kDone;
    }
    if (m.remoteState != Remote::remote) return kDone;
    if (const Result r = followAgain(); r != kDone) return r;
    const std::int16_t menu = menuOfState(m.displayState);
    MenuOrder order = m.displayState != m.stateValue && isMenu(menu)
                          ? MenuOrder{kNoAnswer, Kind::goTo, menu, 0, Task::constructWithAncestors}
                          : MenuOrder{kNoAnswer, Kind::up, kNone, 0, Task::construct};
    if (argument != kNoArgument) {
        const OperationArgument operation = readOperationArgument(argument);
        order.answerAddress = operation.answerAddress;
        order.kind = operation.operationWord;
        order.target = kNone;
    }
    const Result added = addOrder(instance, order);
    if (isFailure(added)) return added;
    m.remoteState = Remote::local;
    return kDone;
}

// While the remote screen is up the module does not follow the menu state;
// it only watches for the receiver leaving the remote screen's state.
Result watchHandBack(Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (!coversStateElement(recordAt<const ActionChange>(argument))) return kDone;
    const ParameterValue state = readScreenParameter(PAR_MENU_SELECTION, kMenuStateElement);
    if (isFailure(state.result)) return state.result;
    const MenuModule& m = menuModule();
    if (m.remoteState != Remote::remote || state.value == m.stateValue) return kDone;
    return handBack(state.value);
}

Result handBackAction(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(watchHandBack(argument), kHandBackName, instance, argument));
}

Result registerTermination(Instance instance, Argument argument) {
    if (!isMenu(instance)) return Code::outOfTable;
    const SessionEnd& end = recordAt<const SessionEnd>(argument);
    const std::span<const MenuTask> tasks = tasksOf(instance);
    const std::span<MenuTaskState> states = taskStatesOf(instance);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const MenuTask& t = tasks[i];
        if (t.callIdentifier.module != end.module || t.callIdentifier.method != end.method ||
            t.instance != end.instance || states[i].objectState != ObjectState::constructed ||
            t.kind != TaskKind::session) {
            continue;
        }
        if (const Result r = stopSession(instance, kNoArgument); isFailure(r)) return r;
    }
    return kDone;
}

}  // namespace

namespace detail {

Result followMenuState(std::int16_t state) {
    MenuModule& m = menuModule();
    if (menuOfState(state) == kRemoteScreenMenu && m.remoteState == Remote::local) return handOver(state);
    m.stateValue = state;
    m.displayState = state;
    return goToFromAction(menuOfState(state));
}

Result stopSession(Instance menu, Argument argument) {
    return report(stopSessionOf(menu, argument), kStopSessionName, menu, argument);
}

Result updateMenuIndex(std::int16_t menu) {
    Result result = kDone;
    if (!isReady()) result = Code::notInitialised;
    else if (!isMenu(menu)) result = Code::menuRange;
    else if (menuState(menu).installMark != kMenuInstalled) result = Code::notInstalled;
    return report(result, kUpdateMenuIndexName, menu, kNoArgument);
}

Result updateMenuParam(std::int16_t menu) {
    Result result = kDone;
    if (!isReady()) result = Code::notInitialised;
    else if (isMenu(menu) && menuState(menu).installMark != kMenuInstalled) result = Code::notInstalled;
    return report(result, kUpdateMenuParamName, menu, kNoArgument);
}

}  // namespace detail

Result menu_goTo(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(goTo(instance, argument), kGoToName, instance, argument));
}

Result menu_clearAndGoTo(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(clearAndGoTo(instance, argument), kClearAndGoToName, instance, argument));
}

Result menu_up(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(up(instance, argument), kUpName, instance, argument));
}

Result menu_home(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(home(instance, argument), kHomeName, instance, argument));
}

Result menu_controlOrder(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(controlOrder(instance, argument), kControlName, instance, argument));
}

Result menu_stopSession(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(stopSession(instance, argument));
}

Result menu_sync(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(sync(instance, argument), kSyncName, instance, argument));
}

Result menu_control(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(control(instance, argument), kControlName, instance, argument));
}

Result menu_stateAction(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(stateAction(argument), kStateActionName, instance, argument));
}

Result menu_queryAction(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(queryAction(instance, argument), kQueryActionName, instance, argument));
}

Result menu_userbaseAction(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(userbaseAction(), kUserbaseActionName, instance, argument));
}

Result menu_remote(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(remote(argument), kRemoteName, instance, argument));
}

Result menu_local(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(local(instance, argument), kLocalName, instance, argument));
}

Result menu_changeDisplayState(Instance instance, Argument argument) {
    Result result = Code::notInitialised;
    if (isReady()) {
        menuModule().displayState = recordAt<const std::int16_t>(argument);
        result = kDone;
    }
    return report(result, kChangeDisplayStateName, instance, argument);
}

Result menu_registerTermination(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(registerTermination(instance, argument), kRegisterTerminationName, instance, argument));
}

}  // namespace screens
