/*
 * Tests the image module: the sizes of the twenty built-in images, access to planes and pixels,
 * installing and removing, and the decoding of a packed plane. The module works on a table of
 * definitions that can be exchanged, so the packed tests put in a small table of their own. A new
 * table takes effect through init and install, in that order.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "graphics/text/image.h"
#include "kernel/core/error_store.h"
#include "platform/byteorder/byte_order.h"
#include "platform/ose/ose_host.h"
#include "tests/kernel/error_store_reading.h"

namespace graphics::testing {
namespace image_test {

using kernel::argumentOf;
using kernel::kDone;
using kernel::kHandedBack;
using kernel::kNoArgument;
using kernel::kWholeModule;

class ImageTest : public ::testing::Test, protected kernel::testing::ErrorStoreReading {
protected:
    void SetUp() override {
        ASSERT_EQ(kernel::returns_init(kWholeModule, kNoArgument), kDone);
        startWith(image_builtInDefinitions());
    }
    // The packed tests pass a span over a table that lives in the test body and is gone by now, so
    // the built-in table is put back.
    void TearDown() override { image_useDefinitions(image_builtInDefinitions()); }

    static void startWith(std::span<const ImageDefinition> images) {
        image_useDefinitions(images);
        ASSERT_EQ(image_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(image_install(kWholeModule, kNoArgument), kDone);
    }

    // Pixel (x, y), or the code that refused it.
    static int pixel(kernel::Instance image, int x, int y) {
        // The record is big-endian whatever the host: x in bytes 0 and 1, y in bytes 2 and 3, and
        // the answer in byte 4. A coordinate of -1 is sent as 0xFFFF.
        std::array<std::uint8_t, 5> record{};
        byteorder::store_be16(&record[0], static_cast<std::uint16_t>(x));
        byteorder::store_be16(&record[2], static_cast<std::uint16_t>(y));
        const kernel::Result result = image_getPixel(image, argumentOf(record.data()));
        return result == kHandedBack ? record[4] : result;
    }

private:
    ose::host::Kernel kernel_{{.clock = ose::host::ClockMode::fast}};
};

TEST_F(ImageTest, TheTwentyImagesHaveTheirSizes) {
    // Width, height and data size. Rows fill whole bytes at one bit per pixel, so the size is the
    // rounded-up row times the height: 20 pixels take 3 bytes, and 3 * 20 = 60; 95 pixels take 12,
    // and 12 * 4 = 48.
    constexpr std::array<std::array<int, 3>, 20> kSizes{{{20, 20, 60}, {10, 9, 18},  {12, 11, 22}, {95, 4, 48},
                                                         {185, 10, 240}, {165, 15, 315}, {6, 5, 5},   {6, 5, 5},
                                                         {6, 5, 5},    {6, 5, 5},    {1, 25, 25},  {12, 11, 22},
                                                         {12, 9, 18},  {41, 4, 24},  {3, 2, 2},    {45, 45, 270},
                                                         {5, 3, 3},    {41, 8, 48},  {5, 3, 3},    {3, 5, 5}}};
    for (kernel::Instance image = 0; image < 20; ++image) {
        std::array<std::uint8_t, kImageInfoBytes> info{};
        ASSERT_EQ(image_getInfo(image, argumentOf(info.data())), kHandedBack);
        const auto& size = kSizes[static_cast<std::size_t>(image)];
        EXPECT_EQ(byteorder::load_be16(&info[0]), size[0]) << image;
        EXPECT_EQ(byteorder::load_be16(&info[2]), size[1]) << image;
        EXPECT_EQ((std::array<int, 4>{info[4], info[5], byteorder::load_be16(&info[6]), byteorder::load_be16(&info[8])}),
                  (std::array<int, 4>{0, 1, 50, 50}));
        EXPECT_EQ(image_builtInDefinitions()[static_cast<std::size_t>(image)].dataSize,
                  static_cast<std::uint32_t>(size[2]));
    }
}

TEST_F(ImageTest, PlanesAndPixelsAreAnsweredWithinTheImage) {
    ImagePlaneRequest plane{1, nullptr, 0};
    EXPECT_EQ(image_getImage(0, argumentOf(&plane)), ImageCode::badPlane);
    plane.plane = 0;
    ASSERT_EQ(image_getImage(0, argumentOf(&plane)), kHandedBack);
    EXPECT_EQ(plane.content, PlaneContent::data);
    // The pointers are equal, so the caller is given the table's own data and not a copy.
    EXPECT_EQ(plane.data, image_builtInDefinitions()[0].data);
    // Image 0 is 20 wide, so column 20 is the first one outside and column 19, read below, the
    // last one inside.
    EXPECT_EQ(pixel(0, 20, 0), ImageCode::pixelOutside);
    EXPECT_EQ(pixel(0, 0, -1), ImageCode::pixelOutside);
    EXPECT_EQ(pixel(10, 0, 0), 1);  // the dotted mark starts with a dot
    EXPECT_EQ(pixel(10, 0, 1), 0);
    EXPECT_LE(pixel(0, 19, 19), 1);
}

// Image 3 has to be removed before its missing state can be tested. Number 20 is one past the
// table and gets a different code from install than from getInfo.
TEST_F(ImageTest, InstallRemoveAndTheirRefusals) {
    EXPECT_EQ(image_install(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(image_install(3, kNoArgument), ImageCode::alreadyInstalled);
    EXPECT_EQ(image_remove(3, kNoArgument), kDone);
    EXPECT_EQ(image_remove(3, kNoArgument), ImageCode::notInstalled);
    std::array<std::uint8_t, kImageInfoBytes> info{};
    EXPECT_EQ(image_getInfo(3, argumentOf(info.data())), ImageCode::notInstalled);
    EXPECT_EQ(image_getInfo(20, argumentOf(info.data())), ImageCode::badInstance);
    EXPECT_EQ(image_getInfo(0, kNoArgument), ImageCode::noArgument);
    EXPECT_EQ(image_install(20, kNoArgument), ImageCode::badInstallInstance);
    EXPECT_EQ(image_error(0, kNoArgument), ImageCode::noOperation);
    EXPECT_EQ(storedLabels().back(), "Image - Error");
}

// A 25 by 1 image of one packed plane, code width 4: first value 1, then
// the codes 3, 0, 2 and 5.
struct PackedFixture {
    std::vector<std::uint8_t> bytes{0x98, 0x12, 0x80};
    std::array<ImageDefinition, 1> images{};

    explicit PackedFixture(int width = 25, std::size_t size = 3) {
        // The definition points into this object's own vector, so a copy of the fixture would
        // still point at the bytes of the original.
        images[0] = ImageDefinition{static_cast<std::uint16_t>(width), 1, 0, 1, 50, 50, 3, {}, bytes.data()};
        images[0].planeEntries.fill(kNoPlane);
        images[0].planeEntries[0] = ImagePlane{1, 4, 0, static_cast<std::uint32_t>(size), PlaneContent::data};
    }
};

TEST_F(ImageTest, APackedPlaneDecodesRunByRunAndRestartsWhenReadBackwards) {
    PackedFixture packed(32);
    startWith(packed.images);
    std::string row;
    // Left to right, the first value and the codes give 3 ones, 17 zeros from the codes 0 and 2
    // together, and 5 ones.
    for (int x = 0; x < 25; ++x) row += pixel(0, x, 0) == 1 ? '#' : '.';
    EXPECT_EQ(row, "###.................#####");
    EXPECT_EQ(pixel(0, 22, 0), 1);
    EXPECT_EQ(pixel(0, 5, 0), 0);  // behind the decoder: it starts again
    EXPECT_EQ(pixel(0, 1, 0), 1);
}

TEST_F(ImageTest, APackedPlaneThatEndsBeforeThePixelIsRefused) {
    PackedFixture packed(32, 2);  // the last code lies beyond the plane's size
    startWith(packed.images);
    // One bit for the first value and four codes of 4 bits make 17 bits, but 2 bytes hold only 16.
    // Pixel 19 is the last of the zeros and needs no more than the first three codes; pixel 21
    // needs the last code and is refused although it lies within the width of 32.
    EXPECT_EQ(pixel(0, 19, 0), 0);
    EXPECT_EQ(pixel(0, 21, 0), ImageCode::pixelOutside);
}

}  // namespace image_test
}  // namespace graphics::testing
