// The password that protects the front panel, typed through the panel's
// socket: eight digits are taken, the PROTECT page shows whether a
// password protects the panel, and the lock box waits longer and longer
// after wrong passwords, a wait that a restart does not end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extension/protection/unlock_delay.h"
#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "modules/board/lcd_frame.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu.h"
#include "tests/system/display_panel_test.h"
#include "tests/system/panel_picture.h"

namespace programs::testing {
namespace front_panel_password_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kProtectPage = 31;
constexpr std::int16_t kLockBox = 2;
constexpr kernel::Instance kPasswordEntry = 32;
constexpr std::uint32_t kTakenDown = 4;

class FrontPanelPasswordTest : public DisplayPanelTest {
protected:
    explicit FrontPanelPasswordTest(ose::host::ClockMode clock = ose::host::ClockMode::fast)
        : DisplayPanelTest("front_panel_password", clock) {}

    // The digits of `password`, then ENTER.
    static std::vector<std::string> entry(const std::string& password) {
        std::vector<std::string> keys;
        for (const char digit : password) keys.emplace_back(1, digit);
        keys.emplace_back("ENTER");
        return keys;
    }
    bool lockBoxUp() {
        std::uint32_t state = kTakenDown;
        runner.inFirmware([&] { state = screens::menu_constructionState(kLockBox); });
        return state != kTakenDown;
    }
    // The lock box takes an entry again once its wait has run out.
    bool awaitEntry() {
        return awaitPanel([] { return input::editor_machineState(kPasswordEntry) == input::EditorMachineState::editing; });
    }
    std::uint16_t wrongPasswords() {
        std::uint16_t count = 0;
        runner.inFirmware([&] { count = extension::wrongPasswords(); });
        return count;
    }
    bool shows(const std::string& text) {
        modules::LcdFramePicture frame{};
        runner.inFirmware([&] { frame = modules::SnapshotLcdFrame().picture; });
        return PanelPicture(frame).shows(text, 0, modules::kLcdFrameWidth - 1, 0, modules::kLcdFrameHeight - 1);
    }
};

TEST_F(FrontPanelPasswordTest, AnEightDigitPasswordProtectsThePanelAndTheProtectPageSaysSo) {
    bool offShown = false;
    bool onShown = false;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ASSERT_TRUE(type({"SK4", "SK5", "SK1"}));
        ASSERT_TRUE(awaitMenu(kProtectPage));
        offShown = shows("PASSWORD STATUS: OFF");
        ASSERT_TRUE(type({"SK1"}));
        ASSERT_TRUE(type(entry("12345678")));
        ASSERT_TRUE(type(entry("12345678")));
        ASSERT_TRUE(awaitMenu(kProtectPage));
        onShown = shows("PASSWORD STATUS: ON");
    });
    EXPECT_TRUE(offShown);
    EXPECT_TRUE(onShown);

    bool lockedAtStart = false;
    bool lockedAfterSevenDigits = false;
    bool openedByEightDigits = false;
    runWithClient(runner, [&] {
        runner.awaitReceiverRunning();
        lockedAtStart = awaitPanel([] { return screens::menu_constructionState(kLockBox) != kTakenDown; });
        ASSERT_TRUE(awaitEntry());
        ASSERT_TRUE(type(entry("1234567")));
        lockedAfterSevenDigits = lockBoxUp();
        ASSERT_TRUE(type({"ESC"}));
        ASSERT_TRUE(awaitEntry());
        ASSERT_TRUE(type(entry("12345678")));
        openedByEightDigits = !lockBoxUp();
    });
    EXPECT_TRUE(lockedAtStart);
    EXPECT_TRUE(lockedAfterSevenDigits);
    EXPECT_TRUE(openedByEightDigits);
}

