// Operating modes and front-panel menus following each other, scans
// started and stopped, menu locks, and the remote screen standing in for
// the menu while the display is disabled.

#include <gtest/gtest.h>

#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

// Drives mode and menu changes on the device and checks each one from three sides: the menu in
// use, the mode the device reports, and the operations the application and the sessions heard. A
// test hands its steps to runDevice, puts a starting menu in place with show, and then changes the
// mode as a remote sender would or chooses a menu through ModeControl. Order matters in the heard
// lists: they grow until a test clears them, so a step is judged either by a fresh list or by its
// last entry.
class ModeControlTest : public DeviceTest {
protected:
    std::int32_t menuInUse() { return device.GetMenuSelection(1, nullptr); }
    // Stores the selection without going through ApplyMenu, so it sets up a starting point and
    // leaves the mode alone: storing menu 8 below keeps mode 2.
    void show(std::int16_t menu) { device.StoreMenuSelection(menu, 1); }
    // The checks follow a tick directly, which relies on Post serving a message before it returns
    // when called in the process that owns the object.
    void postTick() { device.Post(NewMessage<TimerExpiry>(SIG_DEVICE_TICK, kNoTimer)); }
};

TEST_F(ModeControlTest, AModeSetRemotelyStopsTheScanNamesTheModeAndBringsUpItsMenu) {
    runDevice([&] {
        ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
        RecordingSession& remote = *sessionsMade[0];
        show(kMainMenu);
        device.SetOperatingMode(1, &remote);
        EXPECT_EQ(device.GetOperatingMode(), 1);
        EXPECT_EQ(menuInUse(), 5);
        // All three operations carry the remote session as sender, and the scan is stopped before
        // the new mode is named and announced.
        EXPECT_EQ(application.heard, (std::vector<Heard>{{"Abort", {}, &remote},
                                                          {"SetModeName MSCAN", {}, &remote},
                                                          {"SetOperatingMode", {1}, &remote}}));
        // The session that asked hears the mode itself but neither the abort nor the name.
        EXPECT_EQ(remote.heard, (std::vector<Heard>{{"SetOperatingMode", {1}, &remote}}));

        application.heard.clear();
        device.SetOperatingMode(1, &remote);
        EXPECT_EQ(application.names(), (std::vector<std::string>{"SetOperatingMode"})) << "no abort, no name";

        application.heard.clear();
        // The abort comes before the mode is checked, so the refused mode 6 still sends Abort
        // while mode 1 stays.
        device.SetOperatingMode(6, &remote);
        EXPECT_EQ(device.GetOperatingMode(), 1);
        EXPECT_EQ(application.names(), (std::vector<std::string>{"Abort"})) << "a refused mode is heard of by nobody";
    });
}

// The status window names the mode on the screen of every mode, so the
// name follows the panel's own changes of mode too.
TEST_F(ModeControlTest, AMenuChosenOnTheFrontPanelSwitchesAndNamesTheMode) {
    runDevice([&] {
        show(kMainMenu);
        device.ModeControl().ApplyMenu(2);
        EXPECT_EQ(device.GetOperatingMode(), 2);
        EXPECT_EQ(menuInUse(), 2);
        // The same three operations as for a remote change, but the sender is the device, since no
        // session asked for this one.
        EXPECT_EQ(application.heard, (std::vector<Heard>{{"Abort", {}, &device},
                                                          {"SetModeName SWEEP", {}, &device},
                                                          {"SetOperatingMode", {2}, &device}}));

        // Menu 7 is also the menu mode 3 brings up, so arriving from menu 8 is the case where
        // choosing it must not switch the mode.
        show(8);
        device.ModeControl().ApplyMenu(7);
        EXPECT_EQ(menuInUse(), 7);
        EXPECT_EQ(device.GetOperatingMode(), 2) << "menu 7 out of its sub-menu 8 keeps the mode";
        device.ModeControl().ApplyMenu(1);
        EXPECT_EQ(device.GetOperatingMode(), 0);
    });
}

