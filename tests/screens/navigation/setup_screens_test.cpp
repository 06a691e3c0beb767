// The SETUP screen and its pages on a running firmware with a display
// panel, walked from the main screen as a person at the panel would: SETUP
// shows its overview and six keys; each of its keys pushes its page, which
// shows its values and its own keys, with no key held back and nothing in
// the error store; ESC climbs back to SETUP.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "receiver/device/device.h"
#include "screens/fields/field.h"
#include "screens/fields/parameter_value.h"
#include "screens/groupings/grouping.h"
#include "screens/navigation/menu.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/screens/navigation/display_panel_fixture.h"
#include "tests/support/patience.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
// Named, as the screen tests share one program built by unity.
namespace setup_screens_test {

using net::testing::TcpClient;

constexpr std::int16_t kSetUpScreen = 50;
constexpr std::int16_t kRemotePage = 56;

// A page: the key that pushes it from SETUP, its menu, and the fields it
// must show (its values and its keys' labels).
struct Page {
    const char* key;
    std::int16_t menu;
    std::vector<kernel::Instance> shown;
};

const std::vector<Page> kPages{
    {"SK1", 51, {331, 332, 333, 334}},                      // KEYS
    {"SK2", 52, {335, 336, 337, 338, labelOf(95), labelOf(96)}},  // MESSAGE: USER, COMP
    {"SK3", 54, {340, 341, 343, 344, labelOf(98)}},         // POWER: CPUSPEED
    {"SK4", 53, {339, labelOf(97)}},                        // REF: REF
    {"SK5", 55, {345, 346, labelOf(16), labelOf(99)}},      // AUX: MAIN, CTRL
    {"SK6", kRemotePage, {357, 358, 359, 360, 274, labelOf(102)}},  // REMOTE on the LAN: APPLY
};

class SetupScreensTest : public DisplayPanelTest {
protected:
    SetupScreensTest() : DisplayPanelTest("setup_screens") {}

    // The fields that are not shown online (a field follows its menu's
    // construction at once, its parameter at the next refresh).
    std::vector<kernel::Instance> notShown(const std::vector<kernel::Instance>& fields) {
        std::vector<kernel::Instance> missing;
        runner.inFirmware([&] {
            for (const kernel::Instance f : fields) {
                if (screens::field_objectState(f) != kShownOnline) missing.push_back(f);
            }
        });
        return missing;
    }
};

// The overview (the display starts in the big level's layout) and the
// labels of KEYS, MESSAGE, POWER, REF, AUX, REMOTE.
const std::vector<kernel::Instance> kSetUpShown{324, 325, 326, 327, labelOf(89), labelOf(90),
                                                labelOf(91), labelOf(92), labelOf(93), labelOf(94)};

class SetupWalk : public SetupScreensTest {
protected:
    // The main screen by a change of the receiver's mode (at once, without
    // waiting out the start-up screen), then SETUP by its softkey.
    void toSetUp(TcpClient& client) {
        ASSERT_TRUE(runner.bringUpMainScreen(client));
        press("SK6");
        ASSERT_EQ(awaitMenu(kSetUpScreen).menu, kSetUpScreen);
    }

    void noteMissing(const std::string& where, const std::vector<kernel::Instance>& fields) {
        for (const kernel::Instance f : notShown(fields)) failures.push_back(where + "field " + std::to_string(f));
    }