// The protect page's EDIT PW and DEL PW stay in sight beside the box that
// sets or deletes the password: pressed while it is up, each closes it, the
// digits typed there with it, and acts as its label says.
TEST_F(FrontPanelPasswordTest, ThePagesKeysBesideThePasswordBoxCloseItAndAct) {
    constexpr std::int16_t kSetBox = 32;
    constexpr std::int16_t kDeleteBox = 33;
    bool deleteBoxInstead = false;
    bool changedByAFreshEntry = false;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ASSERT_TRUE(type({"SK4", "SK5", "SK1"}));
        ASSERT_TRUE(awaitMenu(kProtectPage));
        ASSERT_TRUE(type({"SK1", "1", "2", "SK2"}));
        deleteBoxInstead = awaitPanel([] {
            return screens::menu_constructionState(kDeleteBox) != kTakenDown &&
                   screens::menu_constructionState(kSetBox) == kTakenDown;
        });
        ASSERT_TRUE(type({"ESC"}));
        // Digits that stayed would make the new password 12345, which the
        // confirmation 345 would not match.
        ASSERT_TRUE(type({"SK1", "1", "2", "SK1"}));
        ASSERT_TRUE(type(entry("345")));
        ASSERT_TRUE(type(entry("345")));
        ASSERT_TRUE(awaitMenu(kProtectPage));
        changedByAFreshEntry = shows("PASSWORD STATUS: ON");
    });
    EXPECT_TRUE(deleteBoxInstead);
    EXPECT_TRUE(changedByAFreshEntry);
}

// In wall time, as a person meets them: the box takes the next entry at
// once after the first two wrong passwords, and only after a wait from the
// third on, one that doubles (here 4 s after the fifth, as the wait of the
// delay table) and that a restart does not end. The right password sets
// the count back.
class FrontPanelPasswordWaitTest : public FrontPanelPasswordTest {
protected:
    FrontPanelPasswordWaitTest() : FrontPanelPasswordTest(ose::host::ClockMode::real_time) {}

    bool entryTakenAtOnce() {
        bool editing = false;
        runner.inFirmware([&] { editing = input::editor_machineState(kPasswordEntry) == input::EditorMachineState::editing; });
        return editing;
    }
    // A wrong password, the notice it brings answered. The panel settles
    // as soon as the keys have left the controller, before the box may have
    // read the entry: the box has checked it once the count has risen, and
    // then stands either in its next entry or in its wait.
    bool typeWrong(const std::string& password, bool& atOnce) {
        if (!awaitEntry()) return false;
        const std::uint16_t before = wrongPasswords();
        if (!type(entry(password))) return false;
        if (!awaitPanel([before] { return extension::wrongPasswords() > before; })) return false;
        atOnce = entryTakenAtOnce();
        return type({"ESC"});
    }
};

TEST_F(FrontPanelPasswordWaitTest, TheLockBoxWaitsAfterTheThirdWrongPasswordAndAfterARestartToo) {
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ASSERT_TRUE(type({"SK4", "SK5", "SK1", "SK1"}));
        ASSERT_TRUE(type(entry("471")));
        ASSERT_TRUE(type(entry("471")));
        ASSERT_TRUE(awaitMenu(kProtectPage));
    });

    std::vector<bool> takenAtOnce(5);
    std::uint16_t counted = 0;
    runWithClient(runner, [&] {
        runner.awaitReceiverRunning();
        for (std::size_t wrong = 0; wrong < takenAtOnce.size(); ++wrong) {
            bool atOnce = false;
            ASSERT_TRUE(typeWrong(std::to_string(472 + wrong), atOnce));
            takenAtOnce[wrong] = atOnce;
        }
        counted = wrongPasswords();
    });
    EXPECT_EQ(takenAtOnce, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(counted, 5);

    bool waitingAtTheRestart = false;
    bool opened = false;
    std::uint16_t countedAtTheRestart = 0;
    std::uint16_t countedOnceOpen = 99;
    runWithClient(runner, [&] {
        runner.awaitReceiverRunning();
        ASSERT_TRUE(awaitPanel([] { return screens::menu_constructionState(kLockBox) != kTakenDown; }));
        waitingAtTheRestart = !entryTakenAtOnce();
        countedAtTheRestart = wrongPasswords();
        ASSERT_TRUE(awaitEntry());
        ASSERT_TRUE(type(entry("471")));
        opened = !lockBoxUp();
        countedOnceOpen = wrongPasswords();
    });
    EXPECT_TRUE(waitingAtTheRestart);
    EXPECT_EQ(countedAtTheRestart, 5) << "kept over the restart";
    EXPECT_TRUE(opened);
    EXPECT_EQ(countedOnceOpen, 0);
}

}  // namespace front_panel_password_test
}  // namespace programs::testing
