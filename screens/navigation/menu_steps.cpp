// One menu task, carried out in steps: construct (window, construct macro,
// conditions and key page, then the objects in list order), destruct (the
// objects backwards, the destruct macro, then window, key page and chain)
// and update (the objects whose condition changed). Each step that has work
// left goes on through one static continuation message on queue 6, through
// an object's or a sequence's answer, or after a nested menu order.

#include "graphics/windows/window.h"
#include "kernel/machines/automaton.h"
#include "kernel/sequences/stored_sequence.h"
#include "screens/navigation/menu_state.h"
#include "screens/navigation/operation_argument.h"

namespace screens {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = MenuCode;

constexpr OperationName kConstructName{kMenuSource, "Menu - Construct"};
constexpr OperationName kDestructName{kMenuSource, "Menu - Destruct"};
constexpr OperationName kDestructUpdateName{kMenuSource, "Menu - DestructUpdate"};
constexpr OperationName kMacroStartName{kMenuSource, "Menu - MacroStart"};
constexpr OperationName kContinueName{kMenuSource, "Menu - DoTaskContinue"};
constexpr OperationName kDoConstructName{kMenuSource, "Menu - DoTaskConstruct"};
constexpr OperationName kDoDestructName{kMenuSource, "Menu - DoTaskDestruct"};
constexpr OperationName kDoUpdateName{kMenuSource, "Menu - DoTaskUpdate"};

// Has the same value as kAnswerKindNested, but this one is the result of an object call inside a
// pass, while that one is the kind byte of an answer that arrives later.
constexpr Result kNestedOrder = 12;
constexpr std::uint8_t kAnswerKindTakenDown = 13;
constexpr std::uint8_t kAnswerKindNested = 12;
constexpr std::uint8_t kAnswerKindOther = 14;
constexpr std::uint8_t kCodeModule = 34;
constexpr std::uint16_t kOfflineBelow = 0x0100;
constexpr std::uint8_t kStateOnlyMode = 0;
constexpr std::uint8_t kRedrawMode = 2;

// Joins two bytes, high byte first, into a signed number: 0x01, 0x2C gives 300, and 0xFF, 0xFA
// gives -6. The byte at `at` + 1 must still lie within the arguments.
std::int16_t word(const TaskArguments& a, std::size_t at) {
    return static_cast<std::int16_t>((a[at] << 8) | a[at + 1]);
}

// Online, offline and hidden menus do not count as built. So an update leaves them alone, and the
// destruct of a hidden menu neither runs the destruct macro nor removes the window a second time,
// because the hide has already done both.
bool isBuilt(std::uint32_t construction) {
    return construction == Construction::constructed || construction == Construction::shown;
}

// Calls one object of the list; 0 done, 6 it answers later, 12 a nested
// menu order came in, or an error.
Result callObject(const MenuTask& task, ControlArgument& argument) {
    MenuModule& m = menuModule();
    m.objectCall = true;
    // Cleared before the call, so that a set flag afterwards can only come from an order that
    // arrived while this object ran. A failure is returned ahead of it, and the nested order in
    // turn counts before the object's own wait.
    m.nestedOrder = false;
    const Result result = callRegistered(task.callIdentifier, task.instance, argumentOf(&argument));
    m.objectCall = false;
    if (isFailure(result)) return result;
    if (m.nestedOrder) {
        m.nestedOrder = false;
        return kNestedOrder;
    }
    if (result == kNestedOrder) return kNestedOrder;
    // The passes wait only on kAnswerFollows and kNestedOrder. This code is neither, so the step
    // hands it up as its own result instead of waiting.
    if (result == kGoesOnLater) return Code::objectGoesOnLater;
    if (result == kAnswerFollows) return kAnswerFollows;
    return kDone;
}

// The order of the tests matters: the menu number indexes the state table, so its range is checked
// before the install mark is read.
Result checkPass(std::int16_t menu) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(menu)) return Code::menuRange;
    if (menuState(menu).installMark != kMenuInstalled) return Code::notInstalled;
    return kDone;
}

// The answer routine is the step's own public entry. An object's answer therefore re-enters the
// same task with a record as argument, and the menu's stored step decides where it goes on.
AnswerAddress answerOf(Method step, std::int16_t menu) { return {step, kMenuModule, menu, 0}; }

