// The front panel flooded through its socket: thousands of seeded random
// keys and knob steps, every legend of the panel, written as fast as the
// socket takes them, and the same as raw terminal keys. Afterwards the
// firmware runs, the panel takes the next key, the error store holds
// nothing new and *IDN? is intact.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/menu.h"
#include "screens/fields/field.h"
#include "tests/system/display_panel_test.h"

namespace programs::testing {
namespace front_panel_flood_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kEntryWindow = 7;

// Seeded random lines of the panel protocol: a key by its legend, or a
// knob turned by 1 to 31 steps either way.
std::vector<std::string> floodLines(std::uint32_t seed, int events) {
    std::mt19937 random(seed);
    const auto legends = board::panel::keyLegends();
    std::uniform_int_distribution<std::size_t> legend(0, legends.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> steps(1, 31);
    std::vector<std::string> lines;
    for (int event = 0; event < events; ++event) {
        if (percent(random) < 15) {
            const int count = steps(random);
            lines.push_back(std::string("knob ") + (percent(random) < 50 ? "1 " : "2 ") +
                            (percent(random) < 50 ? "-" : "+") + std::to_string(count));
        } else {
            lines.emplace_back(legends[legend(random)].name);
        }
    }
    return lines;
}

// The same number of keys as a terminal in raw mode sends them: the
// keypad, Enter, Esc, F1 to F6 in both of their forms, and the arrows that
// turn the knobs; Ctrl-D goes back to lines at the end.
std::vector<std::string> rawFlood(std::uint32_t seed, int events) {
    static const std::vector<std::string> keys{
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "\r", "\x1b\x1b",
        "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[[A", "\x1b[[E",
        "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> key(0, keys.size() - 1);
    std::string bytes;
    for (int event = 0; event < events; ++event) bytes += keys[key(random)];
    return {"raw", bytes, "\x04"};
}

class FrontPanelBurstTest : public DisplayPanelTest {
protected:
    FrontPanelBurstTest() : DisplayPanelTest("front_panel_flood") {}

    // Where the panel stands: the current menu, every menu built, whether
    // an order runs and how often the key input is held.
    // `keys` from the main screen: the panel settles once ESC has climbed
    // out of what they left up, nothing new is in the error store, *IDN?
    // answers as before and a digit still opens the number entry.
    void typeAndCheck(TcpClient& client, const std::vector<std::string>& keys, const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(runner.bringUpMainScreen(client));
        const std::string identity = ask(client, "*IDN?");
        std::vector<kernel::Result> before;
        runner.inFirmware([&] { before = storedErrors(); });
        EXPECT_TRUE(type(keys)) << "the panel takes every key; " << panelState();
        // ESC by ESC, each once the panel has settled: a notice that a key
        // raised discards the keys typed ahead of it.
        for (int escape = 0; escape < 8; ++escape) {
            EXPECT_TRUE(type({"ESC"}) && awaitPanel([] { return true; })) << "and settles; " << panelState();
        }
        // LOCAL among the keys may have locked the keyboard; LOCAL opens it.
        std::int16_t locked = 0;
        runner.inFirmware([&] { locked = screens::readScreenParameter(PAR_KEYBOARD_LOCK, 0).value; });
        if (locked != 0) {
            EXPECT_TRUE(type({"LOCAL"}));
        }
        std::vector<kernel::Result> after;
        runner.inFirmware([&] { after = storedErrors(); });
        EXPECT_EQ(after, before);
        EXPECT_EQ(ask(client, "*IDN?"), identity);
        client.send("FREQ:MODE CW\n");
        EXPECT_TRUE(awaitMenu(kMainScreen)) << panelState();
        EXPECT_TRUE(type({"5"}));
        EXPECT_TRUE(awaitMenu(kEntryWindow)) << "the panel takes the next key; " << panelState();
        EXPECT_TRUE(type({"ESC"}));
    }
};

struct Flood {
    std::uint32_t seed;
    int events;
};

class FrontPanelFloodTest : public FrontPanelBurstTest, public ::testing::WithParamInterface<Flood> {
protected:
    void floodAndCheck(const std::vector<std::string>& flood) {
        runWithClient(runner, [&] {
            TcpClient client;
            ASSERT_TRUE(runner.connectScpi(client));
            typeAndCheck(client, flood, "seed " + std::to_string(GetParam().seed));
        });
    }
};

TEST_P(FrontPanelFloodTest, AFloodOfKeysAndKnobStepsLeavesThePanelTakingKeysWithNothingReported) {
    floodAndCheck(floodLines(GetParam().seed, GetParam().events));
}

TEST_P(FrontPanelFloodTest, AFloodOfRawTerminalKeysLeavesThePanelTakingKeysWithNothingReported) {
    floodAndCheck(rawFlood(GetParam().seed, GetParam().events));
}

// Short key sequences that longer floods led to, each checked as a flood
// is, one after the other on the same panel.
struct Sequence {
    const char* what;
    std::vector<std::string> keys;  // from the main screen
};

const std::vector<Sequence> kSequences{
    {"a number ended with ENTER while the knob is locked and an antenna's name is selected",
     {"LOCK", "SK4", "SK1", "ANT", "5", "ENTER", "ESC", "ESC", "LOCK"}},
    {"a recall refused on a settings page, its notice discarding the keys typed ahead", {"SK4", "RCL"}},
    {"the sign of a full number entry, refused with a notice",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "SK1"}},
};

TEST_F(FrontPanelBurstTest, KeySequencesFoundByFloodsLeaveThePanelTakingKeysWithNothingReported) {
    runWithClient(runner, [&] {
        TcpClient client;
        ASSERT_TRUE(runner.connectScpi(client));
        for (const Sequence& sequence : kSequences) typeAndCheck(client, sequence.keys, sequence.what);
    });
}

// The fields online on the display, by number.
std::vector<std::int16_t> fieldsOnline() {
    constexpr std::int16_t kFieldInstances = 509;
    std::vector<std::int16_t> online;
    for (std::int16_t field = 0; field < kFieldInstances; ++field) {
        screens::ScreenInfo info{};
        if (screens::field_getScreenInfo(field, kernel::argumentOf(&info)) < 100 && info.screenState % 2 == 1) {
            online.push_back(field);
        }
    }
    return online;
}

// A burst of screen changes over SCPI, far faster than the screens can
// follow: the main screen comes back with every object it had (the
// attenuator's field among them) and nothing is reported.
TEST_F(FrontPanelBurstTest, AThousandModeChangesLeaveEveryObjectOfTheMainScreenStanding) {
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        std::vector<std::int16_t> before;
        std::vector<kernel::Result> errorsBefore;
        runner.inFirmware([&] {
            before = fieldsOnline();
            errorsBefore = storedErrors();
        });
        const char* const modes[] = {"SWE", "MSC", "DSC", "CW"};
        std::string burst;
        for (int change = 0; change < 1000; ++change) burst += std::string("FREQ:MODE ") + modes[change % 4] + "\n";
        client.send(burst);
        EXPECT_EQ(ask(client, "*OPC?"), "1\r\n");
        ASSERT_TRUE(awaitMenu(kMainScreen));
        std::vector<std::int16_t> after;
        std::vector<kernel::Result> errorsAfter;
        runner.inFirmware([&] {
            after = fieldsOnline();
            errorsAfter = storedErrors();
        });
        EXPECT_EQ(after, before);
        EXPECT_EQ(errorsAfter, errorsBefore);
    });
}

INSTANTIATE_TEST_SUITE_P(Seeds, FrontPanelFloodTest,
                         ::testing::Values(Flood{1, 1000}, Flood{2, 1000}, Flood{3, 1000}));
// Floods of 10,000 keys take about a minute each under the sanitizers:
// scripts/panel-soak.sh runs them.
INSTANTIATE_TEST_SUITE_P(DISABLED_LongSeeds, FrontPanelFloodTest,
                         ::testing::Values(Flood{1, 10'000}, Flood{2, 10'000}));

}  // namespace front_panel_flood_test
}  // namespace programs::testing
