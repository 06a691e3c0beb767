// typepages: draws every code of the nine built-in fonts and the 20
// built-in images on the simulated display, through the same calls the
// firmware makes (Font - GetCharacter by way of Graphic - PutCharacter,
// Typograph - textOut, Graphic - PutImage, Window - Update), and writes each
// display page as it appears on the panel, as PNG files, so that a person
// can check the artwork.
//
//   typepages [FOLDER]      writes FOLDER/typepage-NN.png (default: .)

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/draw/graphic_context.h"
#include "graphics/draw/graphic_text.h"
#include "graphics/graphics_modules.h"
#include "graphics/raster/raster.h"
#include "graphics/display/colour.h"
#include "graphics/display/display_driver.h"
#include "graphics/display/sheet.h"
#include "graphics/raster/bitmap.h"
#include "graphics/bars/bar.h"
#include "graphics/text/font.h"
#include "graphics/text/image.h"
#include "graphics/text/typograph.h"
#include "graphics/windows/window.h"
#include "input/input_modules.h"
#include "input/text/text.h"
#include "input/views/numview.h"
#include "input/views/textview.h"
#include "kernel/core/error_store.h"
#include "modules/board/board_access.h"
#include "modules/board/lcd_frame.h"
#include "platform/board/simulated_board.h"
#include "platform/bootmon/picture_output.h"
#include "platform/byteorder/byte_order.h"
#include "platform/ose/ose_host.h"
#include "programs/firmware_display.h"

namespace {

using namespace graphics;
using kernel::argumentOf;
using kernel::kNoArgument;
using kernel::kWholeModule;

constexpr int kWidth = 240;
constexpr int kHeight = 64;
constexpr std::int16_t kContext = 2;

// A packed big-endian argument record.
class Bytes {
public:
    Bytes& u8(int value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    Bytes& i16(int value) {
        bytes_.resize(bytes_.size() + 2);
        byteorder::store_be16(&bytes_[bytes_.size() - 2], static_cast<std::uint16_t>(value));
        return *this;
    }
    kernel::Argument argument() { return argumentOf(bytes_.data()); }

private:
    std::vector<std::uint8_t> bytes_;
};

void check(kernel::Result result, const char* what) {
    if (kernel::isFailure(result)) throw std::runtime_error(std::string(what) + " failed with " + std::to_string(result));
}

// The modules as the start-up list brings them up, window 0 over the
// display and a context on it.
void bringUp() {
    registerGraphicsModules();
    input::registerInputModules();
    check(kernel::returns_init(kWholeModule, kNoArgument), "the error store");
    for (const kernel::Method step :
         {dispvga4_initDriver, bitmap_init, colour_init, sheet_init, window_init, graphic_init, image_init,
          typograph_init, font_init, bar_init, input::text_init, input::textview_init, input::numview_init,
          dispvga4_installDriver, colour_install, font_install, image_install, input::text_install,
          input::numview_install, input::textview_install, typograph_loadDefaults}) {
        check(step(kWholeModule, kNoArgument), "the start-up");
    }
    check(sheet_install(0, Bytes{}.i16(0).i16(0).u8(1).argument()), "Sheet - Install");
    check(sheet_updateColours(0, kNoArgument), "Sheet - UpdateColours");
    check(sheet_updateBgColour(0, kNoArgument), "Sheet - UpdateBgColour");
    check(window_install(0, Bytes{}.i16(0).i16(0).i16(kWidth).i16(kHeight).i16(-2512).i16(-6).argument()),
          "Window - Install");
    check(graphic_install(kContext, Bytes{}.u8(1).i16(0).i16(0).i16(0).argument()), "Graphic - Install");
    check(window_active(0, kNoArgument), "Window - Active");
}

class Pages {
public:
    Pages(std::filesystem::path folder, const board::LcdController& controller)
        : folder_(std::move(folder)), controller_(controller) {}

    void start() { check(graphic_clear(kContext, kNoArgument), "Graphic - Clear"); }