// Bytes 3 to 6 of the task arguments, which both passes hand over. Bytes 0 to 2 and 7 are read by
// the construct pass only; the destruct pass sets those fields itself.
void fillObjectWords(ControlArgument& a, const TaskArguments& bytes) {
    a.firstWord = word(bytes, 3);
    a.secondWord = word(bytes, 5);
}

// The construct pass: the enabled objects from the cursor on, in list
// order; an update builds only those not on the screen.
Result constructPass(std::int16_t menu, Method step, std::uint8_t continuationMethod) {
    if (const Result r = checkPass(menu); r != kDone) return r;
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    ControlArgument& a = m.constructArgument;
    a.answer = answerOf(step, menu);
    const std::span<const MenuTask> tasks = tasksOf(menu);
    const std::span<MenuTaskState> states = taskStatesOf(menu);
    const std::uint32_t kind = s.task.taskKind;
    while (s.objectCursor < tasks.size()) {
        // The cursor moves on before the object is called, so a pass that is entered again after
        // an answer or a nested order starts with the next object. With three tasks of which the
        // second answers later, the pass leaves with the cursor at 2 and comes back to index 2,
        // not to index 1.
        const std::size_t i = s.objectCursor++;
        if (states[i].enabled == 0) continue;
        // Only a construct skips what is already on the screen; show and online call every enabled
        // object. An update gets this behaviour by posing as a construct (see updateStep8).
        if (kind == Task::construct && states[i].objectState == ObjectState::constructed) continue;
        const TaskArguments& bytes = tasks[i].arguments;
        a.owner = menu;
        a.window = definitionOf(menu).window;
        a.mode = bytes[7];
        a.constructKind = word(bytes, 0);
        a.selectCode = bytes[2];
        fillObjectWords(a, bytes);
        a.code = kind == Task::online ? ControlCode::online : ControlCode::construct;
        // Marked before the call, because the pass does not return to this entry. If the object
        // answers later or a nested order comes in, a destruct pass already finds it as
        // constructed and takes it down.
        states[i].objectState = ObjectState::constructed;
        const Result r = callObject(tasks[i], a);
        if (r != kDone) return r;
        // A yield entry ends this stretch of the pass after its object is done. The message
        // re-enters the step with the cursor kept, and kAnswerFollows tells the step that the pass
        // is not finished.
        if (tasks[i].kind == TaskKind::yield) {
            const Result posted = postContinuation(continuationMethod, menu);
            return isFailure(posted) ? posted : kAnswerFollows;
        }
    }
    s.construction = kind == Task::show ? Construction::shown : kind == Task::online ? Construction::online
                                                                                   : Construction::constructed;
    // Both passes count from 0 with the same cursor, so each one leaves it reset for the pass that
    // follows.
    s.objectCursor = 0;
    return kDone;
}

// The caller of the executing order is answered before its own object is
// taken down.
Result answerOrderCaller(const MenuTask& task) {
    MenuModule& m = menuModule();
    if (m.idle || m.readIndex == kRingEmpty) return kDone;
    MenuOrder& order = currentOrder();
    const AnswerAddress& caller = order.answerAddress;
    if (caller.answerRoutine == kNobodyAnswered || caller.module != task.callIdentifier.module ||
        caller.instance != task.instance) {
        return kDone;
    }
    m.answer = {kDone, caller.tag, kAnswerKindDone, m.answer.data};
    // `caller` refers into the order whose routine is cleared on the next line, so the address is
    // copied first. Clearing it before the answer goes out keeps this caller from being answered
    // again for the same order, even if the answer leads back into the menu.
    const AnswerAddress copy = caller;
    order.answerAddress.answerRoutine = kNobodyAnswered;
    const Result r = answerTo(copy, m.answer);
    return isFailure(r) ? r : kDone;
}

