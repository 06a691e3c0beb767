// A grouping's picture: its graphic context, the planning of a redraw from
// what the job changes, the steps that erase the old presentation (area,
// fill, frame, inversion) and draw the new one, and the marking of its
// elements through their Select, Show and Hide.

#include "graphics/draw/graphic_context.h"
#include "graphics/draw/graphic_info.h"
#include "graphics/windows/window.h"
#include "screens/fields/field_graphics.h"
#include "screens/groupings/grouping_state.h"

namespace screens::grouping_internal {
namespace {

using namespace kernel;
namespace Code = GroupingCode;
using detail::Rect;

// Sets every bit of a redraw mask, so that no step testing its own flag against the mask is
// skipped.
constexpr std::uint8_t kAllRedraw = 0xFF;
// The element code for "not selected". It goes out both when the cursor element is deselected and
// when all elements are prepared again.
constexpr std::uint8_t kNotSelected = 6;
constexpr std::uint8_t kSessionSelected = 10;
constexpr std::uint8_t kApplicationSelected = 11;

// Both ends of the range count. In any mode outside it the style lookups below return null, so the
// area, fill, frame and inversion steps finish with kDone without drawing.
bool drawsAreas(const Ctx& c) { return c.s.mode >= kDrawIntoWindow && c.s.mode <= kDrawAndShow; }

Rect rectOf(const GroupingRectangle& r) { return {r.x, r.y, r.width, r.height}; }
// Gives the rectangle the job is moving to. The pending value counts only while its change flag is
// set, otherwise the current rectangle is also the new one.
Rect newRectangle(const Ctx& c) {
    return rectOf(any(c.s.changeFlags, Change::rectangle) ? c.s.pendingRectangle : c.s.rectangle);
}
Rect oldRectangle(const Ctx& c) { return rectOf(c.s.rectangle); }

std::uint8_t newPresentation(const Ctx& c) {
    return any(c.s.changeFlags, Change::presentation) ? c.s.pendingPresentation : c.s.presentation;
}

// The new style when the step's redraw flag is set, the areas are drawn
// and the style has the component.
const GroupingStyle* newStyleFor(const Ctx& c, std::uint8_t redraw, std::uint8_t component) {
    // The flag comes from the planned mask, so planRedraw must have run before any drawing step
    // asks for its style.
    if (!any(c.s.newRedraw, redraw) || !drawsAreas(c)) return nullptr;
    const GroupingStyle* style = styleOf(c, newPresentation(c));
    return style != nullptr && any(style->attributes, component) ? style : nullptr;
}

// The counterpart for erasing: it reads the old mask and the current presentation, never the
// pending one. A component of 0 accepts any style, which clearOldArea uses because it has to wipe
// the area whatever the style contains.
const GroupingStyle* oldStyleFor(const Ctx& c, std::uint8_t redraw, std::uint8_t component) {
    if (!any(c.s.oldRedraw, redraw) || !drawsAreas(c)) return nullptr;
    const GroupingStyle* style = styleOf(c, c.s.presentation);
    return style != nullptr && (component == 0 || any(style->attributes, component)) ? style : nullptr;
}

// Finds the colour that erasing has to leave behind. The window is asked first, and the parent
// context only when there is no window. The colour is written only on success, so callers must
// check the result before using it.
Result windowBackground(const Ctx& c, std::uint8_t& colour) {
    if (c.s.window != kNone) {
        graphics::WindowInfo info{};
        if (const Result r = graphics::window_getWinInfo(c.s.window, argumentOf(&info)); isFailure(r)) return r;
        colour = info.backgroundColour;
        return kDone;
    }
    graphics::GraphicInfo info{};
    if (const Result r = graphics::graphic_getInfo(c.s.parentContext, argumentOf(&info)); isFailure(r)) return r;
    colour = info.backgroundColour;
    return kDone;
}

// Inverts by an exclusive-or fill, which undoes itself: filling the same rectangle twice brings
// back the former pixels. That is why invertArea and eraseOldInversion can share it.
Result invert(std::int16_t context, const Rect& area) {
    if (const Result r = detail::setWriteMode(context, detail::kXorWrite); isFailure(r)) return r;
    if (const Result r = detail::setFillStyle(context, 0); isFailure(r)) return r;
    if (const Result r = detail::fillRectangle(context, area); isFailure(r)) return r;
    // Puts copy mode back, because the context is kept between steps and a later fill or frame
    // would otherwise be combined with the pixels already there.
    return detail::setWriteMode(context, detail::kCopyWrite);
}

// Refines the plan from the difference of the old and the new style.
void comparePresentation(const Ctx& c) {
    if (!any(c.s.changeFlags, Change::presentation)) return;
    const GroupingStyle* old = styleOf(c, c.s.presentation);
    const GroupingStyle* next = styleOf(c, c.s.pendingPresentation);
    if (old == nullptr || next == nullptr) return;
    // Splits the components into those both styles have and those only one has. With attributes
    // 0b0011 and 0b0110, both is 0b0010 and difference starts as 0b0101.
    const std::uint8_t both = old->attributes & next->attributes;
    std::uint8_t difference = old->attributes ^ next->attributes;
    const auto differs = [&](std::uint8_t component, bool different) {
        // Values are compared only for components present in both styles. A component that just
        // one style has is already in difference, and its value in the other style must not count.
        if (any(both, component) && different) difference |= component;
    };
    differs(StyleFlag::background, old->background != next->background);
    differs(StyleFlag::foreground, old->foreground != next->foreground);
    differs(StyleFlag::fill, old->fillStyle != next->fillStyle);
    differs(StyleFlag::macro, old->visibleMacro != next->visibleMacro);
    differs(StyleFlag::frame, old->frameWidth != next->frameWidth);
    GroupingState& s = c.s;
    // The strongest difference wins. The first two branches replace the masks planned so far,
    // while a mere frame difference adds its flags to them and so keeps what a cursor or selection
    // change asked for.
    if (any(difference, StyleFlag::macro | StyleFlag::background)) {
        s.oldRedraw = 0xFB;
        s.newRedraw = kAllRedraw;
    } else if (any(difference, StyleFlag::foreground | StyleFlag::fill)) {
        s.oldRedraw = 0xFA;
        s.newRedraw = 0xFE;
    } else if (any(difference, StyleFlag::frame)) {
        s.oldRedraw |= Redraw::frame | Redraw::inversion;
        s.newRedraw |= Redraw::frame | Redraw::inversion;
    }
}

// True only when the grouping is in the application state and its selected element passes the
// cursor on. planRedraw then adds the application to both masks.
bool cursorConcernsApplication(const Ctx& c) {
    const GroupingElement* e = selectedElement(c);
    return c.s.state == GState::application && e != nullptr && any(e->flags, ElementFlag::cursorToApplication);
}

Result selectElement(const Ctx& c, std::uint16_t entry, std::uint8_t mode, std::uint8_t code) {
    ElementQuery q{};
    // The element is queried first, and one that cannot be selected is passed over as success, so
    // callers need not test for it. Any result of the call that is not a failure is reduced to
    // kDone.
    if (const Result r = queryElement(c, entry, q); isFailure(r)) return r;
    if (!isSelectable(q)) return kDone;
    SelectArgument select{mode, code};
    const Result r = callElement(c, entry, ScreenSlot::select, argumentOf(&select));
    return isFailure(r) ? r : kDone;
}

bool hasObjectAt(const Ctx& c, std::uint16_t entry) {
    const GroupingElement& e = storedElement(c, entry);
    // An entry counts as occupied only if both module and instance are set. The loops and cursor
    // steps test this before calling the element.
    return e.objectModule != 0xFF && e.objectInstance != kNone;
}

// Caps the mode handed to an element at the limit, but never raises it: a job in a lower mode than
// the limit passes its own mode on.
std::uint8_t limitedMode(const Ctx& c, std::uint8_t limit) { return std::min(c.s.mode, limit); }

}  // namespace

// Fills the two masks that the erasing and drawing steps test. The flags are ranked: hide beats
// show, show beats a new rectangle or parent, and these three return before styles are compared.
// Of cursor, selection and application only the first one set counts, and the style comparison may
// then widen or replace its plan. With none of these flags and equal styles, both masks stay 0 and
// nothing is redrawn.
void planRedraw(const Ctx& c) {
    GroupingState& s = c.s;
    // Fill, frame and inversion are not named here because clearing the whole old rectangle
    // removes them along with the background.
    constexpr std::uint8_t kTakeDown = Redraw::application | Redraw::allElements | Redraw::area;
    s.oldRedraw = 0;
    s.newRedraw = 0;
    const std::uint8_t f = s.changeFlags;
    if (any(f, Change::hide)) {
        s.oldRedraw = kTakeDown;
        return;
    }
    if (any(f, Change::show)) {
        s.newRedraw = kAllRedraw;
        return;
    }
    if (any(f, Change::rectangle | Change::parentContext)) {
        s.oldRedraw = kTakeDown;
        s.newRedraw = kAllRedraw;
        return;
    }
    if (any(f, Change::cursor)) {
        const std::uint8_t application = cursorConcernsApplication(c) ? Redraw::application : 0;
        s.oldRedraw = static_cast<std::uint8_t>(Redraw::inversion | Redraw::allElements | application);
        s.newRedraw = static_cast<std::uint8_t>(Redraw::inversion | application);
    } else if (any(f, Change::selection)) {
        s.oldRedraw = Redraw::inversion | Redraw::application | Redraw::selectedElement;
        s.newRedraw = Redraw::selectedElement | Redraw::application | Redraw::inversion;
    } else if (any(f, Change::application)) {
        // The selected element is only in the new mask: the cursor stays on the same element,
        // which is selected again with the code of the new state and needs no deselection first.
        s.oldRedraw = Redraw::inversion | Redraw::application;
        s.newRedraw = Redraw::selectedElement | Redraw::application | Redraw::inversion;
    }
    comparePresentation(c);
}

// A grouping without an area of its own draws and clears nothing of its
// own: its context is then the whole window, which the objects of its menu
// share.
bool hasArea(const Rect& area) { return area.width > 0 && area.height > 0; }

// Works from the pending parent and rectangle when they are changing, so it can run before the
// job's values become the current ones. Without a parent context the new context is installed
// directly on the window.
Result installGraphic(const Ctx& c) {
    if (c.s.window < 0) return Code::noWindow;
    const std::int16_t parent = any(c.s.changeFlags, Change::parentContext) ? c.s.pendingParentContext : c.s.parentContext;
    std::int16_t context = kNone;
    const bool onWindow = parent == kNone;
    if (const Result r = detail::contextInstall(onWindow, onWindow ? c.s.window : parent, context); isFailure(r)) return r;
    // Stored before the clip is set, so that releaseGraphic can still remove the context if
    // setting the clip fails.
    c.s.graphicContext = context;
    const Rect area = newRectangle(c);
    if (!hasArea(area)) return kDone;
    return detail::setClip(context, area);
}

Result reinstallGraphic(const Ctx& c) {
    if (!any(c.s.changeFlags, Change::rectangle | Change::parentContext)) return kDone;
    // The old context has to go first, since installGraphic overwrites the stored handle and the
    // old one could then no longer be removed. If installing fails afterwards, the grouping is
    // left without a context.
    if (const Result r = releaseGraphic(c); isFailure(r)) return r;
    return installGraphic(c);
}

Result releaseGraphic(const Ctx& c) {
    // Having no context counts as success, so a second release does nothing. The handle is reset
    // only after a successful removal, which lets a failed one be tried again.
    if (c.s.graphicContext == kNone) return kDone;
    if (const Result r = detail::contextRemove(c.s.graphicContext); isFailure(r)) return r;
    c.s.graphicContext = kNone;
    return kDone;
}

Result clearArea(const Ctx& c) {
    const GroupingStyle* style = newStyleFor(c, Redraw::area, StyleFlag::background);
    // The clear call takes no rectangle and is bounded only by the clip from installGraphic. With
    // a width or height of 0 no clip was set, and clearing would reach beyond the grouping.
    if (style == nullptr || !hasArea(newRectangle(c))) return kDone;
    if (const Result r = detail::setBackground(c.s.graphicContext, style->background); isFailure(r)) return r;
    return graphics::graphic_clear(c.s.graphicContext, kNoArgument);
}

// Has to follow clearArea, which would wipe the fill again. Colours the style lacks are not set,
// so the context's present ones remain in use.
Result fillArea(const Ctx& c) {
    const GroupingStyle* style = newStyleFor(c, Redraw::fill, StyleFlag::fill);
    if (style == nullptr) return kDone;
    const std::int16_t context = c.s.graphicContext;
    if (any(style->attributes, StyleFlag::background)) {
        if (const Result r = detail::setBackground(context, style->background); isFailure(r)) return r;
    }
    if (any(style->attributes, StyleFlag::foreground)) {
        if (const Result r = detail::setForeground(context, style->foreground); isFailure(r)) return r;
    }
    if (const Result r = detail::setFillStyle(context, style->fillStyle); isFailure(r)) return r;
    return detail::fillRectangle(context, newRectangle(c));
}

Result drawFrame(const Ctx& c) {
    const GroupingStyle* style = newStyleFor(c, Redraw::frame, StyleFlag::frame);
    if (style == nullptr) return kDone;
    const std::int16_t context = c.s.graphicContext;
    if (const Result r = detail::setForeground(context, style->foreground); isFailure(r)) return r;
    if (const Result r = detail::setLineWidth(context, style->frameWidth); isFailure(r)) return r;
    return detail::outlineRectangle(context, newRectangle(c));
}

// Belongs after the background, fill and frame, because it flips the pixels it finds and anything
// painted later would not be inverted.
Result invertArea(const Ctx& c) {
    if (newStyleFor(c, Redraw::inversion, StyleFlag::inversion) == nullptr) return kDone;
    return invert(c.s.graphicContext, newRectangle(c));
}

// Must run while the context still has the clip of the old rectangle, thus before
// reinstallGraphic. Afterwards the same call would clear the new area and leave the old one
// standing.
Result clearOldArea(const Ctx& c) {
    if (oldStyleFor(c, Redraw::area, 0) == nullptr || !hasArea(oldRectangle(c))) return kDone;
    std::uint8_t colour = 0;
    if (const Result r = windowBackground(c, colour); isFailure(r)) return r;
    if (const Result r = detail::setBackground(c.s.graphicContext, colour); isFailure(r)) return r;
    return graphics::graphic_clear(c.s.graphicContext, kNoArgument);
}

Result eraseOldFill(const Ctx& c) {
    const GroupingStyle* style = oldStyleFor(c, Redraw::fill, StyleFlag::fill);
    if (style == nullptr) return kDone;
    const std::int16_t context = c.s.graphicContext;
    std::uint8_t colour = 0;
    if (const Result r = windowBackground(c, colour); isFailure(r)) return r;
    if (const Result r = detail::setBackground(context, colour); isFailure(r)) return r;
    // With foreground and background both set to the window's colour, the old fill style paints
    // one even colour, whatever its pattern.
    if (any(style->attributes, StyleFlag::foreground)) {
        if (const Result r = detail::setForeground(context, colour); isFailure(r)) return r;
    }
    if (const Result r = detail::setFillStyle(context, style->fillStyle); isFailure(r)) return r;
    return detail::fillRectangle(context, oldRectangle(c));
}

Result eraseOldFrame(const Ctx& c) {
    const GroupingStyle* style = oldStyleFor(c, Redraw::frame, StyleFlag::frame);
    if (style == nullptr) return kDone;
    const std::int16_t context = c.s.graphicContext;
    // The frame is covered by drawing the same outline again in the old style's background colour.
    // Rectangle and line width must be the old ones, or parts of the frame would remain.
    if (const Result r = detail::setForeground(context, style->background); isFailure(r)) return r;
    if (const Result r = detail::setLineWidth(context, style->frameWidth); isFailure(r)) return r;
    return detail::outlineRectangle(context, oldRectangle(c));
}

// Inverts the old rectangle a second time, which cancels the first. It must come before the fill
// or frame is erased, since it would otherwise invert the freshly erased pixels.
Result eraseOldInversion(const Ctx& c) {
    if (oldStyleFor(c, Redraw::inversion, StyleFlag::inversion) == nullptr) return kDone;
    return invert(c.s.graphicContext, oldRectangle(c));
}

Result selectAllElements(const Ctx& c) {
    if (!any(c.s.newRedraw, Redraw::allElements) || c.s.pendingPresentation == kNoPresentation) return kDone;
    for (std::uint16_t i = 0; i < c.s.elementCount; ++i) {
        if (!hasObjectAt(c, i)) continue;
        ElementQuery q{};
        if (const Result r = queryElement(c, i, q); isFailure(r)) return r;
        if (isSelectable(q)) {
            // Selection is held down to preparing here, and the drawing is left to the Show call
            // below, which goes only to elements with a nonzero screen state and only when the
            // mode is above kPrepare.
            SelectArgument select{limitedMode(c, kPrepare), kNotSelected};
            if (const Result r = callElement(c, i, ScreenSlot::select, argumentOf(&select)); isFailure(r)) return r;
        }
        if (c.s.mode > kPrepare && q.screenState != 0) {
            std::uint8_t mode = kDrawIntoWindow;
            if (const Result r = callElement(c, i, ScreenSlot::show, argumentOf(&mode)); isFailure(r)) return r;
        }
    }
    return kDone;
}

Result selectCursorElement(const Ctx& c) {
    const GroupingState& s = c.s;
    if (!any(s.newRedraw, Redraw::selectedElement) || s.pendingPresentation == kNoPresentation) return kDone;
    if (s.jobState != GState::session && s.jobState != GState::application) return kDone;
    // A selection change moves the cursor to the found element. With selected 2 and found 5 the
    // entry is 5; if nothing was found, or the selection is not changing, it stays 2.
    const std::uint16_t entry = any(s.changeFlags, Change::selection) && s.found != kNoElement ? s.found : s.selected;
    // The bound is tested first because hasObjectAt reads the stored element by this index.
    if (entry >= s.elementCount || !hasObjectAt(c, entry)) return kDone;
    // The code follows the state the job leads to, not the present one, so the element already
    // shows how it will be marked once the job is done.
    const std::uint8_t code = s.jobState == GState::application ? kApplicationSelected : kSessionSelected;
    return selectElement(c, entry, limitedMode(c, kDrawIntoWindow), code);
}

Result hideAllElements(const Ctx& c) {
    if (!any(c.s.oldRedraw, Redraw::allElements) || c.s.presentation == kNoPresentation) return kDone;
    if (c.s.mode <= kPrepare) return kDone;
    for (std::uint16_t i = 0; i < c.s.elementCount; ++i) {
        if (!hasObjectAt(c, i)) continue;
        ElementQuery q{};
        if (const Result r = queryElement(c, i, q); isFailure(r)) return r;
        // Elements with screen state 0 get no Hide call. The first failure ends the loop, leaving
        // the elements before it already hidden.
        if (q.screenState == 0) continue;
        std::uint8_t mode = kDrawIntoWindow;
        if (const Result r = callElement(c, i, ScreenSlot::hide, argumentOf(&mode)); isFailure(r)) return r;
    }
    return kDone;
}

// Mirrors selectCursorElement with the old values: the present state and the present selected
// entry. It therefore has to run before the job's state and selection are taken over.
Result deselectCursorElement(const Ctx& c) {
    const GroupingState& s = c.s;
    if (!any(s.oldRedraw, Redraw::selectedElement) || s.pendingPresentation == kNoPresentation) return kDone;
    if (s.state != GState::session && s.state != GState::application) return kDone;
    if (s.selected >= s.elementCount || !hasObjectAt(c, s.selected)) return kDone;
    return selectElement(c, s.selected, limitedMode(c, kDrawIntoWindow), kNotSelected);
}

}  // namespace screens::grouping_internal
