// A field's life on the screen: Control, Construct and Destruct of its
// visible part, Online and Offline, Change of geometry or parameter,
// Select of its display style, and GetScreenInfo.

#include "graphics/text/typograph.h"
#include "screens/fields/field_state.h"

namespace screens {
namespace detail {
namespace {

using namespace kernel;
namespace Code = FieldCode;

// Takes a field through its object states (installed, hidden or shown, offline or online) and
// keeps its graphic context, window, registered actions and picture in step with objectState. The
// public methods resolve the field through enterField, run the internal function and pass its
// result to report. Control dispatches to the other public methods. Construct takes its targets,
// settles the style through applySelect, installs the optic and draws with showSingle; Destruct
// undoes this in reverse, because erasing still needs the context that the optic holds. Change and
// Select adjust a field in place and set drawingLevel to 0 before redrawing.
constexpr OperationName kControlName{kFieldSource, "Field - Control"};
constexpr OperationName kChangeName{kFieldSource, "Field - Change"};
constexpr OperationName kSelectName{kFieldSource, "Field - Select"};
constexpr OperationName kConstructName{kFieldSource, "Field - Construct"};
constexpr OperationName kDestructName{kFieldSource, "Field - Destruct"};
constexpr OperationName kOnlineName{kFieldSource, "Field - Online"};
constexpr OperationName kOfflineName{kFieldSource, "Field - Offline"};
constexpr OperationName kScreenInfoName{kFieldSource, "Field - GetScreenInfo"};
constexpr OperationName kOpticInstallName{kFieldSource, "Field - OpticInstall (internal)"};
constexpr OperationName kOpticRemoveName{kFieldSource, "Field - OpticRemove (internal)"};

constexpr std::int16_t kOnlineKind = 3;
// Goes online like kOnlineKind, but takeConstructTargets then leaves the parameter, the element
// and the cached value as they are.
constexpr std::int16_t kKeepParameterKind = 10;

// Kinds other than these two leave the constructed field offline.
bool makesOnline(std::int16_t kind) { return kind == kOnlineKind || kind == kKeepParameterKind; }

// The argument of Destruct and Online points to a single mode byte. enterField must have refused
// kNoArgument before this reads it.
std::uint8_t modeByte(Argument argument) { return recordAt<const std::uint8_t>(argument); }

Result checkMode(std::uint8_t mode) { return isDrawingMode(mode) ? kDone : Result{Code::badMode}; }

// Takes the parameter, element and window a Construct names.
Result takeConstructTargets(const FieldHandle& h, const ConstructArgument& a) {
    const FieldDefinition& d = *h.definition;
    FieldState& s = *h.state;
    // With kind 10 the parameter and element already in the state, for instance those set by an
    // earlier Change, stay in force.
    if (a.constructKind != kKeepParameterKind) {
        // kNone asks for the parameter of the definition; any other negative number is refused
        // before the state is touched.
        if (a.firstWord < 0 && a.firstWord != kNone) return Code::primaryParameter;
        s.primaryParameter = a.firstWord == kNone ? d.primaryParameter : a.firstWord;
        // -1 asks for the element of the definition. Other words are taken as unsigned, so -2
        // becomes element 65534.
        s.elementIndex = a.secondWord == -1 ? d.elementIndex : static_cast<std::uint16_t>(a.secondWord);
        // Comes after both assignments, because readCachedValue gets nothing but the handle and
        // has to find the new targets in the state.
        if (d.secondaryParameter != kNone || selectSource(d) == kCachedValue) {
            if (const Result r = readCachedValue(h); r != kDone) return r;
        }
    }
    // The window of the definition wins over the one in the argument, and that one wins over a
    // window left in the state, such as one set by Change. If none of the three names a window,
    // Construct fails.
    if (d.window != kNone) {
        s.window = d.window;
    } else if (a.window >= 0) {
        s.window = a.window;
    } else if (s.window == kNone) {
        return Code::window;
    }
    return kDone;
}

// Modes below kDrawIntoWindow install the optic and end in a hidden state; the drawing modes also
// register the actions if the field goes online, and then draw. The state check comes before
// takeConstructTargets, so a field that is already constructed keeps its parameter, element and
// window.
Result construct(const FieldHandle& h, const ConstructArgument& a) {
    if (const Result r = checkMode(a.mode); r != kDone) return r;
    FieldState& s = *h.state;
    if (const Result r = checkMethodAllowed(ScreenSlot::construct, 0, s.objectState, a.constructKind, a.mode); r != kDone) {
        return r;
    }
    if (const Result r = takeConstructTargets(h, a); r != kDone) return r;
    if (a.selectCode > kHighestSelectCode) return Code::badSelectCode;
    // kStateOnly makes applySelect settle the style without drawing; the first picture comes from
    // showSingle below, already in that style.
    if (const Result r = applySelect(h, kStateOnly, a.selectCode); r != kDone) return r;
    const bool online = makesOnline(a.constructKind);
    // hiddenOnline is a note that the field is to be online: no actions are registered here, and
    // online() and offline() likewise switch between the hidden states without touching the
    // registration.
    if (a.mode < kDrawIntoWindow) {
        if (const Result r = opticInstall(h); r != kDone) return r;
        s.objectState = online ? ObjectState::hiddenOnline : ObjectState::hiddenOffline;
        return kDone;
    }
    if (online) {
        if (const Result r = actionInstall(h); r != kDone) return r;
    }
    s.objectState = online ? ObjectState::shownOnline : ObjectState::shownOffline;
    if (const Result r = opticInstall(h); r != kDone) {
        // Without its visible part the field is not on the screen: it must
        // not stay registered and claim to be shown.
        actionRemove(h);
        // Back in installed, the field can take another Construct; checkMethodAllowed would refuse
        // one in any other state.
        s.objectState = ObjectState::installed;
        return r;
    }
    // Raised just around this showSingle call and cleared before the result is returned, so a
    // failed drawing does not leave it set.
    s.constructDrawing = true;
    const Result drawn = showSingle(h, a.mode);
    s.constructDrawing = false;
    return drawn;
}

// Rectangles that merely touch do not overlap: with a at x 0 and width 10 and b at x 10, the test
// 10 < 10 fails.
bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A field taken down leaves the picture of the fields of its window that it
// lay over (an editor's own field over the value it edits).
Result redrawFieldsUnder(const FieldHandle& h, std::uint8_t mode) {
    const FieldState& gone = *h.state;
    // Goes through the fields in ascending number, so where several of them overlap, the higher
    // number is drawn later.
    for (Instance field = 0; field < static_cast<Instance>(kFields); ++field) {
        const FieldHandle under = handleOf(field);
        FieldState& s = *under.state;
        const bool shown = s.objectState == ObjectState::shownOnline || s.objectState == ObjectState::shownOffline;
        // Comparing the state pointers leaves out the field being taken down. Fields with their
        // own window are passed over because their picture does not lie in the shared window that
        // was erased.
        if (under.state == h.state || !shown || s.window != gone.window || hasOwnWindow(*under.definition) ||
            !overlaps(s.rectangle, gone.rectangle)) {
            continue;
        }
        // The erase has destroyed this field's picture, so the level that records it as drawn no
        // longer holds.
        s.drawingLevel = 0;
        if (const Result r = showSingle(under, mode); r != kDone) return r;
    }
    return kDone;
}

// Works back from whatever state the field is in: a shown online field first becomes offline, a
// shown one is erased, and a hidden one goes straight to opticRemove. On an installed field it
// succeeds without doing anything.
Result destruct(const FieldHandle& h, std::uint8_t mode) {
    if (const Result r = checkMode(mode); r != kDone) return r;
    FieldState& s = *h.state;
    if (s.objectState == ObjectState::installed) return kDone;
    if (s.objectState == ObjectState::shownOnline) {
        if (const Result r = actionRemove(h); r != kDone) return r;
        // Stored as soon as the actions are gone. If a later step fails, the state still matches
        // the registration, and another Destruct continues from here without removing the actions
        // twice.
        s.objectState = ObjectState::shownOffline;
    }
    if (s.objectState == ObjectState::shownOffline) {
        const bool own = hasOwnWindow(*h.definition);
        if (const Result r = removeTextCursor(s); r != kDone) return r;
        // A field in its own window needs no erasing, since the whole window is hidden below or
        // removed with the optic. In a shared window the area is first filled with the background
        // and then the fields beneath are drawn again; the other order would wipe them out.
        if (mode >= kDrawIntoWindow && !own) {
            if (const Result r = eraseRectangle(h, s.rectangle); r != kDone) return r;
            if (const Result r = redrawFieldsUnder(h, mode); r != kDone) return r;
        }
        // Until this point the changes are in the window's drawing; kDrawAndShow also brings them
        // to the screen.
        if (mode == kDrawAndShow) {
            if (const Result r = own ? windowHide(s.window) : windowUpdate(s.window, false); r != kDone) return r;
        }
    }
    // Comes after the erasing, because removeOptic sets graphicContext to kNone and eraseRectangle
    // draws through that context.
    if (const Result r = opticRemove(h); r != kDone) return r;
    s.objectState = ObjectState::installed;
    return kDone;
}

// A field that is already online keeps its state and registration; the call then amounts to a
// redraw in the given mode, or to nothing with kStateOnly.
Result online(const FieldHandle& h, std::uint8_t mode) {
    if (const Result r = checkMode(mode); r != kDone) return r;
    FieldState& s = *h.state;
    if (const Result r = checkMethodAllowed(ScreenSlot::online, 0, s.objectState, 0, mode); r != kDone) return r;
    if (s.objectState == ObjectState::hiddenOffline) s.objectState = ObjectState::hiddenOnline;
    if (s.objectState == ObjectState::shownOffline) {
        // Registration comes before the state change, so if it fails the field is still marked
        // offline.
        if (const Result r = actionInstall(h); r != kDone) return r;
        s.objectState = ObjectState::shownOnline;
        // While offline its parameter may have changed unseen: the picture
        // must show the value it follows from now on.
        s.drawingLevel = 0;
    }
    return mode == kStateOnly ? kDone : showSingle(h, mode);
}

// Takes no mode and draws nothing: the picture stays as it is while the actions are removed. A
// field that is offline or merely installed is left alone.
Result offline(const FieldHandle& h) {
    FieldState& s = *h.state;
    if (s.objectState == ObjectState::hiddenOnline) s.objectState = ObjectState::hiddenOffline;
    if (s.objectState == ObjectState::shownOnline) {
        if (const Result r = actionRemove(h); r != kDone) return r;
        s.objectState = ObjectState::shownOffline;
    }
    return kDone;
}

// Checks the call by Control's own rules and then goes through the public method, which repeats
// its checks and reports under its own name. It passes on h.field instead of the instance, so a
// call for the current field arrives there with a real number.
Result control(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const auto& a = recordAt<const ControlArgument>(argument);
    if (const Result r = checkMode(a.mode); r != kDone) return r;
    if (const Result r = checkMethodAllowed(ScreenSlot::control, a.code, h.state->objectState, a.constructKind, a.mode);
        r != kDone) {
        return r;
    }
    // The methods below expect the address of a lone mode byte, so the mode is copied out of the
    // larger record. The copy, like the Construct record, lives just as long as the call.
    std::uint8_t mode = a.mode;
    switch (a.code) {
    case ControlCode::construct: {
        ConstructArgument c{a.mode, a.window, a.answer, a.constructKind, a.selectCode, a.firstWord, a.secondWord};
        return field_construct(h.field, argumentOf(&c));
    }
    case ControlCode::destruct: return field_destruct(h.field, argumentOf(&mode));
    case ControlCode::show: return field_show(h.field, argumentOf(&mode));
    case ControlCode::hide: return field_hide(h.field, argumentOf(&mode));
    case ControlCode::online: return field_online(h.field, argumentOf(&mode));
    // Offline is the one code left here, since checkMethodAllowed has refused the codes it does
    // not know.
    default: return field_offline(h.field, kNoArgument);
    }
}

// Geometry of Change on a field without a visible window of its own.
void changeRectangle(FieldState& s, const ChangeArgument& a, bool& erase) {
    Rect& r = s.rectangle;
    // The tests must run before the assignments below, as they compare with the old rectangle.
    // Moving or shrinking uncovers part of the old picture: width 80 to 60 asks for an erase,
    // while 60 to 80 does not, because the new picture covers the old one.
    if ((a.mask & ChangeMask::x) != 0 && a.x != r.x) erase = true;
    if ((a.mask & ChangeMask::y) != 0 && a.y != r.y) erase = true;
    if ((a.mask & ChangeMask::width) != 0 && a.width < r.width) erase = true;
    if ((a.mask & ChangeMask::height) != 0 && a.height < r.height) erase = true;
    if ((a.mask & ChangeMask::x) != 0) r.x = a.x;
    if ((a.mask & ChangeMask::y) != 0) r.y = a.y;
    if ((a.mask & ChangeMask::width) != 0) r.width = a.width;
    if ((a.mask & ChangeMask::height) != 0) r.height = a.height;
}

// What windowMove and windowResize will need, worked out by changeOwnWindow before anything on the
// screen changes. The position is in the coordinates of windowFacts, not relative to the window
// below as in the Change argument.
struct WindowChange {
    bool move = false;
    bool resize = false;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
};

// Geometry of Change on a field whose own window exists: the window moves
// and resizes, relative to the window below it.
Result changeOwnWindow(FieldState& s, const ChangeArgument& a, bool& erase, WindowChange& w) {
    WindowFacts facts{};
    if (const Result r = windowFacts(s.window, facts); r != kDone) return r;
    // Starts from the present window, so that a Change of x alone moves the window with its old y,
    // and a Change of width alone keeps the height.
    w.x = facts.rect.x;
    w.y = facts.rect.y;
    w.width = facts.rect.width;
    w.height = facts.rect.height;
    // The argument counts from the window below, the facts do not. With underX 100 and the window
    // at 130, x 30 means no move, while x 50 gives a move to 150.
    if ((a.mask & ChangeMask::x) != 0 && a.x != facts.rect.x - facts.underX) {
        w.x = static_cast<std::int16_t>(a.x + facts.underX);
        w.move = true;
    }
    if ((a.mask & ChangeMask::y) != 0 && a.y != facts.rect.y - facts.underY) {
        w.y = static_cast<std::int16_t>(a.y + facts.underY);
        w.move = true;
    }
    if ((a.mask & ChangeMask::width) != 0 && a.width != facts.rect.width) {
        if (a.width < facts.rect.width) erase = true;
        // Carries over the difference and not the new width, so the rectangle keeps its distance
        // from the window size: window 200, rectangle 190 and a new width of 150 give a rectangle
        // of 140.
        s.rectangle.width = static_cast<std::int16_t>(s.rectangle.width + a.width - facts.rect.width);
        w.width = a.width;
        w.resize = true;
    }
    if ((a.mask & ChangeMask::height) != 0 && a.height != facts.rect.height) {
        if (a.height < facts.rect.height) erase = true;
        s.rectangle.height = static_cast<std::int16_t>(s.rectangle.height + a.height - facts.rect.height);
        w.height = a.height;
        w.resize = true;
    }
    return kDone;
}

// Swaps the parameter a field follows. The same number again is no change and does not disturb the
// registration.
Result changeParameter(const FieldHandle& h, const ChangeArgument& a) {
    FieldState& s = *h.state;
    if ((a.mask & ChangeMask::parameter) == 0 || a.parameter == s.primaryParameter) return kDone;
    // A field defined without a parameter cannot be given one, and one defined with a parameter
    // cannot lose it.
    if (h.definition->primaryParameter == kNone || a.parameter == kNone) return Code::parameterChange;
    if (!s.actionsRegistered) {
        s.primaryParameter = a.parameter;
        return kDone;
    }
    // The old registration has to go while primaryParameter still holds the old number;
    // actionInstall then registers with the new one.
    if (const Result r = actionRemove(h); r != kDone) return r;
    s.primaryParameter = a.parameter;
    return actionInstall(h);
}

// The values come first, then what is bound to construction (context and window), then the
// geometry, and the drawing last. Parts are applied as they are reached, so a refusal further down
// does not undo the earlier ones.
Result change(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const auto& a = recordAt<const ChangeArgument>(argument);
    if (const Result r = checkMode(a.mode); r != kDone) return r;
    FieldState& s = *h.state;
    const FieldDefinition& d = *h.definition;
    if (const Result r = checkMethodAllowed(ScreenSlot::change, 0, s.objectState, 0, a.mode); r != kDone) return r;
    if ((a.mask & ChangeMask::unit) != 0) s.unit = a.unit;
    if ((a.mask & ChangeMask::element) != 0) s.elementIndex = a.element;
    if (const Result r = changeParameter(h, a); r != kDone) return r;
    // A new parameter or element makes the stored value stale, so it is read again once both are
    // in the state.
    if ((d.secondaryParameter != kNone || selectSource(d) == kCachedValue) &&
        (a.mask & (ChangeMask::parameter | ChangeMask::element)) != 0) {
        if (const Result r = readCachedValue(h); r != kDone) return r;
    }
    if ((a.mask & ChangeMask::context) != 0) {
        // While the optic is installed, graphicContext holds the field's own context and not a
        // parent, so a new parent can be given just before Construct.
        if (s.objectState != ObjectState::installed) return Code::constructed;
        s.graphicContext = a.context;
    }
    if ((a.mask & ChangeMask::window) != 0) {
        if (s.objectState != ObjectState::installed) return Code::constructed;
        // A field with its own window must name a real one. Others may also give kNone, which
        // leaves the choice to Construct.
        if (hasOwnWindow(d) ? a.window < 0 : (a.window < 0 && a.window != kNone)) return Code::window;
        s.window = a.window;
    }
    // Taken before the geometry changes, because the erase further down has to cover the place
    // where the picture was.
    const Rect old = drawingRectangle(h);
    bool erase = false;
    WindowChange w;
    const bool own = hasOwnWindow(d);
    constexpr std::uint16_t kGeometry = ChangeMask::x | ChangeMask::y | ChangeMask::width | ChangeMask::height;
    if (own && s.opticInstalled) {
        if (const Result r = changeOwnWindow(s, a, erase, w); r != kDone) return r;
    } else {
        changeRectangle(s, a, erase);
        // The window does not exist yet, so the new numbers wait in the rectangle and their mask
        // bits in pendingGeometry, until installOptic applies them.
        if (own) s.pendingGeometry = static_cast<std::uint8_t>(s.pendingGeometry | (a.mask & kGeometry));
    }
    s.drawingLevel = 0;
    const bool moved = (a.mask & (ChangeMask::x | ChangeMask::y)) != 0;
    // The context of a field in a shared window clips at the field's place in that window, so the
    // clip has to follow a move. In an own window the clip starts at 0, 0 and moves along with the
    // window.
    if (moved && !own && s.graphicContext != kNone && s.opticInstalled) {
        if (const Result r = setClip(s.graphicContext, s.rectangle); r != kDone) return r;
    }
    if (s.objectState < ObjectState::shownOffline) return kDone;
    // Erases while the window still has its old place and size, which is what the old rectangle
    // refers to.
    if (erase && a.mode >= kDrawIntoWindow) {
        if (const Result r = eraseRectangle(h, old); r != kDone) return r;
    }
    if (w.move) {
        if (const Result r = windowMove(s.window, w.x, w.y); r != kDone) return r;
    }
    if (w.resize) {
        if (const Result r = windowResize(s.window, w.width, w.height); r != kDone) return r;
        if (const Result r = setClip(s.graphicContext, {0, 0, w.width, w.height}); r != kDone) return r;
    }
    return a.mode == kStateOnly ? kDone : showSingle(h, a.mode);
}

// Select that draws: the whole field again, or only the marks exchanged
// when both styles allow it.
bool needsFullRedraw(const FieldStyle& old, const FieldStyle& next) {
    // These parts of the old style cannot be taken away by drawing the marks again. They count in
    // the old style alone, whereas valueMark forces the redraw from either side.
    constexpr std::uint8_t kOldForcing = StyleFlag::cross | StyleFlag::patternFill | StyleFlag::valueBlinks;
    return ((old.flags | next.flags) & StyleFlag::valueMark) != 0 || (old.flags & kOldForcing) != 0 ||
           backgroundKind(old) == kImageBackground || (old.image >= 0 && old.imageWriteMode != kXorWrite) ||
           old.sequence >= 0 || old.numericView != next.numericView;
}

Result select(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const auto& a = recordAt<const SelectArgument>(argument);
    if (const Result r = checkMode(a.mode); r != kDone) return r;
    // Refused before applySelect, which stores the new presentation before it compares styles.
    if (a.code > kHighestSelectCode) return Code::badSelectCode;
    if (const Result r = checkMethodAllowed(ScreenSlot::select, 0, h.state->objectState, 0, a.mode); r != kDone) {
        return r;
    }
    return applySelect(h, a.mode, a.code);
}

// Fills its argument instead of reading it, and returns kHandedBack to say so.
Result screenInfo(Instance instance, Argument argument) {
    FieldHandle h{};
    if (const Result r = enterField(instance, argument, ArgumentRule::needed, h); r != kDone) return r;
    const FieldState& s = *h.state;
    ScreenInfo info{};
    info.style = s.currentStyle;
    // A hidden field reports 2 just like a shown offline one, even when it is hiddenOnline; 3 is
    // kept for shownOnline.
    info.screenState = s.objectState == ObjectState::installed    ? 0
                       : s.objectState == ObjectState::shownOnline ? 3
                                                                   : 2;
    Rect r = s.rectangle;
    // Once the window exists, its own place and size are reported, since they can differ from the
    // field's rectangle.
    if (hasOwnWindow(*h.definition) && s.opticInstalled) {
        WindowFacts facts{};
        if (const Result got = windowFacts(s.window, facts); got != kDone) return got;
        r = facts.rect;
    }
    info.x = r.x;
    info.y = r.y;
    info.width = r.width;
    info.height = r.height;
    info.parameter = s.primaryParameter;
    info.element = static_cast<std::int16_t>(s.elementIndex);
    info.unit = s.unit;
    if (s.unit == kViewOwnUnit) {
        info.unit = kNone;
        if (s.numericView >= 0) {
            if (const Result got = viewUnit(s.numericView, info.unit); got != kDone) return got;
        }
    }
    info.context = s.graphicContext;
    // With the optic installed, graphicContext is the field's own context, so its parent is
    // reported; before that it still holds the parent given by Change, or kNone.
    if (s.opticInstalled) {
        if (const Result got = contextParent(s.graphicContext, info.context); got != kDone) return got;
    }
    info.window = s.window;
    // Written after the lookups have succeeded, so a failed call leaves the caller's record
    // untouched.
    recordAt<ScreenInfo>(argument) = info;
    return kHandedBack;
}

// Builds from the outside in: the own window if there is one, the geometry waiting for it, the
// context on top, then cursor and clip. Each step needs the one before it; removeOptic goes the
// other way.
Result installOptic(const FieldHandle& h) {
    FieldState& s = *h.state;
    const FieldDefinition& d = *h.definition;
    if (hasOwnWindow(d)) {
        if (const Result r = windowInstall(d.window); r != kDone) return r;
        s.window = d.window;
        if (s.pendingGeometry != 0) {
            WindowFacts facts{};
            if (const Result r = windowFacts(s.window, facts); r != kDone) return r;
            const std::uint8_t pending = s.pendingGeometry;
            // The bits are the geometry part of the mask that change() stored: 0x01 x, 0x02 y,
            // 0x04 width, 0x08 height. Pending 0x05 moves to the new x at the present y and
            // resizes to the new width at the present height. They must stay in line with
            // ChangeMask.
            if ((pending & 0x03) != 0) {
                const auto x = static_cast<std::int16_t>((pending & 0x01) != 0 ? s.rectangle.x + facts.underX : facts.rect.x);
                const auto y = static_cast<std::int16_t>((pending & 0x02) != 0 ? s.rectangle.y + facts.underY : facts.rect.y);
                if (const Result r = windowMove(s.window, x, y); r != kDone) return r;
            }
            if ((pending & 0x0C) != 0) {
                const auto w = (pending & 0x04) != 0 ? s.rectangle.width : facts.rect.width;
                const auto ht = (pending & 0x08) != 0 ? s.rectangle.height : facts.rect.height;
                if (const Result r = windowResize(s.window, w, ht); r != kDone) return r;
            }
            // Cleared after both window calls have succeeded, so a failure keeps the change
            // waiting for the next attempt.
            s.pendingGeometry = 0;
        }
    }
    // Without a context given by Change the new one sits on the window; otherwise the given
    // context becomes its parent.
    const bool onWindow = s.graphicContext == kNone;
    std::int16_t context = kNone;
    if (const Result r = contextInstall(onWindow, onWindow ? s.window : s.graphicContext, context); r != kDone) return r;
    // Overwrites the parent, which screenInfo later recovers through contextParent. After
    // removeOptic the entry is kNone, so the next Construct builds on the window unless Change
    // names a parent again.
    s.graphicContext = context;
    // removeOptic takes the cursor away but leaves asleep set, so a field constructed again in
    // that condition gets a new cursor here.
    if (s.asleep && s.textCursor == kNone) {
        if (const Result r = cursorInstall(context, s.textCursor); r != kDone) return r;
    }
    if (hasOwnWindow(d)) {
        if (const Result r = setClip(context, {0, 0, s.rectangle.width, s.rectangle.height}); r != kDone) return r;
    }
    // Set as soon as window and context are in place, so it stays true to them even if calcNumview
    // below fails.
    s.opticInstalled = true;
    std::int16_t view = kNone;
    if (const Result r = calcNumview(h, view); isFailure(r)) return r;
    s.numericView = view;
    return kDone;
}

// The window goes last, because the context and the cursor were installed on top of it.
Result removeOptic(const FieldHandle& h) {
    FieldState& s = *h.state;
    if (const Result r = removeTextCursor(s); r != kDone) return r;
    if (const Result r = contextRemove(s.graphicContext); r != kDone) return r;
    s.graphicContext = kNone;
    if (hasOwnWindow(*h.definition)) {
        if (const Result r = windowRemove(s.window); r != kDone) return r;
    }
    s.opticInstalled = false;
    s.drawingLevel = 0;
    return kDone;
}

}  // namespace

Result applySelect(const FieldHandle& h, std::uint8_t mode, std::uint8_t code) {
    FieldState& s = *h.state;
    // Stored even when the resulting style turns out to be the same, since the next select code
    // builds on this presentation.
    s.presentation = presentationAfter(s.presentation, code);
    const std::uint8_t next = displayStyleOf(s.presentation);
    if (next == s.currentStyle) return kDone;
    s.drawingLevel = 0;
    if (mode < kDrawIntoWindow || !s.opticInstalled) {
        s.currentStyle = next;
        return kDone;
    }
    const FieldStyle& old = currentStyle(h);
    const FieldStyle& fresh = styleNumbered(h.definition->styles[next]);
    if (needsFullRedraw(old, fresh)) {
        s.currentStyle = next;
        // A change of numeric view forces the full redraw, so this is the branch in which the view
        // has to be worked out again.
        if (const Result r = calcNumview(h, s.numericView); isFailure(r)) return r;
        return showSingle(h, mode);
    }
    // The marks of the old style are drawn once more to take them away, then those of the new
    // style are drawn. currentStyle must change between the two calls, as showSelection learns the
    // style from the handle.
    if (const Result r = showSelection(h, nullptr); r != kDone) return r;
    s.currentStyle = next;
    if (const Result r = showSelection(h, nullptr); r != kDone) return r;
    if (mode == kDrawAndShow && s.objectState >= ObjectState::shownOffline) {
        if (const Result r = windowUpdate(s.window, true); r != kDone) return r;
        // Level 3 stands for a picture brought to the screen, level 2 for one that is drawn in the
        // window but not yet updated there.
        s.drawingLevel = 3;
    } else {
        s.drawingLevel = 2;
    }
    return kDone;
}

// Does nothing if the optic is already there, so callers need not ask first. A failure is reported
// under the internal name here and again by the public method.
Result opticInstall(const FieldHandle& h) {
    if (h.state->opticInstalled) return kDone;
    return report(installOptic(h), kOpticInstallName, h.field, kNoArgument);
}

Result opticRemove(const FieldHandle& h) {
    if (!h.state->opticInstalled) return kDone;
    return report(removeOptic(h), kOpticRemoveName, h.field, kNoArgument);
}

// Fills the area in its window's background colour.
Result eraseRectangle(const FieldHandle& h, const Rect& area) {
    WindowFacts facts{};
    if (const Result r = windowFacts(h.state->window, facts); r != kDone) return r;
    const std::int16_t context = h.state->graphicContext;
    // Leaves the context's foreground at the background colour, so whatever draws next has to
    // choose its own.
    if (const Result r = setForeground(context, facts.background); r != kDone) return r;
    return fillRectangle(context, area);
}

// Hides a visible cursor before removing it. textCursor then becomes kNone, which lets destruct()
// and the removeOptic it leads to both call this: the second call finds nothing to do.
Result removeTextCursor(FieldState& s) {
    if (s.textCursor == kNone) return kDone;
    if (s.textCursorOn) {
        if (const Result r = cursorUpdate(s.textCursor, graphics::CursorAction::hide); isFailure(r)) return r;
        s.textCursorOn = false;
    }
    if (const Result r = cursorRemove(s.textCursor); r != kDone) return r;
    s.textCursor = kNone;
    return kDone;
}

}  // namespace detail

using namespace kernel;
using namespace detail;

// A failure in a dispatched method passes through report twice, first under that method's name and
// then under Control's.
Result field_control(Instance instance, Argument argument) {
    return report(control(instance, argument), kControlName, instance, argument);
}

Result field_construct(Instance instance, Argument argument) {
    FieldHandle h{};
    Result r = enterField(instance, argument, ArgumentRule::needed, h);
    // The argument is read after enterField has succeeded, and so not when it is missing.
    if (r == kDone) r = construct(h, recordAt<const ConstructArgument>(argument));
    return report(r, kConstructName, instance, argument);
}

Result field_destruct(Instance instance, Argument argument) {
    FieldHandle h{};
    Result r = enterField(instance, argument, ArgumentRule::needed, h);
    if (r == kDone) r = destruct(h, modeByte(argument));
    return report(r, kDestructName, instance, argument);
}

Result field_online(Instance instance, Argument argument) {
    FieldHandle h{};
    Result r = enterField(instance, argument, ArgumentRule::needed, h);
    if (r == kDone) r = online(h, modeByte(argument));
    return report(r, kOnlineName, instance, argument);
}

Result field_offline(Instance instance, Argument argument) {
    FieldHandle h{};
    // Offline refuses an argument, unlike Online and Destruct, which need their mode byte.
    Result r = enterField(instance, argument, ArgumentRule::none, h);
    if (r == kDone) r = offline(h);
    return report(r, kOfflineName, instance, argument);
}

Result field_change(Instance instance, Argument argument) {
    return report(change(instance, argument), kChangeName, instance, argument);
}

Result field_select(Instance instance, Argument argument) {
    return report(select(instance, argument), kSelectName, instance, argument);
}

Result field_getScreenInfo(Instance instance, Argument argument) {
    return report(screenInfo(instance, argument), kScreenInfoName, instance, argument);
}

}  // namespace screens
