// The Bitmap module: sizes and best-fit slots, clearing, the current
// bitmap through refusals, and the merging of modified rectangles.

#include <vector>

#include "graphics/raster/raster.h"
#include "tests/graphics/graphics_fixture.h"

namespace graphics::testing::bitmap_methods {

using kernel::argumentOf;
using kernel::kHandedBack;
using kernel::Result;

class BitmapTest : public GraphicsTest {
protected:
    // Installs a bitmap; answers its number, or the failure's code.
    static int install(int width, int height, int planes = 1) {
        BitmapInstallRecord record{static_cast<std::int16_t>(width), static_cast<std::uint16_t>(height), 0,
                                   static_cast<std::uint8_t>(planes), -1};
        const Result result = bitmap_install(kNewBitmap, argumentOf(&record));
        return result == kHandedBack ? record.number : result;
    }
    static BitmapRecord& handle(int number) {
        BitmapHandleRecord answer{};
        EXPECT_EQ(bitmap_getHandle(static_cast<kernel::Instance>(number), argumentOf(&answer)), kHandedBack);
        return *answer.record;
    }
};

TEST_F(BitmapTest, RowsAreWholeBytesAndTheUnusedBitsAreReported) {
    struct Case {
        int width;
        std::uint16_t bytesPerRow;
        std::uint16_t unusedBits;
    };
    for (const Case& c : {Case{241, 31, 7}, Case{240, 30, 0}, Case{1, 1, 7}, Case{9, 2, 7}, Case{16, 2, 0}}) {
        const int number = install(c.width, 2);
        ASSERT_GE(number, 0) << c.width;
        BitmapPhysicalInfo physical{};
        ASSERT_EQ(bitmap_getPhysicalInfo(-1, argumentOf(&physical)), kHandedBack);
        EXPECT_EQ(physical.unusedBits, c.unusedBits) << c.width;
        EXPECT_EQ(physical.planeSize, 2u * c.bytesPerRow) << c.width;
        EXPECT_EQ(physical.data, handle(number).data);
        EXPECT_EQ(handle(number).bytesPerRow, c.bytesPerRow);
        BitmapLogicalInfo logical{};
        ASSERT_EQ(bitmap_getLogicalInfo(static_cast<kernel::Instance>(number), argumentOf(&logical)), kHandedBack);
        EXPECT_EQ(logical.width, c.width);
        EXPECT_EQ(logical.height, 2);
        EXPECT_EQ(logical.planes, 1);
        ASSERT_EQ(bitmap_remove(static_cast<kernel::Instance>(number), kNoArgument), kernel::kDone);
    }
}

// An install takes the free slot with the least spare room, the lower
// number among equals.
TEST_F(BitmapTest, InstallsTakeTheBestFittingFreeSlot) {
    EXPECT_EQ(install(240, 64), 0);
    EXPECT_EQ(install(240, 64), 1);
    EXPECT_EQ(install(240, 64), BitmapCode::noRoom);
    EXPECT_EQ(install(0, 5), 22);
    EXPECT_EQ(install(8, 0), 3);  // 0 bytes again: slot 22 is taken, 45 bytes is the least
    for (const int expected : {10, 11, 12, 2}) EXPECT_EQ(install(80, 5), expected);  // 50 bytes
    EXPECT_EQ(storedCodes(), std::vector<Result>{BitmapCode::noRoom});
}

TEST_F(BitmapTest, ClearFillsEachPlaneFromItsBitOfTheColour) {
    const int number = install(20, 3, 2);
    BitmapClearRecord colour{2};
    ASSERT_EQ(bitmap_clear(static_cast<kernel::Instance>(number), argumentOf(&colour)), kernel::kDone);
    const BitmapRecord& bitmap = handle(number);
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.plane(0), bitmap.plane(0) + bitmap.planeSize),
              std::vector<std::uint8_t>(9, 0x00));
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.plane(1), bitmap.plane(1) + bitmap.planeSize),
              std::vector<std::uint8_t>(9, 0xFF));
}

