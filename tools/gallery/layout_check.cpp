#include "tools/gallery/layout_check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "data/screens/navigation/menu_definitions.h"
#include "data/screens/navigation/menu_task_lists.h"
#include "data/screens/objects/field_definitions.h"
#include "graphics/bars/bar.h"
#include "graphics/draw/graphic_context.h"
#include "graphics/draw/graphic_info.h"
#include "graphics/windows/window.h"
#include "screens/fields/field.h"
#include "screens/navigation/menu.h"

namespace gallery {
namespace {

using graphics::ScreenRect;

constexpr int kWidth = modules::kLcdFrameWidth;
constexpr int kHeight = modules::kLcdFrameHeight;
constexpr std::int16_t kNoMenu = -1;

// The call identifiers of the objects a task list builds.
constexpr kernel::CallIdentifier kFieldControl{13, 6};
constexpr kernel::CallIdentifier kBarControl{17, 15};
constexpr kernel::CallIdentifier kSoftkeyControl{21, 14};
// The label of softkey N is field 404 + N.
constexpr std::int16_t kSoftkeyLabelBase = 404;

// The pictures the remote page and the remote screen draw through the
// Extension, and the common frame the full-screen pages call.
constexpr std::int16_t kCommonFrame = 14;
constexpr std::int16_t kRemotePageMenu = 56;
constexpr std::int16_t kRemoteScreenMenu = 59;
constexpr std::pair<std::int16_t, std::int16_t> kRemotePagePictures{50, 54};
constexpr std::pair<std::int16_t, std::int16_t> kRemoteScreenPictures{58, 62};

// Menus that open as boxes over the screen below them: the password box,
// the number entry, the choice lists, the confirmations, the marker boxes
// over the digital scan's graph, the running test and the keyboard lock
// line of the remote screen.
constexpr std::array<std::int16_t, 17> kBoxMenus{2, 7, 9, 10, 11, 12, 13, 17, 20, 22, 23, 32, 33, 36, 38, 57, 58};
// The digital scan's window covers the two strips.
constexpr std::int16_t kDigitalScanMenu = 21;
constexpr std::array<std::int16_t, 2> kStripMenus{4, 5};

// Bars drawn across another on purpose: the squelch threshold's line and the
// dotted line of the panorama's squelch over their traces, the marker's line
// over the digital scan's trace.
constexpr std::array<std::pair<std::int16_t, std::int16_t>, 9> kCrossingBars{
    {{11, 13}, {11, 15}, {13, 15}, {12, 16}, {12, 18}, {16, 18}, {19, 21}, {19, 23}, {21, 23}}};

// Indicators on windows of their own that stand over what they replace:
// MGC OFF, SQU OFF and TONE OFF over their threshold and key label, the
// knob-locked mark over the knob's mode.
struct CoveringField {
    std::int16_t field;
    std::array<std::int16_t, 2> covered;
};
constexpr std::array<CoveringField, 4> kCoveringFields{{{32, {29, 410}}, {33, {30, 411}}, {34, {31, 412}}, {47, {28, 28}}}};

// A softkey label whose highlight reaches the separator on its right draws
// that column dark, as the separator is (the digital scan's DIFF, whose text
// takes the label's 39 columns and one more): the two may share pixels of
// a separator as long as it stands whole on the display.
constexpr std::int16_t kLastSoftkeyLabel = 508;
constexpr int kSoftkeyRowTop = 54;
constexpr int kSoftkeyLabelWidth = 40;

bool isSoftkeyLabel(const ScreenObject& object) {
    return object.kind == ObjectKind::field && object.number > kSoftkeyLabelBase && object.number <= kLastSoftkeyLabel;
}

bool onWholeSeparators(const Footprint& shared) {
    const modules::LcdFramePicture display = modules::SnapshotLcdFrame().picture;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        if (!shared.test(i)) continue;
        const int x = static_cast<int>(i % kWidth);
        const int y = static_cast<int>(i / kWidth);
        if (y < kSoftkeyRowTop || x == 0 || x % kSoftkeyLabelWidth != 0) return false;
        const std::uint8_t byte = display[static_cast<std::size_t>(y) * modules::kLcdFrameBytesPerRow + x / 8];
        if ((byte >> (7 - x % 8) & 1) == 0) return false;
    }
    return true;
}

bool meetsSeparator(const ScreenObject& a, const ScreenObject& b, const Footprint& shared) {
    const bool labelAndPicture = (isSoftkeyLabel(a) && b.kind == ObjectKind::picture) ||
                                 (isSoftkeyLabel(b) && a.kind == ObjectKind::picture);
    return labelAndPicture && onWholeSeparators(shared);
}

bool isBox(std::int16_t menu) { return std::find(kBoxMenus.begin(), kBoxMenus.end(), menu) != kBoxMenus.end(); }

// `upper` is laid over `lower` by design.
bool covers(std::int16_t upper, std::int16_t lower) {
    if (upper == lower) return false;
    if (isBox(upper) || upper == kRemoteScreenMenu) return true;
    return upper == kDigitalScanMenu && std::find(kStripMenus.begin(), kStripMenus.end(), lower) != kStripMenus.end();
}

bool coversField(const ScreenObject& upper, const ScreenObject& lower) {
    if (upper.kind != ObjectKind::field || lower.kind != ObjectKind::field) return false;
    return std::any_of(kCoveringFields.begin(), kCoveringFields.end(), [&](const CoveringField& c) {
        return c.field == upper.number && std::find(c.covered.begin(), c.covered.end(), lower.number) != c.covered.end();
    });
}

bool crossByDesign(const ScreenObject& a, const ScreenObject& b) {
    if (coversField(a, b) || coversField(b, a)) return true;
    if (a.kind != ObjectKind::bar || b.kind != ObjectKind::bar) return false;
    return std::any_of(kCrossingBars.begin(), kCrossingBars.end(), [&](const auto& pair) {
        return (pair.first == a.number && pair.second == b.number) || (pair.first == b.number && pair.second == a.number);
    });
}

// The field whose context drew: a field's own, or a context opened on it.
std::optional<std::int16_t> fieldOfContext(std::int16_t context) {
    for (int hops = 0; hops < 2 && context != kernel::kNone; ++hops) {
        for (std::int16_t field = 0; field < static_cast<std::int16_t>(screens::kFields); ++field) {
            if (screens::field_isInstalled(field) && screens::field_objectState(field) != 0 &&
                screens::field_graphicContext(field) == context) {
                return field;
            }
        }
        graphics::GraphicInfo info{};
        if (graphics::graphic_getInfo(context, kernel::argumentOf(&info)) != 1) return std::nullopt;
        context = info.parent;
    }
    return std::nullopt;
}

// Where a window stands on the display, and its size.
ScreenRect windowPlace(std::int16_t window) {
    graphics::WindowInfo info{};
    if (graphics::window_getWinInfo(window, kernel::argumentOf(&info)) != 1) return {0, 0, 0, 0};
    return {info.left, info.top, static_cast<std::int16_t>(info.right - info.left + 1),
            static_cast<std::int16_t>(info.bottom - info.top + 1)};
}

ScreenRect onDisplay(std::int16_t window, const ScreenRect& area) {
    const ScreenRect place = windowPlace(window);
    return {static_cast<std::int16_t>(place.x + area.x), static_cast<std::int16_t>(place.y + area.y), area.width,
            area.height};
}

void cover(Footprint& footprint, const ScreenRect& area) {
    const int left = std::max(0, static_cast<int>(area.x));
    const int top = std::max(0, static_cast<int>(area.y));
    const int right = std::min(kWidth, area.right());
    const int bottom = std::min(kHeight, area.bottom());
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) footprint.set(static_cast<std::size_t>(y * kWidth + x));
    }
}

