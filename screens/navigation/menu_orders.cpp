// The order ring and the task list: orders wait in the ring and execute one
// at a time. An order holds key input back, becomes a task list of menus
// (those to take down, then those to build), first has the receiver take the
// menu state it leads to when that differs, and then runs its tasks; when
// the list is done its caller is answered, key input is served again and the
// next order starts.

#include <algorithm>

#include "data/screens/navigation/menu_definitions.h"
#include "data/screens/navigation/menu_task_lists.h"
#include "kernel/core/call_message.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/queues.h"
#include "kernel/machines/action_list.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu_state.h"
#include "screens/navigation/operation_argument.h"

namespace screens {
namespace detail {

using namespace kernel;
namespace Code = MenuCode;
namespace Kind = MenuOrderKind;

// The one state of the whole module, made at the first call. The orders, the task links of the
// menus and the flags all live here, so a step that changes them is seen at once by the methods it
// calls.
MenuModule& menuModule() {
    static MenuModule module{};
    return module;
}

// The tables start as the built-in ones and are exchanged by menu_useDefinitions. Just the
// addresses are held, so a table passed in must outlive its use.
struct StoredMenus {
    const MenuDefinitionTable* definitions = &romdata::kMenuDefinitions;
    const MenuStateTable* states = &romdata::kMenuStateTable;
    const MenuTaskListTable* lists = &romdata::kMenuTaskLists;
};

StoredMenus& stored() {
    static StoredMenus tables;
    return tables;
}

// The index is not checked: a negative menu number would turn into a huge one through the cast.
// The callers here test isMenu first.
const MenuDefinition& definitionOf(std::int16_t menu) { return (*stored().definitions)[static_cast<std::size_t>(menu)]; }

// A menu standing alone in the chain has no neighbour on either side, so the links cannot show it;
// the comparison with the current menu covers that case.
bool isInChain(std::int16_t menu) {
    const MenuState& s = menuState(menu);
    return s.previousMenu != kNone || s.nextMenu != kNone || menuModule().currentMenu == menu;
}

// A state outside the table gives kNone, which the callers take as a state without a menu rather
// than as an error.
std::int16_t menuOfState(std::int16_t state) {
    if (state < 0 || state >= static_cast<std::int16_t>(kMenuStates)) return kNone;
    return (*stored().states)[static_cast<std::size_t>(state)];
}

std::span<const MenuTask> tasksOf(std::int16_t menu) {
    const MenuTaskList& list = (*stored().lists)[static_cast<std::size_t>(menu)];
    return {list.tasks, list.count};
}

// The states of all lists share one flat array. A list with offset 12 and count 3 owns entries 12
// to 14, and entry i belongs to task i of tasksOf.
std::span<MenuTaskState> taskStatesOf(std::int16_t menu) {
    const MenuTaskList& list = (*stored().lists)[static_cast<std::size_t>(menu)];
    return {menuModule().taskStates.data() + list.stateOffset, list.count};
}

// Counts how deeply the module's methods are nested, since a menu step can call an object that
// calls the module again.
MenuEntry::MenuEntry() { ++menuModule().entryDepth; }

MenuEntry::~MenuEntry() { --menuModule().entryDepth; }

// Runs while the entry still counts itself, so depth 1 is the outermost call. An inner call hands
// its result back unchanged and leaves a noted failure to the outermost one, when no step is still
// working on the order. The outermost then returns kDone, because the failure goes to the order's
// caller as the answer.
Result MenuEntry::close(Result result) {
    MenuModule& m = menuModule();
    if (m.entryDepth != 1 || m.orderFailure == kDone) return result;
    // Finishing a failed order starts the next one, which may fail too.
    while (m.orderFailure != kDone) {
        // The note is cleared before the order is abandoned: noteOrderFailure keeps the first
        // failure it gets, so a failure of the next order would be lost if the old one still
        // stood.
        const Result failure = m.orderFailure;
        m.orderFailure = kDone;
        abandonOrder(failure);
    }
    return kDone;
}

// Hands the result through unchanged, so it can wrap a return. A failure is noted only while an
// order executes, and a later one does not replace the first.
Result noteOrderFailure(Result result) {
    MenuModule& m = menuModule();
    if (isFailure(result) && !m.idle && m.orderFailure == kDone) m.orderFailure = result;
    return result;
}

}  // namespace detail

namespace {

using namespace kernel;
using namespace detail;
namespace Code = MenuCode;
namespace Kind = MenuOrderKind;

constexpr OperationName kAddOrderName{kMenuSource, "Menu - AddOrder"};
constexpr OperationName kSetToNextOrderName{kMenuSource, "Menu - SetToNextOrder"};
constexpr OperationName kDoOrderName{kMenuSource, "Menu - DoOrder"};
constexpr OperationName kSetTaskListName{kMenuSource, "Menu - SetTaskList"};
constexpr OperationName kAddTaskListName{kMenuSource, "Menu - AddTaskList"};
constexpr OperationName kDoTaskName{kMenuSource, "Menu - DoTask"};

constexpr std::array<std::int16_t, 11> kOrderKinds{-6, -20, -22, -23, -24, -26, -27, -28, -29, -30, -31};
constexpr std::uint16_t kRootFlag = 0x0002;
constexpr std::uint8_t kInt16Type = 3;

std::int16_t nextIndex(std::int16_t index) { return static_cast<std::int16_t>((index + 1) % kMenuOrders); }
MenuOrder& orderAt(std::int16_t index) { return menuModule().orders[static_cast<std::size_t>(index)]; }
// Kinds from 0 up are accepted as menu numbers: the walk down the chain stops at the menu whose
// number equals the kind. A stop order carries its menu in the same way.
bool isKnownKind(std::int16_t kind) {
    return kind >= 0 || std::find(kOrderKinds.begin(), kOrderKinds.end(), kind) != kOrderKinds.end();
}

// A single static block carries the continuation, so posting another rewrites the call held in it.
MemoryBlock& continuation() {
    static MemoryBlock block = staticBlock(kMenuModule, kNone);
    return block;
}

// The answer is built in the module state and not on the stack, so it is still there after this
// method returns. An order without an answer routine leaves the previous answer untouched, and
// setToNextOrder reads its data later.
Result answerCaller(const MenuOrder& order, Result result, std::intptr_t data) {
    if (order.answerAddress.answerRoutine == kNobodyAnswered) return kDone;
    MenuModule& m = menuModule();
    m.answer = {result, order.answerAddress.tag, kAnswerKindDone, data};
    return answerTo(order.answerAddress, m.answer);
}

// Whether the menu a Sync order waits for has reached its state.
Result syncMet(const MenuOrder& order, bool& met) {
    // Such an order waits for no particular menu: it is met as soon as it comes to the front of
    // the ring, because the orders placed before it are done by then.
    if (order.target == kSpecialInstance) {
        met = true;
        return kDone;
    }
    if (!isMenu(order.target)) return order.target >= static_cast<std::int16_t>(kMenus) ? Code::outOfTable : Code::badSync;
    const std::uint32_t state = menuState(order.target).construction;
    if (order.taskKind == SyncUntil::built) {
        met = state == Construction::constructed || state == Construction::shown || state == Construction::online;
    } else if (order.taskKind == SyncUntil::takenDown) {
        met = state == Construction::destructed || state == Construction::offline;
    } else {
        return Code::badSync;
    }
    return kDone;
}

// The request has the same routine, target and order as the one requestState adds. runTasks also
// comes here for orders that asked for no state.
Result deleteQueryAction(std::int16_t target) {
    ActionRequest request{menu_queryAction, target, kMenuActionOrder};
    return paramdb::parameter_deleteAction(PAR_MENU_SELECTION, argumentOf(&request));
}

// Asks the receiver for the requested menu state: element 0 of screen
// parameter 0, placed and transferred; the order goes on when element 1
// follows (menu_queryAction).
Result requestState(const MenuOrder& order) {
    MenuModule& m = menuModule();
    ActionRequest query{menu_queryAction, order.target, kMenuActionOrder};
    // The action is registered before the value is written; otherwise the receiver's answer could
    // arrive with nobody there to take it, and the order would stay in phase 1.
    if (const Result r = paramdb::parameter_addAction(PAR_MENU_SELECTION, argumentOf(&query)); isFailure(r)) return r;
    std::int16_t wanted = m.requestedState;
    paramdb::ParameterPlaceAccess place{kInt16Type, kNone, 0, 0, &wanted, 0, 0};
    if (const Result r = paramdb::parameter_place(PAR_MENU_SELECTION, argumentOf(&place)); isFailure(r)) return r;
    paramdb::ParameterTransferOrder transfer{kNoAnswer, 0, 1, 0};
    const Result r = paramdb::parameter_transfer(PAR_MENU_SELECTION, argumentOf(&transfer));
    return isFailure(r) ? r : kDone;
}

// The requested state of an order without target: that of the menu below
// the lowest menu the unwinding takes down, or, where that menu keeps the
// state of the screen it stands on (a box), of that screen: LOCAL over the
// remote screen then tells the receiver which screen the panel shows
// again. With no menu below (the chain is taken down to its bottom) the
// state stays as it is.
Result requestStateBelowAnchor() {
    MenuModule& m = menuModule();
    if (m.taskAnchor == kNone) return kDone;
    if (!isMenu(m.taskAnchor)) return Code::outOfTable;
    std::int16_t below = menuState(m.taskAnchor).previousMenu;
    // With 10, 20 and 30 in the chain and 30 taken down, the search starts at 20. If 20 keeps the
    // state unchanged, 10 is looked at and its state is requested. The step count ends the search
    // even if the links formed a ring.
    for (std::size_t step = 0; below != kNone && step < kMenus; ++step) {
        if (!isMenu(below)) return Code::outOfTable;
        m.requestedState = definitionOf(below).stateIndex;
        if (m.requestedState != kStateUnchanged) return kDone;
        below = menuState(below).previousMenu;
    }
    return kDone;
}

// Fills the task list in two parts: the walk enters the menus to take down, then the target is
// appended so that it runs after them. For a go-to from 30 over 20 to 40, whose parent is 20, the
// list is 30 to destruct, then 40 to construct.
Result buildTaskList(Instance instance, MenuOrder& order) {
    MenuModule& m = menuModule();
    MenuTaskRequest request{order.answerAddress, kNone, order.kind, 0, Task::destruct, Insert::append};
    if (order.taskKind == Task::constructWithAncestors || order.taskKind == Task::destruct) {
        request.menu = order.target;
        if (const Result r = setTaskList(instance, request); isFailure(r)) return r;
        // The state the walk found is dropped here. The target's own state, or the search below
        // the lowest menu taken down, decides instead.
        m.requestedState = kStateUnchanged;
    } else if (order.taskKind == Task::construct && order.kind != Kind::reevaluate) {
        // A push takes nothing down, but the walk still runs, to request the state of the current
        // menu. A box without a state of its own then leaves the receiver where it is.
        if (const Result r = setTaskList(instance, request); isFailure(r)) return r;
    }
    if (order.target >= 0) {
        if (!isMenu(order.target)) return Code::outOfTable;
        request.menu = order.target;
        request.taskKind = order.taskKind == Task::constructWithAncestors ? Task::constructWithAncestors
                           : order.kind == Kind::reevaluate               ? Task::update
                           : order.taskKind == Task::destruct             ? Task::destruct
                                                                          : Task::construct;
        // insertTask may have changed the insertion of this request, so it is set again before
        // reuse. A target the walk has already entered is not entered twice.
        request.insertion = Insert::append;
        if (const Result r = addTaskList(order.target, request); isFailure(r)) return r;
        const std::int16_t state = definitionOf(order.target).stateIndex;
        if (state != kStateUnchanged) m.requestedState = state;
        return kDone;
    }
    return instance < 0 ? requestStateBelowAnchor() : kDone;
}

Result runTasks(Instance instance, MenuOrder& order);
Result finishOrder(Instance instance, Result result);

// Phase 0: the order starts.
Result startOrder(Instance instance, MenuOrder& order) {
    MenuModule& m = menuModule();
    // From here on addOrder just queues what comes in, and noteOrderFailure keeps a failure of the
    // steps below.
    m.idle = false;
    // The counterpart is the enabling in finishOrder, which a failed order reaches too, by way of
    // abandonOrder.
    if (const Result r = dispatcher_disable(kSpecialInstance, kNoArgument); isFailure(r)) return r;
    if (order.kind == Kind::reevaluate) {
        // A reevaluation order carries a parameter in the instance of its answer address, not a
        // caller's instance; reevaluationWaits compares the same field.
        const Result r = objectActionCalculate(order.target, order.answerAddress.instance);
        if (isFailure(r)) return r;
    }
    if (const Result r = buildTaskList(instance, order); isFailure(r)) return r;
    if (order.taskKind == Task::update) return runTasks(instance, order);
    // The module must not follow state changes that its own order causes, or each would place a
    // go-to order. While a remote controller holds the panel the action is already removed. It is
    // added again when the ring has run empty.
    if (m.remoteState != Remote::remote) {
        if (const Result r = menuStateActionRequest(paramdb::parameter_deleteAction); isFailure(r)) return r;
    }
    if (m.requestedState == kStateUnchanged) m.requestedState = m.stateValue;
    if (m.requestedState != m.stateValue) {
        // The phase is set before the request goes out, because menu_queryAction ignores an answer
        // in any other phase.
        order.phase = 1;
        return requestState(order);
    }
    return runTasks(instance, order);
}

// Phase 1: the state is as the order wants it, or the receiver chose
// another.
Result runTasks(Instance instance, MenuOrder& order) {
    MenuModule& m = menuModule();
    // Outside phase 1 menu_queryAction returns without doing anything, so a state change during
    // the removal cannot enter the tasks a second time.
    order.phase = 0;
    if (const Result r = deleteQueryAction(order.target); isFailure(r)) return r;
    // Phase 2 must stand before the first task runs: an empty list or quickly finished tasks lead
    // straight back through doOrder, which then has to finish the order and not start it again.
    order.phase = 2;
    if (m.requestedState == m.stateValue || order.taskKind == Task::update) return doTask(instance, RunMode::restart);
    // Say the module knows state 3 and asked for 7, but the receiver reports 5. The state value
    // stays 3, the tasks are dropped here, and if no order waits, followReceiverState sees 5
    // against 3 and goes to the menu of state 5.
    return finishOrder(instance, kDone);
}

// After an order: the state action is registered again, or, when the
// receiver reports another state than the module knows, the module follows
// it as the state action would. A wish the receiver took while the order
// ran no longer holds the keys.
Result followReceiverState(bool reregister) {
    MenuModule& m = menuModule();
    const ParameterValue state = readScreenParameter(PAR_MENU_SELECTION, kMenuStateElement);
    if (isFailure(state.result)) return state.result;
    if (const Result r = releaseRequestWhenGranted(); isFailure(r)) return r;
    if (state.value == m.stateValue || !isMenu(menuOfState(state.value))) {
        // A failed order may have ended before startOrder removed the action, so it could still be
        // registered. It is removed first, whatever that returns, and then added.
        if (reregister) menuStateActionRequest(paramdb::parameter_deleteAction);
        return menuStateActionRequest(paramdb::parameter_addAction);
    }
    // The module is not yet idle at this point, so the go-to order made here just enters the ring;
    // finishOrder starts it afterwards.
    return followMenuState(state.value);
}

// Phase 2: the order is finished; its caller is answered with `result` and
// the next order starts.
Result finishOrder(Instance instance, Result result) {
    MenuModule& m = menuModule();
    // A copy is needed for the answer: the slot is cleared and left behind, and a new order may
    // overwrite it.
    MenuOrder finished = currentOrder();
    currentOrder().phase = 0;
    currentOrder().answerAddress.answerRoutine = kNobodyAnswered;
    m.taskFirst = m.taskCursor = m.taskAnchor = kNone;
    m.runningTask = kNone;
    Result failure = setToNextOrder();
    // insertTask takes any link as a sign that the menu is already listed, so a link left over
    // would keep that menu out of the next order's list.
    for (MenuState& s : m.menus) s.task.previousTask = s.task.nextTask = kNone;
    // Equal indexes mean a full ring to addOrder. An emptied ring therefore has to be marked
    // before anything places an order, or that order would be refused.
    if (m.readIndex == m.writeIndex) {
        m.writeIndex = 0;
        m.readIndex = kRingEmpty;
    }
    const Result answered = answerCaller(finished, result, kNoAnswerData);
    if (!isFailure(failure)) failure = answered;
    // The receiver's state is compared after the last waiting order, not between orders, as the
    // next order may request another state anyway.
    if (m.remoteState != Remote::remote && m.readIndex == kRingEmpty) {
        const Result followed = followReceiverState(result != kDone);
        if (!isFailure(failure)) failure = followed;
    }
    m.idle = true;
    if (const Result r = dispatcher_enable(kSpecialInstance, kNoArgument); isFailure(r)) return r;
    // A sync order at the front has nothing to run and keeps waiting. Any other order starts from
    // here, so a row of orders that finish at once nests one call inside the other.
    if (m.readIndex != kRingEmpty && orderAt(m.readIndex).kind != Kind::sync) {
        const Result r = doOrder(instance, &orderAt(m.readIndex));
        if (isFailure(r)) return noteOrderFailure(r);
    }
    return isFailure(failure) ? failure : kDone;
}

// Links a menu into the task list. The list runs through the menus' own links: the cursor is the
// task to run, and while the list is built the anchor is its last entry. The request is changed
// for the caller too: with an empty list its insertion becomes append.
Result insertTask(std::int16_t menu, MenuTaskRequest& r) {
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    // A menu is in the list at most once; a list of one task has no links.
    if (s.task.previousTask != kNone || s.task.nextTask != kNone || menu == m.taskCursor) return kDone;
    if (m.taskCursor == kNone) {
        r.insertion = Insert::append;
        m.taskCursor = menu;
    }
    const std::int16_t cursor = m.taskCursor;
    // With 5 before the cursor 8, entering 6 gives 5, 6, 8. The cursor itself stays on 8.
    const auto linkBeforeCursor = [&] {
        s.task.previousTask = menuState(cursor).task.previousTask;
        if (isMenu(s.task.previousTask)) menuState(s.task.previousTask).task.nextTask = menu;
        s.task.nextTask = cursor;
        menuState(cursor).task.previousTask = menu;
    };
    switch (r.insertion) {
        case Insert::append:
            // Appending 30 and then 20 to an empty list makes 30 first and cursor, links 20 behind
            // it and leaves the anchor on 20.
            if (m.taskAnchor == kNone) {
                m.taskFirst = menu;
                s.task.previousTask = s.task.nextTask = kNone;
            } else {
                menuState(m.taskAnchor).task.nextTask = menu;
                s.task.previousTask = m.taskAnchor;
                s.task.nextTask = kNone;
            }
            m.taskAnchor = menu;
            break;
        case Insert::beforeCursor:
        case Insert::beforeCursorFromAnchor:
            if (m.taskAnchor == cursor) m.taskAnchor = menu;
            linkBeforeCursor();
            if (r.insertion == Insert::beforeCursorFromAnchor) m.taskCursor = m.taskAnchor;
            break;
        case Insert::nextToRun:
            s.task.nextTask = cursor;
            s.task.previousTask = kNone;
            m.taskCursor = menu;
            if (isMenu(m.runningTask)) menuState(m.runningTask).task.nextTask = menu;
            m.taskAnchor = menu;
            menuState(cursor).task.previousTask = menu;
            break;
        // The cursor is the running task, whose previous link runTask has cleared. If 40 runs and
        // its objects enter 50 and then 60, the order becomes 50, 60, 40 with the anchor on 50,
        // where RunMode::resume takes up the list.
        case Insert::duringObjectCall:
            linkBeforeCursor();
            if (s.task.previousTask == kNone) m.taskAnchor = menu;
            break;
        default:
            return Code::noTaskList;
    }
    // Reached only by a newly entered menu; one already listed has returned above and keeps the
    // kind it was entered with.
    s.task.taskArgument = r.taskArgument;
    s.task.taskKind = r.taskKind;
    return kDone;
}

// The anchor of a go-to order: the first menu on the target's parent path
// that is in the current chain.
Result anchorOf(std::int16_t target, std::int16_t& anchor) {
    anchor = kNone;
    // The search begins with the target itself. For target 40 with parents 20 and 10, where only
    // 10 is in the chain, the anchor is 10. With none in the chain it stays kNone, and the walk
    // goes down to the bottom.
    for (std::int16_t menu = target; menu != kNone; menu = definitionOf(menu).parent) {
        if (!isMenu(menu)) return Code::outOfTable;
        if (isInChain(menu)) {
            anchor = menu;
            return kDone;
        }
    }
    return kDone;
}

// The walk down the current chain that gives the menus an order takes down.
class ChainWalk {
public:
    ChainWalk(MenuTaskRequest request, std::int16_t anchor) : request_(request), anchor_(anchor) {}

