// The screens of a running firmware read as a person reads them
// (tools/gallery/reading_check.h): a record of the drawing kept from the
// boot on, the layout and reading checks run on the screen a test brought
// up, with keys on the panel and commands over SCPI.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "data/screens/objects/field_definitions.h"
#include "receiver/device/device.h"
#include "screens/fields/field.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/system/panel_picture.h"
#include "tests/system/screen_reading_watch.h"

namespace programs::testing {
namespace screen_reading_test {

using net::testing::TcpClient;

class ScreenReading : public DisplayPanelTest {
protected:
    ScreenReading() : DisplayPanelTest("screen_reading") {}
    void TearDown() override { screens::field_useDefinitions(romdata::kFieldDefinitions); }

    // Keeps the record of the drawing from now on, and the main screen up.
    void startWatching(TcpClient& client) {
        watch_.start();
        reachMainScreen(client);
    }
    void stopWatching() { watch_.stop(); }
    std::vector<std::string> faults() { return watch_.faults(); }
    // The faults of the screen the keys bring up from the main screen.
    std::vector<std::string> faultsOf(const std::vector<std::string>& keys, std::int16_t menu) {
        if (!type(keys) || !awaitMenu(menu)) return {"menu " + std::to_string(menu) + " not reached"};
        return faults();
    }

    // The row of text once it reads `wanted` (the screens show a
    // measurement the receiver stored at their next refresh), or as it
    // reads after test_support::kPatience.
    std::string rowOnceShown(int left, int right, int top, const std::string& wanted) {
        std::string row;
        test_support::eventually(
            [&] {
                row = picture().readRow(left, right, top);
                return row == wanted;
            },
            std::chrono::milliseconds(100));
        return row;
    }

