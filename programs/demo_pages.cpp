/*
 * Builds a list of pages, each a caption with a draw function, and shows them through window 0. To
 * show a page, the windows above are hidden, a context is opened, the page's function draws into
 * it, and its bitmap goes to the display before the context is removed. The drawing helpers wrap
 * the module calls in check, which turns a failure result into an exception. In the firmware a
 * process of its own does this once the receiver runs and the menus are idle; other programs must
 * bring the modules up first.
 */
#include "programs/demo_pages.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "graphics/bars/bar.h"
#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/display/sheet.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/draw/graphic_text.h"
#include "graphics/draw/line_lists.h"
#include "graphics/graphics_modules.h"
#include "graphics/raster/bitmap.h"
#include "graphics/text/font.h"
#include "graphics/text/image.h"
#include "graphics/text/typograph.h"
#include "graphics/windows/window.h"
#include "input/input_modules.h"
#include "input/text/text.h"
#include "input/views/numview.h"
#include "input/views/textview.h"
#include "kernel/core/error_store.h"
#include "platform/byteorder/byte_order.h"
#include "platform/ose/ose.h"
#include "screens/navigation/menu.h"

namespace programs {
namespace {

using namespace graphics;
using kernel::argumentOf;
using kernel::Instance;
using kernel::kNoArgument;
using kernel::kWholeModule;

constexpr ose::OSPRIORITY kDemoPriority = 30;
constexpr std::size_t kDemoStack = 4000;
constexpr ose::OSTIME kDemoPageMs = 3000;

constexpr int kWidth = 240;
constexpr int kHeight = 64;

// A packed big-endian argument record, as the stored call sequences pass.
class Args {
public:
    Args& u8(int value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    Args& i16(int value) {
        bytes_.resize(bytes_.size() + 2);
        // Negative values go in as two's complement: -6 is stored as FF FA, and i16At reads it
        // back as -6.
        byteorder::store_be16(&bytes_[bytes_.size() - 2], static_cast<std::uint16_t>(value));
        return *this;
    }
    Args& u32(std::uint32_t value) {
        bytes_.resize(bytes_.size() + 4);
        byteorder::store_be32(&bytes_[bytes_.size() - 4], value);
        return *this;
    }
    // Points into bytes_, so the record must outlive the call and must not grow in between. A
    // temporary Args inside a call expression is enough, as it lives until that whole expression
    // is done.
    kernel::Argument argument() { return argumentOf(bytes_.data()); }
    // The offset counts bytes, not fields.
    std::int16_t i16At(std::size_t offset) const {
        return static_cast<std::int16_t>(byteorder::load_be16(&bytes_[offset]));
    }

private:
    std::vector<std::uint8_t> bytes_;
};

void check(kernel::Result result, const char* what) {
    if (kernel::isFailure(result)) {
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(result));
    }
}

// A context of the kind (1 on a window, 0 under a parent context) with a
// handle of its own, so that it meets no context of the firmware's.
Instance openContext(int kind, Instance onWhat) {
    // The install writes the new handle into the record, so the record is a named variable that
    // can be read afterwards. One byte and two 16-bit values come first, which puts the handle at
    // offset 1 + 2 + 2 = 5. The caller must remove the context it gets.
    Args request = Args{}.u8(kind).i16(onWhat).i16(kind == 1 ? 0 : -6).i16(0);
    check(graphic_install(kNewHandle, request.argument()), "Graphic - Install");
    return request.i16At(5);
}

// ---- the drawing primitives ----

void line(Instance context, int x1, int y1, int x2, int y2) {
    check(graphic_line(context, Args{}.i16(x1).i16(y1).i16(x2).i16(y2).argument()), "a line");
}
void lineWidth(Instance context, int width) {
    check(graphic_setLineWidth(context, Args{}.i16(width).argument()), "a line width");
}
void lineStyle(Instance context, std::uint32_t style) {
    check(graphic_setLineStyle(context, Args{}.u32(style).argument()), "a line style");
}
void rectangle(Instance context, int kind, int x, int y, int width, int height) {
    check(graphic_rectangle(context, Args{}.u8(kind).i16(x).i16(y).i16(width).i16(height).argument()), "a rectangle");
}
void writeMode(Instance context, std::uint8_t mode) {
    check(graphic_setWriteMode(context, Args{}.u8(mode).argument()), "a write mode");
}

// Thin lines of every slope, single pixels and a segment list.
void drawThinLines(Instance page) {
    // A fan from (1, 1): the end points run from (1, 25), a vertical line, in steps of 6 across
    // and 4 up to (37, 1), a horizontal one.
    for (int i = 0; i <= 6; ++i) line(page, 1, 1, 1 + 6 * i, 25 - 4 * i);
    for (int x = 1; x < 38; x += 3) check(graphic_putPixel(page, Args{}.i16(x).i16(29).argument()), "a pixel");
    static constexpr std::array<LineSegment, 3> kTick{{{30, 4, 38, 4}, {34, 0, 34, 8}, {30, 8, 38, 0}}};
    static const std::array<LineList, 1> kLists{LineList{kTick}};
    // graphic_lineList draws from the table set here, so the table goes in before the call and is
    // emptied after it. The 3 in the record is the number of segments in kTick and must change
    // with it.
    graphic_useLineLists(kLists);
    check(graphic_lineList(page, Args{}.i16(3).u32(0).argument()), "a line list");
    graphic_useLineLists({});
}

// Wide lines of widths 2 to 5 at several slopes, and a wide straight band.
void drawWideLines(Instance page) {
    for (int width = 2; width <= 5; ++width) {
        lineWidth(page, width);
        // Each width starts 8 pixels further right, at x 42, 50, 58 and 66, and its line climbs 25
        // pixels over 6 across.
        line(page, 42 + 8 * (width - 2), 28, 48 + 8 * (width - 2), 3);
    }
    lineWidth(page, 3);
    line(page, 74, 4, 74, 28);
    // Width, line style and write mode stay in the context until set again. Each drawing function
    // therefore puts back what it changed, here to width 1, or the functions after it would draw
    // with its settings.
    lineWidth(page, 1);
}

// Dashed straight lines with their patterns, and a wide dashed slant.
void drawDashedLines(Instance page) {
    const std::uint32_t styles[] = {0xF0F0F0F0, 0xFF00FF00, 0xAAAAAAAA, 0xFFF0F0F0};
    for (int i = 0; i < 4; ++i) {
        lineStyle(page, styles[i]);
        line(page, 82, 2 + 3 * i, 118, 2 + 3 * i);
    }
    lineWidth(page, 3);
    lineStyle(page, 0xFFFF0000);
    line(page, 82, 28, 118, 15);
    // All bits set makes the line solid again.
    lineStyle(page, 0xFFFFFFFF);
    lineWidth(page, 1);
}

// Outlines thin and banded, dashed bands, and exclusive-or fills.
void drawRectangles(Instance page) {
    rectangle(page, 1, 122, 2, 16, 12);
    lineWidth(page, 3);
    rectangle(page, 1, 141, 2, 17, 12);
    lineStyle(page, 0xCCCCCCCC);
    rectangle(page, 1, 122, 16, 16, 13);
    lineStyle(page, 0xFFFFFFFF);
    lineWidth(page, 1);
    writeMode(page, WriteMode::exclusiveOr);
    // The two fills overlap from x 147 to 152 and y 20 to 25. Exclusive-or turns those 6 by 6
    // pixels back, so a correct page shows a hole there.
    rectangle(page, 0, 141, 16, 12, 10);
    rectangle(page, 0, 147, 20, 12, 10);
    writeMode(page, WriteMode::copy);
}

// A polyline, Lineto and Linerel, and a child context whose clip cuts a
// star of lines.
void drawPathsAndClipping(Instance page) {
    static constexpr std::array<RasterPoint, 7> kPath{
        {{162, 28}, {166, 4}, {170, 24}, {174, 8}, {178, 20}, {182, 12}, {186, 16}}};
    static const std::array<PointList, 1> kLists{PointList{kPath}};
    graphic_usePointLists(kLists);
    // The 7 is the number of points in kPath; the point table is set and emptied around the call
    // as the line table is in drawThinLines.
    check(graphic_polyLine(page, Args{}.i16(7).u32(0).argument()), "a polyline");
    graphic_usePointLists({});
    check(graphic_moveto(page, Args{}.i16(190).i16(28).argument()), "Moveto");
    check(graphic_lineto(page, Args{}.i16(198).i16(2).argument()), "Lineto");
    // Each call starts where the one before ended: Lineto leaves the position at (198, 2), and
    // this relative step of (0, 10) ends at (198, 12).
    check(graphic_linerel(page, Args{}.i16(0).i16(10).argument()), "Linerel");

    // The origin and the clip are set on a child context, so the page's own coordinates stay as
    // they are for the functions that follow.
    const Instance clipped = openContext(0, page);
    check(graphic_moveOrigin(clipped, Args{}.i16(220).i16(15).argument()), "its origin");
    // The clip is given from the moved origin: its corner (-14, -10) is (206, 5) on the page. The
    // rectangle drawn next has the same bounds, so it outlines the clip.
    check(graphic_setClippingRect(clipped, Args{}.u8(1).i16(-14).i16(-10).i16(28).i16(20).argument()), "its clip");
    rectangle(clipped, 1, -14, -10, 28, 20);
    // The ends lie at x -40, 0, 40 or 80 and y -25, 5 or 35. All but (0, 5) are outside the clip,
    // so the other lines must stop at its edge.
    for (int i = 0; i < 12; ++i) line(clipped, 0, 0, (i % 4 - 1) * 40, (i / 4 - 1) * 30 + 5);
    check(graphic_remove(clipped, kNoArgument), "Graphic - Remove");
}

// The seven fill patterns, each in an outlined box, and circles: a whole
// one and each quadrant.
void drawFillPatternsAndCircles(Instance page) {
    for (int style = 0; style <= 6; ++style) {
        check(graphic_setFillStyle(page, Args{}.u8(style).argument()), "a fill style");
        // The boxes stand 30 pixels apart, from x 2 for style 0 to x 182 for style 6, which leaves
        // the right end to the circles.
        const int x = 2 + 30 * style;
        rectangle(page, 0, x, 34, 26, 28);
        rectangle(page, 1, x, 34, 26, 28);
    }
    check(graphic_circle(page, Args{}.i16(222).i16(41).i16(8).u8(15).u8(1).argument()), "a circle");
    // One bit for each quadrant; the 15 above is all four together.
    for (const int quadrants : {1, 2, 4, 8}) {
        check(graphic_circle(page, Args{}.i16(222).i16(58).i16(5).u8(quadrants).u8(1).argument()), "an arc");
    }
}

void drawPrimitives(Instance page) {
    drawThinLines(page);
    drawWideLines(page);
    drawDashedLines(page);
    drawRectangles(page);
    drawPathsAndClipping(page);
    // This stays last: it leaves fill style 6 set in the context, which the fills of
    // drawRectangles would otherwise pick up.
    drawFillPatternsAndCircles(page);
}

// ---- text, fonts and images ----

void text(Instance context, const std::string& characters, int view, int x, int y) {
    // The request holds only a pointer to the characters, so the string must live until textOut
    // returns.
    TextOutRequest request{TextSource{context, TextOutFlag::view | TextOutFlag::string | TextOutFlag::position,
                                      nullptr, 0, static_cast<std::int16_t>(view), -1, characters.c_str(),
                                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0},
                           0, 0, {}};
    check(typograph_textOut(kWholeModule, argumentOf(&request)), "Typograph - textOut");
}

void drawTextSample(Instance context) {
    // The escape ends at e6 because V is no hexadecimal digit; a digit or a letter from A to F
    // directly after it would be read as part of the escape.
    text(context, "Font 0: 10 kHz to 3 GHz, 12.5 \xe6V", 0, 0, 6);
    text(context, "Font 1: LEVEL 61.2 dB\xe6V", 4, 0, 15);
    text(context, "Font 3: SQUELCH", 12, 120, 15);
    text(context, "Font 6: TABLE 0123", 3, 0, 22);
    text(context, "12:34;", 7, 239, 22);
    text(context, "Font 2: 100.000 MHz", 8, 0, 36);
    text(context, "-61.2", 15, 239, 59);
    text(context, "Font 4: FM", 14, 0, 58);
}

GlyphRequest glyphOf(int font, int code) {
    GlyphRequest glyph{static_cast<std::uint16_t>(code), CellMode::fontsOwn, 0, 0, nullptr, 0};
    check(font_getCharacter(static_cast<Instance>(font), argumentOf(&glyph)), "Font - GetCharacter");
    return glyph;
}

int fontHeight(int font) {
    FontInfo info{};
    check(font_info(static_cast<Instance>(font), argumentOf(&info)), "Font - Info");
    return info.height;
}

// Lays the codes from `first` out in rows under the caption; answers the
// first code that did not fit, drawing only when `draw` is set.
int fontPage(Instance context, int font, int first, bool draw) {
    const int height = fontHeight(font);
    int code = first;
    int x = 0;
    int top = 8;
    // A row is begun only if its full height fits. With a height of 10 the rows start at 8, 19,
    // 30, 41 and 52; the next, at 63, would end below 64. A font taller than 56 would get no row
    // at all, and demoPages needs at least one code placed on each page to move on.
    while (code < 256 && top + height <= kHeight) {
        const GlyphRequest glyph = glyphOf(font, code);
        // The code is not advanced here: the same glyph is tried again at the start of the next
        // row, so it must be no wider than the display.
        if (x + glyph.width > kWidth) {
            x = 0;
            top += height + 1;
            continue;
        }
        if (draw) {
            // The cell mode is the one glyphOf measured with; with another, the measured width
            // need not match what is drawn.
            check(graphic_putCharacter(context, Args{}.i16(font).i16(code).u8(CellMode::fontsOwn).i16(x).i16(top)
                                                    .argument()),
                  "Graphic - PutCharacter");
        }
        x += glyph.width + 1;
        ++code;
    }
    return code;
}

void image(Instance context, int number, int x, int y) {
    check(graphic_putImage(context, Args{}.i16(x).i16(y).i16(number).argument()), "Graphic - PutImage");
}

void drawImagesWide(Instance context) {
    text(context, "Images 0-2, 6-12, 14-16, 18, 19", 0, 0, 6);
    int x = 0;
    for (const int number : {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19}) {
        std::array<std::uint8_t, kImageInfoBytes> info{};
        check(image_getInfo(static_cast<Instance>(number), argumentOf(info.data())), "Image - GetInfo");
        image(context, number, x, 10);
        // The first two bytes of the info are the width, big-endian. An image 20 pixels wide puts
        // the next one 23 further right.
        x += byteorder::load_be16(info.data()) + 3;
    }
}

void drawImagesLong(Instance context) {
    text(context, "Images 3, 4, 5, 13, 17", 0, 0, 6);
    image(context, 3, 0, 9);
    image(context, 13, 100, 9);
    image(context, 17, 145, 9);
    image(context, 4, 0, 19);
    image(context, 5, 0, 32);
}

}  // namespace

std::vector<DemoPage> demoPages() {
    std::vector<DemoPage> pages{{"drawing primitives", drawPrimitives}, {"screen text", drawTextSample}};
    for (int font = 0; font < kFonts; ++font) {
        for (int first = 0; first < 256;) {
            // A measuring pass over the same layout code that later draws the page, so the next
            // page starts at exactly the code this one leaves out. Nothing is drawn, so context 0
            // is never used. The last page answers 256, which ends the loop.
            const int next = fontPage(0, font, first, false);
            const std::string caption = "Font " + std::to_string(font) + " from " + std::to_string(first);
            // Caption, font and first are captured by copy because the function runs after these
            // loop variables are gone.
            pages.push_back({caption, [=](Instance context) {
                                 text(context, caption, 0, 0, 6);
                                 fontPage(context, font, first, true);
                             }});
            first = next;
        }
    }
    pages.push_back({"images, wide", drawImagesWide});
    pages.push_back({"images, long", drawImagesLong});
    return pages;
}

// The screens' windows above window 0 (the strips, the pop-ups, the remote
// screen) would cover the page: they are hidden while it shows, until a
// change of screen shows them again.
void hideWindowsAbovePage() {
    WindowInfo info{};
    check(window_getWinInfo(0, argumentOf(&info)), "Window - GetWinInfo");
    // The body reloads info for the current window, so the step at the end of each round goes to
    // the one above it. The link is read before the window is hidden.
    for (Instance window = info.above; window != kNoWindowAbove; window = info.above) {
        check(window_getWinInfo(window, argumentOf(&info)), "Window - GetWinInfo");
        WindowStatus status{};
        check(window_getStatus(window, argumentOf(&status)), "Window - GetStatus");
        // A window that is already hidden is left as it is.
        if (status.letter != 'H') check(window_hidden(window, kNoArgument), "Window - Hidden");
    }
}

void showDemoPage(const DemoPage& page) {
    hideWindowsAbovePage();
    const Instance context = openContext(1, 0);
    check(graphic_clear(context, kNoArgument), "Graphic - Clear");
    page.draw(context);
    // PutCharacter records nothing: the whole page goes to the display.
    GraphicContext* opened = nullptr;
    // Entered to get at the context's bitmap. This has to come before graphic_remove, after which
    // the handle no longer stands for this context.
    check(graphic_enter(context, kNoArgument, false, opened), "the page's context");
    ModifiedRectangleRecord whole{opened->bitmap, {0, 0, kWidth, kHeight}};
    rasterCall(whole);
    check(graphic_remove(context, kNoArgument), "Graphic - Remove");
    check(window_active(0, kNoArgument), "Window - Active");
    check(window_update(0, kNoArgument), "Window - Update");
}

void bringUpDisplayModules() {
    registerGraphicsModules();
    input::registerInputModules();
    check(kernel::returns_init(kWholeModule, kNoArgument), "the error store");
    // The order of the list is the order of the calls: every init runs before the first driver or
    // module install, and the typograph defaults come last. The first step that fails throws, and
    // the rest are not run.
    for (const kernel::Method step :
         {dispvga4_initDriver, bitmap_init, colour_init, sheet_init, window_init, graphic_init, image_init,
          typograph_init, font_init, bar_init, input::text_init, input::textview_init, input::numview_init,
          dispvga4_installDriver, colour_install, font_install, image_install, input::text_install,
          input::numview_install, input::textview_install, typograph_loadDefaults}) {
        check(step(kWholeModule, kNoArgument), "the start-up");
    }
    check(sheet_install(0, Args{}.i16(0).i16(0).u8(1).argument()), "Sheet - Install");
    check(sheet_updateColours(0, kNoArgument), "Sheet - UpdateColours");
    check(sheet_updateBgColour(0, kNoArgument), "Sheet - UpdateBgColour");
    check(window_install(0, Args{}.i16(0).i16(0).i16(kWidth).i16(kHeight).i16(-2512).i16(-6).argument()),
          "Window - Install");
}

// In DemoPages: once the receiver runs, the page asked for, or every page
// in turn for as long as the firmware runs.
void StartDemoPages(int pageNumber, bool (*isReceiverRunning)()) {
    static int asked;
    static bool (*running)();
    // The process function captures nothing, so its arguments travel through these statics. They
    // must be set before the process starts, and a second call would change them under a process
    // already running.
    asked = pageNumber;
    running = isReceiverRunning;
    const ose::PROCESS process = ose::create_process(
        ose::ProcessType::prioritized, "DemoPages",
        [] {
            // The page goes up once the screen the receiver chose is built.
            while (!running() || !screens::menu_isIdle()) ose::delay(100);
            try {
                // Built only now, because demoPages measures glyphs and needs the fonts installed.
                const std::vector<DemoPage> pages = demoPages();
                if (asked > static_cast<int>(pages.size())) {
                    std::printf("firmware: there is no demo page %d (they are 1 to %zu)\n", asked, pages.size());
                    std::fflush(stdout);
                    return;
                }
                const int count = static_cast<int>(pages.size());
                // Pages count from 1 and the vector from 0. With 30 pages, 29 % 30 + 1 gives 30
                // and 30 % 30 + 1 gives 1, so the round starts again after the last page.
                for (int shown = asked == kEveryDemoPage ? 1 : asked;; shown = shown % count + 1) {
                    const DemoPage& page = pages[static_cast<std::size_t>(shown - 1)];
                    showDemoPage(page);
                    std::printf("firmware: demo page %d of %d: %s\n", shown, count, page.name.c_str());
                    std::fflush(stdout);
                    if (asked != kEveryDemoPage) return;
                    ose::delay(kDemoPageMs);
                }
            } catch (const std::exception& failure) {
                // An exception from check ends the demo here, and its text names the call that
                // failed.
                std::printf("firmware: the demo pages stopped: %s\n", failure.what());
            }
        },
        kDemoStack, kDemoPriority);
    ose::start(process);
}

}  // namespace programs
