// What a job does between its decisions and its drawing: the presentation
// byte, the commits of a finished job, the run-time element table and the
// element queries, the two screen parameters (state and cursor) kept in
// step with the grouping, the key page, the visible macro, and the calls
// to the elements' applications.

#include <algorithm>
#include <array>
#include <cstring>

#include "kernel/machines/automaton.h"
#include "kernel/sequences/stored_sequence.h"
#include "paramdb/screen_parameters/parameter.h"
#include "paramdb/units/unit_neighbour_modules.h"
#include "platform/byteorder/byte_order.h"
#include "screens/fields/parameter_value.h"
#include "screens/groupings/grouping_state.h"

namespace screens::grouping_internal {
namespace {

using namespace kernel;
namespace Code = GroupingCode;
namespace Flag = GroupingFlag;

constexpr std::uint8_t kInt16Type = 3;
constexpr std::uint8_t kControlMethod = 6;
// The bytes copied from an element's startTemplate. The header gives the same length, so the two
// must change together.
constexpr std::uint8_t kStartTemplateBytes = 18;
constexpr std::size_t kStartCallMethod = 3;
// The result of a session call that callSubApplication does not pass on: it turns it into
// kStepNotRunning and falls back to the session job.
constexpr Result kNothingToRun = 8;
// Values handed back through `step`. The application calls set kStepDone before their first check,
// so an element without an application counts as a finished step; waitForAnswer replaces it with
// kStepWaits.
constexpr std::uint8_t kStepWaits = 2;
constexpr std::uint8_t kStepNotRunning = 4;
constexpr std::uint8_t kStepDone = 5;

AnswerAddress answerAddressOf(const Ctx& c, std::uint16_t key) { return {grouping_answer, kGroupingModule, c.g, key}; }

// Both halves must be given: a module without an instance, or the reverse, counts as no object.
bool hasObject(const GroupingElement& e) { return e.objectModule != 0xFF && e.objectInstance != kNone; }

Result screenInfoOf(const GroupingElement& e, ScreenInfo& info) {
    return callRegistered({e.objectModule, ScreenSlot::getScreenInfo}, e.objectInstance, argumentOf(&info));
}

// Stores first and transfers second, so a failed transfer leaves the new value in the parameter.
// The failure is then reported as Code::transfer instead of the parameter's own result.
Result writeParameter(const Ctx& c, std::int16_t parameter, std::uint16_t element, std::uint16_t value, bool send) {
    paramdb::ParameterPlaceAccess place{kInt16Type, kNone, 0, element, &value, 0, 0};
    if (const Result r = paramdb::parameter_place_update(parameter, argumentOf(&place)); isFailure(r)) return r;
    if (!send) return kDone;
    paramdb::ParameterTransferOrder transfer{{kNobodyAnswered, kGroupingModule, c.g, 0}, element, 1, 0};
    return isFailure(paramdb::parameter_transfer(parameter, argumentOf(&transfer))) ? Result{Code::transfer} : kDone;
}

// The control flag mirrors the registration, so asking for the state already held does nothing,
// and neither does a definition without the parameter. The flag changes only after the call
// succeeded; after a failure the same request can be made again.
Result watch(const Ctx& c, std::int16_t parameter, std::uint16_t flag, bool on) {
    if (parameter == kNone || any(c.s.controlFlags, flag) == on) return kDone;
    // The same request is used to add and to delete, so its fields must stay alike for both
    // directions.
    ActionRequest request{grouping_actionChangeByParam, c.g, 0};
    const Result r = on ? paramdb::parameter_addAction(parameter, argumentOf(&request))
                        : paramdb::parameter_deleteAction(parameter, argumentOf(&request));
    if (isFailure(r)) return r;
    if (on) {
        setFlags(c.s.controlFlags, flag);
    } else {
        clearFlags(c.s.controlFlags, flag);
    }
    return kDone;
}

// Writes a changed value into the parameter without hearing it back.
Result writeQuietly(const Ctx& c, std::int16_t parameter, std::uint16_t element, std::uint16_t value, bool send,
                    std::uint16_t watchFlag) {
    // Remembered here because the next call clears the flag. A failed write returns before the
    // watch is renewed and leaves the flag clear, so a later commit compares the stored value
    // again.
    const bool watched = any(c.s.controlFlags, watchFlag);
    if (const Result r = watch(c, parameter, watchFlag, false); isFailure(r)) return r;
    if (const Result r = writeParameter(c, parameter, element, value, send); isFailure(r)) return r;
    return watched ? watch(c, parameter, watchFlag, true) : kDone;
}

// Posts a parameter change the grouping missed while it did not watch.
Result postMissedChange(const Ctx& c, std::int16_t parameter, std::uint16_t element) {
    // The change goes to the grouping's own actionChangeByParam, the method that watch registers,
    // so a missed change takes the same way as one that was heard.
    ActionChange change{parameter, element, 1};
    const Result r = orderPost(c, {GroupingSlot::actionChangeByParam, c.g, sizeof change, argumentOf(&change)});
    return isFailure(r) ? r : kDone;
}

// A range check: it relies on the job states from visible to application being numbered without an
// off-screen state between them.
bool isOnScreenJob(std::int16_t job) { return job >= GState::visible && job <= GState::application; }

// The element whose application the calls concern.
const GroupingElement* applicationElement(const Ctx& c, bool selectedOnly) {
    // While a selection change is pending the element found for it comes first. After
    // commitStateParameter has moved `found` to `selected`, `found` is kNoElement and the same
    // element is reached through `selected`. With selectedOnly a pending change is ignored.
    std::uint16_t entry = c.s.selected;
    if (!selectedOnly && any(c.s.changeFlags, Change::selection) && c.s.found != kNoElement) entry = c.s.found;
    if (entry >= c.s.elementCount || c.s.elementCount == kNoElement) return nullptr;
    return &storedElement(c, entry);
}

// Marks the answer as due before the dispatcher is disabled. On success the result is
// kAnswerFollows, not kDone, and callers return it unchanged so that the job pauses here.
Result waitForAnswer(const Ctx& c, std::uint8_t& step) {
    setFlags(c.s.controlFlags, Control::methodAnswerDue);
    step = kStepWaits;
    if (const Result r = disableDispatcher(c); isFailure(r)) return r;
    return kAnswerFollows;
}

// Ties a grouping method to the application's method index and to the key its answer comes back
// under.
struct SessionCall {
    std::uint8_t method;
    std::size_t methodIndex;
    std::uint16_t key;
};
// Index 3 of the application's methods is left out: it is the start call, which takes a different
// argument and is made by callStart.
constexpr std::array<SessionCall, 5> kSessionCalls{{
    {GroupingSlot::startSession, 0, GroupingAnswerKey::start},
    {GroupingSlot::stopSession, 1, GroupingAnswerKey::stop},
    {GroupingSlot::breakSession, 2, GroupingAnswerKey::breakOff},
    {GroupingSlot::suspendSession, 4, GroupingAnswerKey::suspend},
    {GroupingSlot::resumeSession, 5, GroupingAnswerKey::resume},
}};

// ---- Key page ----

bool pageEntered(const Ctx& c) { return any(c.s.controlFlags, Control::keyPageEntered); }
// Only meaningful after automatGoSub has stored the stack and entry of the page it entered.
AutomatonPosition pagePosition(const Ctx& c) {
    return automatonPosition(static_cast<std::uint16_t>(c.s.keyPageReturn.stack),
                             static_cast<std::uint16_t>(c.s.keyPageReturn.entry));
}

// Works on a copy, so a failed return leaves the stored position intact for another try.
// Afterwards only the two tops are taken over, and both flags fall together because a page that
// was left cannot still be active.
Result returnFromKeyPage(const Ctx& c) {
    if (!pageEntered(c)) return kDone;
    AutomatonStackChange change = c.s.keyPageReturn;
    if (const Result r = automat_rts(kSpecialInstance, argumentOf(&change)); isFailure(r)) return r;
    c.s.keyPageReturn.previousTop = change.previousTop;
    c.s.keyPageReturn.newTop = change.newTop;
    clearFlags(c.s.controlFlags, Control::keyPageEntered | Control::automatonActive);
    return kDone;
}

// Switches the entered page on or off without leaving it. The page must have been entered before,
// since the position comes from the stored return record; updateKeyPage therefore calls
// automatGoSub first.
Result automatActivate(const Ctx& c, bool active) {
    if (c.d.keyPage == kNone || any(c.s.controlFlags, Control::automatonActive) == active) return kDone;
    const Result r = active ? automat_activate(kSpecialInstance, static_cast<Argument>(pagePosition(c)))
                            : automat_deactivate(kSpecialInstance, static_cast<Argument>(pagePosition(c)));
    if (isFailure(r)) return r;
    if (active) {
        setFlags(c.s.controlFlags, Control::automatonActive);
    } else {
        clearFlags(c.s.controlFlags, Control::automatonActive);
    }
    return kDone;
}

// ---- Run-time element table ----

// Keeps the elements whose object is on the screen, in their order;
// answers their number. With `fit` the right and bottom edges of all
// elements and of the kept ones come back.
Result keepPresentElements(const Ctx& c, std::uint16_t& kept, std::array<std::int32_t, 4>& edges) {
    // `edges` holds right and bottom of all elements in 0 and 1, and of the kept ones in 2 and 3.
    // The caller passes them in as zeros, and initElements uses the differences to shrink the
    // rectangle.
    kept = 0;
    for (std::uint16_t i = 0; i < c.d.elementCount; ++i) {
        const GroupingElement& e = c.d.elements[i];
        ScreenInfo info{};
        // The preset keeps an element that has no object: it is never asked, so its state stays 3,
        // and its zero position and size do not widen any edge.
        info.screenState = 3;
        if (hasObject(e)) {
            if (const Result r = screenInfoOf(e, info); isFailure(r)) return r;
        }
        const std::int32_t right = info.x + info.width;
        const std::int32_t bottom = info.y + info.height;
        edges[0] = std::max(edges[0], right);
        edges[1] = std::max(edges[1], bottom);
        // The check stands after the first two maxima so that absent elements still count in the
        // edges of the full layout.
        if (info.screenState == 0) continue;
        edges[2] = std::max(edges[2], right);
        edges[3] = std::max(edges[3], bottom);
        // Closes the gaps: of elements 0, 1 and 2 with 1 absent, entry 0 holds element 0, entry 1
        // holds element 2, and `kept` is 2.
        c.s.elements[kept++].element = i;
    }
    return kDone;
}

// Moves the object of each entry whose element moved forward to the place
// of the element the entry first stood for.
Result movePresentElements(const Ctx& c, std::uint16_t count) {
    // With element 1 of three absent, entry 1 holds element 2, and the object of element 2 is
    // given the x and y of element 1. Entries that still hold their own element are skipped, as
    // are pairs in which either side has no object to ask or to move.
    for (std::uint16_t i = 0; i < count; ++i) {
        const GroupingElement& place = c.d.elements[i];
        const GroupingElement& moved = storedElement(c, i);
        if (c.s.elements[i].element == i || !hasObject(place) || !hasObject(moved)) continue;
        ScreenInfo info{};
        if (const Result r = screenInfoOf(place, info); isFailure(r)) return r;
        // The mask names x and y only, so the zeros for the size are fillers and not a new size.
        ChangeArgument change{kPrepare, ChangeMask::x | ChangeMask::y, info.x, info.y, 0, 0, kNone, 0, kNone, kNone, kNone};
        const Result r = callRegistered({moved.objectModule, ScreenSlot::change}, moved.objectInstance, argumentOf(&change));
        if (isFailure(r)) return r;
    }
    return kDone;
}

// A link that names an element of the table stays; one beyond it is fitted
// to the shortened table. Leave and missing links keep their meaning.
std::uint16_t fittedLink(std::uint16_t link, std::size_t which, std::uint16_t entry, std::uint16_t count) {
    // Links are compared as table entries, so one below `count` stays even if another element has
    // moved into that entry. With count 3, a forward link 5 leads from entry 2 round to 0 and from
    // entry 1 to the last entry, 2; a backward link beyond the table leads to 2 from anywhere.
    if (link == kNoMove || link == kLeaveGrouping || link < count) return link;
    // Positions 1 and 3 are the move keys 0x11E and 0x120; together with the next link they count
    // as forward.
    const bool forward = which == 1 || which == 3 || which == kNextLink;
    if (forward && entry == count - 1) return 0;
    return static_cast<std::uint16_t>(count - 1);
}

}  // namespace

// On failure `value` keeps what the caller put there. Negative values come back in their unsigned
// form, which is why commitStateParameter casts before it compares the visibility switch.
Result readParameter(std::int16_t parameter, std::uint16_t element, std::uint16_t& value) {
    const ParameterValue read = readScreenParameter(parameter, element);
    if (isFailure(read.result)) return read.result;
    value = static_cast<std::uint16_t>(read.value);
    return kDone;
}

// ---- Presentation byte and commits ----

Result setPresentation(std::uint8_t& presentation, std::int8_t code) {
    // A refused code leaves the byte as it was.
    if (code < 0 || code > static_cast<std::int8_t>(kHighestSelectCode)) return Code::selectCode;
    const auto value = static_cast<std::uint8_t>(code);
    // An empty byte has nothing to combine with, so the code alone decides it and the other half
    // becomes 0. Codes 0 to 5 fill the low half, higher ones the high half: 4 gives 0x04, and 8
    // gives (8 - 6) << 4 = 0x20.
    if (presentation == kNoPresentation) {
        presentation = value < 6 ? value : static_cast<std::uint8_t>((value - 6) << 4);
        return kDone;
    }
    presentation = presentationAfter(presentation, value);
    return kDone;
}

// Job states 2, 3 and 4 work on the pending byte, the others on the current one. Whichever was
// touched, the change is flagged only when a pending byte exists and differs from the current one,
// so an equal presentation causes no commit.
Result calcPresentation(const Ctx& c) {
    GroupingState& s = c.s;
    Result r = kDone;
    switch (s.jobState) {
        case 2: r = setPresentation(s.pendingPresentation, 0); break;
        case 3: r = setPresentation(s.pendingPresentation, 4); break;
        case 4: r = setPresentation(s.pendingPresentation, 5); break;
        case 6: r = setPresentation(s.presentation, 4); break;
        case 7: r = setPresentation(s.presentation, 5); break;
        default: r = setPresentation(s.presentation, 0); break;
    }
    if (s.pendingPresentation != kNoPresentation && s.pendingPresentation != s.presentation) {
        setChange(s, Change::presentation);
    }
    return r;
}

// Like the other commits, this one leaves the change flag set and only empties the pending value.
// A second call with the flag still set would therefore take over the empty rectangle.
void commitGeometry(const Ctx& c) {
    if (!any(c.s.changeFlags, Change::rectangle)) return;
    c.s.rectangle = c.s.pendingRectangle;
    c.s.pendingRectangle = {0, 0, 0, 0};
}

// Has to follow startVisibleMacro, which reads the style from the pending byte emptied here.
void commitPresentation(const Ctx& c) {
    if (!any(c.s.changeFlags, Change::presentation)) return;
    c.s.presentation = c.s.pendingPresentation;
    c.s.pendingPresentation = kNoPresentation;
}

void commitParentContext(const Ctx& c) {
    if (!any(c.s.changeFlags, Change::parentContext)) return;
    c.s.parentContext = c.s.pendingParentContext;
    c.s.pendingParentContext = kNone;
}

// ---- Elements ----

Result callElement(const Ctx& c, std::uint16_t entry, std::uint8_t method, Argument argument) {
    // Does not check that the element has an object; callers test hasObject first, as
    // notifyCursorChange does.
    const GroupingElement& e = storedElement(c, entry);
    return callRegistered({e.objectModule, method}, e.objectInstance, argument);
}

// An element without an object gets the preset answer, style 0 and state 3, without a call.
// Success is reported as kHandedBack, not as kDone.
Result queryElement(const Ctx& c, std::uint16_t entry, ElementQuery& answer) {
    answer = {0, 3};
    const GroupingElement& e = storedElement(c, entry);
    if (!hasObject(e)) return kHandedBack;
    ScreenInfo info{};
    if (const Result r = screenInfoOf(e, info); isFailure(r)) return r;
    answer = {info.style, info.screenState};
    return kHandedBack;
}

// Follows the next links from the entry and, if that finds nothing, the previous links from the
// same entry. `entry` changes only on a hit. Without one the result is still kHandedBack and
// `answer` is that of the last element asked, so callers must test the answer itself.
Result findSelectable(const Ctx& c, std::uint16_t& entry, ElementQuery& answer) {
    answer = {3, 0};
    if (entry >= c.s.elementCount || !hasObject(storedElement(c, entry))) return kHandedBack;
    for (const std::size_t link : {kNextLink, kPreviousLink}) {
        std::uint16_t at = entry;
        // The count bounds the walk because links may form a ring that never returns to the start,
        // such as 0 to 1, 1 to 2, 2 to 1.
        for (std::uint16_t queries = 0; queries < c.s.elementCount; ++queries) {
            if (const Result r = queryElement(c, at, answer); isFailure(r)) return r;
            if (isSelectable(answer)) {
                entry = at;
                return kHandedBack;
            }
            // Leave and missing links are larger than any table entry, so the range check ends the
            // walk on them too.
            at = c.s.elements[at].links[link];
            if (at >= c.s.elementCount || at == entry) break;
        }
    }
    return kHandedBack;
}

// Builds the table in a fixed order: which elements stay, where their objects go, and only then
// the links, because fitting them needs the final count.
Result initElements(const Ctx& c) {
    GroupingState& s = c.s;
    const GroupingRectangle& r = s.rectangle;
    // Only a rectangle that is zero in all four values takes the default; a given position with
    // zero size is kept.
    if (r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0) s.rectangle = c.d.defaultRectangle;
    std::uint16_t count = c.d.elementCount;
    // Starts with every entry standing for its own element. This is the final table unless absent
    // elements are left out, in which case the kept ones overwrite it from the front.
    for (std::uint16_t i = 0; i < count; ++i) s.elements[i].element = i;
    std::array<std::int32_t, 4> edges{};
    if (any(c.d.flags, Flag::leaveOutAbsent)) {
        if (const Result e = keepPresentElements(c, count, edges); isFailure(e)) return e;
        if (const Result e = movePresentElements(c, count); isFailure(e)) return e;
    }
    s.elementCount = count;
    for (std::uint16_t i = 0; i < count; ++i) {
        const GroupingElement& e = storedElement(c, i);
        // Reads the links from the stored definition and not from the run-time entry, so building
        // the table again does not fit links that were fitted before.
        for (std::size_t link = 0; link < kElementLinks; ++link) s.elements[i].links[link] = fittedLink(e.links[link], link, i, count);
    }
    // Takes off what the absent elements added at the right and bottom. If all elements reach to
    // 300 and the kept ones to 220, a width of 400 becomes 320; an absent element inside the
    // remaining edges changes nothing.
    if (any(c.d.flags, Flag::leaveOutAbsent) && any(c.d.flags, Flag::fitRectangle)) {
        s.rectangle.width = static_cast<std::int16_t>(s.rectangle.width - (edges[0] - edges[2]));
        s.rectangle.height = static_cast<std::int16_t>(s.rectangle.height - (edges[1] - edges[3]));
    }
    // A selection beyond the shortened table falls back to entry 0, or to none if the table is
    // empty.
    if (s.selected != kNoElement && s.selected >= count) s.selected = count == 0 ? kNoElement : 0;
    return kDone;
}

// ---- The state and cursor parameters ----

Result watchCursorParameter(const Ctx& c) { return watch(c, c.d.cursorParameter, Control::cursorWatched, true); }
Result unwatchCursorParameter(const Ctx& c) { return watch(c, c.d.cursorParameter, Control::cursorWatched, false); }
Result watchStateParameter(const Ctx& c) { return watch(c, c.d.stateParameter, Control::stateWatched, true); }
Result unwatchStateParameter(const Ctx& c) { return watch(c, c.d.stateParameter, Control::stateWatched, false); }

// Without an initial query the step is 1 and the job goes on at once. Otherwise element 0 is set
// to 3 locally, the parameter is transferred, and the job waits.
Result initStateParameter(const Ctx& c, std::uint8_t& step) {
    step = 1;
    c.s.visibilitySwitch = 3;
    c.s.parameterSelected = kNoElement;
    if (!any(c.d.flags, Flag::initialQuery)) return kDone;
    if (const Result r = writeParameter(c, c.d.stateParameter, 0, 3, false); isFailure(r)) return r;
    // The watch must stand before the transfer is ordered: the order names kNobodyAnswered, so a
    // change of the parameter is what this grouping can hear.
    if (const Result r = watchStateParameter(c); isFailure(r)) return r;
    setFlags(c.s.controlFlags, Control::queryWaits);
    paramdb::ParameterTransferOrder transfer{{kNobodyAnswered, kGroupingModule, c.g, 0}, 0, 1, 0};
    if (isFailure(paramdb::parameter_transfer(c.d.stateParameter, argumentOf(&transfer)))) return Code::transfer;
    return waitForAnswer(c, step);
}

// Stops watching before it writes, so that the 0 put into element 0 does not come back as a
// change. That write undoes the 3 from initStateParameter and is made only for definitions with an
// initial query.
Result resetStateParameter(const Ctx& c) {
    c.s.visibilitySwitch = 0;
    c.s.parameterSelected = kNoElement;
    if (const Result r = unwatchStateParameter(c); isFailure(r)) return r;
    if (!any(c.d.flags, Flag::initialQuery)) return kDone;
    return writeParameter(c, c.d.stateParameter, 0, 0, true);
}

// First takes over a pending cursor, then decides whether the parameter is to be watched. The
// second half runs without a cursor change too, since going offline or off the screen also ends
// the watch.
Result commitCursorParameter(const Ctx& c) {
    GroupingState& s = c.s;
    if (any(s.changeFlags, Change::cursor)) {
        s.cursor = s.pendingCursor;
        s.pendingCursor = kNoCursor;
        std::uint16_t stored = 0;
        if (any(c.d.flags, Flag::writeCursor)) {
            if (const Result r = readParameter(c.d.cursorParameter, 0, stored); isFailure(r)) return r;
            // An unchanged value is neither written nor transferred.
            if (stored != s.cursor) {
                const bool send = any(c.d.flags, Flag::transferCursor);
                if (const Result r = writeQuietly(c, c.d.cursorParameter, 0, s.cursor, send, Control::cursorWatched);
                    isFailure(r)) {
                    return r;
                }
            }
        }
    }
    if (!any(c.d.flags, Flag::watchCursor)) return kDone;
    if (!any(s.controlFlags, Control::online) || !isOnScreenJob(s.jobState)) return unwatchCursorParameter(c);
    if (any(s.controlFlags, Control::cursorWatched)) return kDone;
    std::uint16_t stored = 0;
    if (const Result r = readParameter(c.d.cursorParameter, 0, stored); isFailure(r)) return r;
    // With limits 1 to 4 and cursor 2, a stored 2 needs no action and a stored 9 is ignored, so
    // watching starts. A stored 3 is a missed change: it is posted and the watch stays off until a
    // later commit.
    const bool outside = stored < c.d.lowestCursor || stored > c.d.highestCursor;
    return stored == s.cursor || outside ? watchCursorParameter(c) : postMissedChange(c, c.d.cursorParameter, 0);
}

// Uses element 2 of the parameter for the selected entry and element 1 for the visibility switch.
// The selection is taken over and written first, so the comparisons further down see the new one.
Result commitStateParameter(const Ctx& c) {
    GroupingState& s = c.s;
    if (any(s.changeFlags, Change::selection) && s.found != kNoElement) {
        s.selected = s.found;
        s.found = kNoElement;
        std::uint16_t stored = 0;
        if (any(c.d.flags, Flag::writeState)) {
            if (const Result r = readParameter(c.d.stateParameter, 2, stored); isFailure(r)) return r;
            if (stored != s.selected) {
                const bool send = any(c.d.flags, Flag::transferState);
                if (const Result r = writeQuietly(c, c.d.stateParameter, 2, s.selected, send, Control::stateWatched);
                    isFailure(r)) {
                    return r;
                }
            }
        }
    }
    if (!any(c.d.flags, Flag::watchState)) return kDone;
    const bool away = !any(s.controlFlags, Control::online) || !isOnScreenJob(s.jobState);
    // A constructed grouping that is heading for the screen is treated as if it were there, so
    // changes are already heard while it is being built up.
    const bool onItsWay = s.jobState == GState::constructed && isOnScreenJob(s.target);
    if (away && !onItsWay) return unwatchStateParameter(c);
    if (any(s.controlFlags, Control::stateWatched)) return kDone;
    std::uint16_t value = 0;
    if (const Result r = readParameter(c.d.stateParameter, 1, value); isFailure(r)) return r;
    // The switch is checked before the selection, and only one missed change is posted in a
    // commit; the watch stays off, so a later commit compares again.
    if (static_cast<std::int16_t>(value) != s.visibilitySwitch) return postMissedChange(c, c.d.stateParameter, 1);
    if (const Result r = readParameter(c.d.stateParameter, 2, value); isFailure(r)) return r;
    // A value that names no element is not taken up: it would be refused
    // again by every job it started.
    if (value == s.selected || value >= s.elementCount) return watchStateParameter(c);
    // A grouping that is only constructed takes the selection directly; in the later states the
    // posted change has to bring it about.
    if (s.jobState != GState::constructed) return postMissedChange(c, c.d.stateParameter, 2);
    s.selected = value;
    return watchStateParameter(c);
}

// ---- Key page ----

Result automatGoSub(const Ctx& c) {
    // Entering twice would put the page on the stack a second time, so the flag guards it. The
    // returned record is kept because both leaving and switching the page need it. An entered page
    // counts as active from the start.
    if (c.d.keyPage == kNone || pageEntered(c)) return kDone;
    AutomatonStackChange change{};
    if (const Result r = automat_goSub(c.d.keyPage, argumentOf(&change)); isFailure(r)) return r;
    c.s.keyPageReturn = change;
    setFlags(c.s.controlFlags, Control::keyPageEntered | Control::automatonActive);
    return kDone;
}

// On the screen the page is entered and active. A hidden session keeps it entered but inactive, so
// showing the session again only has to activate it. In all other states the page is left.
Result updateKeyPage(const Ctx& c) {
    switch (c.s.jobState) {
        case GState::session:
        case GState::application:
            if (const Result r = automatGoSub(c); isFailure(r)) return r;
            return automatActivate(c, true);
        case GState::hiddenSession:
        case GState::hiddenApplication:
            if (const Result r = automatGoSub(c); isFailure(r)) return r;
            return automatActivate(c, false);
        default:
            return returnFromKeyPage(c);
    }
}

// ---- Visible macro and applications ----

Result startVisibleMacro(const Ctx& c, std::uint8_t& step) {
    const std::uint8_t byte = c.s.pendingPresentation;
    // Both halves of the byte must be 0 to 5: 0x15 passes, 0x60 and 0x06 are refused. The check
    // comes before the byte is used to pick a style.
    if ((byte & 0x0F) > 5 || (byte >> 4) > 5) return Code::selectCode;
    const GroupingStyle* style = c.d.styles[displayStyleOf(byte)];
    // A style without a macro is an error here and not an empty step, so the caller must have
    // found out that there is one.
    if (style->visibleMacro < 0) return Code::visibleMacro;
    AnswerAddress answer = answerAddressOf(c, GroupingAnswerKey::visibleMacro);
    const Result r = code_start(style->visibleMacro, argumentOf(&answer));
    if (r == kDone) {
        step = 1;
        return kDone;
    }
    if (r == kAnswerFollows) return waitForAnswer(c, step);
    // A result that is neither done, nor awaited, nor a failure has no meaning for this step and
    // is turned into an error.
    return isFailure(r) ? r : Result{Code::macroResult};
}

// Ends the application through its module's control method, not through one of the six listed
// methods, so kNoGroupingMethod plays no part. `code` is passed on unread.
Result callTerminate(const Ctx& c, std::uint8_t code, std::uint8_t& step) {
    step = kStepDone;
    const GroupingElement* e = applicationElement(c, false);
    if (e == nullptr || e->applicationCall == nullptr) return kDone;
    ControlArgument control{code, c.s.ownerMenu, c.s.window, answerAddressOf(c, GroupingAnswerKey::terminate),
                            c.s.mode, 0, 0, 0, 0};
    const Result r = callRegistered({e->applicationCall->module, kControlMethod}, e->applicationInstance,
                                    argumentOf(&control));
    return r == kAnswerFollows ? waitForAnswer(c, step) : r;
}

// Works from a copy because the stored template is constant and the cursor may have to be put into
// it. The result goes back as it is and `step` stays kStepDone.
Result callStart(const Ctx& c, std::uint8_t& step) {
    step = kStepDone;
    const GroupingElement* e = applicationElement(c, false);
    if (e == nullptr || e->applicationCall == nullptr || e->startTemplate == nullptr) return kDone;
    const std::uint8_t method = e->applicationCall->methods[kStartCallMethod];
    if (method == kNoGroupingMethod) return kDone;
    std::array<std::uint8_t, kStartTemplateBytes> start{};
    std::memcpy(start.data(), e->startTemplate, start.size());
    if (any(e->flags, ElementFlag::cursorToApplication)) {
        // During a cursor change the new value is still in pendingCursor; commitCursorParameter
        // empties that field, so a start with the change flag set belongs before it.
        const std::uint16_t cursor = any(c.s.changeFlags, Change::cursor) ? c.s.pendingCursor : c.s.cursor;
        // Bytes 2 and 3 take the cursor with the high byte first: 0x0012 is stored as 0x00, 0x12.
        byteorder::store_be16(start.data() + 2, cursor);
    }
    return callRegistered({e->applicationCall->module, method}, e->applicationInstance, argumentOf(start.data()));
}

Result callSubApplication(const Ctx& c, std::uint8_t method, std::uint8_t& step) {
    step = kStepDone;
    const auto call = std::find_if(kSessionCalls.begin(), kSessionCalls.end(),
                                   [method](const SessionCall& s) { return s.method == method; });
    // Stopping, breaking off and suspending concern the element selected so far, even when a new
    // one has been found; starting and resuming go to the new one.
    const bool selectedOnly = method == GroupingSlot::stopSession || method == GroupingSlot::breakSession ||
                              method == GroupingSlot::suspendSession;
    const GroupingElement* e = applicationElement(c, selectedOnly);
    if (call == kSessionCalls.end() || e == nullptr || e->applicationCall == nullptr) return kDone;
    const std::uint8_t applicationMethod = e->applicationCall->methods[call->methodIndex];
    if (applicationMethod == kNoGroupingMethod) return kDone;
    // The mode is capped at kDrawAndShow; smaller modes pass unchanged.
    GroupingSessionArgument argument{static_cast<std::int16_t>(e->applicationWord), c.s.ownerMenu, {0, 0, 0, 0},
                                     answerAddressOf(c, call->key), std::min<std::uint8_t>(c.s.mode, kDrawAndShow)};
    const Result r = callRegistered({e->applicationCall->module, applicationMethod}, e->applicationInstance,
                                    argumentOf(&argument));
    if (r == kAnswerFollows) return waitForAnswer(c, step);
    if (r != kNothingToRun) return r;
    // The application has nothing to run, which is not a failure. State and target both become the
    // plain session, so the job does not keep aiming for an application state.
    step = kStepNotRunning;
    c.s.jobState = GState::session;
    c.s.target = GState::session;
    clearFlags(c.s.controlFlags, Control::reportTermination);
    return kDone;
}

// Must run before commitCursorParameter, which empties pendingCursor. The elements are told in
// table order, and the first failure ends the round, leaving the later ones untold.
Result notifyCursorChange(const Ctx& c) {
    if (!any(c.s.changeFlags, Change::cursor)) return kDone;
    for (std::uint16_t i = 0; i < c.s.elementCount; ++i) {
        const GroupingElement& e = storedElement(c, i);
        if (!any(e.flags, ElementFlag::notifyCursor) || !hasObject(e)) continue;
        ChangeArgument change{kStateOnly, ChangeMask::element, 0, 0, 0, 0, kNone, c.s.pendingCursor, kNone, kNone, kNone};
        if (const Result r = callElement(c, i, ScreenSlot::change, argumentOf(&change)); isFailure(r)) return r;
    }
    return kDone;
}

}  // namespace screens::grouping_internal