    // Goes from the current menu downwards and enters each menu until the order's kind names a
    // place to stop. The menu stopped at normally stays up; modeOneAsTwo marks the cases where it
    // is taken down as well. With 10, 20 and 30 in the chain, kind 10 enters 30 and 20 and keeps
    // 10.
    Result run() {
        MenuModule& m = menuModule();
        const bool stopOrder = request_.menu == kSpecialInstance;
        std::int16_t kind = request_.orderKind;
        // A stop order has its menu number in the kind. Just that menu and the boxes over it are
        // entered, wherever it stands in the chain.
        std::int16_t menu = stopOrder ? kind : m.currentMenu;
        std::int16_t stop = kNone;
        if (kind == Kind::push) {
            stop = m.currentMenu;
        } else if (kind == Kind::clear && isMenu(menu) && (definitionOf(menu).flags & kRootFlag) != 0) {
            // A root menu on top would end a clear at once. It is entered first, and the walk
            // looks for the next root below it.
            if (const Result r = add(menu, true); isFailure(r)) return r;
            menu = menuState(menu).previousMenu;
        }
        while (stop == kNone) {
            if (menu == kNone) {
                // The bottom was passed without a stop, so each menu on the way has been entered.
                // The first menu is named only for the state request below.
                stop = m.firstMenu;
                break;
            }
            if (!isMenu(menu)) return Code::outOfTable;
            if (stopOrder) {
                stop = menu;
                if (const Result r = add(menu, true); isFailure(r)) return r;
                break;
            }
            const MenuDefinition& d = definitionOf(menu);
            bool addHere = true;
            bool modeOneAsTwo = false;
            switch (kind) {
                case Kind::clear: if ((d.flags & kRootFlag) != 0) stop = menu; break;
                case Kind::toFullScreenInclusive:
                    if (d.kind == MenuKind::fullScreen) stop = menu, modeOneAsTwo = true;
                    break;
                case Kind::toFullScreen: if (d.kind == MenuKind::fullScreen) stop = menu; break;
                case Kind::up: stop = menu, modeOneAsTwo = true; break;
                // The kind counts down by one menu per round: from 30, upTwo enters 30 and becomes
                // up, which enters 20 and stops, leaving 10.
                case Kind::upTwo: kind = Kind::up; break;
                case Kind::upThree: kind = Kind::upTwo; break;
                case Kind::toBottom: if (menuState(menu).previousMenu == kNone) stop = menu; break;
                case Kind::goTo: if (menu == anchor_) stop = menu; break;
                default: if (menu == kind) stop = menu; break;
            }
            addHere = stop == kNone || modeOneAsTwo;
            if (addHere) {
                if (const Result r = add(menu, modeOneAsTwo); isFailure(r)) return r;
            }
            if (stop == kNone) menu = menuState(menu).previousMenu;
        }
        if (isMenu(stop) && definitionOf(stop).stateIndex != kStateUnchanged) {
            m.requestedState = definitionOf(stop).stateIndex;
        }
        return kDone;
    }

private:
    Result add(std::int16_t menu, bool modeOneAsTwo) {
        if (const Result r = addBoxesOver(menu); isFailure(r)) return r;
        // Each menu gets its own copy, since insertTask may alter the insertion and the next menu
        // needs the original one.
        MenuTaskRequest copy = request_;
        if (modeOneAsTwo && copy.insertion == Insert::beforeCursor) copy.insertion = Insert::beforeCursorFromAnchor;
        return addTaskList(menu, copy);
    }

