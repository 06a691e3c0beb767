// The beep driver: each beep is one command to the front-panel controller.

#include "kernel/drivers/beep_driver.h"
#include "tests/kernel/frontpanel_fixture.h"

namespace kernel::testing {
namespace {

class BeepDriverTest : public FrontpanelTest {
protected:
    // Init comes before install, as the driver needs both before it takes a tone. A failing ASSERT
    // leaves just this helper, not the test that called it.
    static void startBeeper() {
        std::int16_t initWord = 0;
        ASSERT_EQ(beep_initDriver(kWholeModule, argumentOf(&initWord)), kDone);
        ASSERT_EQ(beep_installDriver(0, kNoArgument), kDone);
    }

    static Result beep(std::uint16_t tone) { return beep_outputDriver(0, argumentOf(&tone)); }

    // The codes of the frames the controller took after its configuration.
    std::vector<std::uint8_t> beepsHeard() const {
        // The configuration frame sent during start-up is left out, so the tests compare beep
        // commands alone.
        std::vector<std::uint8_t> codes;
        for (const auto& frame : port.controller.acceptedFrames()) {
            if (frame.code != FrontpanelRequestCode::configuration) codes.push_back(frame.code);
        }
        return codes;
    }
};

TEST_F(BeepDriverTest, TonesBecomeTheShortOrTheLongBeepCommand) {
    runFramework([&] {
        startConfigured();
        startBeeper();
        EXPECT_EQ(beep(0), kDone);
        EXPECT_EQ(beep(1), kDone);
        EXPECT_EQ(beep(4), kDone);
        // The refused tone 5 sends nothing, so four calls give three frames: 0xA2 for tones 0 and
        // 1, 0xA3 for tone 4.
        EXPECT_EQ(beep(5), BeepCode::badTone);
        ose::delay(30);
        EXPECT_EQ(beepsHeard(), (std::vector<std::uint8_t>{0xA2, 0xA2, 0xA3}));
    });
}

TEST_F(BeepDriverTest, OutctlChangesAToneAndRestoresTheDefaults) {
    runFramework([&] {
        startConfigured();
        startBeeper();
        // The new values turn tone 1 from the short command 0xA2 into the long one 0xA3. The later
        // call without an argument brings 0xA2 back.
        BeepToneChange longer{1, {2000, 10, 3}};
        EXPECT_EQ(beep_outctlDriver(0, argumentOf(&longer)), kDone);
        EXPECT_EQ(beep(1), kDone);
        EXPECT_EQ(beep_outctlDriver(0, kNoArgument), kDone);
        EXPECT_EQ(beep(1), kDone);
        BeepToneChange noTone{0, {}};
        EXPECT_EQ(beep_outctlDriver(0, argumentOf(&noTone)), BeepCode::badToneToChange);
        EXPECT_EQ(beep_outctlDriver(kWholeModule, kNoArgument), BeepCode::outctlInstance);
        ose::delay(30);
        EXPECT_EQ(beepsHeard(), (std::vector<std::uint8_t>{0xA3, 0xA2}));
    });
}

TEST_F(BeepDriverTest, RemoveOfAnUninstalledBeeperFailsInOutemptyAndIsReportedTwice) {
    runFramework([&] {
        std::int16_t initWord = 0;
        ASSERT_EQ(beep_initDriver(kWholeModule, argumentOf(&initWord)), kDone);
        // The driver is initialised but not installed. Remove runs Outempty first, and both store
        // the same code, each under its own label, so a single failure leaves two reports.
        EXPECT_EQ(beep_removeDriver(kWholeModule, kNoArgument), BeepCode::outemptyNotInstalled);
        EXPECT_EQ(reports(BeepCode::outemptyNotInstalled, "Beep - OutemptyDriver"), 1);
        EXPECT_EQ(reports(BeepCode::outemptyNotInstalled, "Beep - RemoveDriver"), 1);
        EXPECT_EQ(beep(1), BeepCode::outputNotInstalled);
        EXPECT_EQ(beep_tickDriver(0, kNoArgument), BeepCode::tickNotInstalled);
    });
}

}  // namespace
}  // namespace kernel::testing