// The destruct passes: backwards over the list. An update takes down only
// the objects that no longer belong on the screen.
Result destructPass(std::int16_t menu, Method step, bool update) {
    if (const Result r = checkPass(menu); r != kDone) return r;
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    ControlArgument& a = m.destructArgument;
    a.answer = answerOf(step, menu);
    const std::span<const MenuTask> tasks = tasksOf(menu);
    const std::span<MenuTaskState> states = taskStatesOf(menu);
    const std::uint32_t kind = s.task.taskKind;
    while (s.objectCursor < tasks.size()) {
        // Counts the cursor up while the index runs down: with five tasks, cursor 0 gives index 4
        // and cursor 4 gives index 0. The loop condition fails at once for an empty list, so the
        // subtraction cannot wrap.
        const std::size_t i = tasks.size() - 1 - s.objectCursor++;
        // An object that was only taken offline is not skipped here, so it still gets its destruct
        // later.
        if (states[i].objectState == ObjectState::notConstructed) continue;
        if (update && states[i].enabled != 0) continue;
        a.owner = menu;
        a.window = definitionOf(menu).window;
        // In an update the menu and its window stay up and only single objects go, hence the
        // different mode.
        a.mode = update ? kRedrawMode : kStateOnlyMode;
        a.constructKind = 0;
        a.selectCode = 0;
        fillObjectWords(a, tasks[i].arguments);
        if (!update) {
            if (const Result r = answerOrderCaller(tasks[i]); r != kDone) return r;
        }
        const bool offline = kind == Task::offline;
        a.code = offline ? ControlCode::offline : ControlCode::destruct;
        states[i].objectState = offline ? ObjectState::offline : ObjectState::notConstructed;
        if (const Result r = callObject(tasks[i], a); r != kDone) return r;
    }
    // The menu counts as destructed until the construct pass that follows in the update sets it to
    // constructed. A menu that was shown is therefore constructed after an update.
    if (update) s.construction = Construction::destructed;
    s.objectCursor = 0;
    return kDone;
}

Result macroStart(std::int16_t menu, Method step, std::int16_t macro) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(menu)) return Code::menuRange;
    // A menu without a macro answers done, and the calling step goes straight on. kAnswerFollows
    // means that the macro's end will re-enter `step`, so the caller must have set the menu's step
    // before it calls this.
    if (macro == kNone) return kDone;
    AnswerAddress answer{step, kMenuModule, menu, menuModule().answer.tag};
    const Result r = code_start(macro, argumentOf(&answer));
    if (r == kAnswerFollows) return r;
    return isFailure(r) ? report(r, kMacroStartName, menu, kNoArgument) : kDone;
}

// Tells the two ways into a step apart: kNoArgument is a start or a continuation, and anything
// else is read as an AnswerRecord. No other kind of record may be passed to the step entries.
bool isAnswer(Argument argument) { return argument != kNoArgument; }
std::uint8_t answerKind(Argument argument) { return recordAt<const AnswerRecord>(argument).kind; }

// An answer that reaches a menu while none of its tasks runs belongs to no
// step: it is ignored.
bool isStrayAnswer(std::int16_t menu, Argument argument) {
    // At step idle the task methods begin a new task, so a late answer let through here would
    // start one instead of ending a wait.
    return isAnswer(argument) && (menuModule().runningTask != menu || menuState(menu).step == Step::idle);
}

Result windowUpdate(std::int16_t window) {
    std::array<std::uint8_t, 3> record{0xFF, 0xFF, 1};  // all following windows; show a hidden one
    const Result r = graphics::window_update(window, argumentOf(record.data()));
    return isFailure(r) ? r : kDone;
}

Result enterKeyPage(std::int16_t menu) {
    const MenuDefinition& d = definitionOf(menu);
    MenuState& s = menuState(menu);
    if (d.keyPage == kNone) return kDone;
    if (s.task.taskKind == Task::construct) {
        // The saved position holds the stack in the upper 16 bits and the entry in the lower:
        // 0x00030005 is stack 3, entry 5. An upper half of 0xFFFF means that nothing is saved. A
        // page left from an earlier construction is taken off first, so that the menu does not put
        // its key page on twice.
        if ((s.savedPosition >> 16) != 0xFFFF) {
            AutomatonStackChange change{0, 0, static_cast<std::int16_t>(s.savedPosition >> 16),
                                        static_cast<std::int16_t>(s.savedPosition & 0xFFFF)};
            const Result r = automat_rts(kSpecialInstance, argumentOf(&change));
            if (isFailure(r)) return r;
            s.savedPosition = kNoSavedPosition;
            s.keyPageActive = 0;
        }
        AutomatonGoSubRecord record{d.keyPageArgument, {}};
        const Result r = automat_goSubSpecial(d.keyPage, argumentOf(&record));
        if (isFailure(r)) return r;
        s.savedPosition = static_cast<std::uint32_t>(automatonPosition(static_cast<std::uint16_t>(record.change.stack),
                                                                       static_cast<std::uint16_t>(record.change.entry)));
    } else {
        // Show and online do not put a new page on; they wake the one that the construct placed,
        // at the position that leaveKeyPage kept when the menu was hidden or went offline.
        const Result r = automat_activate(kSpecialInstance, static_cast<Argument>(s.savedPosition));
        if (isFailure(r)) return r;
    }
    s.keyPageActive = 1;
    return kDone;
}