    std::vector<std::string> failures;
};

// Each page is reached afresh from the main screen, so that a page that
// fails leaves the next one its own start.
TEST_F(SetupWalk, EveryKeyOfSetupPushesItsPageWhichShowsItsValuesAndKeysWithoutAnError) {
    std::vector<int> errors;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        awaitMenu(1);
        std::uint16_t firstError = 0;
        runner.inFirmware([&] { firstError = kernel::errorStore().writeIndex; });
        for (const Page& page : kPages) {
            const std::string where = std::string(page.key) + ": ";
            ASSERT_NO_FATAL_FAILURE(toSetUp(client));
            noteMissing("SETUP before " + where, kSetUpShown);
            press(page.key);
            const PanelView onPage = awaitMenu(page.menu);
            if (onPage.menu != page.menu) failures.push_back(where + "menu " + std::to_string(onPage.menu));
            if (onPage.keysHeldBack != 0) failures.push_back(where + "keys held back");
            noteMissing(where, page.shown);
        }
        errors = errorsSince(firstError);
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(errors, std::vector<int>{}) << "no error stored";
}

// SETUP's conditional blocks follow the receiver: the overview stands only
// in the big level's layout (display mode 0), the battery line only while
// the receiver runs on its battery pack.
TEST_F(SetupWalk, TheOverviewFollowsTheDisplayModeAndTheBatteryLineThePowerSource) {
    constexpr int kNotBuilt = 0;
    constexpr kernel::Instance kCpuSpeed = 325;
    constexpr kernel::Instance kBatteryCharge = 329;
    enum class Setting { displayMode, powerSource };
    struct Step {
        Setting setting;
        std::int16_t value;
        int cpuSpeed;  // the states the two fields then have
        int batteryCharge;
    };
    const std::vector<Step> steps{
        {Setting::powerSource, 0, kShownOnline, kNotBuilt},     // DC X1
        {Setting::powerSource, 2, kShownOnline, kShownOnline},  // the battery pack
        {Setting::displayMode, 1, kNotBuilt, kNotBuilt},        // the level bars
        {Setting::displayMode, 2, kNotBuilt, kNotBuilt},        // the panorama
        {Setting::displayMode, 0, kShownOnline, kShownOnline},
    };
    const auto set = [&](const Step& step) {
        runner.inFirmware([&] {
            InReceiverLoop::run([&] {
                if (step.setting == Setting::displayMode) receiver::TheDevice().SetDisplayMode(step.value, nullptr);
                else receiver::TheDevice().SetPowerSource(step.value, nullptr);
            });
        });
    };
    const auto stateOf = [&](kernel::Instance f) {
        int state = -1;
        runner.inFirmware([&] { state = screens::field_objectState(f); });
        return state;
    };
    std::vector<std::vector<int>> seen;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        awaitMenu(1);
        ASSERT_NO_FATAL_FAILURE(toSetUp(client));
        for (const Step& step : steps) {
            set(step);
            // The screen follows at its refresh.
            test_support::eventually(
                [&] { return stateOf(kCpuSpeed) == step.cpuSpeed && stateOf(kBatteryCharge) == step.batteryCharge; },
                std::chrono::milliseconds(50));
            seen.push_back({step.value, stateOf(kCpuSpeed), stateOf(kBatteryCharge)});
        }
    });
    std::vector<std::vector<int>> expected;
    for (const Step& step : steps) expected.push_back({step.value, step.cpuSpeed, step.batteryCharge});
    EXPECT_EQ(seen, expected);
}

// The REMOTE page shows the page of the link the receiver runs. On the
// LAN (the rack's remote interface) its grouping walks the 13 elements of
// address, port, subnet mask and gateway: SK2 forward, SK1 back, round the
// ring. The fields show the edit copies, which the page's picture filled
// from the settings. Another link (RS 232, standard or PPP) exchanges the
// page for its own with its own grouping.
class RemotePage : public SetupWalk {
protected:
    static constexpr kernel::Instance kSerialGrouping = 24;
    static constexpr kernel::Instance kPppGrouping = 25;
    static constexpr kernel::Instance kLanGrouping = 27;

    screens::GroupingReadOut readOut(kernel::Instance g) {
        screens::GroupingReadOut out{};
        runner.inFirmware([&] { out = screens::grouping_readOut(g); });
        return out;
    }
    static bool isUp(const screens::GroupingReadOut& out) { return out.state == 3 || out.state == 4; }

    // Waits until the grouping is up (or down) and answers whether it is.
    bool awaitGrouping(kernel::Instance g, bool up) {
        return test_support::eventually([&] { return isUp(readOut(g)) == up; });
    }

