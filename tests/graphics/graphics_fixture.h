#pragma once
// The graphics modules brought up as the start-up list brings them up, on a
// simulated board for the display driver's LCD controller, with a fake Text
// module that serves a few screen texts, and helpers that build
// the packed big-endian argument records the stored sequences pass.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/bars/bar.h"
#include "graphics/raster/bitmap.h"
#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/text/font.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/graphics_modules.h"
#include "graphics/text/image.h"
#include "graphics/display/sheet.h"
#include "graphics/text/typograph.h"
#include "graphics/windows/window.h"
#include "input/text/text_reader.h"
#include "input/views/textview.h"
#include "modules/board/board_access.h"
#include "modules/board/lcd_frame.h"
#include "platform/board/simulated_board.h"
#include "platform/byteorder/byte_order.h"
#include "platform/ose/ose_host.h"
#include "tests/input/fake_text.h"
#include "tests/kernel/error_store_reading.h"

namespace graphics::testing {

using input::testing::FakeText;
using kernel::kNoArgument;
using kernel::kWholeModule;

// A packed big-endian argument record.
class Record {
public:
    Record& u8(int value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    Record& i16(int value) {
        bytes_.resize(bytes_.size() + 2);
        byteorder::store_be16(&bytes_[bytes_.size() - 2], static_cast<std::uint16_t>(value));
        return *this;
    }
    Record& u32(std::uint32_t value) {
        bytes_.resize(bytes_.size() + 4);
        byteorder::store_be32(&bytes_[bytes_.size() - 4], value);
        return *this;
    }
    kernel::Argument argument() { return kernel::argumentOf(bytes_.data()); }
    std::uint8_t u8At(std::size_t offset) const { return bytes_[offset]; }
    std::int16_t i16At(std::size_t offset) const {
        return static_cast<std::int16_t>(byteorder::load_be16(&bytes_[offset]));
    }

private:
    std::vector<std::uint8_t> bytes_;
};

class GraphicsTest : public ::testing::Test, protected kernel::testing::ErrorStoreReading {
protected:
    void SetUp() override {
        modules::AttachBoard(board_.bus(), board_.core());
        registerGraphicsModules();
        kernel::registerModule(input::kTextModule, &FakeText::descriptor);
        kernel::registerModule(input::kTextviewModule, &input::textviewDescriptor);
        FakeText::texts = {{0, "AB"}, {1, "AB%nCD"}, {2, "1%[N0]2%%"}, {3, "%x"}};
        image_useDefinitions({});
        ASSERT_EQ(kernel::returns_init(kWholeModule, kNoArgument), kernel::kDone);
        for (const kernel::Method step : {dispvga4_initDriver, bitmap_init, colour_init, sheet_init, window_init,
                                          graphic_init, image_init, typograph_init, font_init, bar_init,
                                          input::textview_init, dispvga4_installDriver, colour_install,
                                          font_install, image_install, input::textview_install,
                                          typograph_loadDefaults}) {
            ASSERT_EQ(step(kWholeModule, kNoArgument), kernel::kDone);
        }
    }

    void TearDown() override {
        kernel::registerModule(input::kTextModule, nullptr);
        kernel::registerModule(input::kTextviewModule, nullptr);
    }

    // The first part of the start-up sequence: the sheet, its colours and
    // window 0 over the whole display.
    void installSheetAndWindow0() {
        ASSERT_EQ(sheet_install(0, Record{}.i16(0).i16(0).u8(1).argument()), kernel::kDone);
        ASSERT_EQ(sheet_updateColours(0, kNoArgument), kernel::kDone);
        ASSERT_EQ(sheet_updateBgColour(0, kNoArgument), kernel::kDone);
        ASSERT_EQ(window_install(0, windowArgs(0, 0, 240, 64).argument()), kernel::kDone);
    }

    static Record windowArgs(int x, int y, int width, int height) {
        return Record{}.i16(x).i16(y).i16(width).i16(height).i16(-2512).i16(-6);
    }

    // A context on a window with attribute set 0.
    static kernel::Result openContext(kernel::Instance id, int window, int set = 0) {
        return graphic_install(id, Record{}.u8(1).i16(window).i16(set).i16(0).argument());
    }

    static kernel::Result showWindow(kernel::Instance window) { return window_active(window, kNoArgument); }

    // The pixels of one frame row from x to x + count - 1, as '#' and '.'.
    static std::string frameRow(int y, int x, int count) {
        const modules::LcdFramePicture picture = modules::SnapshotLcdFrame().picture;
        std::string row;
        for (int i = x; i < x + count; ++i) {
            const std::uint8_t byte = picture[static_cast<std::size_t>(y) * modules::kLcdFrameBytesPerRow + i / 8];
            row += (byte >> (7 - i % 8) & 1) != 0 ? '#' : '.';
        }
        return row;
    }

    board::SimulatedBoard& simulatedBoard() { return board_; }

private:
    // The error store takes the interrupt lock, which needs the kernel.
    ose::host::Kernel kernel_{{.clock = ose::host::ClockMode::fast}};
    board::SimulatedBoard board_;
};

}  // namespace graphics::testing