Result leaveKeyPage(std::int16_t menu, bool remove) {
    MenuState& s = menuState(menu);
    if (definitionOf(menu).keyPage == kNone) return kDone;
    Result r = kDone;
    // Removing takes the page off and forgets its position, as a destruct needs. Otherwise the
    // page only sleeps and the position stays for a later activation. The stored state changes
    // even if the automaton call fails; the failure is returned afterwards.
    if (remove) {
        AutomatonStackChange change{0, 0, static_cast<std::int16_t>(s.savedPosition >> 16),
                                    static_cast<std::int16_t>(s.savedPosition & 0xFFFF)};
        r = automat_rts(kSpecialInstance, argumentOf(&change));
        s.savedPosition = kNoSavedPosition;
    } else {
        r = automat_deactivate(kSpecialInstance, static_cast<Argument>(s.savedPosition));
    }
    s.keyPageActive = 0;
    return isFailure(r) ? r : kDone;
}

// A menu built again while it stands lower in the chain (pushed again
// while a screen stands over it) leaves its old place, so that the chain
// stays a list.
void unchain(std::int16_t menu) {
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    // With the chain A, B, C, unchaining B makes C follow A and A precede C. If the menu was the
    // first, its upper neighbour becomes the first. currentMenu is not touched, so the caller must
    // not unchain the current menu.
    if (isMenu(s.previousMenu)) menuState(s.previousMenu).nextMenu = s.nextMenu;
    if (isMenu(s.nextMenu)) menuState(s.nextMenu).previousMenu = s.previousMenu;
    if (m.firstMenu == menu) m.firstMenu = isMenu(s.nextMenu) ? s.nextMenu : kNone;
    s.previousMenu = kNone;
    s.nextMenu = kNone;
}

// A menu built again while it is the current one (shown again after the
// menu over it went) keeps its place on the menu below it.
void chainIn(std::int16_t menu) {
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    const std::int16_t current = m.currentMenu;
    if (current != menu) {
        // The old place is given up before the new links are written, because unchain reads the
        // old ones. With A, B, C and B built again, the chain becomes A, C and then A, C, B.
        if (isInChain(menu)) unchain(menu);
        if (current != kNone) menuState(current).nextMenu = menu;
        s.previousMenu = current;
    }
    s.nextMenu = kNone;
    m.currentMenu = menu;
    m.lastCurrentMenu = menu;
    if (m.firstMenu == kNone) m.firstMenu = menu;
}

// The tasks a full-screen or overlay menu's construction puts ahead of
// itself for the menus below it: hide (full-screen), show or offline.
std::uint32_t belowTaskOf(std::int16_t menu) {
    MenuModule& m = menuModule();
    const MenuDefinition& d = definitionOf(menu);
    // Needs a valid current menu, which newConstructTask checks first. The result 0 stands for
    // nothing to do, as the task kinds start at 1.
    const std::uint32_t currentState = menuState(m.currentMenu).construction;
    switch (d.kind) {
        case MenuKind::fullScreen:
            // A hidden full-screen menu that is itself the current one is being brought back, so
            // there is no other screen on top to hide.
            if (menu == m.currentMenu && menuState(menu).construction == Construction::hidden) return 0;
            return Task::hide;
        case MenuKind::overlay:
            if (currentState == Construction::hidden) return Task::show;
            if ((d.flags & kOfflineBelow) != 0) return Task::offline;
            return 0;
        default: return 0;
    }
}

Result constructStep6(std::int16_t menu);
Result constructStep8(std::int16_t menu);

