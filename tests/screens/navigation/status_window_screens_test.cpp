// The status window (window 15) on a running firmware with a display panel:
// the mode name, the scan's state and the group under test stand on it,
// over the receiver display of the main-level screens. It is no window of a
// menu, so no menu brings it to the display: it must be shown whenever one
// of its fields is, whichever screen a person comes from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/windows/window.h"
#include "screens/fields/field.h"
#include "tests/screens/navigation/display_panel_fixture.h"
#include "tests/system/scpi_firmware_test.h"

namespace programs::testing {
namespace status_window_screens_test {

using net::testing::TcpClient;

constexpr std::int16_t kStatusWindow = 15;
constexpr kernel::Instance kModeName = 84;

// A screen reached from the main screen (and left by ESC) by keys,
// each with the menu it brings, and the field it shows on the status
// window.
struct Step {
    const char* key;
    std::int16_t menu;
};
struct Visit {
    std::vector<Step> road;
    kernel::Instance statusField;
};

const std::vector<Visit> kVisits{
    {{}, kModeName},
    {{{"SK5", 40}}, kModeName},               // DISPLAY
    {{}, kModeName},                          // back from DISPLAY
    {{{"SK2", 14}}, kModeName},               // F-SCAN
    {{{"SK4", 25}, {"SK6", 37}}, kModeName},  // RX-CONF, TEST
    {{{"SK6", 50}}, kModeName},               // SETUP
    {{{"SK6", 50}, {"SK4", 53}}, kModeName},  // SETUP, REF
    {{}, kModeName},
};

class StatusWindowScreensTest : public DisplayPanelTest {
protected:
    StatusWindowScreensTest() : DisplayPanelTest("status_window_screens") {}

    // ESC climbs the road back, screen by screen, to the main screen.
    void climbBack(const std::vector<Step>& road) {
        for (std::size_t i = road.size(); i-- > 0;) {
            pressEscape();
            awaitMenu(i == 0 ? kMainScreen : road[i - 1].menu);
        }
    }
};

TEST_F(StatusWindowScreensTest, TheStatusWindowIsShownWithItsFieldOnEveryScreenAPersonComesTo) {
    std::vector<std::string> faults;
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        ASSERT_TRUE(runner.bringUpMainScreen(client));
        for (const Visit& visit : kVisits) {
            std::int16_t menu = kMainScreen;
            for (const Step& step : visit.road) {
                press(step.key);
                menu = step.menu;
                if (awaitMenu(menu).menu != menu) break;
            }
            const std::string where = "menu " + std::to_string(menu) + ": ";
            if (view().menu != menu) {
                faults.push_back(where + "not reached");
                break;
            }
            runner.inFirmware([&] {
                graphics::WindowStatus status{};
                graphics::window_getStatus(kStatusWindow, kernel::argumentOf(&status));
                if (status.letter != 'F' && status.letter != 'G') {
                    faults.push_back(where + "status window in state " + std::string(1, static_cast<char>(status.letter)));
                }
                if (screens::field_objectState(visit.statusField) != kShownOnline) {
                    faults.push_back(where + "field " + std::to_string(visit.statusField) + " not shown");
                }
            });
            climbBack(visit.road);
        }
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace status_window_screens_test
}  // namespace programs::testing