std::string describe(const ScreenRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// The menus that are up and the objects their lists build.
struct MenuObjects {
    std::int16_t menu;
    std::set<std::int16_t> fields;
    std::set<std::int16_t> bars;
};

std::vector<MenuObjects> menusUp() {
    std::vector<MenuObjects> up;
    for (std::int16_t menu = 0; menu < static_cast<std::int16_t>(screens::kMenus); ++menu) {
        if (!isMenuUp(menu)) continue;
        MenuObjects objects{menu, {}, {}};
        const screens::MenuTaskList& list = romdata::kMenuTaskLists[static_cast<std::size_t>(menu)];
        for (std::uint16_t i = 0; i < list.count; ++i) {
            const screens::MenuTask& task = list.tasks[i];
            if (task.callIdentifier == kFieldControl) objects.fields.insert(task.instance);
            if (task.callIdentifier == kBarControl) objects.bars.insert(task.instance);
            if (task.callIdentifier == kSoftkeyControl && task.instance > 0) {
                objects.fields.insert(static_cast<std::int16_t>(kSoftkeyLabelBase + task.instance));
            }
        }
        up.push_back(std::move(objects));
    }
    return up;
}

std::int16_t ownerOf(const ScreenObject& object, const std::vector<MenuObjects>& up) {
    for (const MenuObjects& m : up) {
        if (object.kind == ObjectKind::field && m.fields.contains(object.number)) return m.menu;
        if (object.kind == ObjectKind::bar && m.bars.contains(object.number)) return m.menu;
    }
    return kNoMenu;
}

// The menu whose picture it is, if that menu is up.
std::int16_t pictureOwner(std::int16_t picture, const std::vector<MenuObjects>& up) {
    const auto inRange = [picture](const std::pair<std::int16_t, std::int16_t>& range) {
        return picture >= range.first && picture <= range.second;
    };
    const auto upMenu = [&up](std::int16_t menu) {
        return std::any_of(up.begin(), up.end(), [menu](const MenuObjects& m) { return m.menu == menu; });
    };
    if (inRange(kRemotePagePictures)) return upMenu(kRemotePageMenu) ? kRemotePageMenu : kNoMenu;
    if (inRange(kRemoteScreenPictures)) return upMenu(kRemoteScreenMenu) ? kRemoteScreenMenu : kNoMenu;
    if (picture == kCommonFrame) {
        // The frame of the full-screen page that stands on window 0.
        for (const MenuObjects& m : up) {
            const screens::MenuDefinition& d = romdata::kMenuDefinitions[static_cast<std::size_t>(m.menu)];
            if (d.kind == screens::MenuKind::fullScreen && d.window == 0) return m.menu;
        }
        return kNoMenu;
    }
    for (const MenuObjects& m : up) {
        if (romdata::kMenuDefinitions[static_cast<std::size_t>(m.menu)].constructMacro == picture) return m.menu;
    }
    return kNoMenu;
}

struct Standing {
    ScreenObject object;
    std::int16_t menu;
    Footprint footprint;
};

bool drawsBackground(std::int16_t field) {
    const screens::FieldDefinition& d = romdata::kFieldDefinitions[static_cast<std::size_t>(field)];
    const std::uint16_t style = d.styles[screens::field_currentStyle(field)];
    constexpr std::uint8_t kNoBackground = 3;
    return ((romdata::kFieldStyleTable[style].layout >> 2) & 3) != kNoBackground;
}

// A field's rectangle in its window's pixels, and its window.
std::pair<std::int16_t, ScreenRect> fieldPlace(std::int16_t field) {
    screens::ScreenInfo info{};
    screens::field_getScreenInfo(field, kernel::argumentOf(&info));
    const screens::FieldDefinition& d = romdata::kFieldDefinitions[static_cast<std::size_t>(field)];
    if (screens::hasOwnWindow(d)) return {info.window, {0, 0, d.width, d.height}};
    return {info.window, {d.x, d.y, d.width, d.height}};
}

void addFields(const DrawingRecord& record, const std::vector<MenuObjects>& up, std::vector<Standing>& standing,
               std::vector<std::string>& faults) {
    for (std::int16_t field = 1; field < static_cast<std::int16_t>(screens::kFields); ++field) {
        if (!screens::field_isInstalled(field) || screens::field_objectState(field) < 3) continue;
        const ScreenObject object{ObjectKind::field, field};
        const auto [window, rect] = fieldPlace(field);
        const ScreenRect windowRect = windowPlace(window);
        if (!graphics::liesInside(rect, {0, 0, windowRect.width, windowRect.height})) {
            faults.push_back(nameOf(object) + " at " + describe(rect) + " is cut by its window " + std::to_string(window));
        }
        Standing s{object, ownerOf(object, up), {}};
        if (drawsBackground(field)) cover(s.footprint, onDisplay(window, rect));
        const auto texts = record.fieldTexts().find(field);
        if (texts != record.fieldTexts().end()) {
            // A text is cut where its ink leaves the field; the blank rows
            // of its cells may (the start-up screen's version line is a
            // row lower than the font's cells, the diagnostics grid's cells
            // hold the capitals only), and as the field's drawing stops at
            // its edges, they write no pixel there.
            for (const FieldText& text : texts->second) {
                cover(s.footprint, onDisplay(window, graphics::intersection(text.cells, rect)));
                if (!graphics::liesInside(text.ink, rect)) {
                    faults.push_back(nameOf(object) + ": its text at " + describe(text.ink) + " leaves the field " +
                                     describe(rect));
                }
            }
        }
        standing.push_back(std::move(s));
    }
}

// The states of a window shown on the display.
constexpr std::uint8_t kActive = 'F';
constexpr std::uint8_t kPassive = 'G';

// The display's pixels the windows shown above `window` take: what the
// window draws there never reaches the display.
Footprint coveredFromAbove(std::int16_t window) {
    Footprint covered;
    graphics::WindowInfo info{};
    if (graphics::window_getWinInfo(window, kernel::argumentOf(&info)) != 1) return covered;
    for (std::int16_t above = info.above; above != graphics::kNoWindowAbove;) {
        graphics::WindowStatus status{};
        if (graphics::window_getStatus(above, kernel::argumentOf(&status)) != 1) break;
        if (status.letter == kActive || status.letter == kPassive) cover(covered, windowPlace(above));
        if (graphics::window_getWinInfo(above, kernel::argumentOf(&info)) != 1) break;
        above = info.above;
    }
    return covered;
}

// A bar's area is where it may draw; of it, only what no window above
// hides comes to the display (a marker image reaching over the edge of
// the screen's area under the top strip shows its part below the strip).
void addBars(const std::vector<MenuObjects>& up, std::vector<Standing>& standing) {
    for (std::int16_t bar = 0; bar < static_cast<std::int16_t>(graphics::kBars); ++bar) {
        const graphics::BarPlacement placement = graphics::bar_placement(bar);
        if (!placement.installed || placement.drawingContext == kernel::kNone) continue;
        const ScreenObject object{ObjectKind::bar, bar};
        Standing s{object, ownerOf(object, up), {}};
        cover(s.footprint, onDisplay(placement.window, placement.area));
        s.footprint &= ~coveredFromAbove(placement.window);
        standing.push_back(std::move(s));
    }
}

void addPictures(const DrawingRecord& record, const std::vector<MenuObjects>& up, std::vector<Standing>& standing) {
    std::map<std::int16_t, Standing> pictures;
    for (const PictureDrawing& drawing : record.pictures()) {
        const std::int16_t menu = pictureOwner(drawing.picture, up);
        if (menu == kNoMenu) continue;
        auto [entry, added] = pictures.try_emplace(drawing.picture, Standing{{ObjectKind::picture, drawing.picture}, menu, {}});
        cover(entry->second.footprint, onDisplay(drawing.window, drawing.area));
    }
    for (auto& [picture, s] : pictures) standing.push_back(std::move(s));
}

std::string firstShared(const Footprint& shared) {
    for (std::size_t i = 0; i < shared.size(); ++i) {
        if (shared.test(i)) return std::to_string(i % kWidth) + "," + std::to_string(i / kWidth);
    }
    return {};
}

}  // namespace