Result constructStep3(std::int16_t menu) {
    MenuState& s = menuState(menu);
    const MenuDefinition& d = definitionOf(menu);
    s.task.previousTask = kNone;
    if (const Result r = updateMenuIndex(menu); isFailure(r)) return r;
    if (!isPopUp(menu)) {
        if (const Result r = updateMenuParam(menu); isFailure(r)) return r;
    }
    // Online works on a menu whose window already stands, so it skips the install and the
    // construct macro.
    if (s.task.taskKind == Task::online) return constructStep6(menu);
    if (d.noWindow == 0 && d.window != kNone) {
        const Result r = graphics::window_install(d.window, kNoArgument);
        if (isFailure(r)) return r;
    }
    // Set before the macro starts, since its answer comes back through menu_doTaskConstruct and
    // finds constructStep6 by this step.
    s.step = Step::constructMacro;
    // The menus the macro orders (a screen's strips) are built within this
    // order, as those of a destruct macro are: ordered after it, they would
    // come up above the screens this order builds next, and their key pages
    // would take those screens' keys.
    menuModule().objectCall = true;
    const Result r = macroStart(menu, menu_doTaskConstruct, d.constructMacro);
    // While the macro runs on, objectCall stays set, so that orders arriving in the meantime count
    // as nested. constructStep6 clears it.
    if (r == kAnswerFollows) return kDone;
    if (isFailure(r)) return r;
    return constructStep6(menu);
}

Result constructStep6(std::int16_t menu) {
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    m.objectCall = false;
    s.step = Step::constructMacro;
    // The step is still constructMacro, so once the nested order has been worked off, the task
    // comes back to this method and does not start the macro again.
    if (m.nestedOrder) {
        m.nestedOrder = false;
        return doTaskContinue(menu);
    }
    const std::uint32_t kind = s.task.taskKind;
    // Conditions are entered for construct and show and left again in completeDestruct for
    // destruct and hide; going online or offline does not touch them. They come before the pass,
    // which reads the enabled flags.
    if (kind == Task::construct || kind == Task::show) {
        if (const Result r = enterObjectAction(menu); isFailure(r)) return r;
    }
    if (const Result r = enterKeyPage(menu); isFailure(r)) return r;
    s.objectCursor = 0;
    // The objects start in a message of their own. The step changes only after the post has
    // succeeded, and the message is served later from the queue, so it finds constructPass.
    if (const Result r = postContinuation(kMenuDoTaskConstruct, menu); isFailure(r)) return r;
    s.step = Step::constructPass;
    return kDone;
}

Result constructStep8(std::int16_t menu) {
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    const MenuDefinition& d = definitionOf(menu);
    const Result r = constructPass(menu, menu_doTaskConstruct, kMenuDoTaskConstruct);
    if (r == kNestedOrder) return doTaskContinue(menu);
    // Waiting counts as done for the caller: the step stays at constructPass, and the object's
    // answer or the posted message goes on from the cursor.
    if (r != kDone) return r == kAnswerFollows ? kDone : r;
    // If the executing order has nobody left to answer, the menu must not keep a caller either;
    // otherwise completeDestruct would later report the take-down to an address this order does
    // not have.
    if (!m.idle && m.readIndex != kRingEmpty && currentOrder().answerAddress.answerRoutine == kNobodyAnswered) {
        s.answerAddress.answerRoutine = kNobodyAnswered;
    }
    if (s.task.taskKind != Task::online && d.window != kNone) {
        if (const Result u = windowUpdate(d.window); isFailure(u)) return u;
    }
    s.step = Step::idle;
    // A show leaves the chain as it is, since hiding did not take the menu out of it. Pop-ups
    // stand outside the chain and remember their screen as owner instead.
    if (s.task.taskKind == Task::construct && !isPopUp(menu)) chainIn(menu);
    // A box that takes the keys belongs to the screen it was opened over:
    // a box with a key page, or the entry box of a screen (the password
    // entries), whose keys its entry session takes.
    const bool takesKeys = d.keyPage != kNone || d.parent != kNone;
    if (s.task.taskKind == Task::construct && isPopUp(menu) && takesKeys) s.owner = m.currentMenu;
    return doTask(menu, RunMode::finished);
}

