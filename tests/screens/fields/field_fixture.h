/*
 * Lets a test describe fields as data, drive them and compare return codes or pixels. The test
 * writes rows of the shared `table` with the builder functions, then calls withFields, which
 * starts the modules, installs the fields and runs the test's body. Inside the body, the static
 * wrappers pack arguments for the parameter and field methods, and frameRow turns the drawn frame
 * into text to compare. The table and the definitions handed to the modules outlast a single test,
 * so SetUp fills them afresh and TearDown puts the stored ones back.
 */
#pragma once
// Fields on the real modules around them, in a framework process of the
// kernel stand-in: the Parameter module with every parameter installed
// (the store answers zeros), Text on the shipped screen texts, Unit,
// Numview, the graphics modules on a simulated board with window 0 over the
// display, and the Field module on a table of definitions a test writes
// (placeholders elsewhere). Pictures are read back from the display frame.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "data/screens/objects/field_definitions.h"
#include "data/screens/views/screen_texts.h"
#include "graphics/bars/bar.h"
#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/display/sheet.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/graphics_modules.h"
#include "graphics/raster/bitmap.h"
#include "graphics/text/font.h"
#include "graphics/text/image.h"
#include "graphics/text/typograph.h"
#include "graphics/windows/window.h"
#include "input/text/text.h"
#include "input/views/numview.h"
#include "modules/board/board_access.h"
#include "modules/board/lcd_frame.h"
#include "paramdb/units/unit.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "platform/board/simulated_board.h"
#include "input/views/textview.h"
#include "screens/fields/field.h"
#include "screens/screen_modules.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace screens::field_testing {

using kernel::Argument;
using kernel::Instance;
using kernel::kNoArgument;
using kernel::kWholeModule;
using kernel::Result;

// Stand-ins for the 20 images: image 1 a 2 by 2 block, the others 4 by 3
// blocks.
inline constexpr std::array<std::uint8_t, 3> kBlockBits{0xF0, 0xF0, 0xF0};
// One byte per row with the leftmost pixel in the top bit: 0xC0 is 11000000, two set pixels, and
// two such rows make the 2 by 2 block.
inline constexpr std::array<std::uint8_t, 2> kSmallBits{0xC0, 0xC0};
// The image keeps the pointer, not a copy of the bits, so `bits` must outlive it and hold a byte
// for each of the `height` rows.
inline graphics::ImageDefinition blockImage(std::uint16_t width, std::uint16_t height, const std::uint8_t* bits) {
    graphics::ImageDefinition image{width, height, 0, 1, 1, 1, height, {}, bits};
    image.planeEntries[0] = graphics::ImagePlane{0, 1, 0, height, graphics::PlaneContent::data};
    return image;
}
// The fill has to come before slot 1 is set, or it would overwrite the smaller block.
inline const std::array<graphics::ImageDefinition, graphics::kMostImages> kTestImages = [] {
    std::array<graphics::ImageDefinition, graphics::kMostImages> images{};
    images.fill(blockImage(4, 3, kBlockBits.data()));
    images[1] = blockImage(2, 2, kSmallBits.data());
    return images;
}();

// Stored row 0 has -6 as its primary, secondary and select parameter, so a copy of it is tied to
// no parameter until a builder sets one.
inline FieldDefinition placeholderField() { return romdata::kFieldDefinitions[0]; }

// A field on window 0 at the rectangle, styles 0-5 by number.
inline FieldDefinition fieldAt(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
    FieldDefinition d = placeholderField();
    d.window = 0;
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    // A negative offset counts from the far edge: in a field at y 20 with height 10, -2 puts the
    // text at 20 - 2 + 10 = 28. The positive x offset counts from the left edge.
    d.textYOffset = -2;
    d.textXOffset = 1;
    return d;
}

inline FieldDefinition labelAt(std::int16_t text, std::int16_t x, std::int16_t y, std::int16_t width,
                               std::int16_t height) {
    FieldDefinition d = fieldAt(x, y, width, height);
    // Row 0 is a value field, so the flag must be cleared here, or `text` would be taken as the
    // base of a value's texts instead of as the label itself.
    d.valueFlag = 0;
    d.textBase = text;
    return d;
}

// For a plain number pass a view of 0 or more and kNumberOnly as `textBase`; for a text chosen by
// the value pass -6 as the view and the first text's number.
inline FieldDefinition valueAt(std::int16_t parameter, std::int16_t view, std::int16_t textBase, std::int16_t x,
                               std::int16_t y, std::int16_t width, std::int16_t height) {
    FieldDefinition d = fieldAt(x, y, width, height);
    // Bits 6 and up stay clear, so the shortening setting held there is 0.
    d.flags = 0x15;  // watched, redrawn at once, blink phase 1
    d.primaryParameter = parameter;
    d.defaultNumericView = view;
    d.textBase = textBase;
    // Replaces the left offset from fieldAt with one from the right edge: at x 10 and width 30 the
    // text position is 10 - 1 + 30 = 39.
    d.textXOffset = -1;
    return d;
}

class FieldTest : public paramdb::testing::ScreenParameterTest {
protected:
    void SetUp() override {
        ScreenParameterTest::SetUp();
        modules::AttachBoard(board_.bus(), board_.core());
        graphics::registerGraphicsModules();
        kernel::registerModule(input::kTextModule, &input::textDescriptor);
        kernel::registerModule(input::kNumviewModule, &input::numviewDescriptor);
        kernel::registerModule(input::kTextviewModule, &input::textviewDescriptor);
        registerScreenModules();
        graphics::image_useDefinitions(kTestImages);
        // The table is static and still holds the previous test's rows, so each row is reset
        // before a test writes its own.
        table.fill(placeholderField());
    }