    // Presses the key and answers the selection once it has moved.
    std::uint16_t move(const char* key, kernel::Instance g) {
        const std::uint16_t before = readOut(g).selectedElement;
        press(key);
        std::uint16_t now = before;
        test_support::eventually([&] {
            now = readOut(g).selectedElement;
            return now != before;
        });
        return now;
    }

    void setLink(std::int16_t kind, std::int16_t serialMode) {
        runner.inFirmware([&] {
            InReceiverLoop::run([&] {
                receiver::CDevice& device = receiver::TheDevice();
                device.SetSerialMode(serialMode, nullptr);
                device.SetEquipmentFlags(kind, 2, nullptr);
            });
        });
    }
};

TEST_F(RemotePage, TheLanPageWalksItsThirteenElementsAndAnotherLinkShowsItsOwnPage) {
    std::vector<std::uint16_t> selections;
    std::vector<std::int16_t> addressCopy, address;
    std::vector<int> errors;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        awaitMenu(1);
        std::uint16_t firstError = 0;
        runner.inFirmware([&] { firstError = kernel::errorStore().writeIndex; });
        ASSERT_NO_FATAL_FAILURE(toSetUp(client));
        press("SK6");
        ASSERT_EQ(awaitMenu(kRemotePage).menu, kRemotePage);
        ASSERT_TRUE(awaitGrouping(kLanGrouping, true));
        EXPECT_EQ(readOut(kLanGrouping).elementCount, 13);
        runner.inFirmware([&] {
            for (std::uint16_t element = 0; element < 4; ++element) {
                addressCopy.push_back(screens::readScreenParameter(262, element).value);
                address.push_back(static_cast<std::int16_t>(receiver::TheDevice().GetLanAddress(element)));
            }
        });
        selections.push_back(readOut(kLanGrouping).selectedElement);
        selections.push_back(move("SK2", kLanGrouping));
        selections.push_back(move("SK1", kLanGrouping));
        selections.push_back(move("SK1", kLanGrouping));

        setLink(1, 0);
        EXPECT_TRUE(awaitGrouping(kLanGrouping, false)) << "the LAN page goes";
        EXPECT_TRUE(awaitGrouping(kSerialGrouping, true)) << "RS 232";
        EXPECT_EQ(readOut(kSerialGrouping).elementCount, 5);
        noteMissing("RS 232: ", {347, 348, 349, 350, 351, 271, labelOf(100), labelOf(101), labelOf(102)});
        setLink(1, 1);
        EXPECT_TRUE(awaitGrouping(kSerialGrouping, false)) << "the standard page goes";
        EXPECT_TRUE(awaitGrouping(kPppGrouping, true)) << "RS 232 as PPP";
        noteMissing("PPP: ", {347, 353, 354, 272});
        errors = errorsSince(firstError);
    });
    EXPECT_EQ(addressCopy, address) << "the page edits a copy of the address as it stands";
    EXPECT_EQ(selections, (std::vector<std::uint16_t>{0, 1, 0, 12}));
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(errors, std::vector<int>{}) << "no error stored";
}

// ESC on REMOTE asks the Extension whether to apply the edits first; the
// other pages climb at once.
TEST_F(SetupWalk, EscOnEveryPageButRemoteClimbsBackToSetup) {
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        runner.awaitReceiverRunning();
        awaitMenu(1);
        ASSERT_NO_FATAL_FAILURE(toSetUp(client));
        for (const Page& page : kPages) {
            if (page.menu == kRemotePage) continue;
            const std::string where = std::string(page.key) + ", ESC: ";
            press(page.key);
            awaitMenu(page.menu);
            pressEscape();
            const PanelView back = awaitMenu(kSetUpScreen);
            if (back.menu != kSetUpScreen) failures.push_back(where + "menu " + std::to_string(back.menu));
            if (back.keysHeldBack != 0) failures.push_back(where + "keys held back");
            noteMissing(where, kSetUpShown);
        }
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
}

}  // namespace setup_screens_test
}  // namespace programs::testing
