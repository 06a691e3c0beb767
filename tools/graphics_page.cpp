#include "tools/graphics_page.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/display/sheet.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/draw/line_lists.h"
#include "graphics/graphics_modules.h"
#include "graphics/raster/bitmap.h"
#include "graphics/windows/window.h"
#include "kernel/core/error_store.h"
#include "modules/board/board_access.h"
#include "platform/board/simulated_board.h"
#include "platform/byteorder/byte_order.h"
#include "platform/ose/ose_host.h"

namespace tools {
namespace {

using graphics::Instance;
using graphics::Result;
using kernel::kNoArgument;
using kernel::kWholeModule;

// A packed big-endian argument record, as the stored call sequences pass.
class Args {
public:
    Args& u8(int value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    Args& i16(int value) {
        bytes_.resize(bytes_.size() + 2);
        byteorder::store_be16(&bytes_[bytes_.size() - 2], static_cast<std::uint16_t>(value));
        return *this;
    }
    Args& u32(std::uint32_t value) {
        bytes_.resize(bytes_.size() + 4);
        byteorder::store_be32(&bytes_[bytes_.size() - 4], value);
        return *this;
    }
    kernel::Argument argument() { return kernel::argumentOf(bytes_.data()); }

private:
    std::vector<std::uint8_t> bytes_;
};

void check(Result result, const char* what) {
    if (kernel::isFailure(result)) throw std::runtime_error(std::string(what) + " failed with " + std::to_string(result));
}

void bringUpGraphics() {
    graphics::registerGraphicsModules();
    check(kernel::returns_init(kWholeModule, kNoArgument), "the error store");
    for (const kernel::Method step : {graphics::dispvga4_initDriver, graphics::bitmap_init, graphics::colour_init,
                                      graphics::sheet_init, graphics::window_init, graphics::graphic_init,
                                      graphics::dispvga4_installDriver, graphics::colour_install}) {
        check(step(kWholeModule, kNoArgument), "a start-up step");
    }
    check(graphics::sheet_install(0, Args{}.i16(0).i16(0).u8(1).argument()), "the sheet");
    check(graphics::sheet_updateColours(0, kNoArgument), "the sheet's colours");
    check(graphics::sheet_updateBgColour(0, kNoArgument), "the background");
    check(graphics::window_install(0, Args{}.i16(0).i16(0).i16(240).i16(64).i16(-2512).i16(-6).argument()),
          "window 0");
}

constexpr Instance kPage = 2;

void line(Instance context, int x1, int y1, int x2, int y2) {
    check(graphics::graphic_line(context, Args{}.i16(x1).i16(y1).i16(x2).i16(y2).argument()), "a line");
}
void lineWidth(Instance context, int width) {
    check(graphics::graphic_setLineWidth(context, Args{}.i16(width).argument()), "a line width");
}
void lineStyle(Instance context, std::uint32_t style) {
    check(graphics::graphic_setLineStyle(context, Args{}.u32(style).argument()), "a line style");
}
void rectangle(Instance context, int kind, int x, int y, int width, int height) {
    check(graphics::graphic_rectangle(context, Args{}.u8(kind).i16(x).i16(y).i16(width).i16(height).argument()),
          "a rectangle");
}

// Thin lines of every slope, single pixels and a segment list.
void drawThinLines() {
    for (int i = 0; i <= 6; ++i) line(kPage, 1, 1, 1 + 6 * i, 25 - 4 * i);
    for (int x = 1; x < 38; x += 3) {
        check(graphics::graphic_putPixel(kPage, Args{}.i16(x).i16(29).argument()), "a pixel");
    }
    static constexpr std::array<graphics::LineSegment, 3> kTick{{{30, 4, 38, 4}, {34, 0, 34, 8}, {30, 8, 38, 0}}};
    static const std::array<graphics::LineList, 1> kLists{graphics::LineList{kTick}};
    graphics::graphic_useLineLists(kLists);
    check(graphics::graphic_lineList(kPage, Args{}.i16(3).u32(0).argument()), "a line list");
    graphics::graphic_useLineLists({});
}

// Wide lines of widths 2 to 5 at several slopes, and wide straight bands.
void drawWideLines() {
    for (int width = 2; width <= 5; ++width) {
        lineWidth(kPage, width);
        line(kPage, 42 + 8 * (width - 2), 28, 48 + 8 * (width - 2), 3);
    }
    lineWidth(kPage, 3);
    line(kPage, 74, 4, 74, 28);
    lineWidth(kPage, 1);
}

// Dashed straight lines with their patterns, and a wide dashed slant.
void drawDashedLines() {
    const std::uint32_t styles[] = {0xF0F0F0F0, 0xFF00FF00, 0xAAAAAAAA, 0xFFF0F0F0};
    for (int i = 0; i < 4; ++i) {
        lineStyle(kPage, styles[i]);
        line(kPage, 82, 2 + 3 * i, 118, 2 + 3 * i);
    }
    lineWidth(kPage, 3);
    lineStyle(kPage, 0xFFFF0000);
    line(kPage, 82, 28, 118, 15);
    lineStyle(kPage, 0xFFFFFFFF);
    lineWidth(kPage, 1);
}

// Outlines thin and banded, dashed bands, and exclusive-or fills.
void drawRectangles() {
    rectangle(kPage, 1, 122, 2, 16, 12);
    lineWidth(kPage, 3);
    rectangle(kPage, 1, 141, 2, 17, 12);
    lineStyle(kPage, 0xCCCCCCCC);
    rectangle(kPage, 1, 122, 16, 16, 13);
    lineStyle(kPage, 0xFFFFFFFF);
    lineWidth(kPage, 1);
    check(graphics::graphic_setWriteMode(kPage, Args{}.u8(graphics::WriteMode::exclusiveOr).argument()), "XOR");
    rectangle(kPage, 0, 141, 16, 12, 10);
    rectangle(kPage, 0, 147, 20, 12, 10);
    check(graphics::graphic_setWriteMode(kPage, Args{}.u8(graphics::WriteMode::copy).argument()), "COPY");
}

// A polyline, Lineto and Linerel, and a child context whose clip cuts a
// star of lines.
void drawPathsAndClipping() {
    static constexpr std::array<graphics::RasterPoint, 7> kPath{
        {{162, 28}, {166, 4}, {170, 24}, {174, 8}, {178, 20}, {182, 12}, {186, 16}}};
    static const std::array<graphics::PointList, 1> kLists{graphics::PointList{kPath}};
    graphics::graphic_usePointLists(kLists);
    check(graphics::graphic_polyLine(kPage, Args{}.i16(7).u32(0).argument()), "a polyline");
    graphics::graphic_usePointLists({});
    check(graphics::graphic_moveto(kPage, Args{}.i16(190).i16(28).argument()), "Moveto");
    check(graphics::graphic_lineto(kPage, Args{}.i16(198).i16(2).argument()), "Lineto");
    check(graphics::graphic_linerel(kPage, Args{}.i16(0).i16(10).argument()), "Linerel");

    constexpr Instance kClipped = 3;
    check(graphics::graphic_install(kClipped, Args{}.u8(0).i16(kPage).i16(-6).i16(0).argument()), "a child context");
    check(graphics::graphic_moveOrigin(kClipped, Args{}.i16(220).i16(15).argument()), "its origin");
    check(graphics::graphic_setClippingRect(kClipped, Args{}.u8(1).i16(-14).i16(-10).i16(28).i16(20).argument()),
          "its clip");
    rectangle(kClipped, 1, -14, -10, 28, 20);
    for (int i = 0; i < 12; ++i) line(kClipped, 0, 0, (i % 4 - 1) * 40, (i / 4 - 1) * 30 + 5);
}

// The seven fill patterns, each in an outlined box.
void drawFillPatterns() {
    for (int style = 0; style <= 6; ++style) {
        check(graphics::graphic_setFillStyle(kPage, Args{}.u8(style).argument()), "a fill style");
        const int x = 2 + 34 * style;
        rectangle(kPage, 0, x, 34, 30, 28);
        rectangle(kPage, 1, x, 34, 30, 28);
    }
}

}  // namespace

modules::LcdFramePicture drawPrimitivesPage() {
    ose::host::Kernel kernel{{.clock = ose::host::ClockMode::fast}};
    board::SimulatedBoard board;
    modules::AttachBoard(board.bus(), board.core());
    bringUpGraphics();
    check(graphics::graphic_install(kPage, Args{}.u8(1).i16(0).i16(0).i16(0).argument()), "the page's context");
    check(graphics::graphic_clear(kPage, kNoArgument), "Clear");
    drawThinLines();
    drawWideLines();
    drawDashedLines();
    drawRectangles();
    drawPathsAndClipping();
    drawFillPatterns();
    check(graphics::window_active(0, kNoArgument), "showing window 0");
    return modules::SnapshotLcdFrame().picture;
}

}  // namespace tools
