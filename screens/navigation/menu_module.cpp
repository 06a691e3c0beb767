// The Menu module's frame: its method table, Init, Install and the error
// slots.

#include <array>

#include "kernel/machines/action_list.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/navigation/menu_state.h"
#include "screens/navigation/operation_argument.h"

namespace screens {
namespace {

using namespace kernel;
using namespace detail;
namespace Code = MenuCode;

constexpr OperationName kInitName{kMenuSource, "Menu - Init"};
constexpr OperationName kInstallName{kMenuSource, "Menu - Install"};
constexpr OperationName kErrorName{kMenuSource, "Menu - Error"};

constexpr std::size_t kMenuSlots = 40;
// The menu's actions run late in a parameter's action list.
constexpr std::uint8_t kActionOrder = 0x80;

MenuState initialMenuState() { return {0, 0, kStepInitialised, kNone, kNone, kNoAnswer}; }

Result addActions() {
    ActionRequest state{menu_stateAction, kSpecialInstance, kActionOrder};
    if (const Result r = paramdb::parameter_addAction(PAR_MENU_SELECTION, argumentOf(&state)); isFailure(r)) return r;
    ActionRequest goTo{menu_userbaseAction, kSpecialInstance, kActionOrder};
    const Result r = paramdb::parameter_addAction(PAR_GOTO_MENU, argumentOf(&goTo));
    return isFailure(r) ? r : kDone;
}

Result install(Instance instance) {
    if (instance != kWholeModule) return Code::installInstance;
    for (MenuState& s : menuModule().menus) {
        s.step = kStepIdle;
        s.installMark = kMenuInstalled;
        s.construction = kDestructed;
    }
    return addActions();
}

constexpr auto menuSlots = methodSlots<kMenuSlots>(menu_error, {
    {0, menu_init},
    {1, menu_install},
    {20, menu_controlOrder},
    {22, menu_goTo},
    {kMenuDoTaskConstruct, menu_doTaskConstruct},
});

}  // namespace

const ModuleDescriptor menuDescriptor = describeModule(kModuleKind, kAllMethodsLocked, menuSlots);

Result menu_init(Instance, Argument) {
    MenuModule& m = menuModule();
    m.stateValue = kStateUnchanged;
    m.displayState = kStateUnchanged;
    m.currentMenu = kNone;
    m.lastCurrentMenu = kNone;
    m.firstMenu = kNone;
    m.idle = true;
    m.writeIndex = 0;
    m.readIndex = kRingEmpty;
    m.menus.fill(initialMenuState());
    m.ready = kMenuReady;
    return kDone;
}

Result menu_install(Instance instance, Argument argument) {
    return report(install(instance), kInstallName, instance, argument);
}

Result menu_error(Instance instance, Argument argument) {
    return report(Code::noSuchMethod, kErrorName, instance, argument);
}

std::int16_t menu_currentMenu() { return menuModule().currentMenu; }
std::int16_t menu_previousMenu(Instance menu) { return menuState(menu).previousMenu; }
std::uint32_t menu_constructionState(Instance menu) { return menuState(menu).construction; }
bool menu_isIdle() { return menuModule().idle; }

}  // namespace screens
