// FRONTEND2 on the simulated board: its control register, its path gains
// from the calibration records with their temperature term, and its test
// points.

#include <functional>

#include "analog_fixture.h"
#include "modules/analog/frontend2_module.h"

namespace modules::testing {
namespace frontend2_module_test {

// The blank at the end separates the name from the first record that start() appends; %d takes the
// variant.
const char* const kIdentity = "identity order 40410050 variant %d name \"FRONTEND2\" ";
const char* const kTestPoints =
    "record 18000 u16 2 text 12 \"+5V\"  u16 4 u32 1 i16 475 i16 525 end "
    "record 18000 u16 5 text 12 \"+12V\" u16 4 u32 1 i16 1140 i16 1260 end "
    "record 18010 i16 4000 i16 1000 i16 0 i16 0 end ";

class Frontend2Test : public AnalogModuleTest {
protected:
    // Channels 2 and 5 carry the only readings other than 0. The test points expect a sixteenth of
    // them: 8000 / 16 = 500 and 19200 / 16 = 1200, both inside the limits of kTestPoints.
    Frontend2Test() : AnalogModuleTest(board::AnalogModuleKind::frontend2, "frontend-2", "0 0 8000 0 0 19200 0 0") {}

    // Starts the module in a process and runs `then` in the same process.
    void start(const std::string& records, std::uint32_t variant = 0, const std::function<void()>& then = {}) {
        char identity[80];
        std::snprintf(identity, sizeof identity, kIdentity, variant);
        fitMemory(0x190, identity + records);
        give(frontend, "FRONTEND2", 0x190, &reader_, variant);
        inProcess([&] {
            frontend.Start();
            // The default `then` is empty, and calling an empty std::function would throw.
            if (then) then();
        });
    }

    std::int32_t gain(std::int32_t path) {
        // The preset makes an unwritten result visible: GetPathGain answers 0 even for a path that
        // does not exist, so the return value alone would not tell.
        std::int32_t out = -12345;
        EXPECT_EQ(frontend.GetPathGain(path, &out), 0);
        return out;
    }

    // The order of the records numbers the paths: the first one appended is path 0, the next path
    // 1.
    static std::string path(int gain, int coefficient, int reference) {
        return "record 18006 u16 0 i16 " + std::to_string(gain) + " i16 " + std::to_string(coefficient) + " i16 " +
               std::to_string(reference) + " u32 10700000 end ";
    }

