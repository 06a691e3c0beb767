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
#include <tuple>
#include <vector>

#include "data/screens/objects/field_definitions.h"
#include "receiver/device/device.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/fields/field.h"
#include "screens/fields/parameter_value.h"
#include "tests/support/patience.h"
#include "tests/system/display_panel_test.h"
#include "tests/system/in_receiver_loop.h"
#include "tests/system/panel_picture.h"
#include "tests/system/screen_reading_watch.h"

namespace programs::testing {
namespace screen_reading_test {

using net::testing::TcpClient;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kNumberEntry = 7;
constexpr std::int16_t kMeasuredValuesBody = 45;
constexpr std::int16_t kMeasuredValuesPage = 48;
constexpr std::int16_t kRemoteScreen = 59;
constexpr std::int16_t kNoValue = 0;
constexpr std::int16_t kMeasured = 2;

// As the receiver reports a measurement of the modulation: 50.0 % and
// 1.25 rad, in the state given.
void reportModulation(std::int16_t state) {
    InReceiverLoop::run([state] {
        receiver::CDevice& device = receiver::TheDevice();
        device.SetAmDepth(500, 0, nullptr);
        device.SetAmDepthStatus(state, 0, nullptr);
        device.SetPmDeviation(125, nullptr);
        device.SetPmDeviationStatus(state, nullptr);
    });
}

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

    // The modulation measured, and the panel told so (the display follows
    // the receiver's values a little later).
    bool reportModulationMeasured() {
        runner.inFirmware([] { reportModulation(kMeasured); });
        return awaitPanel([] {
            return screens::readScreenParameter(PAR_AM_DEPTH_STATUS, 0).value == kMeasured &&
                   screens::readScreenParameter(PAR_PM_DEVIATION_STATUS, 0).value == kMeasured;
        });
    }

