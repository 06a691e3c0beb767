#pragma once
// The Menu module's RAM and the operations its files share: the order ring
// (menu_orders.cpp), the task lists and their conditions
// (menu_task_lists.cpp), the construction steps (menu_steps.cpp) and the
// navigation methods (menu_navigation.cpp).

#include <array>
#include <cstdint>
#include <span>

#include "kernel/core/framework_call.h"
#include "kernel/core/memory_blocks.h"
#include "screens/navigation/menu.h"
#include "screens/screen_object.h"

namespace screens::detail {

// Construction states of a menu: the last task completed on it.
namespace Construction {
enum : std::uint32_t { constructed = 1, shown = 2, online = 3, destructed = 4, hidden = 5, offline = 6 };
}

// Task kinds of a menu task (and of an order).
namespace Task {
enum : std::uint32_t {
    construct = 1,
    show = 2,
    online = 3,
    destruct = 4,
    hide = 5,
    offline = 6,
    update = 7,
    constructWithAncestors = 8,
};
}

// Steps of a menu.
namespace Step {
enum : std::uint32_t {
    initialised = 1,
    idle = 2,
    constructStart = 3,
    constructMacro = 6,
    constructPass = 8,
    destructPass = 9,
    destructAnswered = 10,
    destructComplete = 7,
};
}

// Object states of a task entry.
namespace ObjectState {
enum : std::uint32_t { offline = 0, constructed = 2, notConstructed = 3 };
}

// Insertion modes of menu_addTaskList.
namespace Insert {
enum : std::uint32_t { append = 0, beforeCursor = 1, beforeCursorFromAnchor = 2, nextToRun = 3, duringObjectCall = 4 };
}

// Modes of menu_doTask.
namespace RunMode {
enum : std::uint32_t { finished = 0, resume = 1, restart = 2, release = 3 };
}

inline constexpr std::int16_t kMenuReady = -1;
inline constexpr std::int16_t kMenuInstalled = -1;
inline constexpr std::int16_t kRingEmpty = -6;
inline constexpr std::uint32_t kNoSavedPosition = 0xFFFFFFFF;

inline constexpr std::uint8_t kConditionResult = 0x80;
inline constexpr std::uint8_t kActionRegistered = 0x40;

struct MenuTaskState {
    std::uint8_t flags;  // kConditionResult, kActionRegistered
    std::uint32_t objectState;
    std::uint32_t enabled;
};

struct TaskNode {
    std::int16_t previousTask;  // -6 none
    std::int16_t nextTask;
    std::uint32_t taskArgument;
    std::uint32_t taskKind;
};

struct MenuState {
    std::uint32_t construction;
    std::int16_t installMark;
    std::uint32_t step;
    std::uint16_t objectCursor;
    std::int16_t previousMenu;  // the menu below in the current chain; -6 none
    std::int16_t nextMenu;      // the menu above; -6 none
    TaskNode task;
    kernel::AnswerAddress answerAddress;  // of the go-to order that last built this menu
    std::uint32_t savedPosition;          // of its key page; kNoSavedPosition none
    std::uint8_t keyPageActive;
    std::int16_t owner;  // of a box: the screen it stands over; -6 none
};

struct MenuOrder {
    kernel::AnswerAddress answerAddress;
    std::int16_t kind;
    std::int16_t target;
    std::uint32_t phase;
    std::uint32_t taskKind;
};

struct MenuTaskRequest {
    kernel::AnswerAddress answerAddress;
    std::int16_t menu;
    std::int16_t orderKind;
    std::uint32_t taskArgument;
    std::uint32_t taskKind;
    std::uint32_t insertion;
};

// The remote hand-over.
namespace Remote {
enum : std::uint32_t { local = 0, remote = 1, remoteFollowing = 2 };
}

struct MenuModule {
    std::int16_t ready;  // kMenuReady after Init
    std::uint32_t remoteState;
    std::int16_t requestedState;
    std::int16_t stateValue;  // the last known element 1 of screen parameter 0
    std::int16_t displayState;
    std::int16_t currentMenu;  // the top of the current chain; -6 none
    std::int16_t lastCurrentMenu;
    std::int16_t firstMenu;
    std::int16_t taskFirst;
    std::int16_t taskCursor;
    std::int16_t taskAnchor;
    std::int16_t runningTask;  // the menu whose task runs; -6 none
    bool idle;                 // no order executes
    std::int16_t writeIndex;
    std::int16_t readIndex;  // kRingEmpty: no order
    std::array<MenuOrder, kMenuOrders> orders;
    bool objectCall;   // a pass is calling an object
    bool nestedOrder;  // an order arrived during that call
    kernel::AnswerRecord answer;
    ControlArgument constructArgument;
    ControlArgument destructArgument;
    std::array<MenuState, kMenus> menus;
    std::array<MenuTaskState, kMenuTaskStates> taskStates;
    // Menu entry depth and the first failure of the executing order inside
    // it (an order that fails is finished when the outermost entry returns).
    int entryDepth;
    kernel::Result orderFailure;
    bool requestHeld;  // key input waits for the receiver's answer to a wish
};

MenuModule& menuModule();

inline bool isMenu(std::int16_t number) { return number >= 0 && number < static_cast<std::int16_t>(kMenus); }
inline MenuState& menuState(std::int16_t menu) { return menuModule().menus[static_cast<std::size_t>(menu)]; }
const MenuDefinition& definitionOf(std::int16_t menu);
inline bool isReady() { return menuModule().ready == kMenuReady; }
inline bool isPopUp(std::int16_t menu) { return definitionOf(menu).kind == MenuKind::popUp; }
bool isInChain(std::int16_t menu);
// The menu of a menu state; -6 for a value without a menu.
std::int16_t menuOfState(std::int16_t state);

// A menu's stored task list and its task states.
std::span<const MenuTask> tasksOf(std::int16_t menu);
std::span<MenuTaskState> taskStatesOf(std::int16_t menu);

inline constexpr const char* kMenuSource = "MENU";

// The menu's actions run late in a parameter's action list.
inline constexpr std::uint8_t kMenuActionOrder = 0x80;
// The element of the menu selection that the receiver writes when it has
// taken a state.
inline constexpr std::uint16_t kMenuStateElement = 1;
// What a Sync order waits for.
namespace SyncUntil {
inline constexpr std::uint32_t built = 2;
inline constexpr std::uint32_t takenDown = 6;
}  // namespace SyncUntil

// Every public entry of the module runs inside one: when an order that
// executes fails somewhere inside, the outermost entry finishes it with the
// error as its answer (the error is in the error store), so that the module
// takes orders and the keys are served again; the entry then answers done.
class MenuEntry {
public:
    MenuEntry();
    ~MenuEntry();
    MenuEntry(const MenuEntry&) = delete;
    MenuEntry& operator=(const MenuEntry&) = delete;
    kernel::Result close(kernel::Result result);
};
// Notes a failure of the executing order; answers `result`.
kernel::Result noteOrderFailure(kernel::Result result);

// The order ring (menu_orders.cpp).
kernel::Result addOrder(kernel::Instance instance, const MenuOrder& order);
// Whether a re-evaluation of `menu` for `parameter` waits in the ring, not
// yet begun: it will read the parameter as it then stands.
bool reevaluationWaits(std::int16_t menu, std::int16_t parameter);
kernel::Result setToNextOrder();
kernel::Result doOrder(kernel::Instance instance, MenuOrder* order);
kernel::Result setTaskList(kernel::Instance instance, MenuTaskRequest request);
kernel::Result addTaskList(std::int16_t menu, MenuTaskRequest& request);
kernel::Result doTask(kernel::Instance instance, std::uint32_t mode);
MenuOrder& currentOrder();
// Finishes the executing order with a failure as its answer.
void abandonOrder(kernel::Result failure);
// Takes off the key page and the window of a construction left unfinished.
void dropUnfinishedConstruction(std::int16_t menu);
// The answer a navigation method gives for an accepted order.
kernel::Result orderAccepted(const MenuOrder& order);
kernel::Result postContinuation(std::uint8_t method, std::int16_t menu);
// Adds (or deletes) the state action on the menu selection.
kernel::Result menuStateActionRequest(kernel::Result (*operation)(kernel::Instance, kernel::Argument));

// Key input held for a wished menu state (menu_request_hold.cpp): held
// when element 0 asks for another state than the module knows, released
// when the receiver answers, when element 1 has taken the wish, or after a
// bound.
kernel::Result holdForRequest();
kernel::Result releaseRequest();
kernel::Result releaseRequestWhenGranted();

// Conditions (menu_task_lists.cpp).
kernel::Result enterObjectAction(std::int16_t menu);
kernel::Result exitObjectAction(std::int16_t menu);
kernel::Result objectActionCalculate(std::int16_t menu, std::int16_t parameter);

// Steps (menu_steps.cpp).
kernel::Result doTaskContinue(std::int16_t menu);

// Navigation (menu_navigation.cpp).
// Follows a new menu state of the receiver: a go-to order to its menu, or
// the hand-over when the receiver shows the remote screen.
kernel::Result followMenuState(std::int16_t state);
kernel::Result stopSession(kernel::Instance menu, kernel::Argument argument);
kernel::Result updateMenuIndex(std::int16_t menu);
kernel::Result updateMenuParam(std::int16_t menu);

}  // namespace screens::detail
