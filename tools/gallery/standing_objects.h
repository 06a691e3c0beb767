#pragma once
// What stands on the display: the menus that are up with the objects their
// task lists build, the menu each object and picture belongs to, where the
// windows stand, and which menus the design lays over which. The layout
// check and the reading check of a screen share it.
//
// Runs in a process of the firmware, where the screens live.

#include <bitset>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/screen_rect.h"
#include "modules/board/lcd_frame.h"

namespace gallery {

enum class ObjectKind : std::uint8_t { field, bar, picture };

struct ScreenObject {
    ObjectKind kind;
    std::int16_t number;
    friend auto operator<=>(const ScreenObject&, const ScreenObject&) = default;
};

std::string nameOf(const ScreenObject& object);

inline constexpr std::int16_t kNoMenu = -1;
// The softkey row at the bottom of the display, a label 40 columns wide
// under each of the six softkeys.
inline constexpr int kSoftkeyRowTop = 54;
inline constexpr int kSoftkeyLabelWidth = 40;
// The label of softkey N is field 404 + N.
inline constexpr std::int16_t kSoftkeyLabelBase = 404;
inline constexpr std::int16_t kLastSoftkeyLabel = 508;

bool isSoftkeyLabel(std::int16_t field);

// The menu is built and stands (constructed, shown or online).
bool isMenuUp(std::int16_t menu);

// The menus that are up and the fields (softkey labels included) and bars
// their lists build.
struct MenuObjects {
    std::int16_t menu;
    std::set<std::int16_t> fields;
    std::set<std::int16_t> bars;
};
std::vector<MenuObjects> menusUp();

// The menu that built the object, kNoMenu when none that is up did.
std::int16_t ownerOf(const ScreenObject& object, const std::vector<MenuObjects>& up);
// The menu whose picture it is, if that menu is up.
std::int16_t pictureOwner(std::int16_t picture, const std::vector<MenuObjects>& up);

// A box that opens over the screen below it.
bool isBox(std::int16_t menu);

// The field an editor edits.
bool isEditorField(std::int16_t field);

// A box that takes the keys (it names a key page, or runs an editor or
// holds an editor's field) is
// what a person at the panel attends to while it stands: the screen under
// it waits. The marker boxes over the digital scan's graph and the running
// test's box take none.
bool takesTheKeys(std::int16_t menu);
// The menu builds softkeys of its own.
bool buildsSoftkeys(std::int16_t menu);
// A box that takes the keys stands over the menu.
bool underABox(std::int16_t menu, const std::vector<MenuObjects>& up);

// The strips that stay up around the main screens (the top strip and the
// left column).
bool isStrip(std::int16_t menu);

// `upper` is laid over `lower` by design: a box over the screen it opens
// on, the digital scan's window over the strips, the remote screen over
// everything.
bool covers(std::int16_t upper, std::int16_t lower);

// Where a window stands on the display, and its size.
graphics::ScreenRect windowPlace(std::int16_t window);
graphics::ScreenRect onDisplay(std::int16_t window, const graphics::ScreenRect& area);

// A field's rectangle in its window's pixels, and its window.
std::pair<std::int16_t, graphics::ScreenRect> fieldPlace(std::int16_t field);

// The field stands on the display (shown offline or online).
bool isFieldStanding(std::int16_t field);

// The display's pixels an object covers.
using Footprint = std::bitset<modules::kLcdFrameWidth * modules::kLcdFrameHeight>;
void cover(Footprint& footprint, const graphics::ScreenRect& area);
// The display's pixels the windows shown above `window` take: what the
// window draws there never reaches the display.
Footprint coveredFromAbove(std::int16_t window);

}  // namespace gallery