    void finish() {
        GraphicContext* context = nullptr;
        check(graphic_enter(kContext, kNoArgument, false, context), "the context");
        ModifiedRectangleRecord whole{context->bitmap, {0, 0, kWidth, kHeight}};
        rasterCall(whole);
        check(window_update(0, kNoArgument), "Window - Update");
        char name[32];
        std::snprintf(name, sizeof name, "typepage-%02d.png", ++written_);
        const std::filesystem::path path = folder_ / name;
        bootmon::write_png_file(path, programs::panelPicture(modules::SnapshotLcdFrame().picture, controller_.panel()));
        std::printf("%s\n", path.c_str());
    }

private:
    std::filesystem::path folder_;
    const board::LcdController& controller_;
    int written_ = 0;
};

void text(const std::string& characters, int view, int x, int y) {
    TextOutRequest request{TextSource{kContext, TextOutFlag::view | TextOutFlag::string | TextOutFlag::position,
                                      nullptr, 0, static_cast<std::int16_t>(view), -1, characters.c_str(),
                                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0},
                           0, 0, {}};
    check(typograph_textOut(kWholeModule, argumentOf(&request)), "Typograph - textOut");
}

// Every code of the font, glyph after glyph, in as many pages as it takes;
// each page starts with a caption in font 0.
void fontPages(Pages& pages, int font) {
    FontInfo info{};
    check(font_info(static_cast<kernel::Instance>(font), argumentOf(&info)), "Font - Info");
    const int pitch = info.height + 1;
    int code = 0;
    while (code < 256) {
        pages.start();
        text("Font " + std::to_string(font) + " from " + std::to_string(code), 0, 0, 6);
        int x = 0;
        int top = 8;
        while (code < 256 && top + info.height <= kHeight) {
            GlyphRequest glyph{static_cast<std::uint16_t>(code), CellMode::fontsOwn, 0, 0, nullptr, 0};
            check(font_getCharacter(static_cast<kernel::Instance>(font), argumentOf(&glyph)), "Font - GetCharacter");
            if (x + glyph.width > kWidth) {
                x = 0;
                top += pitch;
                continue;
            }
            check(graphic_putCharacter(kContext, Bytes{}.i16(font).i16(code).u8(CellMode::fontsOwn).i16(x).i16(top)
                                                     .argument()),
                  "Graphic - PutCharacter");
            x += glyph.width + 1;
            ++code;
        }
        pages.finish();
    }
}

void image(int number, int x, int y) {
    check(graphic_putImage(kContext, Bytes{}.i16(x).i16(y).i16(number).argument()), "Graphic - PutImage");
}

void imagePages(Pages& pages) {
    pages.start();
    text("Images 0-2, 6-12, 14-16, 18, 19", 0, 0, 6);
    int x = 0;
    for (const int number : {0, 1, 2, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19}) {
        std::array<std::uint8_t, kImageInfoBytes> info{};
        check(image_getInfo(static_cast<kernel::Instance>(number), argumentOf(info.data())), "Image - GetInfo");
        image(number, x, 10);
        x += byteorder::load_be16(info.data()) + 3;
    }
    pages.finish();
    pages.start();
    text("Images 3, 4, 5, 13, 17", 0, 0, 6);
    image(3, 0, 9);
    image(13, 100, 9);
    image(17, 145, 9);
    image(4, 0, 19);
    image(5, 0, 32);
    pages.finish();
}

void samplePage(Pages& pages) {
    pages.start();
    text("Font 0: 10 kHz to 3 GHz, 12.5 \xe6V", 0, 0, 6);
    text("Font 1: LEVEL 61.2 dB\xe6V", 4, 0, 15);
    text("Font 3: SQUELCH", 12, 120, 15);
    text("Font 6: TABLE 0123", 3, 0, 22);
    text("12:34;", 7, 239, 22);
    text("Font 2: 100.000 MHz", 8, 0, 36);
    text("-61.2", 15, 239, 59);
    text("Font 4: FM", 14, 0, 58);
    pages.finish();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
        std::filesystem::create_directories(folder);
        ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
        board::SimulatedBoard board;
        modules::AttachBoard(board.bus(), board.core());
        bringUp();
        Pages pages(folder, board.lcdController());
        samplePage(pages);
        for (int font = 0; font < kFonts; ++font) fontPages(pages, font);
        imagePages(pages);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "typepages: %s\n", failure.what());
        return 1;
    }
    return 0;
}
