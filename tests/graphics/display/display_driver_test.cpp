// The display driver: the LCD controller as install leaves it, the states
// and refusals of its slots, rectangles copied and filled into the frame
// against the pixel-by-pixel model, and the colour RAM that output control
// sets from the background.

#include <algorithm>
#include <random>
#include <vector>

#include "modules/board/board_startup.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/graphics/raster/reference_raster.h"

namespace graphics::testing::display_driver {

using kernel::kDone;
using kernel::Result;

// Calls the driver's functions directly with hand-built requests, past the sheet and the windows,
// and looks at the results in the simulated board's registers and in the frame.
class DisplayDriverTest : public GraphicsTest {
protected:
    static Result output(const DisplayOutputRequest& request) { return dispvga4_outputDriver(0, kernel::argumentOf(&request)); }
    static Result control(const DisplayControlRequest& request) {
        return displcd_outctlDriver(0, kernel::argumentOf(&request));
    }

    // Every plane is set to none explicitly before plane 0 is filled in, so a test that names one
    // plane does not draw in the others. Coordinates are cast to unsigned 16 bits and must not be
    // negative.
    static DisplayOutputRequest request(int x, int y, int width, int height, DisplayPlaneRecord plane0) {
        DisplayOutputRequest request{0,
                                     static_cast<std::uint16_t>(x),
                                     static_cast<std::uint16_t>(y),
                                     static_cast<std::uint16_t>(width),
                                     static_cast<std::uint16_t>(height),
                                     {}};
        for (DisplayPlaneRecord& plane : request.planes) plane = {nullptr, 0, 0, PlaneOperation::none};
        request.planes[0] = plane0;
        return request;
    }

    static DisplayPlaneRecord fill(std::uint8_t operation) { return {nullptr, 0, 0, operation}; }