bool isMenuUp(std::int16_t menu) {
    const std::uint32_t state = screens::menu_constructionState(menu);
    return state >= 1 && state <= 3;
}

std::string nameOf(const ScreenObject& object) {
    switch (object.kind) {
        case ObjectKind::field:
            return "field " + std::to_string(object.number);
        case ObjectKind::bar:
            return "bar " + std::to_string(object.number);
        case ObjectKind::picture:
            return "picture " + std::to_string(object.number);
    }
    return {};
}

DrawingRecord::DrawingRecord() {
    graphics::graphic_observeDrawing([this](const graphics::DrawnArea& drawn) { note(drawn); });
}

DrawingRecord::~DrawingRecord() { graphics::graphic_observeDrawing({}); }

void DrawingRecord::note(const graphics::DrawnArea& drawn) {
    if (drawn.kind == graphics::DrawnKind::clear) {
        std::erase_if(pictures_, [&](const PictureDrawing& p) { return p.window == drawn.window; });
        return;
    }
    if (drawn.context >= 0) {
        pictures_.push_back({drawn.context, drawn.window, drawn.area});
        return;
    }
    if (drawn.kind != graphics::DrawnKind::text) return;
    if (drawn.ink.isEmpty()) return;
    if (const std::optional<std::int16_t> field = fieldOfContext(drawn.context)) fieldTexts_[*field].push_back({drawn.area, drawn.ink});
}