// A named bitmap becomes current before the other checks; a number beyond
// the table leaves the previous one current.
TEST_F(BitmapTest, RefusalsKeepTheCurrentBitmapAsTheRulesSay) {
    BitmapLogicalInfo info{};
    EXPECT_EQ(bitmap_getLogicalInfo(-1, argumentOf(&info)), BitmapCode::noCurrentBitmap);
    const int number = install(30, 4);
    EXPECT_EQ(bitmap_getLogicalInfo(23, argumentOf(&info)), BitmapCode::beyondTable);
    ASSERT_EQ(bitmap_getLogicalInfo(-1, argumentOf(&info)), kHandedBack);
    EXPECT_EQ(info.width, 30);
    EXPECT_EQ(bitmap_getLogicalInfo(5, argumentOf(&info)), BitmapCode::notInstalled);
    EXPECT_EQ(bitmap_getLogicalInfo(-1, argumentOf(&info)), BitmapCode::notInstalled);
    EXPECT_EQ(bitmap_remove(static_cast<kernel::Instance>(number), argumentOf(&info)), BitmapCode::argumentGiven);
    EXPECT_EQ(bitmap_getLogicalInfo(-4, argumentOf(&info)), BitmapCode::badInstance);
    EXPECT_EQ(bitmap_getLogicalInfo(0, kNoArgument), BitmapCode::noArgument);
    BitmapInstallRecord fourPlanes{8, 8, 1, 1, -1};
    EXPECT_EQ(bitmap_install(kNewBitmap, argumentOf(&fourPlanes)), BitmapCode::badFormat);
    EXPECT_EQ(bitmap_install(0, argumentOf(&fourPlanes)), BitmapCode::badInstance);
    ModifiedRectangleControlRecord code{4};
    EXPECT_EQ(bitmap_controlModifiedRectangle(static_cast<kernel::Instance>(number), argumentOf(&code)),
              BitmapCode::badControlCode);
    EXPECT_EQ(bitmap_error(0, kNoArgument), BitmapCode::noOperation);
    EXPECT_EQ(storedLabels().front(), "Bitmap - GetLogicalInfo");
}

class ModifiedRectangleList : public BitmapTest {
protected:
    void SetUp() override {
        BitmapTest::SetUp();
        number = static_cast<kernel::Instance>(install(240, 64));
        control(ModifiedRectangleControl::recordOn);
    }
    void control(std::int8_t code) {
        ModifiedRectangleControlRecord record{code};
        ASSERT_EQ(bitmap_controlModifiedRectangle(number, argumentOf(&record)), kernel::kDone);
    }
    void add(ScreenRect rectangle) {
        ModifiedRectangleRecord record{&handle(number), rectangle};
        rasterCall(record);
    }
    // The list, newest first, as the sheet takes it off.
    std::vector<std::vector<int>> takeAll() {
        std::vector<std::vector<int>> taken;
        for (;;) {
            ModifiedRectangleAnswer answer{};
            EXPECT_EQ(bitmap_getModifiedRectangle(number, argumentOf(&answer)), kHandedBack);
            if (answer.valid == 0) return taken;
            const ScreenRect& r = answer.rectangle;
            taken.push_back({r.x, r.y, r.width, r.height});
        }
    }

    kernel::Instance number = 0;
};

TEST_F(ModifiedRectangleList, RectanglesComeOffNewestFirst) {
    EXPECT_TRUE(takeAll().empty());
    add({1, 1, 2, 2});
    add({100, 40, 3, 3});
    EXPECT_EQ(takeAll(), (std::vector<std::vector<int>>{{100, 40, 3, 3}, {1, 1, 2, 2}}));
    add({1, 1, 2, 2});
    control(ModifiedRectangleControl::empty);
    EXPECT_TRUE(takeAll().empty());
    add({1, 1, 2, 2});
    control(ModifiedRectangleControl::recordOff);
    add({5, 5, 2, 2});
    EXPECT_TRUE(takeAll().empty());
}

// Merging replaces a pair by its bounding box wherever that costs no more
// than the two, ties included, until no pair can be replaced.
TEST_F(ModifiedRectangleList, MergingKeepsOnlyPairsThatCostLessApart) {
    add({0, 0, 10, 10});
    control(ModifiedRectangleControl::merge);
    EXPECT_EQ(takeAll(), (std::vector<std::vector<int>>{{0, 0, 10, 10}}));
    add({0, 0, 10, 10});     // cost 548
    add({200, 50, 10, 10});  // far away
    add({5, 5, 10, 10});     // overlaps the first: 15 x 15 costs 833 <= 1096
    add({210, 50, 10, 10});  // beside the second: 20 x 10 costs 648 <= 1096
    control(ModifiedRectangleControl::merge);
    EXPECT_EQ(takeAll(), (std::vector<std::vector<int>>{{200, 50, 20, 10}, {0, 0, 15, 15}}));
    // Rectangles of one pixel cost 161 each. 159 columns apart their box
    // costs 1 x (160 + 32) + 128 = 320, 161 apart 322, which still merges,
    // and 162 apart 323, which does not.
    add({0, 0, 1, 1});
    add({159, 0, 1, 1});
    add({0, 30, 1, 1});
    add({161, 30, 1, 1});
    add({0, 60, 1, 1});
    add({162, 60, 1, 1});
    control(ModifiedRectangleControl::merge);
    EXPECT_EQ(takeAll(),
              (std::vector<std::vector<int>>{{0, 60, 1, 1}, {0, 30, 162, 1}, {162, 60, 1, 1}, {0, 0, 160, 1}}));
}

}  // namespace graphics::testing::bitmap_methods