    ScreenReadingWatch watch_{runner};
};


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
        ASSERT_TRUE(reportModulationMeasured());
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

// The tuning aid's offset as the receiver measures it, 100 MHz (the
// scene's carrier) less the tuned frequency: to the hertz on the main
// screen and the memory scan after its caption with the aid's mark under
// them, in the digital scan's level window (on
// its screen and its set-up page) to the 100 Hz; each with its unit, inside
// its field (the level window leaves out a decimal zero), and the screens
// read whole at each offset.
struct OffsetShown {
    std::string frequency;  // tuned, in MHz
    std::string toTheHertz;
    std::string toTheTenth;
};
const std::vector<OffsetShown> kOffsets{{"100.05", "-50.000 KHZ", "-50 KHZ"},
                                        {"100.015", "-15.000 KHZ", "-15 KHZ"},
                                        {"100.0099", "-9.900 KHZ", "-9.9 KHZ"},
                                        {"100", "0.000 KHZ", "0 KHZ"},
                                        {"99.985", "15.000 KHZ", "15 KHZ"},
                                        {"99.95", "50.000 KHZ", "50 KHZ"}};

enum class OffsetPlace : std::uint8_t { aidRow, levelWindow, none };
struct AidScreen {
    std::vector<std::string> road;  // from the main screen
    std::int16_t menu;
    OffsetPlace place;
    int left = 0, right = 0, top = 0;  // where the offset reads
};

// The digital scan's set-up page shows the level window without the
// offset: it reads whole at each offset too.
TEST_F(ScreenReading, TheTuningAidsOffsetReadsAtEveryOffset) {
    const std::vector<AidScreen> screens{{{}, kMainScreen, OffsetPlace::aidRow, 82, 125, 14},
                                         {{"SK1"}, 18, OffsetPlace::aidRow, 72, 115, 20},
                                         {{"SK3"}, 21, OffsetPlace::levelWindow, 201, 239, 32},
                                         {{"SK3", "SK6"}, 24, OffsetPlace::none}};
    std::vector<std::string> shown;
    std::vector<std::string> wanted;
    std::vector<std::string> found;
    runWithClient(runner, [&] {
        TcpClient client;
        startWatching(client);
        // DISPLAY, CONFIG, TUN-AID on.
        ASSERT_TRUE(type({"SK5", "SK6", "SK2", "ESC", "ESC"}));
        for (const AidScreen& screen : screens) {
            ASSERT_TRUE(type(screen.road));
            ASSERT_TRUE(awaitMenu(screen.menu));
            for (const OffsetShown& offset : kOffsets) {
                ask(client, "FREQ " + offset.frequency + " MHz;*OPC?");
                if (screen.place != OffsetPlace::none) {
                    const bool window = screen.place == OffsetPlace::levelWindow;
                    const std::string text = window ? offset.toTheTenth : offset.toTheHertz;
                    wanted.push_back(std::to_string(screen.menu) + ": " + text);
                    shown.push_back(std::to_string(screen.menu) + ": " +
                                    rowOnceShown(screen.left, screen.right, screen.top, text));
                }
                for (const std::string& fault : faults()) {
                    found.push_back(std::to_string(screen.menu) + " at " + offset.frequency + " MHz: " + fault);
                }
            }
            ASSERT_TRUE(type({"ESC", "ESC"}));
            ASSERT_TRUE(awaitMenu(kMainScreen));
        }
        stopWatching();
    });
    EXPECT_EQ(shown, wanted);
    EXPECT_EQ(found, std::vector<std::string>{});
}

// The manual gain's and the squelch's thresholds in the top strip, each
// beside the label of its own key, not against the next one's; and the
// antenna's name while it is edited, its cursor in no other value's row and
// no label of the page over the edit's keys.
TEST_F(ScreenReading, TheStripsThresholdsAndTheEditedAntennaNameReadWhole) {
    std::vector<std::string> strip;
    std::vector<std::string> antenna;
    runWithClient(runner, [&] {
        TcpClient client;
        startWatching(client);
        ask(client, "GCON:MODE FIX;:GCON 11;:OUTP:SQU ON;:OUTP:SQU:THR 86;*OPC?");
        for (int look = 0; look < 100 && !picture().shows("SQU 86", 73, 199, 0, 9); ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        strip = faults();
        ask(client, "GCON:MODE AGC;:OUTP:SQU OFF;*OPC?");
        // The edit's own keys (DEL, the cursor's) carry no labels, as no
        // softkey is left to carry them: what this screen must keep clear is
        // the row of the AUX output under the edited name, and the page's
        // labels off SK2, SK4 and SK5, which the edit takes.
        for (const std::string& fault : faultsOf({"SK4", "SK1", "ANT", "5", "7"}, 26)) {
            if (fault.find("field 172") != std::string::npos || fault.find("field 194") != std::string::npos ||
                fault.starts_with("the label ")) {
                antenna.push_back(fault);
            }
        }
        stopWatching();
    });
    EXPECT_EQ(strip, std::vector<std::string>{});
    EXPECT_EQ(antenna, std::vector<std::string>{});
}

// A value the receiver has not measured does not read as a measured zero:
// the measured bandwidth shows dashes where its digits stand, the
// modulation depth and the deviations nothing between caption and unit,
// whatever value the receiver keeps; once its state says measured, each
// shows its value, and when the state goes back, the value goes again.
// SCPI answers the same: no value (-9.9E37), then the values.
struct MeasuredValue {
    const char* name;
    std::vector<std::string> road;  // from the main screen
    std::int16_t menu;
    int left;
    int top;
    std::int16_t state;  // the parameter that holds it
    void (*report)(std::int32_t value, std::int16_t state);
    std::int32_t value;
    const char* notMeasured;
    const char* measured;
};

const std::vector<MeasuredValue> kMeasuredValues{
    {"bandwidth", {"SK5", "SK5", "SK3"}, kMeasuredValuesBody, 99, 39, PAR_MEASURED_BANDWIDTH_STATUS,
     [](std::int32_t value, std::int16_t state) {
         receiver::TheDevice().SetMeasuredBandwidth(value, nullptr);
         receiver::TheDevice().SetMeasuredBandwidthStatus(state, nullptr);
     },
     12500, "BANDW -.---", "BANDW 12.500 KHZ"},
    {"modulation depth", {"SK5", "SK5", "SK4"}, kMeasuredValuesBody, 120, 19, PAR_AM_DEPTH_STATUS,
     [](std::int32_t value, std::int16_t state) {
         receiver::TheDevice().SetAmDepth(static_cast<std::int16_t>(value), 0, nullptr);
         receiver::TheDevice().SetAmDepthStatus(state, 0, nullptr);
     },
     500, "MOD DEPTH %", "MOD DEPTH 50.0 %"},
    {"frequency deviation", {"SK5", "SK5", "SK4"}, kMeasuredValuesBody, 120, 26, PAR_FM_DEVIATION_STATUS,
     [](std::int32_t value, std::int16_t state) {
         receiver::TheDevice().SetFmDeviation(value, 0, nullptr);
         receiver::TheDevice().SetFmDeviationStatus(state, 0, nullptr);
     },
     75000, "FREQ DEV KHZ", "FREQ DEV 75.000 KHZ"},
    {"phase deviation", {"SK5", "SK5", "SK4"}, kMeasuredValuesBody, 120, 33, PAR_PM_DEVIATION_STATUS,
     [](std::int32_t value, std::int16_t state) {
         receiver::TheDevice().SetPmDeviation(value, nullptr);
         receiver::TheDevice().SetPmDeviationStatus(state, nullptr);
     },
     125, "PHASE DEV RAD", "PHASE DEV 1.25 RAD"},
};

TEST_F(ScreenReading, AValueShowsOnlyOnceTheReceiverHasMeasuredIt) {
    std::vector<std::string> rows;
    std::vector<std::string> answers;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "FUNC:CONC ON;:FUNC \"AM\",\"FM\",\"PM\",\"BAND\";:FUNC:OFF \"VOLT:AC\";*OPC?");
        answers.push_back(answerTo(client, "SENS:DATA?"));
        for (const MeasuredValue& shown : kMeasuredValues) {
            ASSERT_TRUE(type(shown.road)) << shown.name;
            ASSERT_TRUE(awaitMenu(shown.menu)) << shown.name;
            const auto report = [&](std::int16_t state) {
                runner.inFirmware([&] { InReceiverLoop::run([&] { shown.report(shown.value, state); }); });
                return awaitPanel([&] { return screens::readScreenParameter(shown.state, 0).value == state; });
            };
            ASSERT_TRUE(report(kNoValue)) << shown.name;
            rows.push_back(rowOnceShown(shown.left, 239, shown.top, shown.notMeasured));
            ASSERT_TRUE(report(kMeasured)) << shown.name;
            rows.push_back(rowOnceShown(shown.left, 239, shown.top, shown.measured));
            ASSERT_TRUE(report(kNoValue)) << shown.name;
            rows.push_back(rowOnceShown(shown.left, 239, shown.top, shown.notMeasured));
            ASSERT_TRUE(type({"ESC", "ESC"})) << shown.name;
            ASSERT_TRUE(awaitMenu(kMainScreen)) << shown.name;
        }
        runner.inFirmware([&] {
            InReceiverLoop::run([&] {
                for (const MeasuredValue& shown : kMeasuredValues) shown.report(shown.value, kMeasured);
            });
        });
        answers.push_back(answerTo(client, "SENS:DATA?"));
    });
    std::vector<std::string> wanted;
    for (const MeasuredValue& shown : kMeasuredValues) {
        wanted.insert(wanted.end(), {shown.notMeasured, shown.measured, shown.notMeasured});
    }
    EXPECT_EQ(rows, wanted);
    EXPECT_EQ(answers, (std::vector<std::string>{"-9.9E37, -9.9E37, -9.9E37, -9.9E37", "50.0, 75000, 1.25, 12500"}));
}

