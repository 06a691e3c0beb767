// screen_gallery --all [FOLDER [NAME...]]: a PNG picture of every screen of
// the front panel (every menu, each settings page and box, the layouts the
// screens' conditions give them) in FOLDER (gallery/ unless named), one
// line each on standard output with what its layout and reading checks
// found (see tools/gallery/layout_check.h and reading_check.h), the faults
// indented under it, and the screens nothing a person does brings up named
// with the reason, without a picture; exit status 1 when a screen that a
// person reaches was not reached or breaks a rule. NAMEs keep the screens whose
// picture names begin with one of them ("m56" the remote pages).
//
// screen_gallery FIELD [VALUE] [--out FILE]: draws one of the front panel's
// stored fields in each of its six display styles, one under the other,
// into a PBM picture (field-FIELD.pbm unless named) and as text on standard
// output, so that a person can review a field before any menu shows it.
//
// The firmware boots in this process on the simulated board, in fast
// virtual time, until its user interface runs: for the gallery on the rack
// with a display panel, whose keys bring up each screen; for a field on the
// default rack, where the field is constructed on its window (window 0 when
// its definition names none) in each style, with VALUE placed into the
// element it shows when given, and the part of the display it covers is
// copied out.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "data/screens/objects/field_definitions.h"
#include "data/screens/objects/window_definitions.h"
#include "graphics/windows/window.h"
#include "modules/board/lcd_frame.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "platform/bootmon/picture_output.h"
#include "programs/firmware_board.h"
#include "programs/firmware_session.h"
#include "screens/fields/field.h"
#include "tools/gallery/panel_visit.h"

namespace {

using Pixels = std::vector<std::string>;  // rows of '#' (dark) and '.'

struct Request {
    int field = -1;
    std::optional<std::int16_t> value;
    std::string out;
};

// A whole word of digits, with a sign, in 16 bits; anything else is none.
std::optional<std::int16_t> numberOf(const std::string& word) {
    std::int16_t number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return number;
}

std::optional<Request> parseArguments(int argc, char** argv) {
    Request request;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const std::optional<std::int16_t> number = numberOf(word);
        if (word == "--out" && i + 1 < argc) {
            request.out = argv[++i];
        } else if (!number) {
            return std::nullopt;
        } else if (request.field < 0) {
            request.field = *number;
        } else if (!request.value) {
            request.value = number;
        } else {
            return std::nullopt;
        }
    }
    if (request.field < 0 || request.field >= static_cast<int>(screens::kFields)) return std::nullopt;
    if (request.out.empty()) request.out = "field-" + std::to_string(request.field) + ".pbm";
    return request;
}

struct Area {
    int x, y, width, height;
};

// Where the field lies on the display.
Area areaOf(const screens::FieldDefinition& d, std::int16_t window) {
    const auto& placed = romdata::WindowDefinitions[static_cast<std::size_t>(window)].defaultRect;
    if (screens::hasOwnWindow(d)) return {placed.x, placed.y, placed.width, placed.height};
    return {placed.x + d.x, placed.y + d.y, d.width, d.height};
}

