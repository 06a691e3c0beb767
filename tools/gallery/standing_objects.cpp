/*
 * Tells from the firmware's live state and its constant tables which menus are up, which objects
 * belong to them and where windows and fields stand on the display. menusUp takes a snapshot that
 * the owner searches and underABox then work on, so it has to be taken again once menus open or
 * close. Places are found window by window and shifted to display coordinates, and cover paints
 * them into a pixel map, from which a caller can tell how much of an area is hidden.
 */
#include "tools/gallery/standing_objects.h"

#include <algorithm>
#include <array>

#include "data/screens/navigation/menu_definitions.h"
#include "data/screens/navigation/menu_task_lists.h"
#include "data/screens/objects/editor_definitions.h"
#include "data/screens/objects/field_definitions.h"
#include "graphics/windows/window.h"
#include "screens/fields/field.h"
#include "screens/navigation/menu.h"

namespace gallery {
namespace {

using graphics::ScreenRect;

constexpr int kDisplayWidth = modules::kLcdFrameWidth;
constexpr int kDisplayHeight = modules::kLcdFrameHeight;

// The call identifiers of the objects a task list builds.
constexpr kernel::CallIdentifier kFieldControl{13, 6};
constexpr kernel::CallIdentifier kBarControl{17, 15};
constexpr kernel::CallIdentifier kSoftkeyControl{21, 14};
constexpr kernel::CallIdentifier kEditorControl{23, 6};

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
// These matter to covers alone: the digital scan's menu lies over these two and over no other
// menu.
constexpr std::array<std::int16_t, 2> kStripMenus{4, 5};

// The states of a window shown on the display.
constexpr std::uint8_t kActive = 'F';
// A window whose status letter is neither of the two hides nothing in coveredFromAbove.
constexpr std::uint8_t kPassive = 'G';

}  // namespace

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

// The base itself is no label, which agrees with menusUp, where a softkey task of instance 0 adds
// no field.
bool isSoftkeyLabel(std::int16_t field) { return field > kSoftkeyLabelBase && field <= kLastSoftkeyLabel; }

bool isMenuUp(std::int16_t menu) {
    const std::uint32_t state = screens::menu_constructionState(menu);
    return state >= 1 && state <= 3;
}

// Menus are added in rising number, so a search through the list that stops at its first match
// finds the lowest-numbered menu. The sets hold what the task lists name, whether or not it stands
// at the moment; isFieldStanding answers that for a field.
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
            // A softkey is entered by its label's field: instance 7 adds field kSoftkeyLabelBase +
            // 7, so ownerOf finds the label like any other field.
            if (task.callIdentifier == kSoftkeyControl && task.instance > 0) {
                objects.fields.insert(static_cast<std::int16_t>(kSoftkeyLabelBase + task.instance));
            }
        }
        up.push_back(std::move(objects));
    }
    return up;
}

// Pictures get kNoMenu here, as they have no set in MenuObjects; pictureOwner finds theirs.
std::int16_t ownerOf(const ScreenObject& object, const std::vector<MenuObjects>& up) {
    for (const MenuObjects& m : up) {
        if (object.kind == ObjectKind::field && m.fields.contains(object.number)) return m.menu;
        if (object.kind == ObjectKind::bar && m.bars.contains(object.number)) return m.menu;
    }
    return kNoMenu;
}

std::int16_t pictureOwner(std::int16_t picture, const std::vector<MenuObjects>& up) {
    const auto inRange = [picture](const std::pair<std::int16_t, std::int16_t>& range) {
        return picture >= range.first && picture <= range.second;
    };
    const auto upMenu = [&up](std::int16_t menu) {
        return std::any_of(up.begin(), up.end(), [menu](const MenuObjects& m) { return m.menu == menu; });
    };
    // The two ranges, both ends included, are settled before the tables are searched. Picture 52
    // belongs to menu 56 or to none, even if another menu that is up names it as its construct
    // macro.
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
    // Any other picture goes to the first menu in the list that draws it as its construct macro.
    for (const MenuObjects& m : up) {
        if (romdata::kMenuDefinitions[static_cast<std::size_t>(m.menu)].constructMacro == picture) return m.menu;
    }
    return kNoMenu;
}

bool isBox(std::int16_t menu) { return std::find(kBoxMenus.begin(), kBoxMenus.end(), menu) != kBoxMenus.end(); }

bool isEditorField(std::int16_t field) {
    return std::any_of(romdata::kEditorDefinitions.begin(), romdata::kEditorDefinitions.end(),
                       [field](const input::EditorDefinition& e) { return e.field == field; });
}

// A menu that is no box gives false, whatever its key page. For a box, a key page is enough;
// without one, its task list must build an editor, or a field that an editor definition names.
bool takesTheKeys(std::int16_t menu) {
    if (!isBox(menu)) return false;
    if (romdata::kMenuDefinitions[static_cast<std::size_t>(menu)].keyPage != kernel::kNone) return true;
    const screens::MenuTaskList& list = romdata::kMenuTaskLists[static_cast<std::size_t>(menu)];
    return std::any_of(list.tasks, list.tasks + list.count, [](const screens::MenuTask& task) {
        return task.callIdentifier == kEditorControl || (task.callIdentifier == kFieldControl && isEditorField(task.instance));
    });
}

