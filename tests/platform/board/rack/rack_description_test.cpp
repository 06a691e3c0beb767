// Rack descriptions and identification-memory images as text.

#include <gtest/gtest.h>

#include "platform/board/rack/id_image.h"
#include "platform/board/rack/rack_description.h"

namespace board {
namespace {

// The image, not the text, is compared after the round trip, so describeImage may word things
// differently as long as readImage builds the same bytes from it again. The records mix numbers of
// several widths, negative-capable fields and a fixed-length text to take each through both
// directions.
TEST(IdImageTest, TextAndImageMakeTheRoundTripAndCheckSound) {
    const std::string text =
        "identity order 40410020 variant 1 name \"FRONTEND 1\"\n"
        "record 18000 u16 3 text 12 \"+8V\" u16 4 u32 1 i16 7600 i16 8400 end\n"
        "record 18011 u8 5 end\n";
    const std::vector<std::uint8_t> image = idimage::readImage(text, 2048);
    const idimage::CheckReport report = idimage::checkImage(image);
    EXPECT_TRUE(report.sound);
    EXPECT_EQ(report.lines.back(), "end mark at 85");
    EXPECT_EQ(idimage::readImage(idimage::describeImage(image), 2048), image);
}

// readImage must accept these texts and build the damaged image without complaint, since finding
// the damage is the work of checkImage. Each text overrides one value or leaves out the end mark.
TEST(IdImageTest, TheCheckerNamesEachFault) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // The image is 8192 bytes here, so a total of 9000 lies beyond its end, while a record length
    // of 3000 fits the image but not the chain of records.
    for (const Case c : {Case{"identity type 1", "identity type 1 outside 2..99"},
                         Case{"identity checksum 5", "identity checksum wrong"},
                         Case{"identity record 5 u16 1 checksum 9 end", "record 5 checksum wrong"},
                         Case{"identity total 60 record 5 u32 1 u32 2 end no-end-mark", "no end mark before the total length"},
                         Case{"identity total 9000", "total length 9000 runs past the 8,192-byte image"},
                         Case{"identity record 5 length 3000 end", "record length 3000 runs past the chain's end"}}) {
        const idimage::CheckReport report = idimage::checkImage(idimage::readImage(c.text, 8192));
        EXPECT_FALSE(report.sound) << c.text;
        bool named = false;
        // The whole line has to match, with its indent and prefix, but it may stand anywhere in
        // the report, so further lines do not disturb the test.
        for (const std::string& line : report.lines) named = named || line == std::string("  fault: ") + c.fault;
        EXPECT_TRUE(named) << c.text;
    }
}

// An address such as 0x0D0 splits into bus 0 and address byte 0xD0. A module without a memory
// entry gets a 2048-byte image, and memory 2 gives 8192 bytes, even for a silent module.
TEST(RackDescriptionTest, ModulesAndDevicesAreRead) {
    const RackDescription rack = readRack(
        "module \"PROCESSOR\" at 0x0D0 identity order 40410500 end\n"
        "module \"REMOTE LAN\" at 0x0E0 memory 2 silent end\n"
        "led-port backup-battery 2500\n"
        "dc-converter version 2 5 channels 1 2 3 4 5 6 7 8 9 -10 battery 1 2 3 4 5 6 7 8 9 10 11 12 13 14 end\n"
        "byte-bus frontend-1 adc 1 2 3 4 5 6 7 0xBA40 end byte-bus if-panorama end\n");
    ASSERT_EQ(rack.modules.size(), 2u);
    EXPECT_EQ(rack.modules[0].bus, 0);
    EXPECT_EQ(rack.modules[0].addressByte, 0xD0);
    EXPECT_EQ(rack.modules[0].image.size(), 2048u);
    EXPECT_TRUE(rack.modules[1].silent);
    EXPECT_EQ(rack.modules[1].image.size(), 8192u);
    EXPECT_EQ(rack.modules[1].image[0], 0x02) << "an identity with type 2 by default";
    EXPECT_TRUE(rack.ledPort);
    EXPECT_EQ(rack.backupBatteryMillivolts, 2500u);
    ASSERT_TRUE(rack.dcConverter);
    // Checking the last of the ten channels and of the fourteen battery values shows that the
    // lists were read to their end and in order; -10 also shows that channels keep their sign.
    EXPECT_EQ(rack.dcConverter->channels[9], -10);
    EXPECT_EQ(rack.dcConverter->battery[13], 14);
    ASSERT_EQ(rack.analogModules.size(), 2u);
    EXPECT_EQ(rack.analogModules[0].kind, AnalogModuleKind::frontend1);
    EXPECT_EQ(rack.analogModules[0].adc[7], 0xBA40);
    EXPECT_EQ(rack.analogModules[1].kind, AnalogModuleKind::ifPanorama);
    EXPECT_EQ(rack.analogModules[1].adc[0], 0) << "readings default to 0";
}

// A module that names no window reads as -1, which cannot be confused with a window value such as
// 0x38.
TEST(RackDescriptionTest, AModuleNamesItsSignalProcessorsWindow) {
    const RackDescription rack = readRack("module \"A\" at 0x2D0 memory 1 signal-processor 0x38 end\n"
                                          "module \"B\" at 0x2F0 end\n");
    ASSERT_EQ(rack.modules.size(), 2u);
    EXPECT_EQ(rack.modules[0].processorWindow, 0x38);
    EXPECT_EQ(rack.modules[1].processorWindow, -1);
}

// Near misses of valid entries are among these: address 0x0D1 beside 0x0D0, window 0x39 beside
// 0x38, a name of 14 characters, a record without its end, and two converter channels instead of
// ten.
TEST(RackDescriptionTest, MistakesAreReportedWithTheirLine) {
    for (const char* text : {"module \"X\" at 0x0D1 end", "module \"X\" at 0x0D0 memory 6 end", "\n\nsparkles",
                             "module \"X\" at 0x0D0 identity name \"FOURTEEN CHARS\" end",
                             "module \"X\" at 0x0D0 record 1 bytes 0x01", "dc-converter channels 1 2",
                             "module \"X\" at 0x2D0 signal-processor 0x39 end",
                             "module \"X\" at 0x2D0 signal-processor 0x40 end",
                             "byte-bus frontend-3 end", "byte-bus preselector adc 1 2 end"}) {
        EXPECT_THROW(readRack(text), DescriptionError) << text;
    }
    try {
        readRack("\n\nsparkles");
    } catch (const DescriptionError& error) {
        EXPECT_STREQ(error.what(), "line 3: unknown statement sparkles");
    }
}

}  // namespace
}  // namespace board