Pixels crop(const Area& area) {
    const modules::LcdFramePicture frame = modules::SnapshotLcdFrame().picture;
    Pixels rows;
    for (int y = area.y; y < area.y + area.height && y < 64; ++y) {
        std::string row;
        for (int x = area.x; x < area.x + area.width && x < 240; ++x) {
            const std::uint8_t byte = frame[static_cast<std::size_t>(y) * modules::kLcdFrameBytesPerRow + x / 8];
            row += (byte >> (7 - x % 8) & 1) != 0 ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

struct Drawing {
    kernel::Result result;
    Pixels pixels;
};

// In the firmware: the field in each display style.
std::array<Drawing, 6> drawField(const Request& request) {
    using namespace screens;
    const FieldDefinition& d = romdata::kFieldDefinitions[static_cast<std::size_t>(request.field)];
    const std::int16_t window = d.window >= 0 ? d.window : 0;
    if (request.value && d.primaryParameter >= 0) {
        const std::int16_t value = *request.value;
        paramdb::ParameterPlaceAccess place{3, -6, 0, d.elementIndex, &value, 2, 0};
        paramdb::parameter_place(d.primaryParameter, kernel::argumentOf(&place));
    }
    // A window that a menu would install: installed for the drawing.
    const bool installWindow = !hasOwnWindow(d) && window != 0 && graphics::window_install(window, kernel::kNoArgument) == 0;
    std::array<Drawing, 6> drawings{};
    const auto field = static_cast<kernel::Instance>(request.field);
    // A field that the screen on the display has up is taken down first.
    ControlArgument takeDown{ControlCode::destruct, -6, window, {kernel::kNobodyAnswered, kernel::kNotAModule, -6, 0},
                             kStateOnly, 0, 0, -6, -1};
    field_control(field, kernel::argumentOf(&takeDown));
    for (std::uint8_t style = 0; style < 6; ++style) {
        ControlArgument construct{ControlCode::construct, -6, window, {kernel::kNobodyAnswered, kernel::kNotAModule, -6, 0},
                                  kDrawAndShow, 2, style, -6, -1};
        drawings[style].result = field_control(field, kernel::argumentOf(&construct));
        drawings[style].pixels = crop(areaOf(d, window));
        ControlArgument destruct = construct;
        destruct.code = ControlCode::destruct;
        field_control(field, kernel::argumentOf(&destruct));
    }
    if (installWindow) graphics::window_remove(window, kernel::kNoArgument);
    return drawings;
}

void writePbm(const std::string& path, const std::vector<Pixels>& parts) {
    std::size_t width = 1;
    std::size_t height = 0;
    for (const Pixels& part : parts) {
        for (const std::string& row : part) width = std::max(width, row.size());
        height += part.size() + 2;
    }
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << width << ' ' << height << '\n';
    for (const Pixels& part : parts) {
        Pixels rows = part;
        rows.push_back(std::string(width, '.'));
        rows.push_back(std::string(width, '#'));  // a line between the styles
        for (const std::string& row : rows) {
            std::vector<std::uint8_t> bytes((width + 7) / 8, 0);
            for (std::size_t x = 0; x < row.size(); ++x) {
                if (row[x] == '#') bytes[x / 8] = static_cast<std::uint8_t>(bytes[x / 8] | (0x80 >> (x % 8)));
            }
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
}

// Whether the screen is among those asked for (all when none are named).
bool chosen(std::string_view name, const std::vector<std::string>& prefixes) {
    return prefixes.empty() ||
           std::any_of(prefixes.begin(), prefixes.end(), [name](const std::string& p) { return name.starts_with(p); });
}

}  // namespace

// Every screen of the gallery into the folder; answers whether all were
// reached with their layouts sound.
bool writeGallery(const std::filesystem::path& folder, const std::vector<std::string>& prefixes) {
    std::filesystem::create_directories(folder);
    bool sound = true;
    programs::RunInBootedFirmware(programs::DisplayPanelRack(), [&](programs::BootedBoard& booted) {
        gallery::PanelVisitor visitor(booted);
        for (const gallery::GalleryScreen& screen : gallery::galleryScreens()) {
            if (!chosen(screen.name, prefixes)) continue;
            const std::filesystem::path picture = folder / (std::string(screen.name) + ".png");
            if (!screen.unreachable.empty()) {
                std::printf("%s: not drawn, not reachable from the panel: %.*s\n", picture.c_str(),
                            static_cast<int>(screen.unreachable.size()), screen.unreachable.data());
                continue;
            }
            const gallery::Visit visit = visitor.visit(screen);
            bootmon::write_png_file(picture, visit.picture);
            std::printf("%s: %s\n", picture.c_str(),
                        !visit.reached ? "menu not reached" : visit.faults.empty() ? "sound" : "layout faults");
            for (const std::string& fault : visit.faults) std::printf("  %s\n", fault.c_str());
            for (const std::string& word : visit.cutByTheList) std::printf("  page word under the list: %s\n", word.c_str());
            sound = sound && visit.reached && visit.faults.empty();
        }
    });
    return sound;
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--all") {
        return writeGallery(argc >= 3 ? argv[2] : "gallery", std::vector<std::string>(argv + std::min(argc, 3), argv + argc))
                   ? 0
                   : 1;
    }
    const std::optional<Request> request = parseArguments(argc, argv);
    if (!request) {
        std::fprintf(stderr,
                     "usage: screen_gallery --all [FOLDER [NAME...]]\n"
                     "       screen_gallery FIELD [VALUE] [--out FILE]   (FIELD 0 to 508)\n");
        return 2;
    }
    std::array<Drawing, 6> drawings{};
    programs::RunInBootedFirmware([&] { drawings = drawField(*request); });
    std::vector<Pixels> parts;
    for (std::size_t style = 0; style < drawings.size(); ++style) {
        const std::uint16_t number = romdata::kFieldDefinitions[static_cast<std::size_t>(request->field)].styles[style];
        std::printf("display style %zu (style %u)", style, number);
        if (drawings[style].result != 0) std::printf(": not drawn, error %d", drawings[style].result);
        std::printf("\n");
        for (const std::string& row : drawings[style].pixels) std::printf("  %s\n", row.c_str());
        parts.push_back(drawings[style].pixels);
    }
    writePbm(request->out, parts);
    std::printf("picture: %s\n", request->out.c_str());
    return 0;
}
