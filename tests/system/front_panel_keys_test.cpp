// Keys through the panel's socket where a person meets an edit: the antenna
// name typed and rolled in its field, keys while SCPI holds the panel
// remote, and a connection that drops while an entry is open. What the
// person sees is read from the display picture, what the receiver took over
// SCPI; no key may leave a system error behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/editing/editor.h"
#include "input/editing/editor_machine.h"
#include "input/editing/editor_state.h"
#include "kernel/machines/memory_list.h"
#include "modules/board/lcd_frame.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "screens/navigation/menu.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"
#include "tests/system/panel_picture.h"

namespace programs::testing {
namespace front_panel_keys_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kNumberEntry = 7;
constexpr std::int16_t kFrequencyScan = 14;
constexpr std::int16_t kFrequencyScanSetUp = 15;
constexpr std::int16_t kAntennaPage = 26;
constexpr std::int16_t kRemoteScreen = 59;

// Where the antenna page shows the antenna's name.
struct Area {
    int left;
    int right;
    int top;
    int bottom;
};
constexpr Area kNameArea{112, 193, 11, 19};
constexpr Area kWholeScreen{0, modules::kLcdFrameWidth - 1, 0, modules::kLcdFrameHeight - 1};

class FrontPanelKeys : public DisplayPanelTest {
protected:
    FrontPanelKeys() : DisplayPanelTest("front_panel_keys") {}

    // The picture is redrawn at most four times a second: the text is
    // looked for again until it shows, for test_support::kPatience at most.
    bool shows(const std::string& text, const Area& area) {
        return test_support::eventually(
            [&] { return picture().shows(text, area.left, area.right, area.top, area.bottom); },
            std::chrono::milliseconds(100));
    }
    std::vector<std::string> readArea(const Area& area) {
        return picture().readArea(area.left, area.right, area.top, area.bottom);
    }
};

// RX-CONF, ANT, then ANT again selects the antenna's name: it stays
// readable while it is edited, a digit is typed into it, knob 1 rolls the
// character at the cursor through the alphabet, ENTER keeps the name, which
// SCPI then lists, and it stays on the page once ANT moves on.
TEST_F(FrontPanelKeys, TheAntennaNameIsTypedAndRolledInItsFieldAndKept) {
    std::vector<std::string> whileTyped;
    bool typedShown = false;
    bool rolledShown = false;
    bool keptShown = false;
    std::string paths;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> after;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        before = errors();
        ASSERT_TRUE(type({"SK4", "SK1", "ANT"}));
        ASSERT_TRUE(awaitMenu(kAntennaPage));
        ASSERT_TRUE(type({"5", "7"}));
        typedShown = shows("57", kNameArea);
        whileTyped = readArea(kNameArea);
        ASSERT_TRUE(type({"knob 1 +1"}));
        ASSERT_TRUE(type({"knob 1 +1"}));
        rolledShown = shows("57B", kNameArea);
        ASSERT_TRUE(type({"ENTER"}));
        paths = answerTo(client, "ROUT:PATH:CAT?");
        ASSERT_TRUE(type({"ANT"}));
        keptShown = shows("57B", kNameArea);
        after = errors();
    });
    EXPECT_TRUE(typedShown) << "the typed digits in the name's field: " << ::testing::PrintToString(whileTyped);
    EXPECT_TRUE(rolledShown) << "the knob rolls a character after them";
    EXPECT_TRUE(keptShown) << "the name stays on the page once its edit ends";
    EXPECT_NE(paths.find("\"57B"), std::string::npos) << paths;
    EXPECT_EQ(after, before);
}

// Takes every free unit of the editors' record pool, one by one, as edits
// running at the same time would. Answers the units taken; run inside the
// firmware.
std::vector<std::uint16_t> holdEveryRecordUnit() {
    kernel::MemList& pool = input::editorModule().records.list;
    std::vector<std::uint16_t> taken;
    while (kernel::memlist_room(pool).freeUnits > 0) {
        std::uint16_t handle = 0;
        std::uint16_t units = 0;
        if (kernel::memlist_getMem(pool, 1, handle, units) != kernel::kDone) break;
        taken.push_back(handle);
    }
    return taken;
}