void DrawingRecord::redrawStandingFields() {
    fieldTexts_.clear();
    for (std::int16_t field = 1; field < static_cast<std::int16_t>(screens::kFields); ++field) {
        if (!screens::field_isInstalled(field) || screens::field_objectState(field) < 3) continue;
        std::uint8_t mode = 3;
        screens::field_show(field, kernel::argumentOf(&mode));
    }
}

std::vector<std::string> layoutFaults(const DrawingRecord& record) {
    std::vector<std::string> faults;
    const std::vector<MenuObjects> up = menusUp();
    std::vector<Standing> standing;
    addFields(record, up, standing, faults);
    addBars(up, standing);
    addPictures(record, up, standing);
    for (std::size_t i = 0; i < standing.size(); ++i) {
        for (std::size_t j = i + 1; j < standing.size(); ++j) {
            const Standing& a = standing[i];
            const Standing& b = standing[j];
            if (covers(a.menu, b.menu) || covers(b.menu, a.menu) || crossByDesign(a.object, b.object)) continue;
            const Footprint shared = a.footprint & b.footprint;
            if (shared.none() || meetsSeparator(a.object, b.object, shared)) continue;
            faults.push_back(nameOf(a.object) + " (menu " + std::to_string(a.menu) + ") and " + nameOf(b.object) +
                             " (menu " + std::to_string(b.menu) + ") share " + std::to_string(shared.count()) +
                             " pixels from " + firstShared(shared));
        }
    }
    return faults;
}

}  // namespace gallery