TEST_F(ModeControlTest, ALockedMenuSelectsTheMenuInUseAgain) {
    runDevice([&] {
        show(kMainMenu);
        ASSERT_EQ(device.SetMenuLock(1, 2, nullptr), 0);
        // The held menu leaves both the main menu and mode 0 as they were.
        device.ModeControl().ApplyMenu(2);
        EXPECT_EQ(menuInUse(), kMainMenu);
        EXPECT_EQ(device.GetOperatingMode(), 0);
        device.ModeControl().ApplyMenu(5);
        EXPECT_EQ(menuInUse(), 5) << "menu 5 has a lock of its own";
        ASSERT_EQ(device.SetMenuLock(1, 0, nullptr), 0);
        device.ModeControl().ApplyMenu(3);
        EXPECT_EQ(menuInUse(), 5) << "lock 0 holds every menu back";
    });
}

TEST_F(ModeControlTest, TheRemoteScreenStandsInForTheMenuWhileTheDisplayIsDisabled) {
    runDevice([&] {
        show(2);
        EXPECT_EQ(device.ModeControl().SetRemoteScreen(1), 0);
        EXPECT_EQ(menuInUse(), kRemoteScreenMenu);
        EXPECT_EQ(device.ModeControl().SetRemoteScreen(1), -2) << "already disabled";
        device.SetOperatingMode(3, nullptr);
        EXPECT_EQ(menuInUse(), kRemoteScreenMenu);
        device.SetDisplayEnable(0, nullptr);
        EXPECT_EQ(menuInUse(), 7) << "the saved menu of the mode set meanwhile";
        EXPECT_EQ(application.heard.back(), (Heard{"SetDisplayEnable", {0}, nullptr}));

        // In mode 5 the remote screen belongs to the mode, so it can be neither requested nor
        // taken away, and both calls answer -2.
        device.SetOperatingMode(5, nullptr);
        EXPECT_EQ(menuInUse(), kRemoteScreenMenu);
        EXPECT_EQ(device.ModeControl().SetRemoteScreen(1), -2) << "mode 5 shows the remote screen itself";
        EXPECT_EQ(device.ModeControl().SetRemoteScreen(0), -2);
        EXPECT_EQ(menuInUse(), kRemoteScreenMenu);
    });
}

TEST_F(ModeControlTest, InitiateAndAbortRunAndStopTheScanOfTheMode) {
    runDevice([&] {
        ASSERT_EQ(device.AddSession(SessionKind::network, {}), 1);
        RecordingSession& remote = *sessionsMade[0];
        device.SetOperatingMode(1, nullptr);
        device.SetMscanDirection(0);
        device.Initiate(1, &remote);
        EXPECT_EQ(stored<std::int16_t>(PAR_MSCAN_RUN), 1) << "direction down runs as 1";
        EXPECT_EQ(remote.heard.back(), (Heard{"Initiate", {1}, &remote})) << "the sender hears it too";
        EXPECT_EQ(application.heard.back(), (Heard{"Initiate", {1}, &remote})) << "the application last";
        device.Abort(&remote);
        EXPECT_EQ(stored<std::int16_t>(PAR_MSCAN_RUN), 2);

        device.SetOperatingMode(2, nullptr);
        device.ModeControl().UpdateScanState(2, 0);
        EXPECT_EQ(device.GetFscanDirection(), 1);
        // The value 2 is refused, so the application hears the value 1 with the device as sender,
        // not the remote session's own request.
        device.Initiate(2, &remote);
        EXPECT_EQ(application.heard.back(), (Heard{"Initiate", {1}, &device})) << "a refused value is not passed on";
    });
}

TEST_F(ModeControlTest, TheDeviceTickSelectsTheMainMenuWhenAutoReturnIsSetAndNoMenuIs) {
    const auto autoReturn = [](std::int16_t on) {
        // A failed ASSERT returns from this lambda only, so the test itself would go on.
        ASSERT_EQ(change(PAR_MENU_AUTO_RETURN, 0, std::vector<std::int16_t>{on}, paramdb::ChangeFlag::store),
                  kernel::kDone);
    };
    runDevice([&] {
        show(0);
        autoReturn(0);
        postTick();
        EXPECT_EQ(menuInUse(), 0);
        autoReturn(1);
        postTick();
        EXPECT_EQ(menuInUse(), kMainMenu);
        // Auto-return is still on here, but a tick leaves a menu that is already selected in
        // place.
        show(9);
        postTick();
        EXPECT_EQ(menuInUse(), 9);
    });
}

}  // namespace
}  // namespace receiver::testing