void giveBackRecordUnits(const std::vector<std::uint16_t>& handles) {
    for (const std::uint16_t handle : handles) kernel::memlist_freeMem(input::editorModule().records.list, handle);
}

// Takes every free unit of the editors' record pool and gives back those at
// even places: the units left free lie apart. Answers the units kept; run
// inside the firmware.
std::vector<std::uint16_t> holdRecordUnitsApart() {
    kernel::MemList& pool = input::editorModule().records.list;
    const std::vector<std::uint16_t> taken = holdEveryRecordUnit();
    std::vector<std::uint16_t> kept;
    for (const std::uint16_t handle : taken) {
        if ((pool.descriptors[handle].data - pool.dataArea) / pool.unitSize % 2 == 0) {
            kernel::memlist_freeMem(pool, handle);
        } else {
            kept.push_back(handle);
        }
    }
    return kept;
}

// Number sessions hold one unit each of the editors' five. With units held
// apart, as many units as the antenna name's edit needs are free but none
// side by side: ANT on the antenna page answers "STARTED FUNCTION NOT
// ALLOWED!", reports nothing and starts no edit. Once the units are back,
// the page comes up again with the name selected and a name is typed as
// ever.
TEST_F(FrontPanelKeys, AnAntennaNameEditWithoutRoomSideBySideIsRefusedWithANotice) {
    constexpr kernel::Instance kNameEditor = 34;
    bool refusalShown = false;
    std::uint16_t whileApart = 0;
    std::string paths;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> refused;
    std::vector<kernel::Result> after;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        before = errors();
        ASSERT_TRUE(type({"SK4", "SK1"}));
        ASSERT_TRUE(awaitMenu(kAntennaPage));
        std::vector<std::uint16_t> kept;
        runner.inFirmware([&] { kept = holdRecordUnitsApart(); });
        ASSERT_TRUE(type({"ANT"}));
        refusalShown = shows("STARTED FUNCTION NOT ALLOWED!", kWholeScreen);
        runner.inFirmware([&] {
            whileApart = input::editor_machineState(kNameEditor);
            refused = storedErrors();
            giveBackRecordUnits(kept);
        });
        // At a person's pace: the notice, the page and RX-CONF each take
        // one; one more is spare.
        for (int escape = 0; escape < 4; ++escape) ASSERT_TRUE(type({"ESC"}));
        ASSERT_TRUE(awaitMenu(kMainScreen));
        ASSERT_TRUE(type({"SK4", "SK1", "5", "7", "ENTER"}));
        paths = answerTo(client, "ROUT:PATH:CAT?");
        after = errors();
    });
    EXPECT_TRUE(refusalShown);
    EXPECT_NE(whileApart, input::EditorMachineState::editing);
    EXPECT_EQ(refused, before);
    EXPECT_NE(paths.find("\"57"), std::string::npos) << paths;
    EXPECT_EQ(after, before);
}

