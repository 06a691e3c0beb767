#include "receiver/modes/mode_control.h"

#include <array>
#include <cstring>

#include "receiver/device/device.h"
#include "receiver/front_panel/display_refresh.h"

namespace receiver {

namespace {

constexpr std::int16_t kMenuInUseElement = 1;
constexpr std::int16_t kNoMenu = 0;
constexpr std::size_t kModeNameBytes = 25;

struct ModeRow {
    const char* name;
    std::int16_t menu;
};

constexpr std::array<ModeRow, 6> kModes{{
    {"CW", kMainMenu},
    {"MSCAN", 5},
    {"SWEEP", 2},
    {"DSCAN", 7},
    {"FASTLEVCW", kRemoteScreenMenu},
    {"LIST", kRemoteScreenMenu},
}};

constexpr std::int16_t kMscanMode = 1;
constexpr std::int16_t kFscanMode = 2;
constexpr std::int16_t kDscanMode = 3;
constexpr std::int16_t kFirstRemoteScreenMode = 4;

constexpr std::int16_t kFscanMenu = 2;
constexpr std::int16_t kMscanMenu = 5;
constexpr std::int16_t kDscanMenu = 7;
constexpr std::int16_t kDscanSubMenu = 8;

constexpr std::int16_t kRunStopped = 2;
constexpr std::int16_t kMscanKind = 1;
constexpr std::int16_t kFscanKind = 2;
constexpr std::int16_t kDscanKind = 3;

// A scan run state for a scan direction: direction 1 (up) runs as 0,
// direction 0 (down) as 1.
std::int16_t runStateFor(std::int16_t direction) { return direction == 1 ? 0 : 1; }

}  // namespace

std::int16_t MenuToLockIndex(std::int16_t menu) {
    switch (menu) {
        case 5: return 1;
        case 2: return 2;
        case 7: return 3;
        case 9: return 4;
        case 19: return 5;
        case 29: return 6;
        default: return -1;
    }
}

std::int16_t CModeControl::menuInUse() const {
    return static_cast<std::int16_t>(device_.GetMenuSelection(kMenuInUseElement, nullptr));
}

std::int16_t CModeControl::menuToShow() const {
    return menuAfterUnlock_ != kNoMenu ? menuAfterUnlock_ : menuInUse();
}

void CModeControl::selectMenu(std::int16_t menu) {
    if (menu == kRemoteScreenMenu) ShowPendingParameters();
    device_.StoreMenuSelection(menu, kMenuInUseElement);
}

// While the panel's password is untyped (the menu auto-return is off until
// then) a screen the receiver brings up would take the lock box down: it
// waits for the password.
void CModeControl::showWhenUnlocked(std::int16_t menu) {
    if (device_.GetMenuAutoReturn() == 0) {
        menuAfterUnlock_ = menu;
        return;
    }
    selectMenu(menu);
}

bool CModeControl::isLocked(std::int16_t menu) const {
    if (device_.GetMenuLockState(0, nullptr) != 0) return true;
    const std::int16_t lock = MenuToLockIndex(menu);
    return lock >= 0 && device_.GetMenuLockState(lock, nullptr) != 0;
}

std::int32_t CModeControl::SetOperatingMode(std::int16_t mode, CReceiverListener* sender) {
    if (mode == device_.GetOperatingMode()) return 0;
    device_.Abort(sender);
    if (const std::int32_t answer = device_.SetModeValue(mode); answer != 0) return answer;
    // The name follows every change of mode, the panel's own too: the
    // status window names it on the screens of every mode.
    const ModeRow& row = kModes[static_cast<std::size_t>(mode)];
    std::array<char, kModeNameBytes> name{};
    std::strncpy(name.data(), row.name, name.size() - 1);
    device_.SetModeName(name.data(), sender);
    if (sender == &device_) return 0;
    if (mode < kFirstRemoteScreenMode && remoteScreen_ != 0) {
        savedMenu_ = row.menu;
    } else {
        showWhenUnlocked(row.menu);
    }
    return 0;
}

std::int32_t CModeControl::Initiate(std::int16_t value, CReceiverListener* sender) {
    if (const std::int32_t answer = device_.SetInitiateValue(value); answer != 0) return answer;
    if (sender == &device_) return 0;
    switch (device_.GetOperatingMode()) {
        case kMscanMode:
            device_.StoreMscanRun(runStateFor(device_.GetMscanDirection()));
            break;
        case kFscanMode:
            device_.StoreFscanRun(runStateFor(device_.GetFscanDirection()));
            break;
        case kDscanMode:
            device_.SetDscanRun(1, &device_);
            break;
        default:
            break;
    }
    return 0;
}

std::int32_t CModeControl::Abort(CReceiverListener* sender) {
    if (sender == &device_) return 0;
    switch (device_.GetOperatingMode()) {
        case kMscanMode:
            device_.StoreMscanRun(kRunStopped);
            break;
        case kFscanMode:
            device_.StoreFscanRun(kRunStopped);
            break;
        case kDscanMode:
            device_.SetDscanRun(0, &device_);
            break;
        default:
            break;
    }
    return 0;
}

// A saved menu that was never set (the remote screen chosen on the front
// panel itself) returns to the main menu.
std::int32_t CModeControl::SetRemoteScreen(std::int16_t on) {
    if (remoteScreen_ != 0 && on == 0) ShowPendingParameters();
    remoteScreen_ = on != 0 ? 1 : 0;
    if (device_.GetOperatingMode() >= kFirstRemoteScreenMode) return -2;
    std::int16_t current = menuToShow();
    if (current == kNoMenu) current = kMainMenu;
    if ((current == kRemoteScreenMenu) == (remoteScreen_ != 0)) return -2;
    if (remoteScreen_ != 0) {
        savedMenu_ = current;
        showWhenUnlocked(kRemoteScreenMenu);
    } else {
        showWhenUnlocked(savedMenu_ > kNoMenu ? savedMenu_ : kMainMenu);
    }
    return 0;
}

std::int32_t CModeControl::ApplyMenu(std::int16_t menu) {
    const std::int16_t shown = menuInUse();
    if (isLocked(menu)) {
        selectMenu(shown);
        return 0;
    }
    // The panel asks for a screen of its own while the remote screen
    // stands only when the operator has taken it back (LOCAL): the display
    // is enabled again, and the panel is told what it was not shown.
    if (remoteScreen_ != 0 && menu != kRemoteScreenMenu) {
        remoteScreen_ = 0;
        ShowPendingParameters();
    }
    selectMenu(menu);
    switch (menu) {
        case kMainMenu:
            device_.Abort(&device_);
            device_.SetOperatingMode(0, &device_);
            break;
        case kFscanMenu:
            device_.SetOperatingMode(kFscanMode, &device_);
            break;
        case kMscanMenu:
            device_.SetOperatingMode(kMscanMode, &device_);
            break;
        case kDscanMenu:
            if (shown != kDscanSubMenu) device_.SetOperatingMode(kDscanMode, &device_);
            break;
        case 3:
        case 6:
            device_.Abort(&device_);
            break;
        default:
            break;
    }
    return 0;
}

std::int32_t CModeControl::UpdateScanState(std::int16_t kind, std::int16_t value) {
    if (value == kRunStopped || (kind == kDscanKind && value == 0)) {
        device_.Abort(&device_);
        return 0;
    }
    if (kind == kFscanKind) device_.SetFscanRun(value == 0 ? 1 : 0, &device_);
    if (kind == kMscanKind) device_.SetMscanRun(value == 0 ? 1 : 0, &device_);
    device_.Initiate(1, &device_);
    return 0;
}

void CModeControl::ReturnToMainMenu() {
    if (menuInUse() == kNoMenu) selectMenu(kMainMenu);
}

void CModeControl::PanelUnlocked(bool startupScreenOver) {
    const std::int16_t asked = menuAfterUnlock_;
    menuAfterUnlock_ = kNoMenu;
    if (asked != kNoMenu) {
        selectMenu(asked);
    } else if (startupScreenOver) {
        ReturnToMainMenu();
    }
}

}  // namespace receiver
