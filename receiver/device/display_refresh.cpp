/*
 * Holds the per-parameter countdowns with their reload values, and puts them and the listener
 * table into their starting state.
 */
#include "receiver/device/display_refresh.h"

#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

constexpr std::uint8_t kReload = 4;
constexpr std::uint8_t kDisplayModeReload = 40;

constexpr RefreshTables initialTables() {
    RefreshTables tables{};
    tables.reload.fill(kReload);
    tables.reload[PAR_DISPLAY_MODE] = kDisplayModeReload;
    return tables;
}

RefreshTables tables = initialTables();

}  // namespace

RefreshTables& GetRefreshTables() { return tables; }

void ArmRefreshCountdown(std::int16_t parameter) {
    const auto p = static_cast<std::size_t>(parameter);
    // A running countdown is left alone: with a reload of 4 and 2 left it stays at 2, so repeated
    // arming cannot postpone its end.
    if (tables.countdown[p] == 0) tables.countdown[p] = static_cast<std::int8_t>(tables.reload[p]);
}

void InitListenerTables() {
    GetListenerTable() = ListenerTable{kInitialListenerCapacity, {}, 0};
    tables = initialTables();
}

}  // namespace receiver