Result newConstructTask(std::int16_t menu) {
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    const std::uint32_t kind = s.task.taskKind;
    // A menu that is shown or online is already constructed, so a new construct of it ends at the
    // comparison below without building anything.
    if (kind == Task::construct && (s.construction == Construction::shown || s.construction == Construction::online)) {
        s.construction = Construction::constructed;
    }
    // Works because task kinds and construction states share the numbers 1 to 6. A construct (1)
    // of a shown menu (2, lowered to 1 above) is finished at once, while a show (2) of a
    // constructed menu (1) goes on.
    if (kind == s.construction) return doTask(menu, RunMode::finished);
    // Set before the tasks for the menus below are put ahead. When this task gets its turn again,
    // it enters at constructStep3 and does not ask for those tasks a second time.
    s.step = Step::constructStart;
    if (kind == Task::construct && m.currentMenu != kNone) {
        if (!isMenu(m.currentMenu)) return Code::outOfTable;
        if (const std::uint32_t below = belowTaskOf(menu); below != 0) {
            MenuTaskRequest request{kNoAnswer, kNone, MenuOrderKind::toFullScreenInclusive, 0, below, Insert::beforeCursor};
            m.runningTask = kNone;
            if (const Result r = setTaskList(menu, request); isFailure(r)) return r;
            return doTask(menu, RunMode::release);
        }
    }
    return constructStep3(menu);
}

Result doTaskConstruct(std::int16_t menu, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(menu)) return Code::menuRange;
    // Tested ahead of the answer kind, so that a late answer of a refused kind is ignored and does
    // not fail a construction it has nothing to do with.
    if (isStrayAnswer(menu, argument)) return kDone;
    if (isAnswer(argument)) {
        const std::uint8_t kind = answerKind(argument);
        if (kind == kAnswerKindNested || kind == kAnswerKindTakenDown || kind == kAnswerKindOther) {
            return Code::constructAnswerKind;
        }
    }
    switch (menuState(menu).step) {
        case Step::idle: return newConstructTask(menu);
        case Step::constructStart: return constructStep3(menu);
        case Step::constructMacro: return constructStep6(menu);
        case Step::constructPass: return constructStep8(menu);
        default: return Code::badConstructStep;
    }
}

// The end of a destruct task: conditions, window, key page and chain; the
// stored caller of the menu hears that it was taken down.
Result completeDestruct(std::int16_t menu) {
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    const MenuDefinition& d = definitionOf(menu);
    m.objectCall = false;
    // The step is destructComplete by now, so after the nested order the task returns here and the
    // macro is not run twice.
    if (m.nestedOrder) {
        m.nestedOrder = false;
        return doTaskContinue(menu);
    }
    const std::uint32_t kind = s.task.taskKind;
    if (kind == Task::destruct || kind == Task::hide) {
        if (const Result r = exitObjectAction(menu); isFailure(r)) return r;
    }
    // Reads the menu below while the chain still holds it; a destruct cuts that link further down.
    if (!isPopUp(menu) && s.previousMenu != kNone) {
        if (!isMenu(s.previousMenu)) return Code::outOfTable;
        if (const Result r = updateMenuParam(s.previousMenu); isFailure(r)) return r;
    }
    s.step = Step::idle;
    // Must look at the construction before the next line overwrites it with the task kind. A menu
    // that is already hidden has lost its window, so nothing is removed again.
    if (isBuilt(s.construction) && d.noWindow == 0 && d.window != kNone) graphics::window_remove(d.window, kNoArgument);
    s.construction = kind;
    if (kind == Task::destruct) {
        s.owner = kNone;
        if (!isPopUp(menu)) {
            // Hidden and offline menus keep their place in the chain; only a destruct gives it up.
            // The menu is taken to be the top of the chain, since nextMenu is not consulted before
            // the menu below becomes current.
            m.currentMenu = s.previousMenu;
            if (isMenu(s.previousMenu)) menuState(s.previousMenu).nextMenu = kNone;
            s.previousMenu = kNone;
            s.nextMenu = kNone;
        }
        if (const Result r = leaveKeyPage(menu, true); isFailure(r)) return r;
    } else {
        if (const Result r = leaveKeyPage(menu, false); isFailure(r)) return r;
    }
    if (s.answerAddress.answerRoutine != kNobodyAnswered) {
        const AnswerAddress stored = s.answerAddress;
        m.answer = {kDone, stored.tag, kAnswerKindTakenDown, m.answer.data};
        s.answerAddress.answerRoutine = kNobodyAnswered;
        const bool ordering = !m.idle && m.readIndex != kRingEmpty;
        const AnswerAddress ordered = ordering ? currentOrder().answerAddress : kNoAnswer;
        // If the stored caller is also the one that waits for the executing order, the separate
        // take-down answer is left out. Module and instance decide this, not the routine or the
        // tag.
        const bool sameCaller = ordered.answerRoutine != kNobodyAnswered && ordered.module == stored.module &&
                                ordered.instance == stored.instance;
        if (stored.module != kCodeModule && !sameCaller) answerTo(stored, m.answer);
    }
    // With no further task in the list, the screens that the full-screen menu covered have to come
    // back, so a show is put next to run. By now the chain has been cut, and currentMenu is the
    // menu below. If another task follows, no show is added.
    if (d.kind == MenuKind::fullScreen && kind == Task::destruct && s.task.nextTask == kNone) {
        MenuTaskRequest request{kNoAnswer, kNone, MenuOrderKind::toFullScreenInclusive, 0, Task::show, Insert::nextToRun};
        if (const Result r = setTaskList(menu, request); isFailure(r)) return r;
    }
    return doTask(menu, RunMode::finished);
}