    // A screen taken down takes the boxes opened over it down first, so
    // that their keys go with them and their callers hear of it. So does a
    // screen hidden under another (the remote screen over it): what was
    // being entered in a box goes with the box and is not there when the
    // screen comes back.
    Result addBoxesOver(std::int16_t menu) {
        if (request_.taskKind != Task::destruct && request_.taskKind != Task::hide) return kDone;
        for (std::int16_t box = 0; box < static_cast<std::int16_t>(kMenus); ++box) {
            const MenuState& s = menuState(box);
            if (box == menu || s.owner != menu || s.construction != Construction::constructed) continue;
            MenuTaskRequest copy = request_;
            // A box is destructed even when the screen under it is just hidden.
            copy.taskKind = Task::destruct;
            if (const Result r = addTaskList(box, copy); isFailure(r)) return r;
        }
        return kDone;
    }

    MenuTaskRequest request_;
    std::int16_t anchor_;
};

// Task::constructWithAncestors does not come this far: runTask has turned it into construct.
Result runStep(std::int16_t menu) {
    switch (menuState(menu).task.taskKind) {
        case Task::update: return menu_doTaskUpdate(menu, kNoArgument);
        case Task::destruct:
        case Task::hide:
        case Task::offline: return menu_doTaskDestruct(menu, kNoArgument);
        default: return menu_doTaskConstruct(menu, kNoArgument);
    }
}

// The mode first settles which task the cursor stands on, then that task runs. finished goes to
// the next one, resume to the tasks entered by an object call, restart to the head of the list,
// and release runs the cursor's task again.
Result runTask(Instance instance, std::uint32_t mode) {
    MenuModule& m = menuModule();
    if (!isReady()) return Code::notInitialised;
    const std::int16_t running = m.runningTask;
    switch (mode) {
        case RunMode::finished:
            if (isMenu(running)) {
                m.taskCursor = menuState(running).task.nextTask;
                // Without its links the menu can be entered again later in the same order.
                menuState(running).task.previousTask = menuState(running).task.nextTask = kNone;
            }
            m.runningTask = kNone;
            break;
        case RunMode::resume:
            m.taskCursor = m.taskAnchor;
            if (isMenu(running)) menuState(running).task.previousTask = menuState(running).task.nextTask = kNone;
            m.runningTask = kNone;
            break;
        case RunMode::restart: m.taskCursor = m.taskFirst; break;
        case RunMode::release: m.runningTask = kNone; break;
        default: return Code::noTaskList;
    }
    // The list is done. The order is in phase 2 by now, so doOrder finishes it.
    if (m.taskCursor == kNone) return doOrder(instance, nullptr);
    if (!isMenu(m.taskCursor)) return Code::outOfTable;
    const std::int16_t task = m.taskCursor;
    m.runningTask = task;
    if (menuState(task).task.taskKind == Task::constructWithAncestors) {
        menuState(task).task.taskKind = Task::construct;
        // Parents are entered from the nearest outwards, each ahead of the last, up to the first
        // that is in the chain. For 40 with parents 20 and 10, both missing, 20 goes before 40 and
        // 10 before 20, so they run as 10, 20, 40.
        for (std::int16_t p = definitionOf(task).parent; p != kNone; p = definitionOf(p).parent) {
            if (!isMenu(p)) return Code::outOfTable;
            if (isInChain(p)) break;
            MenuTaskRequest ancestor{kNoAnswer, p, Kind::push, 0, Task::construct, Insert::nextToRun};
            if (const Result r = addTaskList(p, ancestor); isFailure(r)) return r;
        }
        // Each ancestor entered has made the running task point back to the new head. Cleared, the
        // links end the list after this task instead of starting the ancestors again; a go-to
        // target is therefore appended last.
        menuState(task).task.previousTask = menuState(task).task.nextTask = kNone;
        m.runningTask = m.taskCursor;
    }
    menuState(m.runningTask).task.previousTask = kNone;
    // From now on the anchor marks the head of what is to run, no longer the end. Tasks entered
    // during an object call build on that.
    m.taskAnchor = m.taskCursor;
    return runStep(m.taskCursor);
}

}  // namespace

namespace detail {

// Valid only while the ring holds an order, so callers test readIndex against kRingEmpty first.
MenuOrder& currentOrder() { return orderAt(menuModule().readIndex); }

// Adding and removing use the same request, so both mean the same registration. Success codes are
// folded into kDone, because callers compare with exactly that.
Result menuStateActionRequest(Result (*operation)(Instance, Argument)) {
    ActionRequest request{menu_stateAction, kSpecialInstance, kMenuActionOrder};
    const Result r = operation(PAR_MENU_SELECTION, argumentOf(&request));
    return isFailure(r) ? r : kDone;
}

Result orderAccepted(const MenuOrder& order) {
    return order.answerAddress.answerRoutine != kNobodyAnswered ? kAnswerFollows : kDone;
}

Result postContinuation(std::uint8_t method, std::int16_t menu) {
    MemoryBlock& block = continuation();
    writeCall(block, 0, {kMenuModule, method}, menu);
    QueueEntry entry = dataAddressOf(block);
    return queue_post(kMenuContinuationQueue, argumentOf(&entry));
}

// Copies the order into the ring and starts it if nothing else is running or ahead of it. An empty
// ring has readIndex kRingEmpty, so equal indexes are left to mean full and each slot can be used.
Result addOrder(Instance instance, const MenuOrder& order) {
    MenuModule& m = menuModule();
    if (m.readIndex == m.writeIndex) return report(Code::ringFull, kAddOrderName, instance, kNoArgument);
    if (!isKnownKind(order.kind)) return report(Code::unknownKind, kAddOrderName, instance, kNoArgument);
    const std::int16_t entry = m.writeIndex;
    orderAt(entry) = order;
    orderAt(entry).phase = 0;
    if (m.readIndex == kRingEmpty) m.readIndex = entry;
    m.writeIndex = nextIndex(m.writeIndex);
    if (!m.idle) return orderAccepted(order);
    // The module is idle with a sync order at the front. With the sync in slot 0 and the new order
    // in slot 1, setToNextOrder puts the unmet sync into slot 2 and moves the front to slot 1, so
    // the new order can start below.
    if (entry != m.readIndex && orderAt(m.readIndex).kind == Kind::sync && order.kind != Kind::sync) {
        if (const Result r = setToNextOrder(); isFailure(r)) return report(r, kAddOrderName, instance, kNoArgument);
    }
    if (entry != m.readIndex) return orderAccepted(order);
    const Result started = doOrder(instance, &orderAt(entry));
    // The failure is noted as well as returned: the outermost MenuEntry then abandons the order,
    // which still occupies the front of the ring.
    if (isFailure(started)) return report(noteOrderFailure(started), kAddOrderName, instance, kNoArgument);
    return started == kAnswerFollows ? orderAccepted(order) : kDone;
}

bool reevaluationWaits(std::int16_t menu, std::int16_t parameter) {
    const MenuModule& m = menuModule();
    if (m.readIndex == kRingEmpty) return false;
    std::int16_t index = m.readIndex;
    do {
        const MenuOrder& order = orderAt(index);
        // An order already begun has done its calculation and may have missed the latest change,
        // so it does not count as waiting.
        const bool begun = index == m.readIndex && !m.idle;
        if (!begun && order.kind == Kind::reevaluate && order.target == menu &&
            order.answerAddress.instance == parameter) {
            return true;
        }
        // The test comes after the step because in a full ring both indexes are equal from the
        // start.
        index = nextIndex(index);
    } while (index != m.writeIndex);
    return false;
}

Result setToNextOrder() {
    MenuModule& m = menuModule();
    Result result = kDone;
    if (!isReady()) {
        result = Code::notInitialised;
    } else if (m.readIndex != kRingEmpty) {
        // A finished order is stepped over. A sync order at the front is not, as it still has to
        // be tested.
        if (currentOrder().kind != Kind::sync) m.readIndex = nextIndex(m.readIndex);
        // The end is fixed before the loop: unmet sync orders go back in behind it, so each is
        // tested once per call and the loop ends.
        const std::int16_t bound = m.writeIndex;
        while (m.readIndex != bound && currentOrder().kind == Kind::sync && result == kDone) {
            const MenuOrder waiting = currentOrder();
            bool met = false;
            result = syncMet(waiting, met);
            if (result == kDone) result = met ? answerCaller(waiting, kDone, m.answer.data) : addOrder(kWholeModule, waiting);
            if (isFailure(result)) break;
            // addOrder reports kAnswerFollows for a caller that expects an answer. That is a
            // success, but the loop goes on only with kDone.
            result = kDone;
            m.readIndex = nextIndex(m.readIndex);
        }
    }
    return report(result, kSetToNextOrderName, kWholeModule, kNoArgument);
}

// Takes the order at the front of the ring one phase further, whatever pointer is passed. It is
// entered again when the receiver has answered and when the task list is done.
Result doOrder(Instance instance, MenuOrder*) {
    MenuModule& m = menuModule();
    Result result = Code::noTaskList;
    if (m.readIndex != kRingEmpty) {
        MenuOrder& order = currentOrder();
        switch (order.phase) {
            case 0: result = startOrder(instance, order); break;
            case 1: result = runTasks(instance, order); break;
            default: result = finishOrder(instance, kDone); break;
        }
    }
    return report(result, kDoOrderName, instance, kNoArgument);
}

// Ends a failed order as if it were finished, with the failure as its answer, so that keys are
// served again and the ring moves on. Half-built menus are dropped first, because the steps are
// reset afterwards.
void abandonOrder(Result failure) {
    MenuModule& m = menuModule();
    if (m.idle || m.readIndex == kRingEmpty) return;
    for (std::size_t menu = 0; menu < m.menus.size(); ++menu) {
        dropUnfinishedConstruction(static_cast<std::int16_t>(menu));
    }
    for (MenuState& s : m.menus) {
        if (s.step != Step::initialised) s.step = Step::idle;
        s.objectCursor = 0;
    }
    // If this flag stayed set, later control and stop orders would be taken for calls from inside
    // a menu step and entered as nested tasks.
    m.objectCall = false;
    m.nestedOrder = false;
    // The order may have failed while waiting for the receiver. The result is ignored, since a
    // failure is already being handled.
    deleteQueryAction(currentOrder().target);
    currentOrder().phase = 2;
    report(finishOrder(kWholeModule, failure), kDoOrderName, kWholeModule, kNoArgument);
}

// Enters the menus the order takes down. Without a current menu there is nothing to walk and the
// list stays as it is. An anchor is looked up for a go-to with a target alone; the other kinds
// find their stop from the kind.
Result setTaskList(Instance instance, MenuTaskRequest request) {
    MenuModule& m = menuModule();
    Result result = kDone;
    if (m.lastCurrentMenu != kNone) {
        std::int16_t anchor = kNone;
        if (request.orderKind == Kind::goTo && request.menu != kNone) result = anchorOf(request.menu, anchor);
        if (result == kDone) {
            m.taskAnchor = m.taskCursor;
            if (m.currentMenu != kNone) result = ChainWalk(request, anchor).run();
        }
    }
    return report(result, kSetTaskListName, instance, kNoArgument);
}

Result addTaskList(std::int16_t menu, MenuTaskRequest& request) {
    Result result = Code::notInitialised;
    if (isReady()) result = isMenu(menu) ? insertTask(menu, request) : Result{Code::menuRange};
    return report(result, kAddTaskListName, menu, argumentOf(&request));
}

Result doTask(Instance instance, std::uint32_t mode) {
    return report(runTask(instance, mode), kDoTaskName, instance, kNoArgument);
}

}  // namespace detail

void menu_useDefinitions(const MenuDefinitionTable& definitions, const MenuStateTable& states,
                         const MenuTaskListTable& lists) {
    // The three tables are exchanged together because they share the menu numbers. The list table
    // also gives the offsets into the task states, so changing it while menus are up would point
    // them at other entries.
    detail::stored() = {&definitions, &states, &lists};
}
}  // namespace screens
