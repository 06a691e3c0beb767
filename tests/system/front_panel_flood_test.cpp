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
#include "screens/navigation/menu_state.h"
#include "input/editing/editor.h"
#include "kernel/machines/automaton.h"
#include "tests/system/display_panel_test.h"

namespace programs::testing {
namespace front_panel_flood_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kEntryWindow = 7;
constexpr int kFloodEvents = 10'000;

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

class FrontPanelFloodTest : public DisplayPanelTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    FrontPanelFloodTest() : DisplayPanelTest("front_panel_flood") {}

    void awaitMainScreen(TcpClient& client) {
        awaitMenu(1);
        client.send("FREQ:MODE SWE\n");
        awaitMenu(14);
        client.send("FREQ:MODE CW\n");
        awaitMenu(kMainScreen);
    }

    // After `flood`: the panel settles once ESC has climbed out of what the
    // flood left up, nothing new is in the error store, *IDN? answers as
    // before and a digit still opens the number entry.
    void floodAndCheck(const std::vector<std::string>& flood) {
        runWithClient(runner, [&] {
            TcpClient client;
            ASSERT_TRUE(runner.connectScpi(client));
            awaitMainScreen(client);
            const std::string identity = ask(client, "*IDN?");
            std::vector<kernel::Result> before;
            runner.inFirmware([&] { before = storedErrors(); });
            EXPECT_TRUE(type(flood)) << "the panel takes every key";
            EXPECT_TRUE(type(std::vector<std::string>(8, "ESC"))) << "and settles";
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
            EXPECT_TRUE(awaitMenu(kMainScreen));
            EXPECT_TRUE(type({"5"}));
            EXPECT_TRUE(awaitMenu(kEntryWindow)) << "the panel takes the next key";
            EXPECT_TRUE(type({"ESC"}));
        });
    }
};

TEST_P(FrontPanelFloodTest, AFloodOfKeysAndKnobStepsLeavesThePanelTakingKeysWithNothingReported) {
    floodAndCheck(floodLines(GetParam(), kFloodEvents));
}

TEST_P(FrontPanelFloodTest, AFloodOfRawTerminalKeysLeavesThePanelTakingKeysWithNothingReported) {
    floodAndCheck(rawFlood(GetParam(), kFloodEvents));
}

INSTANTIATE_TEST_SUITE_P(Seeds, FrontPanelFloodTest, ::testing::Values(1U, 2U));

}  // namespace front_panel_flood_test
}  // namespace programs::testing
