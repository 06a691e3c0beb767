// The conditions of a menu's task list: which objects belong on the screen.
// An entry may compare a screen parameter with a constant; blocks enclose
// entries that count only while their begin's condition holds. While a menu
// is up it has an action on each of its condition parameters; a change
// makes a re-evaluation order, and the update step that follows takes down
// and builds exactly the objects whose decision changed.

#include "kernel/machines/action_list.h"
#include "paramdb/screen_parameters/parameter.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu_state.h"
#include "screens/navigation/operation_argument.h"

namespace screens {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = MenuCode;

constexpr OperationName kEnterName{kMenuSource, "Menu - EnterObjectAction"};
constexpr OperationName kExitName{kMenuSource, "Menu - ExitObjectAction"};
constexpr OperationName kObjectActionName{kMenuSource, "Menu - ObjectAction"};
constexpr OperationName kCalculateName{kMenuSource, "Menu - ObjectActionCalculate"};

bool hasCondition(const MenuTask& task) { return task.conditionParameter != kNone; }
bool isBlockEntry(const MenuTask& task) { return task.callIdentifier == kBlockEntry; }
bool isBlockBegin(const MenuTask& task) {
    return isBlockEntry(task) && (task.flags & (TaskFlag::blockOnEqual | TaskFlag::blockOnDifference)) != 0;
}
bool isBlockEnd(const MenuTask& task) { return isBlockEntry(task) && (task.flags & TaskFlag::blockEnd) != 0; }

void decide(MenuTaskState& state, bool result, bool enabled) {
    state.flags = static_cast<std::uint8_t>(result ? state.flags | kConditionResult : state.flags & ~kConditionResult);
    state.enabled = enabled ? 1 : 0;
}

Result readValue(std::int16_t parameter, std::int16_t element, std::int16_t& value) {
    const ParameterValue read = readScreenParameter(parameter, static_cast<std::uint16_t>(element));
    value = read.value;
    return isFailure(read.result) ? read.result : kDone;
}

// The decision of one entry. A block entry is never an object: it is never
// enabled, whatever its condition gives.
Result evaluate(const MenuTask& task, MenuTaskState& state) {
    if (!hasCondition(task)) {
        decide(state, true, !isBlockEntry(task));
        return kDone;
    }
    std::int16_t element = task.element;
    if (task.indexParameter != kNone) {
        if (const Result r = readValue(task.indexParameter, task.element, element); r != kDone) return r;
    }
    std::int16_t value = 0;
    if (const Result r = readValue(task.conditionParameter, element, value); r != kDone) return r;
    const std::uint16_t f = task.flags;
    const std::int16_t compare = task.compareValue;
    const auto compared = [&](bool outcome) {
        decide(state, outcome, outcome && !isBlockEntry(task));
        return kDone;
    };
    if ((f & TaskFlag::anyBit) != 0) return compared((value & compare) != 0);
    if ((f & TaskFlag::noBit) != 0) return compared((value & compare) == 0);
    if ((f & TaskFlag::greater) != 0) return compared(value > compare);
    if ((f & TaskFlag::less) != 0) return compared(value < compare);
    const bool equal = value == compare;
    if ((f & TaskFlag::shownOnEqual) != 0) decide(state, equal, equal);
    else if ((f & TaskFlag::shownOnDifference) != 0) decide(state, !equal, !equal);
    else if ((f & TaskFlag::blockOnEqual) != 0) decide(state, equal, false);
    else if ((f & TaskFlag::blockOnDifference) != 0) decide(state, !equal, false);
    else if ((f & TaskFlag::blockEnd) != 0) decide(state, equal, false);
    else {
        state.enabled = 0;
        return Code::noDecision;
    }
    return kDone;
}

// The block walk from `position` with `enable`: an object is enabled when
// its own result and those of all enclosing block begins hold. The walk
// covers the last entry too, so that a list ending in an object inside a
// block is decided like every other entry.
void walkBlock(std::int16_t menu, std::size_t& position, bool enable) {
    const std::span<const MenuTask> tasks = tasksOf(menu);
    const std::span<MenuTaskState> states = taskStatesOf(menu);
    for (; position < tasks.size(); ++position) {
        const MenuTask& task = tasks[position];
        MenuTaskState& state = states[position];
        const bool result = (state.flags & kConditionResult) != 0;
        if (isBlockEnd(task)) return;
        if (isBlockBegin(task)) {
            ++position;
            walkBlock(menu, position, enable && result);
            if (position >= tasks.size()) return;
            continue;
        }
        state.enabled = enable && result ? 1 : 0;
    }
}

void walkAll(std::int16_t menu) {
    std::size_t position = 0;
    walkBlock(menu, position, true);
}

ActionRequest actionOf(std::int16_t menu) { return {menu_objectAction, menu, kMenuActionOrder}; }

void markRegistered(std::int16_t menu, std::size_t from, std::int16_t parameter, bool registered) {
    const std::span<const MenuTask> tasks = tasksOf(menu);
    const std::span<MenuTaskState> states = taskStatesOf(menu);
    for (std::size_t i = from; i < tasks.size(); ++i) {
        if (tasks[i].conditionParameter != parameter) continue;
        states[i].flags = static_cast<std::uint8_t>(registered ? states[i].flags | kActionRegistered
                                                               : states[i].flags & ~kActionRegistered);
    }
}

Result checkMenu(std::int16_t menu, bool installed) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(menu)) return Code::menuRange;
    if (installed && menuState(menu).installMark != kMenuInstalled) return Code::notInstalled;
    return kDone;
}

