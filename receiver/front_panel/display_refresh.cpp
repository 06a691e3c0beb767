/*
 * Delays and bundles the reports of changed parameters to the parameter store. A setter arms a
 * countdown, RefreshTick counts it down, and reportChange makes the store call when it reaches 0;
 * the save and show functions end the wait early. The tables are shared by all of these, and
 * heldBack carries a value saved under the remote screen over to ShowPendingParameters.
 */
#include "receiver/front_panel/display_refresh.h"

#include "paramdb/store/userbase.h"
#include "receiver/device/device.h"
#include "receiver/listener/listener_table.h"
#include "receiver/runtime/ring_buffer.h"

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
    // A running countdown is left alone, so a parameter changed in every period is still reported
    // on time instead of being put off again and again. A reload value must fit the signed
    // countdown, at most 127.
    if (tables.countdown[p] == 0) tables.countdown[p] = static_cast<std::int8_t>(tables.reload[p]);
}

void InitListenerTables() {
    GetListenerTable() = ListenerTable{kInitialListenerCapacity, {}, 0};
    tables = initialTables();
    ResetStagingPools();
}

// While the front panel shows the remote screen a value is saved but not
// shown; the value drain is never told.
namespace {

void reportChange(std::int16_t parameter, bool remoteScreen) {
    const std::uint8_t flags = remoteScreen ? paramdb::ChangeFlag::save
                                            : paramdb::ChangeFlag::save | paramdb::ChangeFlag::writeAndShow;
    paramdb::ValueDescriptor report{0, paramdb::kAllElements, nullptr, nullptr, 0, flags};
    paramdb::userbase_changeValue(parameter, kernel::argumentOf(&report));
}

}  // namespace

void SavePendingParameter(std::int16_t parameter) {
    std::int8_t& countdown = tables.countdown[static_cast<std::size_t>(parameter)];
    if (countdown == 0) return;
    // Cleared before the report so that the next tick does not report the same change again.
    // heldBack is not touched.
    countdown = 0;
    reportChange(parameter, true);
}

void SavePendingParameters() {
    for (std::int16_t p = 0; p < kReceiverParameterCount; ++p) SavePendingParameter(p);
}

void ShowPendingParameters() {
    for (std::int16_t p = 0; p < kReceiverParameterCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        // A held-back value has a countdown of 0 already, so both tables must be tested.
        if (tables.countdown[i] == 0 && tables.heldBack[i] == 0) continue;
        tables.countdown[i] = 0;
        tables.heldBack[i] = 0;
        reportChange(p, false);
    }
}

void CDevice::RefreshTick(std::uint8_t force) {
    for (std::int16_t p = 0; p < kReceiverParameterCount; ++p) {
        std::int8_t& countdown = tables.countdown[static_cast<std::size_t>(p)];
        if (countdown == 0) continue;
        // Armed with 4, a countdown reads 3, 2, 1, 0 and is reported on the fourth tick; force
        // reports it on this one.
        countdown = force != 0 ? std::int8_t{0} : static_cast<std::int8_t>(countdown - 1);
        if (countdown != 0) continue;
        const bool remoteScreen = modeControl_.IsRemoteScreen() != 0;
        reportChange(p, remoteScreen);
        // Written in both cases, so a value shown now also clears an older debt.
        tables.heldBack[static_cast<std::size_t>(p)] = remoteScreen ? 1 : 0;
    }
    // The remote indicator stays on while commands arrive and goes off
    // ten periods after the last one.
    if (const std::int16_t left = CountDownRemoteActivity(); left >= 0) SetPanelIndicator(left != 0 ? 1 : 0, this);
    const ListenerTable& table = GetListenerTable();
    for (ListenerIterator it = FirstListenerExcept(table, table.slots[0]); it != 0;) {
        NextListenerExcept(table, it, table.slots[0])->RefreshDisplay(kRefreshPeriodUs);
    }
    if (traceSender_ != nullptr) traceSender_->FlushAll(kRefreshPeriodUs);
}

}  // namespace receiver