    void TearDown() override {
        kernel::registerModule(input::kNumviewModule, nullptr);
        kernel::registerModule(input::kTextviewModule, nullptr);
        // The modules' choice of definitions is not part of the fixture object; without these two
        // calls the test table and test images would stay selected for later tests.
        field_useDefinitions(romdata::kFieldDefinitions);
        graphics::image_useDefinitions({});
        ScreenParameterTest::TearDown();
    }

    // Runs `body` once everything is up and the fields of `table` are
    // installed.
    void withFields(const std::function<void()>& body) {
        // Fill `table` before calling this, since the fields are installed from it before `body`
        // starts.
        inStartedFrameworkProcess([this] { startAll(); }, body);
    }

    void startAll() {
        startModules();
        // A failed ASSERT only returns from startModules, so without this check the fields would
        // be installed on modules that are half started.
        if (HasFatalFailure()) return;
        installAll();
        field_useDefinitions(table);
        ASSERT_EQ(field_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(field_install(kWholeModule, kNoArgument), 0);
    }

    // Each step must return 0, and the first that does not ends the start. Keep the order when
    // adding a module: its table is chosen before its init, and its init runs before its install.
    static void startModules() {
        using namespace graphics;
        ASSERT_EQ(kernel::ram_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(paramdb::parameter_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(kernel::ram_install(kWholeModule, kNoArgument), 0);
        input::useTextTable(romdata::kScreenTexts);
        ASSERT_EQ(input::text_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(input::text_install(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(paramdb::unit_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(paramdb::unit_install(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(input::numview_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(input::numview_install(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(input::numview_loadString(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(paramdb::parameter_testRam(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(paramdb::parameter_reload(kWholeModule, kNoArgument), 0);
        for (const kernel::Method step : {dispvga4_initDriver, bitmap_init, colour_init, sheet_init, window_init,
                                          graphic_init, image_init, typograph_init, font_init, bar_init,
                                          input::textview_init, dispvga4_installDriver, colour_install,
                                          font_install, image_install, input::textview_install,
                                          typograph_loadDefaults}) {
            ASSERT_EQ(step(kWholeModule, kNoArgument), 0);
        }
        std::array<std::uint8_t, 5> sheet{0, 0, 0, 0, 1};
        ASSERT_EQ(sheet_install(0, kernel::argumentOf(sheet.data())), 0);
        ASSERT_EQ(sheet_updateColours(0, kNoArgument), 0);
        ASSERT_EQ(sheet_updateBgColour(0, kNoArgument), 0);
        ASSERT_EQ(window_install(0, kNoArgument), 0);
    }

    // Sets a 16-bit element and runs the parameter's actions.
    static Result placeUpdate(std::int16_t parameter, std::uint16_t element, std::int16_t value) {
        // The request points at this call's own copy of `value`, which is gone after the return.
        paramdb::ParameterPlaceAccess request{3, -6, 0, element, &value, 2, 0};
        return paramdb::parameter_place_update(parameter, kernel::argumentOf(&request));
    }

    // The answer part starts as kNobodyAnswered and is dropped with `a` on return, so a test that
    // needs what the field wrote there must build its own ControlArgument and call field_control
    // itself.
    static Result control(Instance field, std::uint8_t code, std::uint8_t mode, std::int16_t kind = 3,
                          std::uint8_t select = 6) {
        ControlArgument a{code, -6, -6, {kernel::kNobodyAnswered, kernel::kNotAModule, -6, 0}, mode, kind, select, -6, -1};
        return field_control(field, kernel::argumentOf(&a));
    }

    // Fits only methods whose whole argument is one mode byte; one that expects a larger structure
    // would read past `mode`.
    static Result withMode(kernel::Method method, Instance field, std::uint8_t mode) {
        return method(field, kernel::argumentOf(&mode));
    }

    // The mode comes before the code here, the reverse of control; both are bytes, so swapped
    // arguments still compile.
    static Result select(Instance field, std::uint8_t mode, std::uint8_t code) {
        SelectArgument a{mode, code};
        return field_select(field, kernel::argumentOf(&a));
    }

    // One row of the display frame from x to x + count - 1, '#' for a set
    // pixel.
    static std::string frameRow(int y, int x, int count) {
        // One snapshot serves the whole row, and each call takes a new one, so call again after
        // drawing to see the change.
        const modules::LcdFramePicture picture = modules::SnapshotLcdFrame().picture;
        std::string row;
        for (int i = x; i < x + count; ++i) {
            // Pixels are packed eight to a byte, leftmost in the top bit: x 10 is in byte 1 of its
            // row, shifted right by 7 - 2 = 5. Nothing checks the range, so an x beyond the row's
            // end reads from the next row.
            const std::uint8_t byte = picture[static_cast<std::size_t>(y) * modules::kLcdFrameBytesPerRow + i / 8];
            row += (byte >> (7 - i % 8) & 1) != 0 ? '#' : '.';
        }
        return row;
    }

    static inline FieldDefinitionTable table;

private:
    // GoogleTest builds a new fixture object for each test, so every test gets its own board.
    board::SimulatedBoard board_;
};

}  // namespace screens::field_testing