// With every unit of the editors' record pool held by edits running at the
// same time, an edit that starts has no room: a typed digit (the number
// entry), BW (the bandwidth list's editor) and the knob given back by LOCK
// each answer "STARTED FUNCTION NOT ALLOWED!", report nothing and leave no
// key held back; the number entry's window does not open. Once the units
// are back, FREQ gives the knob back, which tunes again, and a typed number
// is entered as ever.
TEST_F(FrontPanelKeys, EditsThatFindTheRecordPoolFullAreRefusedWithANotice) {
    struct Start {
        std::vector<std::string> before;  // with the pool as the panel holds it
        std::string key;                  // with every unit held
    };
    const std::vector<Start> starts{{{}, "1"}, {{}, "BW"}, {{"LOCK"}, "LOCK"}};
    std::vector<std::string> faults;
    std::string frequencyBefore;
    std::string tuned;
    std::string typed;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> after;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        before = errors();
        for (const Start& start : starts) {
            const std::string where = start.key + ": ";
            if (!type(start.before)) faults.push_back(where + "the keys before were not taken");
            std::vector<std::uint16_t> held;
            runner.inFirmware([&] { held = holdEveryRecordUnit(); });
            if (!type({start.key})) faults.push_back(where + "the key was not taken");
            if (!shows("STARTED FUNCTION NOT ALLOWED!", kWholeScreen)) faults.push_back(where + "no notice");
            if (currentMenu() == kNumberEntry) faults.push_back(where + "the number entry opened");
            if (errors() != before) faults.push_back(where + "a system error");
            // The notice, then whatever the key brought up, one ESC each.
            type({"ESC"});
            for (int escape = 0; escape < 3 && currentMenu() != kMainScreen; ++escape) type({"ESC"});
            if (!awaitMenu(kMainScreen)) faults.push_back(where + "not back on the main screen");
            runner.inFirmware([&] { giveBackRecordUnits(held); });
        }
        frequencyBefore = answerTo(client, "FREQ?");
        EXPECT_TRUE(type({"FREQ", "knob 1 +3"}));
        tuned = answerTo(client, "FREQ?");
        EXPECT_TRUE(type({"1", "0", "0", "ENTER"}));
        typed = answerTo(client, "FREQ?");
        after = errors();
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_NE(tuned, frequencyBefore) << "the knob tunes again";
    EXPECT_EQ(typed, "100000000");
    EXPECT_EQ(after, before);
}

// While SCPI holds the panel remote (the remote screen over the main
// screen), every key and knob step does nothing: the receiver keeps its
// settings, no notice or system error comes, and LOCAL hands the panel back
// to a main screen that takes the next key.
TEST_F(FrontPanelKeys, KeysWhileRemoteChangeNothingAndLocalHandsThePanelBack) {
    std::vector<std::string> keys;
    for (const board::panel::KeyLegend& key : board::panel::keyLegends()) {
        if (key.name != "LOCAL") keys.emplace_back(key.name);
    }
    keys.insert(keys.end(), {"knob 1 +5", "knob 2 -3", "hold STEPUP", "release", "1", "0", "ENTER"});
    std::string settingsBefore;
    std::string settingsAfter;
    std::int16_t menuWhileRemote = -6;
    std::int16_t menuAfterLocal = -6;
    bool answersAfterLocal = false;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> after;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        const std::string settings = "FREQ?;:FREQ:MODE?;:SENS:BAND?;:INP:ATT:STAT?";
        settingsBefore = answerTo(client, settings);
        before = errors();
        client.send("DISP:ENAB OFF\n");
        ASSERT_TRUE(awaitMenu(kRemoteScreen));
        ASSERT_TRUE(type(keys));
        menuWhileRemote = currentMenu();
        settingsAfter = answerTo(client, settings);
        ASSERT_TRUE(type({"LOCAL"}));
        awaitMenu(kMainScreen);
        menuAfterLocal = currentMenu();
        ASSERT_TRUE(type({"SK2"}));
        answersAfterLocal = awaitMenu(kFrequencyScan);
        after = errors();
    });
    EXPECT_EQ(menuWhileRemote, kRemoteScreen);
    EXPECT_EQ(settingsAfter, settingsBefore);
    EXPECT_EQ(menuAfterLocal, kMainScreen);
    EXPECT_TRUE(answersAfterLocal) << "SK2 after LOCAL brings up the F-SCAN screen";
    EXPECT_EQ(after, before);
}

// The connection drops while an entry is open (a number being typed, the
// antenna name being edited, a key held down): the entry waits as the
// person left it, and a new connection finds a panel that answers: ESC
// drops the entry, nothing typed before the drop is taken, and the next
// key acts.
struct Drop {
    const char* what;
    std::vector<std::string> before;  // from the main screen, then the connection drops
    std::int16_t menu;                // up while the connection is gone
    bool steps = false;               // a held STEP key tunes until the drop lets it go
};

