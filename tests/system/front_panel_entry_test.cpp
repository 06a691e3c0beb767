// Numbers typed at the front panel through its socket, as a person types
// them: the point, the sign and DEL act in the number entry, every
// frequency the receiver tunes can be typed to the hertz, and each typed
// number is read back over SCPI and on the display: the main screen's
// frequency line, or the entry window's number while it is up.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "modules/board/lcd_frame.h"
#include "screens/navigation/menu.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"
#include "tests/system/panel_picture.h"

namespace programs::testing {
namespace front_panel_entry_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kEntryWindow = 7;
constexpr int kWorkingFont = 0;  // the frequency line
constexpr int kEntryFont = 1;    // the number in the entry window

std::vector<std::string> keysOf(const std::string& sequence) {
    std::istringstream words(sequence);
    std::vector<std::string> keys;
    for (std::string key; words >> key;) keys.push_back(key);
    return keys;
}

struct TypedNumber {
    const char* keys;
    const char* query;
    const char* answer;  // to the query, without its end
    int font;            // of the text the display must show
    const char* shown;
};

// From the main screen tuned to 100 MHz with the squelch threshold at
// 10 dBuV. Sequences that leave the entry window up are read there.
const TypedNumber kTypedNumbers[] = {
    {"1 0 0 . 5 ENTER", "FREQ?", "100500000", kWorkingFont, "100.500 000 MHZ"},
    {"1 2 . 5 SK3", "FREQ?", "12500", kWorkingFont, "0.012 500 MHZ"},
    {". 5 ENTER", "FREQ?", "500000", kWorkingFont, "0.500 000 MHZ"},
    {"2 9 9 9 . 9 9 9 9 9 9 ENTER", "FREQ?", "2999999999", kWorkingFont, "2 999.999 999 MHZ"},
    {"1 2 3 SK4 ENTER", "FREQ?", "12000000", kWorkingFont, "12.000 000 MHZ"},
    // A second point moves the point to where it is typed: 10.5 becomes 105.
    {"1 0 . 5 . 2 ENTER", "FREQ?", "105200000", kWorkingFont, "105.200 000 MHZ"},
    {"5 SK1 SQU", "OUTP:SQU:THR?", "-5", kWorkingFont, "100.000 000 MHZ"},
    {"5 SK1 SK1 SQU", "OUTP:SQU:THR?", "5", kWorkingFont, "100.000 000 MHZ"},
    {"5 SK1 ESC", "FREQ?", "100000000", kWorkingFont, "100.000 000 MHZ"},
    {"5 SK1", "FREQ?", "100000000", kEntryFont, "-5"},
    {"1 2 3 SK4 SK4", "FREQ?", "100000000", kEntryFont, "1"},
    {". SK4 SK4 SK4 7", "FREQ?", "100000000", kEntryFont, "7"},
    {"1 2 . 5", "FREQ?", "100000000", kEntryFont, "12.5"},
    // A twelfth character is refused ("MAXIMUM LENGTH EXCEEDED!"); the
    // eleven stand.
    {"2 9 9 9 . 9 9 9 9 9 9 9", "FREQ?", "100000000", kEntryFont, "2999.999999"},
};

class FrontPanelEntryTest : public DisplayPanelTest {
protected:
    FrontPanelEntryTest() : DisplayPanelTest("front_panel_entry") {}

    PanelPicture picture(int font) {
        modules::LcdFramePicture frame{};
        runner.inFirmware([&] { frame = modules::SnapshotLcdFrame().picture; });
        return PanelPicture(frame, font);
    }
    // Text on the display; the entry's number is the whole of its field,
    // read without its text cursor at whichever row its glyphs stand.
    bool shows(int font, const std::string& text) {
        if (font == kEntryFont) {
            const PanelPicture entry = picture(font);
            for (int top = kEntryTop; top <= kEntryBottom; ++top) {
                std::string row = entry.readRow(kEntryLeft, kEntryRight, top);
                std::erase(row, '_');
                if (row == text) return true;
            }
            return false;
        }
        return picture(font).shows(text, 0, modules::kLcdFrameWidth - 1, 0, modules::kLcdFrameHeight - 1);
    }

    // The display follows the receiver a little later than SCPI answers.
    bool awaitShown(int font, const std::string& text) {
        return test_support::eventually([&] { return shows(font, text); }, std::chrono::milliseconds(50));
    }

    // ESC until the entry window is gone (a notice over it takes one).
    void leaveEntry() {
        constexpr std::uint32_t kTakenDown = 4;
        for (int escape = 0; escape < 3; ++escape) {
            std::uint32_t state = kTakenDown;
            runner.inFirmware([&] { state = screens::menu_constructionState(kEntryWindow); });
            if (state == kTakenDown) return;
            ASSERT_TRUE(type({"ESC"}));
        }
    }