    std::uint32_t lcdRegister(std::uint32_t offset, unsigned width) {
        return simulatedBoard().internalRegisters().peek(offset, width);
    }
    // The entries are 16 bits wide, hence two bytes apart.
    std::uint32_t colourRam(unsigned entry) { return lcdRegister(LcdRegister::colourRam + 2 * entry, 16); }
};

TEST_F(DisplayDriverTest, InstallStartsTheLcdControllerOnTheFramePage) {
    // The fixture has the driver installed already, and a second install would be refused without
    // touching the registers.
    ASSERT_EQ(dispvga4_removeDriver(kWholeModule, kNoArgument), kDone);
    // The register is filled with set bits beforehand so that anything install leaves behind shows
    // up: 0xFFFFFFF5 must come out as 0x0000000D.
    simulatedBoard().internalRegisters().poke(LcdRegister::sdcr, 32, 0xFFFFFFF5);
    ASSERT_EQ(dispvga4_installDriver(0, kNoArgument), kDone);
    EXPECT_EQ(lcdRegister(LcdRegister::sdcr, 32), 0x0000000Du);
    EXPECT_EQ(lcdRegister(LcdRegister::lcfaa, 32), modules::LcdFramePage());
    EXPECT_EQ(lcdRegister(LcdRegister::lccr, 32), 0x00F00001u);
    EXPECT_EQ(lcdRegister(LcdRegister::lchcr, 32), 0x01E0F072u);
    EXPECT_EQ(lcdRegister(LcdRegister::lcvcr, 32), 0x00020000u);
    EXPECT_EQ(lcdRegister(LcdRegister::pdpar, 16), 0x1FFFu);
    // The XOR makes the entries descend from 0xFFF: entry 1 is 0xFFE and entry 15 is 0xFF0.
    for (unsigned entry = 0; entry < 16; ++entry) EXPECT_EQ(colourRam(entry), 0xFFFu ^ entry) << entry;
    const board::LcdController::Panel panel = simulatedBoard().lcdController().panel();
    EXPECT_TRUE(panel.enabled);
    EXPECT_EQ(panel.frameAddress, modules::LcdFramePage());
    EXPECT_TRUE(panel.lit(0));
    EXPECT_FALSE(panel.lit(1));
    DisplayInfo info{};
    ASSERT_EQ(dispvga4_getInfo(0, kernel::argumentOf(&info)), kernel::kHandedBack);
    EXPECT_EQ(info.installed, -1);
    EXPECT_EQ(info.width, 240);
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(info.frameAddress, 0x20000000u);
}

// The calls walk the driver through its states, so their order matters. While it is installed,
// installing the whole module is accepted and installing instance 0 is not; once it is removed,
// the same difference holds for Remove.
TEST_F(DisplayDriverTest, TheSlotsAnswerTheirStates) {
    DisplayParameters wide{241, 64, {}, 1, 0, 0, 0, 0};
    DisplayParameters oddMode{240, 64, {}, 2, 0, 0, 0, 0};
    const DisplayOutputRequest ones = request(0, 0, 8, 1, fill(PlaneOperation::fillOnes));
    EXPECT_EQ(dispvga4_installDriver(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(dispvga4_installDriver(0, kNoArgument), DisplayCode::alreadyInstalled);
    EXPECT_EQ(dispvga4_installDriver(1, kNoArgument), DisplayCode::badInstance);
    EXPECT_EQ(dispvga4_installDriver(kWholeModule, kernel::argumentOf(&wide)), DisplayCode::badInstance);
    EXPECT_EQ(dispvga4_outputDriver(kWholeModule, kernel::argumentOf(&ones)), DisplayCode::badInstance);
    ASSERT_EQ(dispvga4_removeDriver(0, kNoArgument), kDone);
    EXPECT_EQ(output(ones), DisplayCode::notInstalled);
    EXPECT_EQ(dispvga4_removeDriver(0, kNoArgument), DisplayCode::notInstalled);
    EXPECT_EQ(dispvga4_removeDriver(kWholeModule, kNoArgument), kDone);
    // The driver is removed at this point, so these two refusals concern the parameters. A width
    // of 241 is one more than the panel has, and the second record differs from an acceptable size
    // only in its mode.
    EXPECT_EQ(dispvga4_installDriver(0, kernel::argumentOf(&wide)), DisplayCode::badRequest);
    EXPECT_EQ(dispvga4_installDriver(0, kernel::argumentOf(&oddMode)), DisplayCode::builtInRefused);
    EXPECT_EQ(displayDriverTable[2](0, kNoArgument), DisplayCode::noOperation);
    EXPECT_EQ(displayDriverTable[22](0, kNoArgument), DisplayCode::noOperation);
    EXPECT_EQ(storedLabels().back(), "Dispvga4 - Error");
    // The counting bytes show exactly what slot 4 writes: bytes 4 to 8 become zero, while the four
    // before and the three after keep their values.
    std::uint8_t record[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(displayDriverTable[4](0, kernel::argumentOf(record)), kernel::kHandedBack);
    EXPECT_EQ(std::vector<std::uint8_t>(record, record + 12),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 10, 11, 12}));
}

// Before its initialisation every reporting slot answers 11500; run in a
// process of its own, since the driver is initialised once per program.
TEST(DisplayDriverBeforeInit, AnswersNotInitialised) {
    // In this style the child process runs the test program anew instead of continuing from a
    // fork, so it starts with a driver that no earlier test has initialised.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code. The comparisons are joined with &&, so the first
    // slot with another answer ends the chain and gives 1.
    EXPECT_EXIT(
        {
            ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
            kernel::returns_init(kernel::kWholeModule, kernel::kNoArgument);
            DisplayOutputRequest none{};
            const bool refused = dispvga4_installDriver(kWholeModule, kNoArgument) == DisplayCode::notInitialised &&
                                 dispvga4_removeDriver(kWholeModule, kNoArgument) == DisplayCode::notInitialised &&
                                 dispvga4_outputDriver(0, kernel::argumentOf(&none)) == DisplayCode::notInitialised &&
                                 displcd_outctlDriver(0, kNoArgument) == DisplayCode::notInitialised;
            std::exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Random rectangles copied (straight and inverted, from any bit of a
// source row into any bit of the frame) and filled: the frame afterwards
// is the pixel-by-pixel model's, and no source byte past the rectangle's
// rows is read.
TEST_F(DisplayDriverTest, RectanglesMatchThePixelByPixelModel) {
    // The seed is fixed, so a failing rectangle comes up again on the next run.
    std::mt19937 random(5);
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    struct Placed {
        int x, width, bitOffset;
    };
    // These place the source and frame bits in chosen relations: the source further into its byte
    // than the frame (5 against 2), the reverse, a single pixel in the last bit of a byte, equal
    // positions, a full row, and the right edge with a source that starts in its second byte.
    std::vector<Placed> fixed{{2, 11, 5}, {5, 11, 2}, {7, 1, 0}, {3, 13, 3}, {0, 240, 0}, {233, 7, 9}};
    for (int i = 0; i < 400; ++i) {
        const int x = uniform(0, kPanelWidth - 1);
        const int width = uniform(1, kPanelWidth - x);
        // An offset of -1 means that it is drawn later, when the row length is known.
        fixed.push_back({x, width, -1});
    }
    for (const Placed& placed : fixed) {
        const int y = uniform(0, kPanelHeight - 1);
        const int height = uniform(1, kPanelHeight - y);
        // The smallest whole number of bytes that holds offset and width, plus up to two spare
        // ones. Offset 5 and width 11 need 16 bits, so 2 to 4 bytes.
        const int strideBytes = (std::max(placed.bitOffset, 0) + placed.width + 7) / 8 + uniform(0, 2);
        // The upper limit keeps offset + width within one row, so the last row never needs bytes
        // beyond the buffer.
        const int bitOffset = placed.bitOffset >= 0 ? placed.bitOffset : uniform(0, strideBytes * 8 - placed.width);
        // The buffer ends exactly with the last row, with no padding that would hide a read past
        // it from a memory checker.
        std::vector<std::uint8_t> source(static_cast<std::size_t>(strideBytes * height));
        for (std::uint8_t& byte : source) byte = static_cast<std::uint8_t>(random());
        const std::uint8_t operations[] = {PlaneOperation::copy, PlaneOperation::copyInverted,
                                           PlaneOperation::fillZeros, PlaneOperation::fillOnes};
        const std::uint8_t operation = operations[uniform(0, 3)];
        const bool copies = operation == PlaneOperation::copy || operation == PlaneOperation::copyInverted;
        // The model starts from the frame as the earlier rectangles left it, not from an empty
        // one. The comparison therefore also covers every pixel outside the new rectangle.
        modules::LcdFramePicture expected = modules::SnapshotLcdFrame().picture;
        if (copies) {
            reference::copyBitsPerPixel(expected.data(), modules::kLcdFrameBytesPerRow, placed.x, y, placed.width, height,
                                        source.data(), bitOffset, static_cast<std::size_t>(strideBytes),
                                        operation == PlaneOperation::copyInverted);
        } else {
            const std::uint8_t ones = operation == PlaneOperation::fillOnes ? 0xFF : 0x00;
            // A fill is modelled as a copy from one row of constant bytes. The stride of 0 makes
            // each line of the rectangle read that same row.
            const std::vector<std::uint8_t> filled(modules::kLcdFrameBytesPerRow, ones);
            reference::copyBitsPerPixel(expected.data(), modules::kLcdFrameBytesPerRow, placed.x, y, placed.width, height,
                                        filled.data(), 0, 0, false);
        }
        // The third field is the number of bits to skip from the end of one row to the start of
        // the next. With 2-byte rows and a width of 11 that is 16 - 11 = 5.
        const DisplayPlaneRecord plane{copies ? source.data() : nullptr, static_cast<std::int16_t>(bitOffset),
                                       static_cast<std::uint16_t>(strideBytes * 8 - placed.width), operation};
        // Assertions stop the test at the first difference, because each following picture builds
        // on this one.
        ASSERT_EQ(output(request(placed.x, y, placed.width, height, plane)), kDone);
        ASSERT_EQ(modules::SnapshotLcdFrame().picture, expected)
            << "x " << placed.x << " y " << y << " " << placed.width << " by " << height << " from bit " << bitOffset
            << ", operation " << int{operation};
    }
}

// A refused request, or one whose plane 0 is none, leaves the frame as it
// was: not one write reaches it.
TEST_F(DisplayDriverTest, RefusedRequestsLeaveTheFrameUnchanged) {
    const std::uint8_t source[8] = {};
    // Each request breaks one rule. The sums pass the panel by one, 1 + 240 = 241 and 1 + 64 = 65,
    // and the partial row is 5 bits wide with nothing skipped, so its rows do not fill whole
    // bytes.
    std::vector<std::pair<const char*, DisplayOutputRequest>> refused{
        {"x + width 241", request(1, 0, 240, 1, fill(PlaneOperation::fillOnes))},
        {"width 0", request(0, 0, 0, 1, fill(PlaneOperation::fillOnes))},
        {"y + height 65", request(0, 1, 8, 64, fill(PlaneOperation::fillOnes))},
        {"partial source rows", request(0, 0, 5, 1, {source, 0, 0, PlaneOperation::copy})},
        {"plane operation 7", request(0, 0, 8, 1, fill(7))},
        {"no plane at all", request(0, 0, 8, 1, fill(PlaneOperation::none))},
    };
    DisplayOutputRequest firstLayer4 = request(0, 0, 8, 1, fill(PlaneOperation::fillOnes));
    firstLayer4.firstLayer = 4;
    refused.push_back({"first layer 4", firstLayer4});
    // Plane 0 alone would be valid here. The driver has to check all planes before it draws, or
    // part of the request would already be in the frame when it is refused.
    DisplayOutputRequest badUpperPlane = request(0, 0, 8, 1, fill(PlaneOperation::fillOnes));
    badUpperPlane.planes[3].operation = 1;
    refused.push_back({"a bad operation in plane 3", badUpperPlane});
    const modules::LcdFrameSnapshot before = modules::SnapshotLcdFrame();
    for (const auto& [name, bad] : refused) EXPECT_EQ(output(bad), DisplayCode::badRequest) << name;
    // This request is accepted, unlike those above, but a fill in plane 1 does not reach the
    // frame.
    DisplayOutputRequest upperOnly = request(0, 0, 8, 1, fill(PlaneOperation::none));
    upperOnly.planes[1] = fill(PlaneOperation::fillOnes);
    EXPECT_EQ(output(upperOnly), kDone);
    const modules::LcdFrameSnapshot after = modules::SnapshotLcdFrame();
    // The write count also catches a write that stores the value already there, which comparing
    // pictures would miss.
    EXPECT_EQ(after.writes, before.writes);
    EXPECT_EQ(after.picture, before.picture);
}

struct BackgroundCase {
    ColourValue colour;
    bool bright;
};

TEST_F(DisplayDriverTest, TheBackgroundsBrightnessSetsTheColourRam) {
    // Neither one component nor the plain sum decides. Red 220 with green 200 adds up to 420 and
    // is bright, while red 255 with blue 255 adds up to 510 and is dark.
    const BackgroundCase cases[] = {
        {{255, 255, 255, 0}, true}, {{0, 0, 0, 0}, false},   {{220, 200, 0, 0}, true},
        {{200, 160, 0, 0}, false},  {{0, 255, 0, 0}, false}, {{255, 0, 255, 0}, false},
    };
    for (const BackgroundCase& c : cases) {
        // Layer 7 lies beyond the four planes, yet the request is accepted with kBackgroundBits.
        ASSERT_EQ(control({LayerOperation::keep, 7, 0, 0, 0, kSetColours, kBackgroundBits, &c.colour}), kDone);
        for (unsigned entry = 0; entry < 16; ++entry) {
            // A bright background makes the entries descend and a dark one makes them ascend:
            // entry 3 is 0xFFC or 0x003.
            EXPECT_EQ(colourRam(entry), c.bright ? 0xFFF - entry : entry) << int{c.colour.red} << " " << entry;
        }
        EXPECT_EQ(simulatedBoard().lcdController().panel().lit(1), !c.bright);
    }
}

// Layer requests: one switched on must not reach past the planes or into
// a lower layer's; one switched off or kept must not carry colours past
// the sixteen-entry store (colour c of layer L at 4 L + c). A refused
// request leaves the colour RAM as it was.
TEST_F(DisplayDriverTest, LayerRequestsStayWithinThePlanesAndTheColourStore) {
    // Sixteen colours are enough for the largest request accepted below, four bits on layer 0.
    const std::vector<ColourValue> colours(16, ColourValue{0, 0, 0, 0});
    const auto layer = [&](std::uint16_t operation, std::uint16_t number, std::uint16_t bits) {
        return control({operation, number, 0, 0, 0, kSetColours, bits, colours.data()});
    };
    const ColourValue white{255, 255, 255, 0};
    // A white background puts 0xFFF in entry 0. The layers below carry black, so the check after
    // the refusals would show a request that had changed the background.
    ASSERT_EQ(control({LayerOperation::keep, 0, 0, 0, 0, kSetColours, kBackgroundBits, &white}), kDone);
    // Two bits on layer 0 occupy planes 0 and 1, which the next request runs into.
    ASSERT_EQ(layer(LayerOperation::on, 0, 2), kDone);
    EXPECT_EQ(layer(LayerOperation::on, 1, 2), DisplayCode::badRequest);  // layer 0 reaches plane 1
    // Three bits from layer 2 would need planes 2, 3 and 4.
    EXPECT_EQ(layer(LayerOperation::on, 2, 3), DisplayCode::badRequest);  // past plane 3
    EXPECT_EQ(layer(LayerOperation::on, 2, LayerOperation::keep), DisplayCode::badRequest);
    EXPECT_EQ(layer(LayerOperation::off, 4, 1), DisplayCode::badRequest);
    EXPECT_EQ(layer(LayerOperation::keep, 4, LayerOperation::keep), DisplayCode::badRequest);
    // Three bits are eight colours, and from 4 * 3 = 12 they would end at 19, past entry 15.
    EXPECT_EQ(layer(LayerOperation::keep, 3, 3), DisplayCode::badRequest);  // colours up to 19
    // Five bits are 32 colours, and from 4 they would end at 35.
    EXPECT_EQ(layer(LayerOperation::off, 1, 5), DisplayCode::badRequest);
    EXPECT_EQ(control({LayerOperation::on, 0, 0, 0, 0, 9996, 1, colours.data()}), DisplayCode::badRequest);
    EXPECT_EQ(control({9999, 0, 0, 0, 0, kSetColours, 1, colours.data()}), DisplayCode::badRequest);
    EXPECT_EQ(displcd_outctlDriver(0, kNoArgument), DisplayCode::badRequest);
    EXPECT_EQ(colourRam(0), 0xFFFu);
    // The accepted requests end exactly at the last entry: 12 + 3, 8 + 7 and 0 + 15 each give 15.
    EXPECT_EQ(layer(LayerOperation::keep, 3, 2), kDone);  // colours up to 15
    EXPECT_EQ(layer(LayerOperation::off, 2, 3), kDone);
    EXPECT_EQ(layer(LayerOperation::off, 0, 4), kDone);
}

// A set frame bit shows the opposite of the background: colour set 0 has a
// white background (descending colour RAM), the inverted set 2 a black one.
TEST_F(DisplayDriverTest, TheColourSetDecidesThePolarityOfTheColourRam) {
    installSheetAndWindow0();
    EXPECT_EQ(colourRam(0), 0xFFFu);
    std::uint8_t inverted = 2;
    // Changing the set only selects other colours. The test then has the sheet pass on both its
    // colours and its background before it looks at the colour RAM.
    ASSERT_EQ(colour_changeSet(kWholeModule, kernel::argumentOf(&inverted)), kDone);
    ASSERT_EQ(sheet_updateColours(0, kNoArgument), kDone);
    ASSERT_EQ(sheet_updateBgColour(0, kNoArgument), kDone);
    EXPECT_EQ(colourRam(0), 0x000u);
    EXPECT_EQ(colourRam(15), 0x00Fu);
    EXPECT_TRUE(simulatedBoard().lcdController().panel().lit(1));
}

}  // namespace graphics::testing::display_driver