// Whether the memory scan's squelch comes from memory, in words on the
// memory page, as SQ F MEM switches it, also after a box over the page.
TEST_F(ScreenReading, TheMemoryPageSaysWhetherTheSquelchComesFromMemory) {
    std::vector<std::string> rows;
    runWithClient(runner, [&] {
        TcpClient client;
        startWatching(client);
        ASSERT_TRUE(type({"SK1", "SK6"}));
        ASSERT_TRUE(awaitMenu(19));
        rows.push_back(rowOnceShown(118, 190, 37, "SQ FROM MEM: OFF"));
        ASSERT_TRUE(type({"SK2"}));
        rows.push_back(rowOnceShown(118, 190, 37, "SQ FROM MEM: ON"));
        // DELETE opens the memory delete box, ESCAPE closes it.
        ASSERT_TRUE(type({"SK4", "SK6"}));
        ASSERT_TRUE(awaitMenu(19));
        rows.push_back(rowOnceShown(118, 190, 37, "SQ FROM MEM: ON"));
        ASSERT_TRUE(type({"SK2"}));
        rows.push_back(rowOnceShown(118, 190, 37, "SQ FROM MEM: OFF"));
        stopWatching();
    });
    EXPECT_EQ(rows, (std::vector<std::string>{"SQ FROM MEM: OFF", "SQ FROM MEM: ON", "SQ FROM MEM: ON",
                                              "SQ FROM MEM: OFF"}));
}

