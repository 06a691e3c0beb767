// Signal scenes: reading the description, its errors, and the carriers'
// keying.

#include <gtest/gtest.h>

#include "platform/board/dsp/signal_scene.h"
#include "platform/board/rack/text_tokens.h"

namespace board {
namespace {

TEST(SignalSceneTest, ReadsNoiseSeedAndCarriersWithTheirUnits) {
    // Frequencies come out in hertz and percentages as fractions, whatever unit the text uses; a #
    // starts a comment that runs to the end of the line.
    const SignalScene scene = readScene(
        "noise -12.5 dBuV in 9 kHz   # the floor\n"
        "seed 42\n"
        "carrier 6.075 MHz level 48 dBuV bandwidth 9 kHz am 60 % tone 400 Hz\n"
        "carrier 2.4 GHz level 15 dBuV\n"
        "carrier 145.5 MHz level 32 dBuV fm 2.5 kHz\n"
        "carrier 7020 kHz level 28 dBuV cw keyed 120 ms 0.5 s\n"
        "carrier 1 kHz level 0 dBuV pm 1.5 rad\n");
    EXPECT_DOUBLE_EQ(scene.noiseDbuv, -12.5);
    EXPECT_DOUBLE_EQ(scene.noiseBandwidthHz, 9000);
    EXPECT_EQ(scene.seed, 42u);
    ASSERT_EQ(scene.carriers.size(), 5u);
    const Carrier& am = scene.carriers[0];
    EXPECT_DOUBLE_EQ(am.frequencyHz, 6'075'000);
    EXPECT_EQ(am.modulation, Modulation::am);
    EXPECT_DOUBLE_EQ(am.depth, 0.6);
    EXPECT_DOUBLE_EQ(am.toneHz, 400);
    EXPECT_DOUBLE_EQ(scene.carriers[1].frequencyHz, 2.4e9);
    EXPECT_EQ(scene.carriers[1].modulation, Modulation::none);
    // The deviation field is in hertz for fm and in radians for pm, as the last carrier shows.
    EXPECT_DOUBLE_EQ(scene.carriers[2].deviation, 2500);
    EXPECT_DOUBLE_EQ(scene.carriers[2].toneHz, 1000) << "1 kHz unless given";
    const Carrier& cw = scene.carriers[3];
    EXPECT_EQ(cw.modulation, Modulation::cw);
    // onAt takes microseconds. Keyed 120 ms on and 0.5 s off, the carrier repeats every 620 ms:
    // 120'000 is the first instant off and 620'000 the first instant on again.
    EXPECT_TRUE(cw.onAt(0));
    EXPECT_FALSE(cw.onAt(120'000));
    EXPECT_TRUE(cw.onAt(620'000));
    EXPECT_TRUE(scene.carriers[2].onAt(123'456'789)) << "not keyed";
    EXPECT_DOUBLE_EQ(scene.carriers[4].deviation, 1.5);
}

TEST(SignalSceneTest, ErrorsNameTheirLine) {
    // The faults in turn: a wrong level unit, noise without its bandwidth, a negative frequency, a
    // depth above 100 %, a level that is no number, an unknown keyword and a keying time of zero.
    const char* bad[] = {"carrier 100 MHz level 10 dBm\n", "noise -10 dBuV\n", "\ncarrier -1 MHz level 0 dBuV\n",
                         "carrier 1 MHz level 0 dBuV am 120 %\n", "carrier 1 MHz level x dBuV\n", "tone 1 kHz\n",
                         "carrier 1 MHz level 0 dBuV keyed 0 ms 1 ms\n"};
    for (const char* text : bad) EXPECT_THROW(readScene(text), DescriptionError) << text;
    try {
        readScene("noise -10 dBuV in 1 kHz\n\ncarrier 1 MHz level 0 dBuV qam\n");
        FAIL();
    } catch (const DescriptionError& error) {
        EXPECT_NE(std::string(error.what()).find('3'), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace board
