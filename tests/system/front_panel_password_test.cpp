// The password that protects the front panel, typed through the panel's
// socket: eight digits are taken, the PROTECT page shows whether a
// password protects the panel, and the lock box waits longer and longer
// after wrong passwords, a wait that a restart does not end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

// The box takes the next entry at once after the first two wrong
// passwords, and only after a wait from the third on, one that doubles
// (here 4 s after the fifth, as the wait of the delay table) and that a
// restart does not end. The right password sets the count back. The waits
// are judged by the firmware's own clock, from the runner's record of the
// box at every tick: a loaded host that lets the client look late
// lengthens no wait and shortens none.
class FrontPanelPasswordWaitTest : public FrontPanelPasswordTest {
protected:
    FrontPanelPasswordWaitTest() {
        runner.recordFromBoot([] {
            constexpr std::int32_t kBoxUp = 2;
            constexpr std::int32_t kTakesDigits = 1;
            const bool boxUp = screens::menu_constructionState(kLockBox) != kTakenDown;
            const bool takesDigits =
                input::editor_machineState(kPasswordEntry) == input::EditorMachineState::editing;
            return extension::wrongPasswords() * 4 + (boxUp ? kBoxUp : 0) + (takesDigits ? kTakesDigits : 0);
        });
    }

    // The firmware's time, in whole seconds, from the first tick at which
    // `came` held to the next at which the box's entry took digits; -1 when
    // one of them never came.
    int secondsToTheEntry(const std::function<bool(std::int32_t)>& came) {
        const std::vector<FirmwareRunner::Seen> seen = runner.recorded();
        const auto from = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return came(s.value); });
        const auto entry = std::find_if(from, seen.end(), [](const auto& s) { return s.value % 2 == 1; });
        if (entry == seen.end()) return -1;
        return static_cast<int>(std::lround((entry->tick - from->tick) / 1000.0));
    }
    // A wrong password, the notice it brings answered; it has been checked
    // once the count has risen.
    bool typeWrong(const std::string& password) {
        if (!awaitEntry()) return false;
        const std::uint16_t before = wrongPasswords();
        if (!type(entry(password))) return false;
        if (!awaitPanel([before] { return extension::wrongPasswords() > before; })) return false;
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

    std::vector<int> waits;
    std::uint16_t counted = 0;
    runWithClient(runner, [&] {
        runner.awaitReceiverRunning();
        for (int wrong = 1; wrong <= 5; ++wrong) ASSERT_TRUE(typeWrong(std::to_string(471 + wrong)));
        ASSERT_TRUE(awaitEntry());
        for (int wrong = 1; wrong <= 5; ++wrong) {
            waits.push_back(secondsToTheEntry([wrong](std::int32_t value) { return value / 4 == wrong; }));
        }
        counted = wrongPasswords();
    });
    EXPECT_EQ(waits, (std::vector<int>{0, 0, 1, 2, 4})) << "seconds from each wrong password to the next entry";
    EXPECT_EQ(counted, 5);

    int waitAtTheRestart = -1;
    bool opened = false;
    std::uint16_t countedAtTheRestart = 0;
    std::uint16_t countedOnceOpen = 99;
    runWithClient(runner, [&] {
        runner.awaitReceiverRunning();
        ASSERT_TRUE(awaitEntry());
        // From the box standing without its entry: until the menus are set
        // up the record may show the box of the run before.
        waitAtTheRestart = secondsToTheEntry([](std::int32_t value) { return value % 4 == 2; });
        countedAtTheRestart = wrongPasswords();
        ASSERT_TRUE(type(entry("471")));
        opened = !lockBoxUp();
        countedOnceOpen = wrongPasswords();
    });
    EXPECT_EQ(waitAtTheRestart, 4) << "seconds from the box coming up to its entry";
    EXPECT_EQ(countedAtTheRestart, 5) << "kept over the restart";
    EXPECT_TRUE(opened);
    EXPECT_EQ(countedOnceOpen, 0);
}

}  // namespace front_panel_password_test
}  // namespace programs::testing
