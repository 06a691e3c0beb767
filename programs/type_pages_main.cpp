// typepages: draws a sample of screen text, every code of the nine built-in
// fonts and the 20 built-in images on the simulated display, through the
// same calls the firmware makes (Font - GetCharacter by way of Graphic -
// PutCharacter, Typograph - textOut, Graphic - PutImage, Window - Update),
// and writes each display page as it appears on the panel, as PNG files,
// so that a person can check the artwork. They are the firmware's demo
// pages after the first (firmware --demo).
//
//   typepages [FOLDER]      writes FOLDER/typepage-NN.png (default: .)

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "modules/board/board_access.h"
#include "modules/board/lcd_frame.h"
#include "platform/board/simulated_board.h"
#include "platform/bootmon/picture_output.h"
#include "platform/ose/ose_host.h"
#include "programs/demo_pages.h"
#include "programs/firmware_display.h"

int main(int argc, char** argv) {
    try {
        const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
        std::filesystem::create_directories(folder);
        ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
        board::SimulatedBoard board;
        modules::AttachBoard(board.bus(), board.core());
        programs::bringUpDisplayModules();
        const std::vector<programs::DemoPage> pages = programs::demoPages();
        for (std::size_t page = 1; page < pages.size(); ++page) {
            programs::showDemoPage(pages[page]);
            char name[48];
            std::snprintf(name, sizeof name, "typepage-%02zu.png", page);
            const std::filesystem::path path = folder / name;
            bootmon::write_png_file(
                path, programs::panelPicture(modules::SnapshotLcdFrame().picture, board.lcdController().panel()));
            std::printf("%s\n", path.c_str());
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "typepages: %s\n", failure.what());
        return 1;
    }
    return 0;
}
