// graphicspage FILE.png|FILE.pbm|terminal: draws a page of every drawing
// primitive of the graphic contexts into window 0 and writes the display
// as it then stands (lit pixels white), or shows it as braille text.

#include <cstdio>
#include <exception>
#include <string>

#include "platform/bootmon/picture_output.h"
#include "tools/graphics_page.h"

int main(int argc, char** argv) {
    const std::string target = argc == 2 ? argv[1] : "";
    const bool png = target.ends_with(".png");
    if (!png && !target.ends_with(".pbm") && target != "terminal") {
        std::fprintf(stderr, "usage: graphicspage FILE.png|FILE.pbm|terminal\n");
        return 2;
    }
    try {
        const bootmon::Picture picture = tools::drawPrimitivesPage();
        if (target == "terminal") {
            std::printf("%s", bootmon::picture_as_text(picture).c_str());
        } else if (png) {
            bootmon::write_png_file(target, picture);
        } else {
            bootmon::write_pbm_file(target, picture);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "graphicspage: %s\n", failure.what());
        return 1;
    }
    return 0;
}