Result enter(std::int16_t menu) {
    if (const Result r = checkMenu(menu, true); r != kDone) return r;
    const std::span<const MenuTask> tasks = tasksOf(menu);
    const std::span<MenuTaskState> states = taskStatesOf(menu);
    ActionRequest request = actionOf(menu);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        states[i].objectState = ObjectState::notConstructed;
        if (const Result r = evaluate(tasks[i], states[i]); r != kDone) return r;
        if (!hasCondition(tasks[i])) continue;
        if ((states[i].flags & kActionRegistered) == 0) {
            const Result r = paramdb::parameter_addAction(tasks[i].conditionParameter, argumentOf(&request));
            if (isFailure(r)) return r;
            markRegistered(menu, i, tasks[i].conditionParameter, true);
        }
        if (tasks[i].indexParameter != kNone) {
            const Result r = paramdb::parameter_addAction(tasks[i].indexParameter, argumentOf(&request));
            if (isFailure(r)) return r;
        }
    }
    walkAll(menu);
    return kDone;
}

Result exit(std::int16_t menu) {
    if (const Result r = checkMenu(menu, true); r != kDone) return r;
    const std::span<const MenuTask> tasks = tasksOf(menu);
    const std::span<MenuTaskState> states = taskStatesOf(menu);
    ActionRequest request = actionOf(menu);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        states[i].objectState = ObjectState::notConstructed;
        states[i].enabled = 0;
        if ((states[i].flags & kActionRegistered) != 0) {
            const Result r = paramdb::parameter_deleteAction(tasks[i].conditionParameter, argumentOf(&request));
            if (isFailure(r)) return r;
            markRegistered(menu, i, tasks[i].conditionParameter, false);
        }
        if (tasks[i].indexParameter != kNone) {
            const Result r = paramdb::parameter_deleteAction(tasks[i].indexParameter, argumentOf(&request));
            if (isFailure(r)) return r;
        }
    }
    return kDone;
}

Result calculate(std::int16_t menu, std::int16_t parameter) {
    if (const Result r = checkMenu(menu, false); r != kDone) return r;
    const std::span<const MenuTask> tasks = tasksOf(menu);
    const std::span<MenuTaskState> states = taskStatesOf(menu);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].conditionParameter != parameter && tasks[i].indexParameter != parameter) continue;
        if (parameter == kNone) continue;
        if (const Result r = evaluate(tasks[i], states[i]); r != kDone) return r;
    }
    walkAll(menu);
    return kDone;
}

Result objectAction(Instance menu, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(menu)) return Code::menuRange;
    const std::int16_t parameter = recordAt<const ActionChange>(argument).parameter;
    // A burst of changes asks for one re-evaluation: the one that waits
    // reads the parameter when it runs. Only so a burst cannot fill the ring.
    if (reevaluationWaits(menu, parameter)) return kDone;
    MenuOrder order{kNoAnswer, MenuOrderKind::reevaluate, menu, 0, Task::update};
    order.answerAddress.instance = parameter;
    const Result added = addOrder(menu, order);
    return isFailure(added) ? added : kDone;
}

}  // namespace

namespace detail {

Result enterObjectAction(std::int16_t menu) { return report(enter(menu), kEnterName, menu, kNoArgument); }
Result exitObjectAction(std::int16_t menu) { return report(exit(menu), kExitName, menu, kNoArgument); }
Result objectActionCalculate(std::int16_t menu, std::int16_t parameter) {
    return report(calculate(menu, parameter), kCalculateName, menu, kNoArgument);
}

}  // namespace detail

Result menu_objectAction(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(report(objectAction(instance, argument), kObjectActionName, instance, argument));
}

}  // namespace screens