Result destructStep9(std::int16_t menu) {
    MenuModule& m = menuModule();
    MenuState& s = menuState(menu);
    const Result r = destructPass(menu, menu_doTaskDestruct, false);
    if (r == kNestedOrder) return doTaskContinue(menu);
    if (r == kAnswerFollows) {
        // The answer will find destructAnswered, which only posts a message and goes back to
        // destructPass. The next object is thus taken down from the queue and not from within the
        // answer of the one before.
        s.step = Step::destructAnswered;
        return kDone;
    }
    if (r != kDone) return r;
    s.objectCursor = 0;
    // The destruct macro runs only for a menu that is constructed or shown. objectCall and the
    // step are set before the start, as an answer or a nested order may arrive while the macro
    // runs.
    if (isBuilt(s.construction)) {
        m.objectCall = true;
        s.step = Step::destructComplete;
        const Result macro = macroStart(menu, menu_doTaskDestruct, definitionOf(menu).destructMacro);
        if (macro == kAnswerFollows) return kDone;
        if (isFailure(macro)) return macro;
    }
    s.step = Step::destructComplete;
    return completeDestruct(menu);
}

Result continueWith(std::uint8_t method, std::int16_t menu, std::uint32_t step) {
    // If the post fails, the step stays as it was, and the menu does not claim to wait for a
    // message that will not come.
    if (const Result r = postContinuation(method, menu); isFailure(r)) return r;
    menuState(menu).step = step;
    return kDone;
}

Result doTaskDestruct(std::int16_t menu, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(menu)) return Code::menuRange;
    if (isStrayAnswer(menu, argument)) return kDone;
    if (isAnswer(argument) && answerKind(argument) == kAnswerKindTakenDown) return Code::destructAnswerKind;
    MenuState& s = menuState(menu);
    switch (s.step) {
        case Step::idle:
            s.task.previousTask = kNone;
            // A hide (5) of a hidden menu (5) has nothing left to do and finishes here, by the
            // shared numbers of task kinds and states.
            if (s.construction == s.task.taskKind) return doTask(menu, RunMode::finished);
            if (const Result r = updateMenuIndex(menu); isFailure(r)) return r;
            s.objectCursor = 0;
            return continueWith(kMenuDoTaskDestruct, menu, Step::destructPass);
        case Step::destructAnswered: return continueWith(kMenuDoTaskDestruct, menu, Step::destructPass);
        case Step::destructPass: return destructStep9(menu);
        case Step::destructComplete: return completeDestruct(menu);
        default: return Code::badDestructStep;
    }
}

Result updateStep8(std::int16_t menu) {
    MenuState& s = menuState(menu);
    // Posing as a construct makes the pass skip objects already on the screen and end in the
    // constructed state. The real kind is put back before the result is looked at, so each way out
    // leaves the task an update.
    s.task.taskKind = Task::construct;
    const Result r = constructPass(menu, menu_doTaskUpdate, kMenuDoTaskUpdate);
    s.task.taskKind = Task::update;
    if (r == kNestedOrder) return doTaskContinue(menu);
    if (r != kDone) return r == kAnswerFollows ? kDone : r;
    const std::int16_t window = definitionOf(menu).window;
    if (window != kNone) {
        if (const Result u = windowUpdate(window); isFailure(u)) return u;
    }
    s.step = Step::idle;
    return doTask(menu, RunMode::finished);
}

