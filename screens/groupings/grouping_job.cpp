// The job machine's decisions: where a job leads (the job state and the
// orders it jams ahead of the waiting ones), the error input, and the four
// predicates that choose between the table's branches.

#include "screens/groupings/grouping_state.h"

namespace screens::grouping_internal {
namespace {

using namespace kernel;
namespace Code = GroupingCode;
namespace Slot = GroupingSlot;

// Marks a table cell that leaves the job state as it was.
constexpr std::int16_t kKeep = -1;

// The job state by the visibility switch (row, 0 to 3) and the target
// (column).
constexpr std::array<std::array<std::int16_t, 8>, 4> kJobStates{{
    {0, kKeep, 1, 1, 1, 1, 1, 1},
    {0, kKeep, 2, 2, 2, 5, 5, 5},
    {0, kKeep, 2, 3, 3, 5, 6, 6},
    {0, 1, 2, 3, 4, 5, 6, 7},
}};

// The query comes from findSelectable, so it describes the element finally chosen and not the
// first candidate.
bool isAvailable(const ElementQuery& q) { return isSelectable(q); }

// Puts a session order ahead of the grouping's waiting ones. The argument may live on the stack
// because orderJam copies it into the order record, and the empty answer address says that no
// caller waits for an answer.
Result jamSessionOrder(const Ctx& c, std::uint8_t method, std::uint8_t mode, const GroupingKeyRecord& key) {
    GroupingSessionArgument a{0, c.s.ownerMenu, key, kNoAnswerAddress, mode};
    return orderJam(c, {method, c.g, sizeof a, argumentOf(&a)});
}

// The argument of hide is a single byte, the drawing mode, which is copied into the record like
// the session argument.
Result jamHide(const Ctx& c) {
    std::uint8_t mode = kDrawAndShow;
    return orderJam(c, {ScreenSlot::hide, c.g, 1, argumentOf(&mode)});
}

// The element the job will select, from the parameter, the order or the
// present selection, moved on to a selectable one.
Result placeSelection(const Ctx& c, std::uint16_t& entry, ElementQuery& query) {
    // The parameter goes before the order, and the order before the present selection. s.selected
    // itself is not written here; the outcome is handed back in entry and, if it differs, in
    // s.found.
    GroupingState& s = c.s;
    std::uint16_t candidate = s.selected;
    if (s.parameterSelected != kNoElement) {
        candidate = s.found = s.parameterSelected;
        // A selection from the parameter also discards one that an order left behind, so the older
        // wish does not come up again in a later job.
        s.parameterSelected = s.pendingSelected = kNoElement;
    } else if (s.pendingSelected != kNoElement) {
        candidate = s.found = s.pendingSelected;
        s.pendingSelected = kNoElement;
    }
    // Covers kNoElement as well as a number that is too high: with four elements, a candidate of 9
    // starts the search at 0.
    if (candidate >= s.elementCount) candidate = 0;
    entry = candidate;
    if (const Result r = findSelectable(c, entry, query); isFailure(r)) return r;
    // The search may have moved on from the candidate, so the comparison is made with the element
    // it arrived at. If that is the present selection, no change is marked.
    if (entry != s.selected) {
        setChange(s, Change::selection);
        s.found = entry;
    }
    return kDone;
}

// An application that ended by itself while the grouping stood in state 4.
Result afterOwnEnd(const Ctx& c, const GroupingElement* old, const GroupingElement& next, bool available) {
    GroupingState& s = c.s;
    // The mark is used up here, so that one ending is handled by one job.
    clearFlags(s.controlFlags, Control::endedByItself);
    // Back to the session is the usual outcome; the branches below move the target only for an
    // element that leaves the session or for a new application.
    s.target = GState::session;
    if (old != nullptr && any(old->flags, ElementFlag::refuseOwnEnd)) return Code::endedWithoutStop;
    Result r = kDone;
    if (old != nullptr && any(old->flags, ElementFlag::leaveOnOwnEnd)) {
        s.target = GState::visible;
    } else if (s.handedKey.status != kNoGroupingKey) {
        // The key that ended the application is fed back as an input order, which will run ahead
        // of the orders already waiting.
        r = jamSessionOrder(c, Slot::input, kDrawAndShow, s.handedKey);
    } else if (any(next.flags, ElementFlag::application) && !any(next.flags, ElementFlag::noAutoStart) && available) {
        setChange(s, Change::application);
        s.target = GState::application;
    }
    // The key has been used or is no longer wanted; left in place, it would be input again after
    // the next ending.
    s.handedKey = kEmptyKey;
    return r;
}

// Whether the new element's flags end the job's own decision (the rules
// of starting an application from a session).
Result byElementFlags(const Ctx& c, const GroupingElement& next, bool available, bool& toStep6) {
    GroupingState& s = c.s;
    // A job that aims at the session goes on to the application if the element has one, may start
    // it by itself and is available.
    if (any(next.flags, ElementFlag::application) && !any(next.flags, ElementFlag::noAutoStart) && available &&
        s.target == GState::session) {
        s.target = GState::application;
    }
    // The first of the three flags that is set decides, since each path below it returns. An
    // element with both reportToMenu and stopAppOnStart is treated by reportToMenu alone.
    for (const std::uint16_t rule : {ElementFlag::reportToMenu, ElementFlag::stopSessionOnStart, ElementFlag::stopAppOnStart}) {
        if (!any(next.flags, rule)) continue;
        if (!available) return kDone;
        if (s.target != GState::application) {
            // Tells calcDestState to skip its test for a missing application instance.
            toStep6 = true;
            return kDone;
        }
        // The orders and the report mark apply only when the application starts out of a shown
        // session.
        if (s.state != GState::session) return kDone;
        if (rule == ElementFlag::reportToMenu) setFlags(s.controlFlags, Control::reportTermination);
        if (rule == ElementFlag::stopSessionOnStart) return jamSessionOrder(c, Slot::stopSession, kDrawAndShow, kEmptyKey);
        if (rule == ElementFlag::stopAppOnStart) return jamSessionOrder(c, Slot::stopApp, kDrawAndShow, kEmptyKey);
        return kDone;
    }
    return kDone;
}

// Applications are started by an order of their own when the grouping
// does not stand where one can be started within this job.
Result startByOrder(const Ctx& c) {
    // From these states the job goes no further than the session, and a jammed startApp order
    // carries the grouping on once the job is over.
    GroupingState& s = c.s;
    const std::int16_t state = s.state;
    if (s.target == GState::application && (state <= GState::constructed || state == GState::hidden ||
                                            state == GState::hiddenSession)) {
        s.target = GState::session;
        return jamSessionOrder(c, Slot::startApp, kDrawAndShow, kEmptyKey);
    }
    if (s.target == GState::hiddenApplication && state <= GState::constructed) {
        s.target = GState::session;
        // orderJam puts each new order in front, so the two run in reverse of the order in which
        // they are jammed: startApp first, then hide. Both need a free record.
        if (const Result r = jamHide(c); isFailure(r)) return r;
        return jamSessionOrder(c, Slot::startApp, kDrawIntoWindow, kEmptyKey);
    }
    return kDone;
}

void takeJobState(const Ctx& c) {
    GroupingState& s = c.s;
    // A switch or target outside the table leaves the job state alone; the switch stands at 255
    // after installation.
    if (s.visibilitySwitch < 0 || s.visibilitySwitch > 3 || s.target < 0 || s.target > 7) return;
    // With switch 1 and target 6 the row gives 5; with switch 2 and target 7 it gives 6. Row 3
    // passes each target through unchanged.
    const std::int16_t job = kJobStates[static_cast<std::size_t>(s.visibilitySwitch)][static_cast<std::size_t>(s.target)];
    if (job != kKeep) s.jobState = job;
}

void markLevelChange(const Ctx& c) {
    GroupingState& s = c.s;
    const std::int16_t job = s.jobState;
    const bool fromSession = s.state == GState::session || s.state == GState::hiddenSession;
    const bool fromApplication = s.state == GState::application || s.state == GState::hiddenApplication;
    // The job states without session or application. Going there from an application marks both
    // the selection and the application as changed, from a session the selection alone, and in
    // both cases a session answer becomes due.
    const bool toPlain = job == 0 || job == 1 || job == 2 || job == 5;
    if (toPlain && (fromSession || fromApplication)) {
        setChange(s, fromApplication ? Change::selection | Change::application : Change::selection);
        setFlags(s.controlFlags, Control::sessionAnswerDue);
    }
    // Moving between the shown and hidden form of an application marks nothing here; only its end
    // or its start counts as a change.
    if ((job == GState::session || job == GState::hiddenSession) && fromApplication) setChange(s, Change::application);
    if ((job == GState::application || job == GState::hiddenApplication) && !fromApplication) {
        setChange(s, Change::application);
    }
}

}  // namespace

// Decides where the job leads and hands back the machine input for it. It settles the selection,
// then the target, then the job state, and may jam further orders on the way.
Result calcDestState(const Ctx& c, std::uint8_t& input) {
    GroupingState& s = c.s;
    bool toStep6 = s.elementCount == 0 || s.elementCount == kNoElement;
    if (toStep6) {
        // Without elements there can be no session or application, so the target falls back to
        // plain hidden or plain visible. Targets below visible stay.
        if (s.target >= GState::hidden) s.target = GState::hidden;
        if (s.target >= GState::visible && s.target <= GState::application) s.target = GState::visible;
    } else {
        std::uint16_t entry = 0;
        ElementQuery query{};
        const GroupingElement* old = selectedElement(c);
        if (const Result r = placeSelection(c, entry, query); isFailure(r)) return r;
        const GroupingElement& next = storedElement(c, entry);
        const bool available = isAvailable(query);
        // When an application ended by itself but the grouping stands in another state, neither
        // branch runs and the mark is kept for a later job.
        if (any(s.controlFlags, Control::endedByItself) && s.state == GState::application) {
            if (const Result r = afterOwnEnd(c, old, next, available); isFailure(r)) return r;
        } else if (!any(s.controlFlags, Control::endedByItself)) {
            if (const Result r = byElementFlags(c, next, available, toStep6); isFailure(r)) return r;
        }
        // An element without an application instance has nothing to start, so the job ends at the
        // session.
        if (!toStep6 && s.target == GState::application && next.applicationInstance == kNone) s.target = GState::session;
    }
    // Has to come before takeJobState, because it can lower the target that the table is read
    // with. markLevelChange in turn needs the job state that takeJobState sets.
    if (const Result r = startByOrder(c); isFailure(r)) return r;
    takeJobState(c);
    markLevelChange(c);
    // Job states 2 to 7 are their own inputs, 0 becomes 1 and 1 becomes 8. Input 0 is the one
    // recognizeOnError and enterOnError send.
    input = s.jobState == 0 ? 1 : s.jobState == 1 ? 8 : static_cast<std::uint8_t>(s.jobState);
    return kHandedBack;
}

Result recognizeOnError(const Ctx& c, Result result) {
    // Results below 1000 pass through untouched. From there on the machine gets the error input
    // and the grouping counts as not constructed; if the machine fails too, its result replaces
    // the first one.
    if (result < 1000) return result;
    const Result r = machine_recognize(machineTable(), c.s.machine, 0);
    c.s.state = GState::notConstructed;
    return isFailure(r) ? r : result;
}

// Does the same as recognizeOnError but enters the machine and then ends the job through
// releaseAbortedJob with the original result.
Result enterOnError(const Ctx& c, Result result) {
    if (result < 1000) return result;
    // The machine's own failure is reported by the action that met it;
    // the caller learns why its answer was refused.
    machine_enter(machineTable(), c.s.machine, 0, machineContextOf(c.g), kNoArgument);
    c.s.state = GState::notConstructed;
    return releaseAbortedJob(c, result);
}

const GroupingStyle* styleOf(const Ctx& c, std::uint8_t presentation) {
    if (presentation == kNoPresentation) return nullptr;
    return c.d.styles[displayStyleOf(presentation)];
}

void testVisibleMacro(const Ctx& c, std::uint8_t& input) {
    input = 3;
    // While a change of presentation is under way, the pending byte is the one about to be shown,
    // so its style decides. Input 1 takes the macro branch, 3 the other.
    const std::uint8_t byte = any(c.s.changeFlags, Change::presentation) ? c.s.pendingPresentation : c.s.presentation;
    const GroupingStyle* style = styleOf(c, byte);
    if (any(c.s.newRedraw, Redraw::visibleMacro) && style != nullptr && any(style->attributes, StyleFlag::macro)) {
        input = 1;
    }
}

void testOldCursor(const Ctx& c, std::uint8_t& input) {
    // Looks at the state being left, whereas testNewJobState looks at the state the job leads to.
    input = any(c.s.oldRedraw, Redraw::application) && c.s.presentation != kNoPresentation &&
                    c.s.state == GState::application
                ? 1
                : 3;
}

void testNewJobState(const Ctx& c, std::uint8_t& input) {
    input = any(c.s.newRedraw, Redraw::application) && c.s.jobState == GState::application ? 1 : 3;
}

// The sense is the other way round from the three tests above: 3 when the mark is set, 1 when it
// is not.
void testWaitFlag(const Ctx& c, std::uint8_t& input) { input = any(c.s.controlFlags, Control::endedByItself) ? 3 : 1; }

}  // namespace screens::grouping_internal
