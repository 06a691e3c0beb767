// The password that locks the front panel, set at the panel as a person
// would (RX-CONF, SYSTEM, PROTECT, EDIT PW, the password twice), and the
// lock box it brings up at the next start: a wrong password leaves the box
// up, the right one opens the panel.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/core/dispatcher_loop.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu.h"
#include "tests/system/display_panel_test.h"

namespace programs::testing {
namespace password_lock_test {

using net::testing::TcpClient;

// Drives the panel by key presses through two runs of one firmware runner, where the second run
// depends on the password the first one set. Each run collects what it sees in locals declared
// outside its lambda, and the expectations are checked once the run has ended. Progress is
// followed by polling the panel's menus, boxes and parameters, so each key press waits for the
// state it needs.
constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kMemoryScanScreen = 18;
constexpr std::int16_t kReceiverConfiguration = 25;
constexpr std::int16_t kSystemPage = 30;
constexpr std::int16_t kProtectPage = 31;
constexpr std::int16_t kLockBox = 2;
constexpr std::int16_t kPasswordBox = 32;
// A parameter number for readScreenParameter, unlike the menu and box numbers above.
constexpr std::int16_t kEntryStep = 246;
constexpr std::uint32_t kConstructed = 1;

class PasswordLockTest : public DisplayPanelTest {
protected:
    PasswordLockTest() : DisplayPanelTest("password_lock") {}

    // Comparing with `up` lets one helper wait for either direction; with `up` false, any
    // construction state other than 1 counts as gone.
    bool awaitBox(std::int16_t box, bool up) {
        return awaitPanel([box, up] { return (screens::menu_constructionState(box) == kConstructed) == up; });
    }
    // Takes one reading inside the firmware without waiting, so callers first await the state that
    // the value belongs to.
    std::int16_t valueOf(std::int16_t parameter) {
        std::int16_t value = 0;
        runner.inFirmware([&] { value = screens::readScreenParameter(parameter, 0).value; });
        return value;
    }

    // The digits of `password`, then ENTER.
    void type(const std::string& password) {
        std::vector<std::string> keys;
        // Builds one-character key names: "471" becomes "4", "7", "1", and ENTER follows in the
        // same press.
        for (const char digit : password) keys.emplace_back(1, digit);
        keys.emplace_back("ENTER");
        press(keys);
    }
};

TEST_F(PasswordLockTest, APasswordSetAtThePanelLocksItAtTheNextStartUntilTyped) {
    std::vector<bool> roadToTheBox;
    // -1 matches no expected value, so a run that an ASSERT leaves early still fails the checks
    // after it.
    std::int16_t stepAfterFirstEntry = -1;
    std::int16_t protectionAfterSetting = -1;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        // Going to the memory scan screen first means the wait for the main screen sees a real
        // change, not a screen that was already up.
        client.send("FREQ:MODE MSC\n");
        ASSERT_TRUE(awaitMenu(kMemoryScanScreen));
        client.send("FREQ:MODE CW\n");
        ASSERT_TRUE(awaitMenu(kMainScreen));
        for (const auto& [key, menu] : {std::pair{"SK4", kReceiverConfiguration}, std::pair{"SK5", kSystemPage},
                                        std::pair{"SK1", kProtectPage}}) {
            press({key});
            // Recorded in order, not asserted, so the position of a false names the step that
            // failed; the box opening and closing make five entries.
            roadToTheBox.push_back(awaitMenu(menu));
        }
        press({"SK1"});
        roadToTheBox.push_back(awaitBox(kPasswordBox, true));
        type("471");
        // The second entry waits for step 3. If that never comes, the step actually reached is
        // read for the failure message.
        stepAfterFirstEntry = awaitPanel([] { return screens::readScreenParameter(kEntryStep, 0).value == 3; })
                                  ? std::int16_t{3}
                                  : valueOf(kEntryStep);
        type("471");
        roadToTheBox.push_back(awaitBox(kPasswordBox, false));
        protectionAfterSetting = valueOf(PAR_PASSWORD_STATE);
    });
    EXPECT_EQ(roadToTheBox, (std::vector<bool>{true, true, true, true, true}));
    EXPECT_EQ(stepAfterFirstEntry, 3) << "the new password is asked again";
    EXPECT_EQ(protectionAfterSetting, 1);

    bool lockedAtStart = false;
    bool stillLockedAfterWrongPassword = false;
    std::int16_t autoReturnWhileLocked = -1;
    bool openedByRightPassword = false;
    std::int16_t autoReturnAfterUnlock = -1;
    // Starts the same runner again, this time with no SCPI client: only keys act on the panel.
    runWithClient(runner, [&] {
        runner.awaitReceiverRunning();
        lockedAtStart = awaitBox(kLockBox, true);
        type("472");
        // ESC answers the notice; the lock box itself ignores it.
        press({"ESC"});
        stillLockedAfterWrongPassword = awaitBox(kLockBox, true);
        // Read between the two passwords, to contrast 0 while locked with 1 after the unlock.
        autoReturnWhileLocked = valueOf(PAR_MENU_AUTO_RETURN);
        type("471");
        openedByRightPassword = awaitBox(kLockBox, false);
        autoReturnAfterUnlock = valueOf(PAR_MENU_AUTO_RETURN);
    });
    EXPECT_TRUE(lockedAtStart);
    EXPECT_TRUE(stillLockedAfterWrongPassword);
    EXPECT_EQ(autoReturnWhileLocked, 0);
    EXPECT_TRUE(openedByRightPassword);
    EXPECT_EQ(autoReturnAfterUnlock, 1);
}

}  // namespace password_lock_test
}  // namespace programs::testing