    CFrontend2 frontend;
};

TEST_F(Frontend2Test, StartWritesTheControlRegisterAndWaitsForTheModule) {
    std::uint64_t took = 0;
    fitMemory(0x190, "identity order 40410050 variant 0 name \"FRONTEND2\"");
    give(frontend, "FRONTEND2", 0x190, &reader_);
    inProcess([&] {
        took = elapsedUs([&] { frontend.Start(); });
        EXPECT_EQ(writes(CFrontend2::kControl), (std::vector<Bytes>{{0x03, 0x01}}));
        frontend.SetTestSwitch(1);
        frontend.SetSwitch0(1);
        frontend.SetTestSwitch(0);
        frontend.SetSwitch0(0);
    });
    // Start takes half a second of the board's time, with up to 10 ms allowed on top.
    EXPECT_GE(took, 499'000u);
    EXPECT_LT(took, 510'000u);
    for (std::int32_t p = 0; p < 3; ++p) {
        for (const std::int32_t t : {-40, 25, 90}) {
            frontend.SetTemperature(t);
            EXPECT_EQ(gain(p), 0) << "no records: no gain, no drift";
        }
    }
    // Each setter writes the whole register and keeps the other switch's bit. The test switch is
    // bit 0x80 of the second byte; switch 0 is bit 0x01 the other way round, so setting it to 1
    // clears the bit: 0x81 becomes 0x80.
    EXPECT_EQ(writes(CFrontend2::kControl),
              (std::vector<Bytes>{{0x03, 0x01}, {0x03, 0x81}, {0x03, 0x80}, {0x03, 0x00}, {0x03, 0x01}}));
}

TEST_F(Frontend2Test, PathGainsFollowTheTemperature) {
    start(path(50, -200, 25) + path(80, 0, 25));
    struct Case {
        std::int32_t temperature;
        std::int32_t gain;
    };
    // The answers fit a drift of coefficient times degrees from the reference, in ten-thousandths:
    // 20 * -200 = -4000 changes nothing, 50 * -200 = -10000 takes one off, and -65 * -200 = 13000
    // adds one.
    for (const Case c : {Case{25, 50}, Case{45, 50}, Case{75, 49}, Case{-40, 51}}) {
        frontend.SetTemperature(c.temperature);
        EXPECT_EQ(gain(0), c.gain) << c.temperature;
    }
    // The loop left the temperature at -40 degrees, so both corrections are path 0's 51, while
    // path 1 with its coefficient of 0 stays at 80.
    std::int32_t out = 0;
    EXPECT_EQ(frontend.GetGainCorrection(&out, 2'000'000'000), 0);
    EXPECT_EQ(out, 51) << "the frequency does not count";
    EXPECT_EQ(frontend.GetLevelCorrection(&out), 0);
    EXPECT_EQ(out, 51);
    EXPECT_EQ(gain(1), 80);
    EXPECT_EQ(gain(7), -12345) << "no such path: nothing written";
}

TEST_F(Frontend2Test, ANegativeGainIsRelativeToPathZeroInVariantZero) {
    start(path(100, 0, 25) + path(-30, 0, 25));
    // 100 - 30 = 70: the second record's gain is added to the first's.
    EXPECT_EQ(gain(1), 70);
}

TEST_F(Frontend2Test, ANegativeGainStaysAsItIsInVariantOne) {
    start(path(100, 0, 25) + path(-30, 0, 25), 1);
    EXPECT_EQ(gain(1), -30);
}

// The module has three paths; a fourth record has no place.
TEST_F(Frontend2Test, AFourthPathRecordIsNotRead) {
    start(path(10, 0, 25) + path(20, 0, 25) + path(30, 0, 25) + path(40, 0, 25));
    EXPECT_EQ(gain(0), 10);
    // Path 2 keeps the third record's 30, so the surplus record does not overwrite the last path
    // either.
    EXPECT_EQ(gain(2), 30);
}

TEST_F(Frontend2Test, TheTestPointsPassWithTheModulesReadings) {
    start(kTestPoints, 0, [&] {
        ASSERT_EQ(frontend.testPointCount, 2);
        CTestPoint* culprit = nullptr;
        // A call checks one test point and answers 1 when it has completed the round, here on the
        // second call.
        EXPECT_EQ(frontend.CheckNextTestPoint(0x800, &culprit), 0);
        EXPECT_EQ(frontend.CheckNextTestPoint(0x800, &culprit), 1);
        EXPECT_EQ(frontend.TestPointOnChannel(2)->value, 500);
        EXPECT_EQ(frontend.TestPointOnChannel(5)->value, 1200);
        EXPECT_EQ(frontend.failed, 0);
        EXPECT_EQ(frontend.GetStatus(), (receiver::StatusRecord{}));
        // 16000 stands for 1000, below the lower limit of 1140. Two calls follow because the round
        // has two points and channel 5 is the second.
        devices_.adc().setChannel(5, 16000);
        frontend.CheckNextTestPoint(0x800, &culprit);
        frontend.CheckNextTestPoint(0x800, &culprit);
        EXPECT_EQ(culprit, frontend.TestPointOnChannel(5));
    });
    // The failure outlasts the process: the status is read from the module object after start()
    // has returned.
    EXPECT_EQ(frontend.GetStatus(), (receiver::StatusRecord{59, 44, 0}));
}

}  // namespace frontend2_module_test
}  // namespace modules::testing
