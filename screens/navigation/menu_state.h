#pragma once
// The Menu module's RAM and the order ring's operations, shared by the
// files of the module.

#include <array>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "screens/navigation/menu.h"

namespace screens::detail {

// Construction states of a menu: the last task completed on it.
inline constexpr std::uint32_t kConstructed = 1;
inline constexpr std::uint32_t kDestructed = 4;

// Steps of a menu.
inline constexpr std::uint32_t kStepInitialised = 1;
inline constexpr std::uint32_t kStepIdle = 2;

// Task kinds of an order.
inline constexpr std::uint32_t kConstruct = 1;
inline constexpr std::uint32_t kConstructWithAncestors = 8;

inline constexpr std::int16_t kMenuReady = -1;
inline constexpr std::int16_t kMenuInstalled = -1;
inline constexpr std::int16_t kRingEmpty = -6;

struct MenuState {
    std::uint32_t construction;
    std::int16_t installMark;
    std::uint32_t step;
    std::int16_t previousMenu;  // the menu below in the current chain; -6 none
    std::int16_t nextMenu;      // the menu above; -6 none
    kernel::AnswerAddress answerAddress;  // of the order that last went to this menu
};

struct MenuOrder {
    kernel::AnswerAddress answerAddress;
    std::int16_t kind;
    std::int16_t target;
    std::uint32_t phase;
    std::uint32_t taskKind;
};

struct MenuModule {
    std::int16_t ready;  // kMenuReady after Init
    std::int16_t stateValue;    // the last known element 1 of screen parameter 0
    std::int16_t displayState;
    std::int16_t currentMenu;      // the top of the current chain; -6 none
    std::int16_t lastCurrentMenu;
    std::int16_t firstMenu;
    bool idle;  // no order executes
    std::int16_t writeIndex;
    std::int16_t readIndex;  // kRingEmpty: no order
    std::array<MenuOrder, kMenuOrders> orders;
    std::array<MenuState, kMenus> menus;
};

MenuModule& menuModule();

inline bool isMenu(std::int16_t number) { return number >= 0 && number < static_cast<std::int16_t>(kMenus); }
inline MenuState& menuState(std::int16_t menu) { return menuModule().menus[static_cast<std::size_t>(menu)]; }

inline constexpr const char* kMenuSource = "MENU";

// Puts an order into the ring and starts it when no order executes.
// Answers 0, 6 when it waits with an answer due, or an error.
kernel::Result addOrder(kernel::Instance instance, const MenuOrder& order);

// The answer a navigation method gives for an accepted order.
kernel::Result orderAccepted(const MenuOrder& order);

}  // namespace screens::detail