const std::vector<Drop> kDrops{
    {"a typed number", {"1", "2", "3"}, kNumberEntry},
    {"a typed number, STEP UP held", {"4", "5", "hold STEPUP"}, kNumberEntry, true},
    {"the antenna name", {"SK4", "SK1", "ANT", "9", "knob 1 +1"}, kAntennaPage},
};

TEST_F(FrontPanelKeys, APanelLeftMidEditAnswersTheNextConnection) {
    std::vector<std::string> faults;
    std::vector<kernel::Result> before;
    std::vector<kernel::Result> after;
    std::string identity;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        const std::string paths = answerTo(client, "ROUT:PATH:CAT?");
        before = errors();
        for (const Drop& drop : kDrops) {
            const std::string where = std::string(drop.what) + ": ";
            const std::string frequency = answerTo(client, "FREQ?");
            if (!type(drop.before)) faults.push_back(where + "the keys before the drop were not taken");
            leavePanel();
            if (!awaitMenu(drop.menu)) faults.push_back(where + "menu " + std::to_string(currentMenu()));
            // The new connection: ESC drops the edit (and leaves the page).
            if (!type({"ESC"})) faults.push_back(where + "the new connection's ESC was not taken");
            for (int escape = 0; escape < 3 && currentMenu() != kMainScreen; ++escape) type({"ESC"});
            if (!awaitMenu(kMainScreen)) faults.push_back(where + "not back on the main screen");
            const std::string tuned = answerTo(client, "FREQ?");
            if (!drop.steps && tuned != frequency) faults.push_back(where + "the frequency changed");
            // A key held when the connection dropped is let go: it repeats
            // no more, for three repeat intervals of the firmware's clock.
            runner.inFirmware([] { ose::delay(300); });
            if (answerTo(client, "FREQ?") != tuned) faults.push_back(where + "the frequency still changes");
            const std::string pathsNow = answerTo(client, "ROUT:PATH:CAT?");
            if (pathsNow != paths) faults.push_back(where + "the antenna names changed: " + pathsNow);
            if (!type({"SK2"}) || !awaitMenu(kFrequencyScan)) faults.push_back(where + "SK2 does not act");
            client.send("FREQ:MODE CW\n");
            if (!awaitMenu(kMainScreen)) faults.push_back(where + "no way back");
        }
        identity = answerTo(client, "*IDN?");
        after = errors();
    });
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(after, before);
    EXPECT_EQ(std::count(identity.begin(), identity.end(), ','), 3) << identity;
}

// SK5 on the frequency scan's set-up page acts as the scan screen's key: it
// climbs to that screen and is played there. With the screen locked the
// receiver refuses the climb, the page stays and the key is dropped: played
// on the page again it would climb again, for ever, and the firmware would
// answer nothing more. Once the screen is unlocked, MAIN climbs and acts.
TEST_F(FrontPanelKeys, AKeyThatClimbsToALockedScreenIsDropped) {
    bool onSetUpPage = false;
    bool stayed = false;
    bool mainScreen = false;
    std::string identity;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "FREQ:MODE CW;:DISP:LOCK 2;:FREQ:MODE SWE;*OPC?");
        onSetUpPage = awaitMenu(kFrequencyScan) && type({"SK6"}) && awaitMenu(kFrequencyScanSetUp);
        stayed = type({"SK5"}) && awaitMenu(kFrequencyScanSetUp);
        identity = answerTo(client, "*IDN?");
        ask(client, "DISP:UNL 2;*OPC?");
        mainScreen = type({"SK1"}) && awaitMenu(kMainScreen);
    });
    EXPECT_TRUE(onSetUpPage);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(std::count(identity.begin(), identity.end(), ','), 3) << identity;
    EXPECT_TRUE(mainScreen);
}

}  // namespace front_panel_keys_test
}  // namespace programs::testing
