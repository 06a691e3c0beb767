// RX-CONF and the pages under it on a running firmware with a display
// panel, reached from the main screen as a person at the panel would: RX-CONF
// shows the receiver display and its six keys; each key pushes its page,
// which shows its values and its own keys' labels and leaves out what its
// conditions exclude; the system page's PROTECT and the test page's DIAGN
// push theirs. Nothing reaches the error store and no key is held back.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kernel/core/dispatcher_loop.h"
#include "kernel/core/error_store.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "receiver/device/device.h"
#include "screens/fields/field.h"
#include "screens/navigation/menu.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/screens/navigation/display_panel_fixture.h"
#include "tests/support/patience.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace configuration_screens_test {

using net::testing::TcpClient;

constexpr std::int16_t kRxConf = 25;
constexpr std::int16_t kRxConfState = 9;
constexpr std::int16_t kTestPage = 37;

// A screen: the key that pushes it from the screen before it, its menu, the
// fields it must show (its values and its keys' labels) and those its
// conditions leave out as the receiver starts (HF input off, no antenna
// correction, X dB measurement, no test running).
struct Screen {
    const char* key;
    std::int16_t menu;
    std::vector<kernel::Instance> shown;
    std::vector<kernel::Instance> leftOut;
};

// The receiver display in its big level layout, tuned by frequency.
const Screen kRxConfScreen{"SK4",
                           kRxConf,
                           {40, 44, 49, 51, 53, 74, labelOf(47), labelOf(48), labelOf(49), labelOf(50), labelOf(51), labelOf(52)},
                           {50, 52, 72}};

const std::vector<Screen> kPages{
    {"SK1", 26, {175, 169, 170, 176, 171, 172, 177, 173, 180, 275, labelOf(53), labelOf(54)}, {174, 183, 279}},  // ANT
    {"SK2", 27, {178, 179, 49, 51, labelOf(55), labelOf(56), labelOf(57)}, {50, 52}},                      // ATT (RF mode)
    // MEASURE: the measured bandwidth (197) only once the receiver has
    // measured one.
    {"SK3", 29, {189, 190, 191, 192, 193, 195, labelOf(60), labelOf(61), labelOf(62)}, {196, 197}},
    {"SK4", 28, {184, 185, 186, 187, 188, 182, 181, 74, labelOf(58), labelOf(59)}, {}},                    // AF
    {"SK5", 30, {198, 199, 200, 201, 118, 202, labelOf(63), labelOf(64)}, {}},                            // SYSTEM
    {"SK6", kTestPage, {84, 40, 44, 180, 275, 245, 248, 252, labelOf(69), labelOf(70)}, {243, 244, 42, 43}},  // TEST
};

// Under the test page: DIAGN.
const Screen kDiagnostics{"SK2", 39, {203, 220, 238, 239, 240, 241, 242, 155, 119}, {243}};

// The screens the pages' own keys push, by the page: PROTECT under the
// system page, DIAGN under the test page.
const std::vector<std::pair<std::int16_t, Screen>> kBelowPages{
    {30, {"SK1", 31, {283, labelOf(65), labelOf(66)}, {}}},
    {kTestPage, kDiagnostics},
};

class ConfigurationScreensTest : public DisplayPanelTest {
protected:
    ConfigurationScreensTest() : DisplayPanelTest("configuration_screens") {}

    // Boots to the main screen at once, without waiting out the start-up
    // screen, and answers where the error store stands then.
    std::uint16_t bootToTheMainScreen(TcpClient& client) {
        EXPECT_TRUE(runner.connectScpi(client));
        EXPECT_TRUE(runner.bringUpMainScreen(client));
        std::uint16_t first = 0;
        runner.inFirmware([&] { first = kernel::errorStore().writeIndex; });
        return first;
    }

    // Presses the screen's key and lists what is wrong with the screen it
    // brings: another menu, a field of the screen not shown online, a field
    // its conditions leave out built.
    std::vector<std::string> pushAndLook(const Screen& screen) {
        std::vector<std::string> faults;
        const std::string where = "menu " + std::to_string(screen.menu) + ": ";
        press(screen.key);
        const PanelView v = awaitMenu(screen.menu);
        if (v.menu != screen.menu) faults.push_back(where + "menu " + std::to_string(v.menu) + " up");
        if (v.keysHeldBack != 0) faults.push_back(where + "keys held back");
        runner.inFirmware([&] {
            for (const kernel::Instance f : screen.shown) {
                if (screens::field_objectState(f) != kShownOnline) faults.push_back(where + "field " + std::to_string(f) + " not shown");
            }
            for (const kernel::Instance f : screen.leftOut) {
                if (screens::field_objectState(f) != 0) faults.push_back(where + "field " + std::to_string(f) + " built");
            }
        });
        return faults;
    }
};

void append(std::vector<std::string>& all, const std::vector<std::string>& more) { all.insert(all.end(), more.begin(), more.end()); }

// DIAGN opens on its test point, whose parameter names no step: the number
// editor refuses it (3394, stored by each layer it passes) and the field
// stays unedited. Every other stored error is a fault.
constexpr int kNoStepParameter = 3394;
std::vector<int> besidesTheTestPointsRefusal(std::vector<int> errors) {
    std::erase(errors, kNoStepParameter);
    return errors;
}