Result updateStep9(std::int16_t menu) {
    MenuState& s = menuState(menu);
    // The backward pass goes first. If an object of four stands but is no longer enabled and
    // another has become enabled, this pass takes down only the first and the construct pass then
    // builds only the second. While an object's answer is awaited the step stays at destructPass,
    // so the answer continues this pass.
    s.task.taskKind = Task::destruct;
    const Result r = destructPass(menu, menu_doTaskUpdate, true);
    s.task.taskKind = Task::update;
    if (r == kNestedOrder) return doTaskContinue(menu);
    if (r != kDone) return r == kAnswerFollows ? kDone : r;
    s.step = Step::constructPass;
    return updateStep8(menu);
}

Result doTaskUpdate(std::int16_t menu, Argument argument) {
    if (!isReady()) return Code::notInitialised;
    if (!isMenu(menu)) return Code::menuRange;
    // Unlike construct and destruct, which fail on this answer kind, an update ignores it.
    if (isAnswer(argument) && answerKind(argument) == kAnswerKindTakenDown) return kDone;
    if (isStrayAnswer(menu, argument)) return kDone;
    MenuState& s = menuState(menu);
    switch (s.step) {
        case Step::idle:
            // A menu that is not on the screen has nothing to bring up to date, so the update ends
            // as finished and not as an error.
            if (!isBuilt(s.construction)) return doTask(menu, RunMode::finished);
            if (menuModule().runningTask != kNone) s.task.previousTask = kNone;
            s.objectCursor = 0;
            return continueWith(kMenuDoTaskUpdate, menu, Step::destructPass);
        case Step::destructPass: return updateStep9(menu);
        case Step::destructAnswered: s.step = Step::constructPass; return updateStep8(menu);
        case Step::constructPass: return updateStep8(menu);
        default: return Code::badConstructStep;
    }
}

Result stepResult(Result result, const OperationName& name, Instance menu, Argument argument) {
    // The failure is noted before it is reported, so that the MenuEntry around the call knows of
    // it when it closes and can finish the executing order.
    return report(noteOrderFailure(result), name, menu, argument);
}

}  // namespace

namespace detail {

// A construction abandoned on a failure (an object that could not be built)
// leaves nothing of what it put up ahead of its objects: its key page would
// take the keys of the screens below for a menu that is not there, and its
// window would refuse the next construction's install.
void dropUnfinishedConstruction(std::int16_t menu) {
    const MenuState& s = menuState(menu);
    const MenuDefinition& d = definitionOf(menu);
    // Before constructMacro the window is not yet installed, so earlier steps leave nothing
    // behind. At constructMacro itself the key page may still be missing, which is why it is
    // checked separately below.
    const bool underWay = s.step == Step::constructMacro || s.step == Step::constructPass;
    if (!underWay || s.task.taskKind != Task::construct || isBuilt(s.construction)) return;
    if (s.keyPageActive != 0 && s.savedPosition != kNoSavedPosition) leaveKeyPage(menu, true);
    if (d.noWindow == 0 && d.window != kNone) graphics::window_remove(d.window, kNoArgument);
}

Result doTaskContinue(std::int16_t menu) {
    MenuModule& m = menuModule();
    // The task cursor goes back to the anchor and no task counts as running, so that doTask can
    // take up the nested order's tasks. The menu's own step and object cursor stay untouched; they
    // are what lets the interrupted task go on where it stopped.
    m.taskCursor = m.taskAnchor;
    m.runningTask = kNone;
    return report(doTask(menu, RunMode::resume), kContinueName, menu, kNoArgument);
}

}  // namespace detail

Result menu_doTaskConstruct(Instance instance, Argument argument) {
    // Opened before the step runs, so that everything the step calls, including further menu
    // entries, lies inside it. The instance is the menu number, which the step checks before using
    // it as an index.
    MenuEntry entry;
    return entry.close(stepResult(doTaskConstruct(instance, argument), kDoConstructName, instance, argument));
}

Result menu_doTaskDestruct(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(stepResult(doTaskDestruct(instance, argument), kDoDestructName, instance, argument));
}

Result menu_doTaskUpdate(Instance instance, Argument argument) {
    MenuEntry entry;
    return entry.close(stepResult(doTaskUpdate(instance, argument), kDoUpdateName, instance, argument));
}

}  // namespace screens