    // The entry window's number field: window 16 at (0, 34), the field at
    // (40, 4) in it, 120 by 10.
    static constexpr int kEntryLeft = 40;
    static constexpr int kEntryRight = 159;
    static constexpr int kEntryTop = 36;
    static constexpr int kEntryBottom = 44;
};

std::string withoutEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

TEST_F(FrontPanelEntryTest, ATypedNumberGoesWhereItsLastKeySaysAndShows) {
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        std::vector<kernel::Result> before;
        runner.inFirmware([&] { before = storedErrors(); });
        for (const TypedNumber& typed : kTypedNumbers) {
            SCOPED_TRACE(typed.keys);
            ask(client, "FREQ 100 MHz;:OUTP:SQU:THR 10;*OPC?");
            ASSERT_TRUE(awaitMenu(kMainScreen));
            ASSERT_TRUE(type(keysOf(typed.keys)));
            EXPECT_TRUE(awaitShown(typed.font, typed.shown)) << "the display shows " << typed.shown;
            EXPECT_EQ(withoutEnd(ask(client, typed.query)), typed.answer);
            leaveEntry();
        }
        std::vector<kernel::Result> after;
        runner.inFirmware([&] { after = storedErrors(); });
        EXPECT_EQ(after, before) << "nothing reported";
    });
}

// ESCAPE is SK6's, and SK5's, under its label: on every screen a number
// can be typed over, either key drops the typed number and the screen
// stays, whatever the screen's own key does; while the entry stands its
// row of labels says so, ESCAPE against the window's edge next to SK6 and
// no label of the screen beside the window.
struct EntryOver {
    const char* screen;
    std::vector<std::string> road;  // from the main screen
    std::int16_t menu;
    const char* units;  // SK2's and SK3's labels
};

const std::vector<EntryOver> kEntriesOver{{"main", {}, kMainScreen, "[MHZ][KHZ]"},
                                          {"F-SCAN", {"SK2"}, 14, "[MHZ][KHZ]"},
                                          {"SETUP", {"SK6"}, 50, "[MHZ][KHZ]"},
                                          {"MEASURE", {"SK4", "SK3"}, 29, "[SEC][MSEC]"}};

TEST_F(FrontPanelEntryTest, TheKeysUnderEscapeDropTheTypedNumberAndTheScreenStays) {
    std::vector<std::string> seen;
    std::vector<std::string> wanted;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "FREQ 100 MHz;*OPC?");
        for (const EntryOver& over : kEntriesOver) {
            for (const std::string escape : {"SK5", "SK6"}) {
                const std::string what = std::string(over.screen) + ", " + escape;
                ASSERT_TRUE(type(over.road)) << what;
                ASSERT_TRUE(awaitMenu(over.menu)) << what;
                ASSERT_TRUE(type({"1", "2"})) << what;
                ASSERT_TRUE(awaitPanel([] { return screens::menu_constructionState(kEntryWindow) == 1; })) << what;
                std::string labels;
                for (const std::string& label : picture(kWorkingFont).softkeyLabels()) labels += "[" + label + "]";
                ASSERT_TRUE(type({escape})) << what;
                ASSERT_TRUE(awaitPanel([] { return screens::menu_constructionState(kEntryWindow) != 1; })) << what;
                seen.push_back(what + ": " + labels + ", then menu " + std::to_string(currentMenu()) + ", " +
                               withoutEnd(ask(client, "FREQ?")));
                wanted.push_back(what + ": [+/-]" + over.units + "[DEL][ESCAPE][], then menu " +
                                 std::to_string(over.menu) + ", 100000000");
                for (int key = 0; key < 4 && currentMenu() != kMainScreen; ++key) ASSERT_TRUE(type({"ESC"}));
                ASSERT_TRUE(awaitMenu(kMainScreen)) << what;
            }
        }
    });
    EXPECT_EQ(seen, wanted);
}

// A choice list's key while a typed number stands closes the entry, the
// number dropped (the list's window lies under the entry's), and opens its
// list, which it steps: the next digit starts a number of its own.
TEST_F(FrontPanelEntryTest, AListKeyClosesTheEntryAndOpensItsList) {
    struct ListKey {
        const char* key;
        const char* query;
    };
    const ListKey kListKeys[] = {{"BW", "BAND?"}, {"DEMOD", "DEM?"}, {"AFC", "FREQ:AFC?"}};
    std::vector<std::string> seen;
    std::vector<std::string> wanted;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        for (const ListKey& list : kListKeys) {
            ask(client, "FREQ 100 MHz;*OPC?");
            const std::string before = withoutEnd(ask(client, list.query));
            ASSERT_TRUE(type({"1", "2", list.key})) << list.key;
            const bool entryClosed =
                awaitPanel([] { return screens::menu_constructionState(kEntryWindow) != 1; });
            ASSERT_TRUE(awaitMenu(kMainScreen)) << list.key;
            const bool stepped = withoutEnd(ask(client, list.query)) != before;
            ASSERT_TRUE(type({"5", "ENTER"})) << list.key;
            leaveEntry();
            seen.push_back(std::string(list.key) + ": entry " + (entryClosed ? "closed" : "standing") + ", " +
                           (stepped ? "stepped" : "not stepped") + ", then " + withoutEnd(ask(client, "FREQ?")));
            wanted.push_back(std::string(list.key) + ": entry closed, stepped, then 5000000");
        }
    });
    EXPECT_EQ(seen, wanted);
}

}  // namespace front_panel_entry_test
}  // namespace programs::testing