// Any softkey task counts here, also one of instance 0, for which menusUp adds no label.
bool buildsSoftkeys(std::int16_t menu) {
    const screens::MenuTaskList& list = romdata::kMenuTaskLists[static_cast<std::size_t>(menu)];
    return std::any_of(list.tasks, list.tasks + list.count,
                       [](const screens::MenuTask& task) { return task.callIdentifier == kSoftkeyControl; });
}

// A box that does not take the keys is passed over, even though covers holds for it.
bool underABox(std::int16_t menu, const std::vector<MenuObjects>& up) {
    return std::any_of(up.begin(), up.end(), [menu](const MenuObjects& m) { return takesTheKeys(m.menu) && covers(m.menu, menu); });
}

bool isStrip(std::int16_t menu) { return std::find(kStripMenus.begin(), kStripMenus.end(), menu) != kStripMenus.end(); }

// Goes by the kind of menu and not by the order in which they opened. For two different boxes,
// such as 7 and 9, it holds both ways; the digital scan's menu covers 4 and 5 but is not covered
// by them.
bool covers(std::int16_t upper, std::int16_t lower) {
    if (upper == lower) return false;
    if (isBox(upper) || upper == kRemoteScreenMenu) return true;
    return upper == kDigitalScanMenu && isStrip(lower);
}

// The window's right and bottom edges are inclusive, hence the added 1: left 10 and right 19 make
// a width of 10. When the query fails, the place is an empty rectangle at the display's corner.
ScreenRect windowPlace(std::int16_t window) {
    graphics::WindowInfo info{};
    if (graphics::window_getWinInfo(window, kernel::argumentOf(&info)) != 1) return {0, 0, 0, 0};
    return {info.left, info.top, static_cast<std::int16_t>(info.right - info.left + 1),
            static_cast<std::int16_t>(info.bottom - info.top + 1)};
}

// Moves the area without clipping it, so it may reach past the display; cover cuts that off. If
// the window's query fails, the area comes back unmoved.
ScreenRect onDisplay(std::int16_t window, const ScreenRect& area) {
    const ScreenRect place = windowPlace(window);
    return {static_cast<std::int16_t>(place.x + area.x), static_cast<std::int16_t>(place.y + area.y), area.width,
            area.height};
}

// The rectangle is relative to the returned window, so callers pass both to onDisplay. A field
// with a window of its own starts at 0,0 there, and its x and y from the definition are left out.
// The field number indexes the table unchecked.
std::pair<std::int16_t, ScreenRect> fieldPlace(std::int16_t field) {
    screens::ScreenInfo info{};
    screens::field_getScreenInfo(field, kernel::argumentOf(&info));
    const screens::FieldDefinition& d = screens::field_definitions()[static_cast<std::size_t>(field)];
    if (screens::hasOwnWindow(d)) return {info.window, {0, 0, d.width, d.height}};
    return {info.window, {d.x, d.y, d.width, d.height}};
}

bool isFieldStanding(std::int16_t field) {
    return screens::field_isInstalled(field) && screens::field_objectState(field) >= 3;
}

// Adds to what the footprint already holds, so several areas can be gathered in one. The clipping
// also keeps the index right: a column past the right edge would otherwise mark a pixel of the
// next row. An area at x -2 with width 5 marks columns 0 to 2.
void cover(Footprint& footprint, const ScreenRect& area) {
    const int left = std::max(0, static_cast<int>(area.x));
    const int top = std::max(0, static_cast<int>(area.y));
    const int right = std::min(kDisplayWidth, area.right());
    const int bottom = std::min(kDisplayHeight, area.bottom());
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) footprint.set(static_cast<std::size_t>(y * kDisplayWidth + x));
    }
}

// Follows the links from the window upward; its own area is not counted. A failed first query
// gives an empty footprint, and a later failure ends the walk with what was gathered until then.
Footprint coveredFromAbove(std::int16_t window) {
    Footprint covered;
    graphics::WindowInfo info{};
    if (graphics::window_getWinInfo(window, kernel::argumentOf(&info)) != 1) return covered;
    for (std::int16_t above = info.above; above != graphics::kNoWindowAbove;) {
        graphics::WindowStatus status{};
        if (graphics::window_getStatus(above, kernel::argumentOf(&status)) != 1) break;
        // A window in another state adds nothing, but the walk still goes on through it to those
        // above.
        if (status.letter == kActive || status.letter == kPassive) cover(covered, windowPlace(above));
        if (graphics::window_getWinInfo(above, kernel::argumentOf(&info)) != 1) break;
        above = info.above;
    }
    return covered;
}

}  // namespace gallery