    ScreenReadingWatch watch_{runner};
};

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kNumberEntry = 7;
constexpr std::int16_t kMeasuredValuesBody = 45;
constexpr std::int16_t kMeasuredValuesPage = 48;
constexpr std::int16_t kRemoteScreen = 59;

// The main screen, a typed number, the measured values with a modulation
// depth and a phase deviation on the display's body and on their page, and
// the remote screen: each reads as it should, the depth in per cent with a
// decimal, the deviation in radians with two.
TEST_F(ScreenReading, TheScreensAPersonBringsUpReadWhole) {
    std::vector<std::string> main;
    std::vector<std::string> entry;
    std::vector<std::string> body;
    std::vector<std::string> page;
    std::vector<std::string> remote;
    std::vector<std::string> bodyRows;
    std::string pageRow;
    runWithClient(runner, [&] {
        TcpClient client;
        startWatching(client);
        main = faults();
        entry = faultsOf({"1", "2"}, kNumberEntry);
        ASSERT_TRUE(type({"ESC"}));
        ASSERT_TRUE(awaitMenu(kMainScreen));
        // As the receiver reports a measurement: 50.0 % and 1.25 rad.
        runner.inFirmware([] {
            InReceiverLoop::run([] {
                receiver::TheDevice().SetAmDepth(500, 0, nullptr);
                receiver::TheDevice().SetPmDeviation(125, nullptr);
            });
        });
        body = faultsOf({"SK5", "SK5", "SK4"}, kMeasuredValuesBody);
        bodyRows.push_back(rowOnceShown(120, 239, 19, "MOD DEPTH 50.0 %"));
        bodyRows.push_back(rowOnceShown(120, 239, 33, "PHASE DEV 1.25 RAD"));
        page = faultsOf({"SK6"}, kMeasuredValuesPage);
        pageRow = rowOnceShown(28, 110, 12, "MOD DEPTH 50.0 %");
        ask(client, "DISP:ENAB OFF;*OPC?");
        ASSERT_TRUE(awaitMenu(kRemoteScreen));
        remote = faults();
        stopWatching();
    });
    EXPECT_EQ(main, std::vector<std::string>{});
    EXPECT_EQ(entry, std::vector<std::string>{});
    EXPECT_EQ(body, std::vector<std::string>{});
    EXPECT_EQ(bodyRows, (std::vector<std::string>{"MOD DEPTH 50.0 %", "PHASE DEV 1.25 RAD"}));
    EXPECT_EQ(page, std::vector<std::string>{});
    EXPECT_EQ(pageRow, "MOD DEPTH 50.0 %");
    EXPECT_EQ(remote, std::vector<std::string>{});
}

// The hand-overs between remote and local mid-entry: the remote screen
// over a typed number, keys refused there, LOCAL, and the screen that
// stands then (the entry back or the main screen), each read whole; so is
// the main screen once the entry is done.
TEST_F(ScreenReading, TheScreensAfterAHandOverReadWhole) {
    std::vector<std::string> remote;
    std::vector<std::string> local;
    std::vector<std::string> done;
    runWithClient(runner, [&] {
        TcpClient client;
        startWatching(client);
        ASSERT_TRUE(type({"1", "2"}));
        ASSERT_TRUE(awaitMenu(kNumberEntry));
        ask(client, "DISP:ENAB OFF;*OPC?");
        ASSERT_TRUE(awaitMenu(kRemoteScreen));
        ASSERT_TRUE(type({"3", "ENTER", "SK1"}));
        remote = faults();
        ASSERT_TRUE(type({"LOCAL"}));
        local = faults();
        ASSERT_TRUE(type({"5", "ENTER"}));
        ASSERT_TRUE(awaitMenu(kMainScreen));
        done = faults();
        stopWatching();
    });
    EXPECT_EQ(remote, std::vector<std::string>{});
    EXPECT_EQ(local, std::vector<std::string>{});
    EXPECT_EQ(done, std::vector<std::string>{});
}

// A screen a person cannot read whole, made by changing one field's
// definition: the check names what is wrong.
struct Unreadable {
    const char* what;
    void (*change)(screens::FieldDefinitionTable&);
    std::vector<std::string> road;
    std::int16_t menu;
    std::vector<std::string> faults;  // each a part of a fault the check reports
};

// The column of the modulation's units blank.
void modulationWithoutUnits(screens::FieldDefinitionTable& t) { t[266].textBase = 168; }
void modeAwayFromItsTime(screens::FieldDefinitionTable& t) { t[191].x = 120; }
// The grouping-edit flag under EDIT, right-aligned.
void entryShowsItsFlag(screens::FieldDefinitionTable& t) {
    t[20].primaryParameter = 240;
    t[20].textBase = screens::kNumberOnly;
    t[20].defaultNumericView = 61;
    t[20].textXOffset = -1;
}
void diagnosticsLabelOverTheThirdKey(screens::FieldDefinitionTable& t) { t[474].x = 81; }

const std::vector<Unreadable> kUnreadable{
    {"numbers without their unit", modulationWithoutUnits, {"SK5", "SK5", "SK4"}, kMeasuredValuesBody,
     {"field 263 \"0.0\" shows no unit (%)", "field 267 \"0.00\" shows no unit"}},
    {"a value far from its caption", modeAwayFromItsTime, {"SK4", "SK3"}, 29,
     {"field 191 \"CONTIN\" has no caption beside it"}},
    {"an internal flag", entryShowsItsFlag, {"1"}, kNumberEntry, {"field 20 \"0\" shows the front panel's own flag (screen parameter 240)"}},
    {"a label over another key", diagnosticsLabelOverTheThirdKey, {"SK4", "SK6"}, 37,
     {"the label \"DIAGN\" of softkey 70 stands over SK3, which starts nothing",
      "SK2 starts softkey 70 but no label stands over it"}},
};

class UnreadableScreen : public ScreenReading, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableScreen, IsNamed) {
    const Unreadable& screen = GetParam();
    static screens::FieldDefinitionTable changed;
    changed = romdata::kFieldDefinitions;
    screen.change(changed);
    screens::field_useDefinitions(changed);
    std::vector<std::string> found;
    runWithClient(runner, [&] {
        TcpClient client;
        startWatching(client);
        found = faultsOf(screen.road, screen.menu);
        stopWatching();
    });
    for (const std::string& fault : screen.faults) {
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [&](const std::string& f) { return f.find(fault) != std::string::npos; }))
            << screen.what << ": " << fault << "\nfound:\n" << ::testing::PrintToString(found);
    }
}

INSTANTIATE_TEST_SUITE_P(OneFieldChanged, UnreadableScreen, ::testing::ValuesIn(kUnreadable),
                         [](const ::testing::TestParamInfo<Unreadable>& shown) {
                             std::string name;
                             for (const char* c = shown.param.what; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

}  // namespace screen_reading_test
}  // namespace programs::testing