// Between the pages the receiver brings RX-CONF back by its menu state, as a
// main-level screen is chosen.
TEST_F(ConfigurationScreensTest, EveryKeyOfRxConfPushesItsPageWhichShowsItsFieldsAndLabels) {
    std::vector<std::string> faults;
    std::vector<int> errors;
    runWithClient(runner, [&] {
        TcpClient client;
        const std::uint16_t firstError = bootToTheMainScreen(client);
        append(faults, pushAndLook(kRxConfScreen));
        for (const Screen& page : kPages) {
            append(faults, pushAndLook(page));
            for (const auto& [parent, below] : kBelowPages) {
                if (parent == page.menu) append(faults, pushAndLook(below));
            }
            runner.inFirmware(
                [] { InReceiverLoop::run([] { receiver::TheDevice().ModeControl().ApplyMenu(kRxConfState); }); });
            if (awaitMenu(kRxConf).menu != kRxConf) faults.push_back("RX-CONF not back after menu " + std::to_string(page.menu));
        }
        errors = errorsSince(firstError);
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(besidesTheTestPointsRefusal(errors), std::vector<int>{}) << "no other error stored";
}

// A condition of a screen: the key that pushes the page from RX-CONF (none
// for RX-CONF itself), the receiver setting that changes it and back, and
// the fields that must then stand and those that must go.
struct Condition {
    const char* what;
    const char* key;
    std::int16_t menu;
    void (*set)(std::int16_t value);
    std::int16_t value;
    std::int16_t restored;
    std::vector<kernel::Instance> shown;
    std::vector<kernel::Instance> gone;
};

const std::vector<Condition> kConditions{
    {"the small panorama", nullptr, kRxConf, [](std::int16_t v) { receiver::TheDevice().SetDisplayMode(v, nullptr); }, 2, 0,
     {81, 82, 83, 180, 275}, {49, 51, 53}},
    {"the HF input", "SK1", 26, [](std::int16_t v) { receiver::TheDevice().SetHfInput(v, nullptr); }, 1, 0, {174}, {}},
    {"the antenna correction", "SK1", 26, [](std::int16_t v) { receiver::TheDevice().SetAntennaCorrection(v, nullptr); }, 1,
     0, {279}, {180, 275}},
    {"the beta measurement", "SK3", 29, [](std::int16_t v) { receiver::TheDevice().SetBandwidthMeasureMode(v, nullptr); }, 1,
     0, {196}, {195}},
};

TEST_F(ConfigurationScreensTest, TheScreensFollowTheSettingsTheirConditionsName) {
    std::vector<std::string> faults;
    std::vector<int> errors;
    // Waits until every field has the state (the screen follows the
    // receiver at its refresh) and lists those that did not get it.
    const auto await = [&](const std::vector<kernel::Instance>& fields, std::uint8_t state, const std::string& where) {
        std::vector<kernel::Instance> late = fields;
        test_support::eventually([&] {
            runner.inFirmware([&] { std::erase_if(late, [state](kernel::Instance f) { return screens::field_objectState(f) == state; }); });
            return late.empty();
        });
        for (const kernel::Instance f : late) faults.push_back(where + ": field " + std::to_string(f));
    };
    const auto apply = [&](const Condition& c, std::int16_t value) {
        runner.inFirmware([&] { InReceiverLoop::run([&] { c.set(value); }); });
    };
    runWithClient(runner, [&] {
        TcpClient client;
        const std::uint16_t firstError = bootToTheMainScreen(client);
        append(faults, pushAndLook(kRxConfScreen));
        for (const Condition& c : kConditions) {
            if (c.key != nullptr) {
                press(c.key);
                awaitMenu(c.menu);
            }
            apply(c, c.value);
            await(c.shown, kShownOnline, c.what);
            await(c.gone, 0, std::string(c.what) + ", gone");
            apply(c, c.restored);
            await(c.gone, kShownOnline, std::string(c.what) + ", back");
            runner.inFirmware(
                [] { InReceiverLoop::run([] { receiver::TheDevice().ModeControl().ApplyMenu(kRxConfState); }); });
            awaitMenu(kRxConf);
        }
        errors = errorsSince(firstError);
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(errors, std::vector<int>{}) << "no error stored";
}

// ESC climbs from a page to the screen it was pushed from.
TEST_F(ConfigurationScreensTest, EscClimbsFromEachPageBackToTheScreenBelow) {
    std::vector<std::string> faults;
    std::vector<int> errors;
    runWithClient(runner, [&] {
        TcpClient client;
        const std::uint16_t firstError = bootToTheMainScreen(client);
        append(faults, pushAndLook(kRxConfScreen));
        append(faults, pushAndLook(kPages.back()));
        append(faults, pushAndLook(kDiagnostics));
        for (const std::int16_t below : {kTestPage, kRxConf}) {
            pressEscape();
            const PanelView v = awaitMenu(below);
            if (v.menu != below) faults.push_back("ESC: menu " + std::to_string(v.menu) + " up, not " + std::to_string(below));
        }
        errors = errorsSince(firstError);
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(besidesTheTestPointsRefusal(errors), std::vector<int>{}) << "no other error stored";
}

}  // namespace configuration_screens_test
}  // namespace programs::testing