// The scans' times, each beside its own caption: the dwell on a signal
// (SWE:DWEL, MSC:DWEL) after T_DWELL, the time the scan waits once the
// signal has gone (SWE:HOLD:TIME, MSC:HOLD:TIME) after T_NOSIG, OFF while
// the scan does not stop on a signal and so never waits for it to go.
struct ScanTimesRow {
    std::vector<std::string> road;  // from the main screen
    std::int16_t menu;
    int left;
    int right;
    int top;
    const char* waiting;    // the scan stops on a signal
    const char* notWaiting;  // it does not
};

const std::vector<ScanTimesRow> kScanTimesRows{
    {{"SK2"}, 14, 118, 176, 44, "T_DWELL: 5.0 S", "T_DWELL: 5.0 S"},
    {{"SK2", "SK6"}, 15, 140, 239, 12, "T_DWELL: 5.0 S", "T_DWELL: 5.0 S"},
    {{"SK2", "SK6"}, 15, 140, 239, 19, "T_NOSIG: 2.5 S", "T_NOSIG: OFF"},
    {{"SK1"}, 18, 28, 146, 44, "T_DWELL: 4.0 S T_NOSIG: 1.5 S", "T_DWELL: 4.0 S T_NOSIG: OFF"},
    // The memory page's first setting, the dwell, stands selected.
    {{"SK1", "SK6"}, 19, 88, 146, 44, "T_NOSIG: 1.5 S", "T_NOSIG: OFF"},
};

TEST_F(ScreenReading, TheScansTimesStandBesideTheirOwnCaptions) {
    std::vector<std::string> rows;
    std::vector<std::string> wanted;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ask(client, "SWE:DWEL 5;:SWE:HOLD:TIME 2.5;:MSC:DWEL 4;:MSC:HOLD:TIME 1.5;*OPC?");
        for (const bool waits : {true, false}) {
            const std::string control = waits ? "CONT" : "CONT:OFF";
            ask(client, "SWE:" + control + " \"STOP:SIGN\";:MSC:" + control + " \"STOP:SIGN\";*OPC?");
            for (const ScanTimesRow& row : kScanTimesRows) {
                ASSERT_TRUE(type(row.road));
                ASSERT_TRUE(awaitMenu(row.menu));
                const std::string text = waits ? row.waiting : row.notWaiting;
                wanted.push_back(std::to_string(row.menu) + ": " + text);
                rows.push_back(std::to_string(row.menu) + ": " + rowOnceShown(row.left, row.right, row.top, text));
                ASSERT_TRUE(type({"ESC", "ESC"}));
                ASSERT_TRUE(awaitMenu(kMainScreen));
            }
        }
    });
    EXPECT_EQ(rows, wanted);
}

