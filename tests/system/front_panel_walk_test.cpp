// Every menu of the panel visited through its socket, key by key from the
// main screen: the six softkey labels read from the display picture must be
// those of the screen's softkeys, also after a box or an entry over the
// screen has closed; then every key of the panel is pressed on that screen
// and the firmware must go on serving without a system error.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/ose/ose.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"
#include "tests/system/panel_picture.h"

namespace programs::testing {
namespace front_panel_walk_test {

using net::testing::TcpClient;
using Labels = std::array<std::string, 6>;

constexpr std::int16_t kMainScreen = 6;
// A label that changes with its setting (drawn with the panel's own marks).
const std::string kAny = "*";

struct Visit {
    std::vector<std::string> road;  // from the main screen
    std::int16_t menu;
    Labels labels;
};

const Labels kMainLabels{"M-SCAN", "F-SCAN", "D-SCAN", "RX-CONF", "DISPLAY", "SETUP"};

const std::vector<Visit> kVisits{
    {{}, kMainScreen, kMainLabels},
    {{"SK2"}, 14, {"MAIN", "RUN -", "RUN +", "STOP", "SUPP", "CONFIG"}},
    {{"SK2", "SK6"}, 15, {"", "", "", "", "", ""}},
    {{"SK2", "SK5", "SK6"}, 15, {"", "F-RANGES", "", "", "", ""}},
    {{"SK2", "SK5", "SK6", "SK2"}, 16, {"MAIN", "SORT", "DELETE", "DEL ALL", "", ""}},
    {{"SK1"}, 18, {"MAIN", "RUN -", "RUN +", "STOP", "RX>MEM", "CONFIG"}},
    {{"SK1", "SK6"}, 19, {"", "SQ F MEM", "ACTIVATE", "DELETE", "", ""}},
    {{"SK3"}, 21, {"MAIN", kAny, kAny, kAny, "BW ZOOM", "CONFIG"}},
    {{"SK3", "SK6"}, 24, {"MAIN", kAny, kAny, "MAX", "BW ZOOM", "CLRWRITE"}},
    {{"SK4"}, 25, {"ANT", "ATT", "MEASURE", "AF", "SYSTEM", "TEST"}},
    {{"SK4", "SK1"}, 26, {"ANT PAS", "", "ANT ACT", "", "", ""}},
    // LOW NOISE is wider than its box and is drawn cut.
    {{"SK4", "SK2"}, 27, {"NORMAL", kAny, "LOW DIST", "", "", ""}},
    {{"SK4", "SK3"}, 29, {"CONTIN", "PERIODIC", kAny, "", "", ""}},
    {{"SK4", "SK4"}, 28, {"SPEAKER", "TONE", "", "", "", ""}},
    {{"SK4", "SK5"}, 30, {"PROTECT", "RESET", "", "", "", ""}},
    {{"SK4", "SK5", "SK1"}, 31, {"EDIT PW", "DEL PW", "", "", "", ""}},
    {{"SK4", "SK6"}, 37, {"LONGTEST", "DIAGN", "", "", "", ""}},
    {{"SK4", "SK6", "SK2"}, 39, {"", "", "", "", "", ""}},
    {{"SK5"}, 40, {"DEFAULT", "IF-PAN", "LEVEL", "TONE", "MORE", "CONFIG"}},
    {{"SK5", "SK5"}, 45, {"MAIN", "FREQ", "BANDW", "MVALUE", "MORE", "CONFIG"}},
    {{"SK5", "SK1", "SK6"}, 41, {kAny, "TUN-AID", "", "", "", ""}},
    {{"SK5", "SK2", "SK6"}, 42, {"MIN", "MAX", "AVG", "CLRWRITE", "", ""}},
    {{"SK5", "SK3", "SK6"}, 43, {"MODE", "", "", "", "", ""}},
    {{"SK5", "SK4", "SK6"}, 44, {"", "TONE", "", "", "", ""}},
    {{"SK5", "SK5", "SK2", "SK6"}, 46, {"", "", "", "", "", ""}},
    {{"SK5", "SK5", "SK3", "SK6"}, 47, {"", "", kAny, "", "", ""}},
    {{"SK5", "SK5", "SK4", "SK6"}, 48, {"IF-MODE", "", "", "", "", ""}},
    {{"SK6"}, 50, {"KEYS", "MESSAGE", "POWER", "REF", "AUX", "REMOTE"}},
    {{"SK6", "SK1"}, 51, {"", "", "", "", "", ""}},
    {{"SK6", "SK2"}, 52, {"USER", "COMP", "", "", "", ""}},
    {{"SK6", "SK3"}, 54, {"CPUSPEED", "", "", "", "", ""}},
    {{"SK6", "SK4"}, 53, {"REF", "", "", "", "", ""}},
    {{"SK6", "SK5"}, 55, {"MAIN", "CTRL", "", "", "", ""}},
    // The display-panel rack runs the LAN: its page, whose first two keys
    // carry the marks of back and forward, and whose fifth and sixth keys
    // name the selected setting.
    {{"SK6", "SK6"}, 56, {"\xD3", "\xD2", "APPLY", "", kAny, kAny}},
};

// A box or an entry over a screen, opened and closed by keys: the screen's
// own labels come back.
struct Box {
    const char* what;
    std::vector<std::string> road;  // from the main screen, ending with the box closed
    std::int16_t menu;
    Labels labels;
    int closesAfterMs = 0;  // a box that closes by itself, in the firmware's time
};

const std::vector<Box> kBoxes{
    {"number entry, ESC", {"5", "ESC"}, kMainScreen, kMainLabels},
    {"number entry, MHz", {"1", "0", "0", "SK2"}, kMainScreen, kMainLabels},
    {"bandwidth list, its time out", {"BW"}, kMainScreen, kMainLabels, 3'000},
    // The confirmations take YES on SK2 and NO on SK3, under their labels.
    {"reset confirmation, NO", {"SK4", "SK5", "SK2", "SK3"}, 30, {"PROTECT", "RESET", "", "", "", ""}},
    {"delete all ranges, NO",
     {"SK2", "SK5", "SK6", "SK2", "SK4", "SK3"},
     16,
     {"MAIN", "SORT", "DELETE", "DEL ALL", "", ""}},
    // DELETE stays active while its box is up; whichever key closes the
    // box, DELETE is idle again under it: no active mark in its label.
    {"memory delete, ALL", {"SK1", "SK6", "SK4", "SK4"}, 19, {"", "SQ F MEM", "ACTIVATE", "DELETE", "", ""}},
    {"memory delete, CURRENT", {"SK1", "SK6", "SK4", "SK5"}, 19, {"", "SQ F MEM", "ACTIVATE", "DELETE", "", ""}},
    {"memory delete, ESCAPE", {"SK1", "SK6", "SK4", "SK6"}, 19, {"", "SQ F MEM", "ACTIVATE", "DELETE", "", ""}},
    {"memory delete, ESC", {"SK1", "SK6", "SK4", "ESC"}, 19, {"", "SQ F MEM", "ACTIVATE", "DELETE", "", ""}},
    {"number entry on a settings page, ESC", {"SK4", "SK4", "5", "ESC"}, 28, {"SPEAKER", "TONE", "", "", "", ""}},
};

// A box left up while the receiver changes the screen under it: the box
// goes with its screen, the new screen shows its own labels and a key acts
// as its label says.
struct ScreenChange {
    const char* what;
    const char* setUp;              // over SCPI before the road ("": nothing)
    std::int16_t setUpShown;        // a count the set-up makes non-zero on the panel (kNone: none)
    std::vector<std::string> road;  // from the main screen, ending with the box up
    const char* box;                // a text the box shows while it is up
    const char* command;
    std::int16_t menu;
    Labels labels;
    std::string key;
    std::int16_t menuAfterKey;
};

const Labels kFrequencyScanLabels{"MAIN", "RUN -", "RUN +", "STOP", "SUPP", "CONFIG"};

const std::vector<ScreenChange> kScreenChanges{
    {"memory delete", "", kernel::kNone, {"SK1", "SK6", "SK4"}, "ESCAPE", "FREQ:MODE SWE", 14, kFrequencyScanLabels, "SK6", 15},
    {"reset confirmation", "", kernel::kNone, {"SK4", "SK5", "SK2"}, "YES", "FREQ:MODE SWE", 14, kFrequencyScanLabels, "SK6", 15},
    {"password entry", "", kernel::kNone, {"SK4", "SK5", "SK1", "SK1"}, "NEW PASSWORD:", "FREQ:MODE SWE", 14, kFrequencyScanLabels, "SK6", 15},
    // F-RANGES, and DEL ALL on its page, stand only while the panel knows of a
    // suppressed range; the count reaches it with the display's refresh.
    {"delete all ranges", "TRAC SSTART,99.9 MHz;:TRAC SSTOP,100.1 MHz", PAR_SUPPRESS_COUNT, {"SK2", "SK6", "SK2", "SK4"},
     "YES",
     "FREQ:MODE CW", kMainScreen, kMainLabels, "SK4", 25},
};

// The labels read against those expected, kAny matching any.
std::vector<std::string> labelFaults(const std::string& where, const Labels& expected, const Labels& read) {
    std::vector<std::string> faults;
    for (std::size_t key = 0; key < expected.size(); ++key) {
        if (expected[key] != kAny && expected[key] != read[key]) {
            faults.push_back(where + " SK" + std::to_string(key + 1) + ": \"" + read[key] + "\", not \"" +
                             expected[key] + "\"");
        }
    }
    return faults;
}

class FrontPanelWalk : public DisplayPanelTest {
protected:
    FrontPanelWalk() : DisplayPanelTest("front_panel_walk") {}

    Labels labels() { return picture().softkeyLabels(); }
    // The keys one by one, as a person presses them: each waits for the
    // panel to settle after the one before.
    void walk(const std::vector<std::string>& road) {
        for (const std::string& key : road) type({key});
    }
    // The picture is redrawn at most four times a second and a page may
    // build its keys after it came up: the labels are read again until they
    // are those expected, for test_support::kPatience at most.
    std::vector<std::string> labelFaultsShown(const std::string& where, const Labels& expected) {
        std::vector<std::string> faults;
        test_support::eventually(
            [&] {
                faults = labelFaults(where, expected, labels());
                return faults.empty();
            },
            std::chrono::milliseconds(100));
        return faults;
    }
    // Whether the picture shows `text` within test_support::kPatience.
    bool showsWithin(const std::string& text) {
        return test_support::eventually(
            [&] { return picture().shows(text, 0, modules::kLcdFrameWidth - 1, 0, modules::kLcdFrameHeight - 1); },
            std::chrono::milliseconds(100));
    }
    bool backToMainScreen(TcpClient& client) {
        client.send("FREQ:MODE CW\n");
        for (int escape = 0; escape < 6 && currentMenu() != kMainScreen; ++escape) type({"ESC"});
        return awaitMenu(kMainScreen);
    }
};

TEST_F(FrontPanelWalk, EveryScreenShowsTheLabelsOfItsOwnKeys) {
    std::vector<std::string> faults;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        for (const Visit& visit : kVisits) {
            const std::string where = "menu " + std::to_string(visit.menu);
            walk(visit.road);
            if (!awaitMenu(visit.menu)) faults.push_back(where + " not reached, menu " + std::to_string(currentMenu()));
            const std::vector<std::string> found = labelFaultsShown(where, visit.labels);
            faults.insert(faults.end(), found.begin(), found.end());
            if (!backToMainScreen(client)) faults.push_back(where + ": no way back");
        }
        for (const Box& box : kBoxes) {
            walk(box.road);
            if (box.closesAfterMs > 0) runner.inFirmware([&] { ose::delay(static_cast<std::uint32_t>(box.closesAfterMs)); });
            if (!awaitMenu(box.menu)) faults.push_back(std::string(box.what) + ": menu " + std::to_string(currentMenu()));
            const std::vector<std::string> found = labelFaultsShown(box.what, box.labels);
            faults.insert(faults.end(), found.begin(), found.end());
            if (!backToMainScreen(client)) faults.push_back(std::string(box.what) + ": no way back");
        }
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
}

TEST_F(FrontPanelWalk, AScreenChangeUnderABoxTakesTheBoxDown) {
    std::vector<std::string> faults;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        for (const ScreenChange& change : kScreenChanges) {
            if (*change.setUp != '\0') {
                EXPECT_EQ(ask(client, std::string(change.setUp) + ";*OPC?"), "1\r\n");
                const std::int16_t shown = change.setUpShown;
                EXPECT_TRUE(shown == kernel::kNone ||
                            awaitPanel([shown] { return screens::readScreenParameter(shown, 0).value != 0; }));
            }
            walk(change.road);
            if (!showsWithin(change.box)) {
                faults.push_back(std::string(change.what) + ": no box, menu " + std::to_string(currentMenu()));
                backToMainScreen(client);
                continue;
            }
            client.send(std::string(change.command) + "\n");
            if (!awaitMenu(change.menu)) {
                faults.push_back(std::string(change.what) + ": menu " + std::to_string(currentMenu()));
            }
            const std::vector<std::string> found = labelFaultsShown(change.what, change.labels);
            faults.insert(faults.end(), found.begin(), found.end());
            walk({change.key});
            if (!awaitMenu(change.menuAfterKey)) {
                faults.push_back(std::string(change.what) + ": " + change.key + " led to menu " +
                                 std::to_string(currentMenu()));
            }
            if (!backToMainScreen(client)) faults.push_back(std::string(change.what) + ": no way back");
        }
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// A softkey without a label on a scan's set-up page leaves the page and
// acts on the scan screen beneath as the key in its place there: MAIN
// opens the main screen, CONFIG the set-up page again.
struct UnlabelledKey {
    const char* what;
    std::vector<std::string> road;  // from the main screen to the set-up page
    std::string key;
    std::int16_t menu;
    Labels labels;
};

const Labels kFrequencySetUpLabels{"", "", "", "", "", ""};
const Labels kMemoryPageLabels{"", "SQ F MEM", "ACTIVATE", "DELETE", "", ""};

const std::vector<UnlabelledKey> kUnlabelledKeys{
    {"F-SCAN set-up, MAIN", {"SK2", "SK6"}, "SK1", kMainScreen, kMainLabels},
    {"F-SCAN set-up, CONFIG", {"SK2", "SK6"}, "SK6", 15, kFrequencySetUpLabels},
    {"M-SCAN memory page, MAIN", {"SK1", "SK6"}, "SK1", kMainScreen, kMainLabels},
    {"M-SCAN memory page, CONFIG", {"SK1", "SK6"}, "SK6", 19, kMemoryPageLabels},
};

TEST_F(FrontPanelWalk, AnUnlabelledKeyOfAScanSetUpPageActsAsTheScanScreensKey) {
    std::vector<std::string> faults;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        const std::vector<kernel::Result> before = errors();
        for (const UnlabelledKey& unlabelled : kUnlabelledKeys) {
            walk(unlabelled.road);
            walk({unlabelled.key});
            if (!awaitMenu(unlabelled.menu)) {
                faults.push_back(std::string(unlabelled.what) + ": " + unlabelled.key + " led to menu " +
                                 std::to_string(currentMenu()));
            }
            const std::vector<std::string> found = labelFaultsShown(unlabelled.what, unlabelled.labels);
            faults.insert(faults.end(), found.begin(), found.end());
            if (!backToMainScreen(client)) faults.push_back(std::string(unlabelled.what) + ": no way back");
        }
        if (errors() != before) faults.push_back("system error " + std::to_string(errors().back()));
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// Every key of the panel, in a seeded order, on every screen the walk
// reaches: the firmware goes on serving, the panel takes the next key and
// no system error is raised.
TEST_F(FrontPanelWalk, EveryKeyOnEveryScreenLeavesThePanelServingWithoutASystemError) {
    std::vector<std::string> keys;
    for (const board::panel::KeyLegend& key : board::panel::keyLegends()) {
        if (key.name != "LOCAL") keys.emplace_back(key.name);
    }
    std::vector<std::string> faults;
    std::string identity;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        const std::vector<kernel::Result> before = errors();
        std::mt19937 shuffle(60);
        for (const Visit& visit : kVisits) {
            const std::string where = "menu " + std::to_string(visit.menu);
            type(visit.road);
            std::vector<std::string> order = keys;
            std::shuffle(order.begin(), order.end(), shuffle);
            if (!type(order)) faults.push_back(where + ": the keys were not taken");
            if (!backToMainScreen(client)) faults.push_back(where + ": no way back");
            if (errors() != before) {
                faults.push_back(where + ": system error " + std::to_string(errors().back()));
                break;
            }
        }
        identity = ask(client, "*IDN?");
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_NE(identity.find(','), std::string::npos) << identity;
}

}  // namespace front_panel_walk_test
}  // namespace programs::testing