// The digital scan's status window over the graph's right end: the
// marker's frequency while the scan stands, the trace mode while it runs
// (MAX or CLRWRITE, as its keys name them), the display range while it runs
// on the difference graph; each there at once, though none of them changes
// while it stands. The set-up page names the trace mode in the same words.
TEST_F(ScreenReading, TheDigitalScansStatusWindowSaysWhatTheScanDoes) {
    constexpr std::int16_t kDigitalScan = 21;
    constexpr std::int16_t kDigitalScanSetUp = 24;
    const auto statusWindow = [&](const std::string& text) { return rowOnceShown(134, 196, 1, text); };
    std::vector<std::string> rows;
    runWithClient(runner, [&] {
        TcpClient client;
        reachMainScreen(client);
        ASSERT_TRUE(type({"SK3"}));
        ASSERT_TRUE(awaitMenu(kDigitalScan));
        rows.push_back(statusWindow("100.000 MHZ"));
        ASSERT_TRUE(type({"SK2"}));  // RUN
        rows.push_back(statusWindow("MAX"));
        ASSERT_TRUE(type({"SK3"}));  // DIFF
        rows.push_back(statusWindow("80"));
        ASSERT_TRUE(type({"SK3"}));  // NORM
        rows.push_back(statusWindow("MAX"));
        ask(client, "CALC:DSC:AVER:TYPE OFF;*OPC?");
        rows.push_back(statusWindow("CLRWRITE"));
        ASSERT_TRUE(type({"SK2"}));  // STOP
        rows.push_back(statusWindow("100.000 MHZ"));
        ASSERT_TRUE(type({"SK6"}));
        ASSERT_TRUE(awaitMenu(kDigitalScanSetUp));
        rows.push_back(rowOnceShown(28, 100, 39, "MODE: CLRWRITE"));
        ASSERT_TRUE(type({"SK4"}));  // MAX
        rows.push_back(rowOnceShown(28, 100, 39, "MODE: MAX"));
    });
    EXPECT_EQ(rows, (std::vector<std::string>{"100.000 MHZ", "MAX", "80", "MAX", "CLRWRITE", "100.000 MHZ",
                                              "MODE: CLRWRITE", "MODE: MAX"}));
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
// The frequency scan's step back at the row's end, across the side of the
// number entry's window.
void stepAcrossTheEntrysSide(screens::FieldDefinitionTable& t) { t[94].x = 160; }
// The IF panorama's range with the unit of a level beside it.
void rangeInTheUnitOfALevel(screens::FieldDefinitionTable& t) { t[314].textBase = 485; }
// The digital scan's graph labelled with its reference level at its top.
void scaleTopAtTheReferenceLevel(screens::FieldDefinitionTable& t) {
    t[142].primaryParameter = 93;
    t[142].elementIndex = 0;
}

// The top strip's bandwidth under the side of the bandwidth list.
void bandwidthUnderTheListsSide(screens::FieldDefinitionTable& t) { t[27].x = 40; }
// The memory page's demodulation half over the memory delete box's top.
void rowAcrossTheBoxsTop(screens::FieldDefinitionTable& t) { t[126].y = 26; }
// The set-up screen's CPU speed back at the end of its column, next to the
// reference's caption.
void cpuSpeedNextToTheReference(screens::FieldDefinitionTable& t) {
    t[325].x = 76;
    t[325].width = 28;
}
// The frequency scan's start caption left of the status window, its value
// right of it, the mode name between them (the stop in the start's row).
void rangeStartAcrossTheStatusWindow(screens::FieldDefinitionTable& t) {
    t[92].y = t[91].y;
    for (const std::size_t field : {133, 91}) {
        t[field].y = 20;
        t[field].height = 7;
        t[field].textYOffset = 6;
    }
    t[133].x = 84;
    t[91].x = 196;
    t[91].width = 43;
}
// The reference page's value back in the status window's rows, its mode
// name right after it.
void referenceInTheStatusWindowsRows(screens::FieldDefinitionTable& t) { t[339].y = 19; }
// The power page's CPU speed at the right edge, far from its caption.
void cpuSpeedAtTheRightEdge(screens::FieldDefinitionTable& t) { t[340].x = 219; }
// The measure page's mode after the tuning aid's offset, which then stands
// between the mode and the aid's caption.
void modeAfterTheTuningOffset(screens::FieldDefinitionTable& t) {
    t[191].x = 118;
    t[191].y = 20;
}
// The level bars page's level without its caption; the antenna page's
// level without its own, over the level bar.
constexpr std::int16_t kBlankText = 169;
void levelBarsPageLevelWithoutItsCaption(screens::FieldDefinitionTable& t) { t[275].textBase = kBlankText; }
void antennaLevelOverItsBar(screens::FieldDefinitionTable& t) {
    t[275].textBase = kBlankText;
    t[180].x = 100;
    t[180].y = 33;
}
// The left column's measure-time lamp across the attenuator list's bottom
// edge; the AFC's "ON" across the AFC list's top edge.
void measureTimeAcrossTheListsBottom(screens::FieldDefinitionTable& t) { t[37].y = 28; }
void afcAcrossTheListsTop(screens::FieldDefinitionTable& t) { t[24].y = 7; }
// The digital scan's level window without its caption.
void levelWithoutItsCaption(screens::FieldDefinitionTable& t) { t[270].textBase = 168; }
// The measure page's level caption at the end of its row, after the level
// and its unit.
void levelCaptionAtTheRowsEnd(screens::FieldDefinitionTable& t) { t[53].x = 200; }
// The measure page's level showing the squelch threshold in its place.
void thresholdInTheLevelsPlace(screens::FieldDefinitionTable& t) { t[49].primaryParameter = PAR_SQUELCH_THRESHOLD; }

const std::vector<Unreadable> kUnreadable{
    {"numbers without their unit", modulationWithoutUnits, {"SK5", "SK5", "SK4"}, kMeasuredValuesBody,
     {"field 263 \"50.0\" shows no unit (%)", "field 267 \"1.25\" shows no unit"}},
    {"a value far from its caption", modeAwayFromItsTime, {"SK4", "SK3"}, 29,
     {"field 191 \"CONTIN\" has no caption beside it"}},
    {"an internal flag", entryShowsItsFlag, {"1"}, kNumberEntry, {"field 20 \"0\" shows the front panel's own flag (screen parameter 240)"}},
    {"a label over another key", diagnosticsLabelOverTheThirdKey, {"SK4", "SK6"}, 37,
     {"the label \"DIAGN\" of softkey 70 stands over SK3, which starts nothing",
      "SK2 starts softkey 70 but no label stands over it"}},
    {"a word cut by a box's side", stepAcrossTheEntrysSide, {"SK2", "1"}, kNumberEntry,
     {"the box of menu 7 cuts field 94"}},
    {"a strip's word cut by a list's side", bandwidthUnderTheListsSide, {"BW"}, kMainScreen,
     {"the box of menu 9 cuts field 27 \"", "at its side"}},
    {"a row cut by a box's top edge", rowAcrossTheBoxsTop, {"SK1", "SK6", "SK4"}, 19,
     {"the box of menu 20 cuts field 126 \"FM\" at its top edge"}},
    {"a value nearer another caption", cpuSpeedNextToTheReference, {"SK6"}, 50,
     {"field 325 \"SLOW\" reads with \"REFERENCE:\" rather than its caption \"CPU SPEED:\""}},
    {"a word of another window between caption and value", rangeStartAcrossTheStatusWindow, {"SK2"}, 14,
     {"the caption \"F-START\" reads with \"SWEEP\""}},
    {"a word of another window after a value", referenceInTheStatusWindowsRows, {"SK6", "SK4"}, 53,
     {"field 339 \"EXTERNAL\" reads with \"CW\""}},
    {"a value beyond its caption's reach", cpuSpeedAtTheRightEdge, {"SK6", "SK3"}, 54,
     {"field 340 \"SLOW\" stands", "pixels from its caption \"CPU SPEED:\""}},
    {"a field of the receiver display inside a page", modeAfterTheTuningOffset,
     {"SK5", "SK6", "SK2", "ESC", "ESC", "SK4", "SK3"}, 29,
     {"of the receiver display stands between the caption \"TUNING\" and its value field 191"}},
    {"a level without its caption", levelBarsPageLevelWithoutItsCaption, {"SK5", "SK3", "SK6"}, 43,
     {"field 180 \"", "has no caption"}},
    {"a level over its own bar", antennaLevelOverItsBar, {"SK4", "SK1"}, 26,
     {"field 180 \"", "has no caption beside it"}},
    {"a left column word across a list's bottom edge", measureTimeAcrossTheListsBottom, {"ATT"}, kMainScreen,
     {"the box of menu 11 cuts field 37 \"MTIME\" at its bottom edge"}},
    {"a word a list's step brings across its top edge", afcAcrossTheListsTop, {"AFC"}, kMainScreen,
     {"the box of menu 12 cuts field 24 \"ON\" at its top edge"}},
    {"a lone value among a scale's numbers", levelWithoutItsCaption, {"SK3"}, 21,
     {"stands among the numbers of the scale of bar"}},
    {"a range in the unit of a level", rangeInTheUnitOfALevel, {"SK5", "SK2"}, 40, {"field 292 \"80\" shows \"dB"}},
    {"a scale labelled with another level", scaleTopAtTheReferenceLevel, {"SK3"}, 21,
     {"field 142 \"80\" labels the top of bar 19, which stands at 20"}},
    {"a caption heading no value", levelCaptionAtTheRowsEnd, {"SK4", "SK3"}, 29,
     {"the caption \"LEVEL\" of field 53 heads no value"}},
    {"a level bar without the level", thresholdInTheLevelsPlace, {"SK4", "SK3"}, 29,
     {"bar 5 stands without its reading (screen parameter 22) as a number"}},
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
        // The modulation measured, so that its values stand on their body.
        ASSERT_TRUE(reportModulationMeasured());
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
