// The causes: what each order asks of the grouping's next job. A cause
// checks the order against the grouping's state, writes the pending values,
// the target state and the change flags, and gives the machine's entry
// input. The Input cause moves the selection along the elements' links.

#include "screens/groupings/grouping_state.h"

namespace screens::grouping_internal {
namespace {

using namespace kernel;
namespace Code = GroupingCode;
namespace Slot = GroupingSlot;

using Cause = Result (*)(const Ctx& c, Argument argument, std::uint8_t& input);

// Links a method slot to its cause; the label names the cause in the error report of methodCause.
struct CauseEntry {
    std::uint8_t method;
    Cause cause;
    const char* label;
};

constexpr std::uint8_t kEditKeys = 8;
constexpr std::uint8_t kMoveKeys = 9;
constexpr std::uint8_t kTerminationKeys = 12;
constexpr std::uint8_t kRollKey = 20;
constexpr std::int16_t kStartKey = 0x140;
constexpr std::int16_t kEndKey = 0x141;

// Reads the argument as a single mode byte, which lets other causes call show, hide, online and
// destruct with the address of a local byte.
std::uint8_t modeOf(Argument argument) { return recordAt<const std::uint8_t>(argument); }
// The hidden levels are the highest states, each three above its visible counterpart, so show and
// hide convert by subtracting or adding 3.
bool isHiddenState(std::int16_t state) { return state >= GState::hidden; }
bool inSessionLevel(std::int16_t state) { return state == GState::session || state == GState::application; }

// ---- Simple causes ----

Result showCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    if (c.s.state == GState::notConstructed) return Code::refusedInState;
    c.s.mode = modeOf(argument);
    // A plain show is not answered. Causes that reuse this one for a caller who waits must set the
    // address again after it returns.
    c.s.method.address = kNoAnswerAddress;
    // While the grouping is only constructed, the level to reach is kept in the target, so the
    // target is converted; a hidden grouping takes the level from its state. For example, state
    // session + 3 gives the target session.
    if (c.s.state == GState::constructed && isHiddenState(c.s.target)) c.s.target = static_cast<std::int16_t>(c.s.target - 3);
    if (isHiddenState(c.s.state)) c.s.target = static_cast<std::int16_t>(c.s.state - 3);
    setChange(c.s, Change::show);
    input = 1;
    return kHandedBack;
}

Result hideCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    if (c.s.state == GState::notConstructed) return Code::refusedInState;
    c.s.mode = modeOf(argument);
    c.s.method.address = kNoAnswerAddress;
    const auto visibleLevel = [](std::int16_t s) { return s >= GState::visible && s <= GState::application; };
    // The reverse of showCause: from state application the target becomes application + 3, so a
    // later show finds the same level again.
    if (c.s.state == GState::constructed && visibleLevel(c.s.target)) c.s.target = static_cast<std::int16_t>(c.s.target + 3);
    if (visibleLevel(c.s.state)) c.s.target = static_cast<std::int16_t>(c.s.state + 3);
    setChange(c.s, Change::hide);
    // Both watches are taken off, so that parameter changes do not reach the grouping while it is
    // hidden.
    if (const Result r = unwatchCursorParameter(c); isFailure(r)) return r;
    if (const Result r = unwatchStateParameter(c); isFailure(r)) return r;
    input = 2;
    return kHandedBack;
}

Result onlineCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    if (c.s.state == GState::notConstructed) return Code::refusedInState;
    c.s.mode = modeOf(argument);
    c.s.method.address = kNoAnswerAddress;
    setFlags(c.s.controlFlags, Control::online);
    input = 4;
    return kHandedBack;
}

// Ignores its argument and fixes the mode to kStateOnly, which is why controlCause can call it
// with kNoArgument.
Result offlineCause(const Ctx& c, Argument, std::uint8_t& input) {
    if (c.s.state == GState::notConstructed) return Code::refusedInState;
    c.s.mode = kStateOnly;
    c.s.method.address = kNoAnswerAddress;
    clearFlags(c.s.controlFlags, Control::online);
    input = 4;
    return kHandedBack;
}

Result destructCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    if (c.s.state == GState::notConstructed) return Code::refusedInState;
    c.s.mode = modeOf(argument);
    c.s.target = GState::notConstructed;
    // Only a grouping at one of the three displayed levels has something to take off the screen; a
    // constructed or hidden one needs no hide change.
    if (inSessionLevel(c.s.state) || c.s.state == GState::visible) setChange(c.s, Change::hide);
    if (const Result r = unwatchCursorParameter(c); isFailure(r)) return r;
    if (const Result r = unwatchStateParameter(c); isFailure(r)) return r;
    // constructFrom gives the same input 0. The two never compete, because construction requires
    // notConstructed and destruction refuses it.
    input = 0;
    return kHandedBack;
}

Result selectCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    const auto& a = recordAt<const SelectArgument>(argument);
    c.s.mode = a.mode;
    c.s.method.address = kNoAnswerAddress;
    // Only kDone lets the order go on; the code is read as a signed byte, as in constructFrom.
    if (const Result r = setPresentation(c.s.pendingPresentation, static_cast<std::int8_t>(a.code)); r != kDone) return r;
    input = 7;
    return kHandedBack;
}

// Takes the order that reportOwnEnd posts when the grouping ended by itself; target and change
// flags are left as they are.
Result answerCause(const Ctx& c, Argument, std::uint8_t& input) {
    c.s.mode = kDrawAndShow;
    input = 4;
    return kHandedBack;
}

// ---- Sessions and applications ----

const GroupingSessionArgument& sessionOf(Argument argument) { return recordAt<const GroupingSessionArgument>(argument); }

// Called before the state check in the session and application causes, so the answer address is
// recorded even for a call that is then refused.
void takeSessionCall(const Ctx& c, Argument argument) {
    c.s.mode = sessionOf(argument).mode;
    c.s.method.address = sessionOf(argument).answer;
}

Result startSessionCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    takeSessionCall(c, argument);
    // Kept apart from the method address, which is emptied at the end of each job, so that the end
    // of the session can still be answered much later.
    c.s.session.address = sessionOf(argument).answer;
    // The check uses the target and not the state, so it counts the level the grouping is heading
    // for.
    if (c.s.target != GState::visible) return Code::refusedInState;
    setChange(c.s, Change::selection);
    c.s.target = GState::session;
    input = 5;
    return kHandedBack;
}

Result stopSessionCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    takeSessionCall(c, argument);
    if (c.s.target < GState::visible || c.s.target > GState::application) return Code::refusedInState;
    // Input and change flag must be taken from the old target before it is overwritten. From
    // visible there is nothing to stop: input 4 and no change. From session or application it is 5
    // with the matching change flag.
    input = c.s.target == GState::visible ? 4 : 5;
    if (c.s.target == GState::session) setChange(c.s, Change::selection);
    if (c.s.target == GState::application) setChange(c.s, Change::application);
    c.s.target = GState::visible;
    return kHandedBack;
}

Result breakSessionCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    takeSessionCall(c, argument);
    // Unlike a stop, a break with no session running is refused, and it enters with 3 instead of
    // 5.
    if (!inSessionLevel(c.s.target)) return Code::refusedInState;
    setChange(c.s, c.s.target == GState::session ? Change::selection : Change::application);
    c.s.target = GState::visible;
    input = 3;
    return kHandedBack;
}

Result suspendSessionCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    // The mode is copied to a local byte because hideCause expects its argument to be one. The
    // answer address follows the call, since hideCause empties it.
    std::uint8_t mode = sessionOf(argument).mode;
    if (const Result r = hideCause(c, argumentOf(&mode), input); isFailure(r)) return r;
    c.s.method.address = sessionOf(argument).answer;
    return kHandedBack;
}

Result resumeSessionCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    // Same pattern as suspendSessionCause: showCause empties the method address, so the caller's
    // is set only after it succeeded.
    std::uint8_t mode = sessionOf(argument).mode;
    if (const Result r = showCause(c, argumentOf(&mode), input); isFailure(r)) return r;
    c.s.method.address = sessionOf(argument).answer;
    return kHandedBack;
}

Result startAppCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    takeSessionCall(c, argument);
    if (c.s.target != GState::session) return Code::refusedInState;
    setChange(c.s, Change::application);
    c.s.target = GState::application;
    input = 5;
    return kHandedBack;
}

Result stopAppCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    takeSessionCall(c, argument);
    if (!inSessionLevel(c.s.target)) return Code::refusedInState;
    // With the target already at session no application runs, so the order is accepted with 4 and
    // without a change flag; from application it becomes 5.
    input = c.s.target == GState::session ? 4 : 5;
    if (c.s.target == GState::application) setChange(c.s, Change::application);
    c.s.target = GState::session;
    return kHandedBack;
}

Result breakAppCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    takeSessionCall(c, argument);
    // Stricter than stopAppCause, which also accepts a target that is already at session.
    if (c.s.target != GState::application) return Code::refusedInState;
    setChange(c.s, Change::application);
    c.s.target = GState::session;
    input = 3;
    return kHandedBack;
}

// ---- Construct and Control ----

void takeCursor(const Ctx& c, const ConstructArgument& a) {
    // Three sources in rising priority: the present cursor, or the lowest one if there is none,
    // then the stored parameter, then the construct argument's second word. Kind 10 does not use
    // the argument's word.
    if (!any(c.d.flags, GroupingFlag::cursor)) return;
    c.s.pendingCursor = c.s.cursor == kNoCursor ? c.d.lowestCursor : c.s.cursor;
    std::uint16_t stored = kNoCursor;
    // A failed read or a value out of range is passed over without an error. With a range of 1 to
    // 5, a stored 9 leaves the cursor chosen above.
    if (any(c.d.flags, GroupingFlag::readCursor) && readParameter(c.d.cursorParameter, 0, stored) == kDone &&
        stored != kNoCursor && stored >= c.d.lowestCursor && stored <= c.d.highestCursor) {
        c.s.pendingCursor = stored;
    }
    const auto first = static_cast<std::uint16_t>(a.secondWord);
    if (a.constructKind != 10 && first != kNoCursor) c.s.pendingCursor = first;
    if (c.s.pendingCursor != c.s.cursor) setChange(c.s, Change::cursor);
}

// Packs level and online flag into one number: odd kinds are online, and (kind - 2) / 2 counts
// levels above visible. Kind 5 gives online and visible + 1, kind 4 the same level offline. Kind
// 10 is visible and online; kinds outside these change nothing.
void takeKind(const Ctx& c, std::int16_t kind) {
    if (kind < 2 || (kind > 7 && kind != 10)) return;
    const bool online = kind == 10 || kind % 2 == 1;
    const std::int16_t level = kind == 10 ? GState::visible : static_cast<std::int16_t>(GState::visible + (kind - 2) / 2);
    if (c.s.mode >= kDrawIntoWindow && c.s.mode <= kDrawAndShow) {
        setChange(c.s, Change::show);
        c.s.target = level;
    } else {
        // Without a drawing mode the same level is aimed at in its hidden form, three higher, and
        // no show change is set.
        c.s.target = static_cast<std::int16_t>(level + 3);
    }
    if (online) {
        setFlags(c.s.controlFlags, Control::online);
    } else {
        clearFlags(c.s.controlFlags, Control::online);
    }
    if (level == GState::application) setChange(c.s, Change::application);
}

Result constructFrom(const Ctx& c, const ConstructArgument& a, std::uint8_t& input) {
    if (c.s.state != GState::notConstructed) return Code::refusedInState;
    // Comes first because the checks of the stored and the given selection below compare with the
    // element count.
    if (const Result r = initElements(c); isFailure(r)) return r;
    c.s.mode = a.mode;
    if (a.window != kNone) c.s.window = a.window;
    // Both addresses get the same caller, so answerSession sees one caller and leaves the
    // construction to be answered once, by answerMethod.
    c.s.method.address = a.answer;
    c.s.session.address = a.answer;
    if (c.s.selected == kNoElement) c.s.selected = c.s.pendingSelected = c.d.firstElement;
    if (any(c.d.flags, GroupingFlag::readSelection)) {
        std::uint16_t stored = kNoElement;
        // Part 2 of the state parameter is the selection, the same part that takeSelection reads
        // later. A failed read ends the construction, unlike the cursor read in takeCursor.
        if (const Result r = readParameter(c.d.stateParameter, 2, stored); isFailure(r)) return r;
        if (stored != kNoElement && stored < c.s.elementCount) c.s.pendingSelected = stored;
    }
    const auto first = static_cast<std::uint16_t>(a.firstWord);
    // A valid element in the argument wins over the stored one and marks a change even if it is
    // already selected.
    if (a.constructKind != 10 && first != kNoElement && first < c.s.elementCount) {
        c.s.pendingSelected = first;
        setChange(c.s, Change::selection);
    }
    if (c.s.pendingSelected != c.s.selected) setChange(c.s, Change::selection);
    takeCursor(c, a);
    const auto code = static_cast<std::int8_t>(a.selectCode);
    // A negative code means that no presentation is asked for.
    if (a.constructKind != 10 && code >= 0 && code <= static_cast<std::int8_t>(kHighestSelectCode)) {
        setPresentation(c.s.pendingPresentation, code);
    }
    // Must follow the assignment of the mode, which decides between the visible and the hidden
    // target.
    takeKind(c, a.constructKind);
    input = 0;
    return kHandedBack;
}

Result constructCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    return constructFrom(c, recordAt<const ConstructArgument>(argument), input);
}

Result controlCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    const auto& a = recordAt<const ControlArgument>(argument);
    std::uint8_t mode = a.mode;
    Result r = kHandedBack;
    switch (a.code) {
        case ControlCode::construct: {
            if (a.owner != kNone) c.s.ownerMenu = a.owner;
            const ConstructArgument construct{a.mode,          a.window,     a.answer, a.constructKind,
                                              a.selectCode,    a.firstWord,  a.secondWord};
            r = constructFrom(c, construct, input);
            // A caller who constructs through the control order gets the method answer only and is
            // not kept as the session's caller.
            if (!isFailure(r)) c.s.session.address = kNoAnswerAddress;
            return r;
        }
        case ControlCode::destruct: r = destructCause(c, argumentOf(&mode), input); break;
        case ControlCode::show: r = showCause(c, argumentOf(&mode), input); break;
        case ControlCode::hide: r = hideCause(c, argumentOf(&mode), input); break;
        case ControlCode::online: r = onlineCause(c, argumentOf(&mode), input); break;
        case ControlCode::offline: r = offlineCause(c, kNoArgument, input); break;
        // Touches neither target nor change flags; only the mode and the entry input differ.
        case 6:
            if (c.s.state == GState::notConstructed) return Code::refusedInState;
            c.s.mode = kStateOnly;
            input = 6;
            break;
        // Every code without a case of its own takes the application back to the session level and
        // is refused when no application is aimed at.
        default:
            if (c.s.target != GState::application) return Code::refusedInState;
            setChange(c.s, Change::application);
            c.s.target = GState::session;
            input = 5;
            break;
    }
    // The causes called above may have emptied the address, so the caller's is set afterwards, and
    // only if the order was accepted.
    if (!isFailure(r)) c.s.method.address = a.answer;
    return r;
}

// ---- Change ----

bool selectedTakesCursor(const Ctx& c) {
    // True only while an application runs on an element that wants cursor moves passed to it;
    // without a selected element it is false.
    const GroupingElement* e = selectedElement(c);
    return c.s.state == GState::application && e != nullptr && any(e->flags, ElementFlag::cursorToApplication);
}

Result changeCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    const auto& a = recordAt<const ChangeArgument>(argument);
    const std::int16_t state = c.s.state;
    const bool shownOrHidden = state == GState::notConstructed || isHiddenState(state);
    // 0 stands for nothing asked here: if no mask bit below sets an input, the order ends with
    // changeNothing.
    input = 0;
    c.s.mode = a.mode;
    c.s.method.address = kNoAnswerAddress;
    if (any(a.mask, ChangeMask::window)) {
        // The window can change only before construction; it is then just stored, with no job to
        // run.
        if (state != GState::notConstructed) return Code::changeInState;
        c.s.window = a.window;
        input = kRecordedOnly;
    }
    if (any(a.mask, ChangeMask::context)) {
        if (isHiddenState(state)) return Code::changeInState;
        // Before construction there is no drawing to adjust, so the context is written straight to
        // its final place. Later it goes through the pending value, and an equal context needs no
        // change flag.
        if (state == GState::notConstructed) {
            c.s.parentContext = a.context;
            input = kRecordedOnly;
        } else {
            c.s.pendingParentContext = a.context;
            if (a.context == c.s.parentContext) {
                input = 4;
            } else {
                setChange(c.s, Change::parentContext);
                input = 7;
            }
        }
    }
    if (any(a.mask, ChangeMask::element)) {
        if (shownOrHidden) return Code::changeInState;
        if (a.element == c.s.cursor) {
            input = 4;
        } else {
            setChange(c.s, Change::cursor);
            c.s.pendingCursor = a.element;
            input = selectedTakesCursor(c) ? 5 : 7;
        }
    }
    // Starting from the present rectangle keeps the coordinate that is not asked for: from x 3, y
    // 4, a change of x to 10 alone gives x 10, y 4.
    if (any(a.mask, ChangeMask::x | ChangeMask::y)) c.s.pendingRectangle = c.s.rectangle;
    if (any(a.mask, ChangeMask::x)) {
        if (shownOrHidden) return Code::changeInState;
        setChange(c.s, Change::rectangle);
        c.s.pendingRectangle.x = a.x;
        input = 7;
    }
    if (any(a.mask, ChangeMask::y)) {
        if (shownOrHidden) return Code::changeInState;
        setChange(c.s, Change::rectangle);
        c.s.pendingRectangle.y = a.y;
        input = 7;
    }
    return input == 0 ? Result{Code::changeNothing} : kHandedBack;
}

// ---- Input: moving the selection ----

std::uint16_t linkOf(const Ctx& c, std::uint16_t entry, std::size_t link) { return c.s.elements[entry].links[link]; }
// rollWalk and inputCause test for kLeaveGrouping before this check, since they treat leaving
// differently from a missing link.
bool isEntry(const Ctx& c, std::uint16_t link) { return link < c.s.elementCount; }

// Walks `count` steps along the next or previous links; stops on the last
// element before a missing link and gives the leave value on a leave link.
std::uint16_t rollWalk(const Ctx& c, std::uint16_t from, int count) {
    // The sign gives the direction and the size the number of steps; 0 returns the start. A count
    // of -3 with just two elements before the start ends on the first of them.
    const std::size_t link = count > 0 ? kNextLink : kPreviousLink;
    std::uint16_t at = from;
    for (int step = 0; step < (count > 0 ? count : -count); ++step) {
        const std::uint16_t next = linkOf(c, at, link);
        if (next == kLeaveGrouping) return kLeaveGrouping;
        if (!isEntry(c, next)) break;
        at = next;
    }
    return at;
}

struct Move {
    std::uint16_t candidate;
    // The direction in which searchSelectable goes on if the candidate cannot be selected.
    bool forward;
};

Move candidateOf(const Ctx& c, const GroupingKeyRecord& key, std::uint8_t& input) {
    // Returning the selected element itself means no move, which inputCause recognises by
    // comparing the two.
    const std::uint16_t from = c.s.selected;
    switch (key.keyGroup) {
        case kEditKeys:
            if (key.keyCode == 0x104) return {linkOf(c, from, kNextLink), true};
            if (key.keyCode == 0x103) return {linkOf(c, from, kPreviousLink), false};
            break;
        case kMoveKeys:
            if (key.keyCode >= 0x11D && key.keyCode <= 0x120) {
                // The four codes map to links 0 to 3, and odd links count as forward: 0x11E gives
                // link 1 and forward, 0x11F link 2 and backward.
                const auto link = static_cast<std::size_t>(key.keyCode - 0x11D);
                return {linkOf(c, from, link), link % 2 == 1};
            }
            break;
        case kTerminationKeys:
            // Start and end keys do not move the selection. They set target, change flag and input
            // here, and since the candidate stays the selected element, inputCause hands this
            // input on unchanged.
            if (key.keyCode == kStartKey && c.s.state == GState::session) {
                c.s.target = GState::application;
                setChange(c.s, Change::application);
                input = 5;
            } else if (key.keyCode == kEndKey && c.s.state == GState::application) {
                c.s.target = GState::session;
                setChange(c.s, Change::application);
                input = 3;
            }
            break;
        case kRollKey: {
            // The key code is a signed step count. With the reverse flag a code of 2 becomes -2,
            // two steps along the previous links.
            const int count = any(c.d.flags, GroupingFlag::reverseRollKey) ? -key.keyCode : key.keyCode;
            return {rollWalk(c, from, count), count >= 0};
        }
        default:
            break;
    }
    return {from, true};
}

// The first selectable element from the candidate on, along the links of
// the direction; the candidate itself when none is, or when the walk meets
// a link that names no element.
Result searchSelectable(const Ctx& c, const Move& move, std::uint16_t& result) {
    std::uint16_t at = move.candidate;
    result = move.candidate;
    // The bound ends the walk even when the links run into a ring that does not contain the
    // candidate, such as 3, 4, 5, 4, 5.
    for (std::uint16_t queries = 0; queries < c.s.elementCount; ++queries) {
        ElementQuery q{};
        if (const Result r = queryElement(c, at, q); isFailure(r)) return r;
        if (isSelectable(q)) {
            result = at;
            return kDone;
        }
        // Goes on along the next or previous links only, even if the candidate was reached by one
        // of the other two links.
        at = linkOf(c, at, move.forward ? kNextLink : kPreviousLink);
        if (!isEntry(c, at) || at == move.candidate) return kDone;
    }
    return kDone;
}

void leaveGrouping(const Ctx& c, const GroupingKeyRecord& key) {
    // inputCause lets only the session and application states through, so everything but session
    // means that an application has to end.
    setChange(c.s, c.s.state == GState::session ? Change::selection : Change::application);
    // The key is copied into the state because the message keeps a pointer to it, and that pointer
    // must outlive the order's argument until answerSession sends it.
    c.s.handedKey = key;
    c.s.session.message.kind = AnswerKind::endedWithKey;
    c.s.session.message.data = argumentOf(&c.s.handedKey);
    c.s.target = GState::visible;
}

Result inputCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    if (!inSessionLevel(c.s.state)) return Code::refusedInState;
    const GroupingSessionArgument& a = sessionOf(argument);
    takeSessionCall(c, argument);
    // The default for a key that moves nothing; candidateOf may replace it for the start and end
    // keys.
    input = 4;
    if (c.s.selected >= c.s.elementCount) return kHandedBack;
    const Move move = candidateOf(c, a.key, input);
    // Tested before isEntry, which would take the leave value for a missing link and ignore the
    // key.
    if (move.candidate == kLeaveGrouping) {
        leaveGrouping(c, a.key);
        input = 5;
        return kHandedBack;
    }
    if (!isEntry(c, move.candidate) || move.candidate == c.s.selected) return kHandedBack;
    std::uint16_t result = move.candidate;
    if (const Result r = searchSelectable(c, move, result); isFailure(r)) return r;
    c.s.pendingSelected = result;
    // A running application survives the move only if the new element carries noAutoStart;
    // otherwise the target falls back to the session level.
    const bool keepsApplication = c.s.state == GState::application &&
                                  any(storedElement(c, result).flags, ElementFlag::noAutoStart);
    c.s.target = keepsApplication ? GState::application : GState::session;
    setChange(c.s, Change::selection);
    input = 5;
    return kHandedBack;
}

// ---- Parameter changes ----

Result deferChange(const Ctx& c, const ActionChange& change, std::uint8_t& input) {
    // Tells the caller that no job starts now. The watch is taken off first, so the parameter does
    // not report again while the order waits, and then the keys are held and an execution posted,
    // as in releaseOrContinue.
    input = kDeferred;
    const bool stateParameter = change.parameter == c.d.stateParameter;
    if (const Result r = stateParameter ? unwatchStateParameter(c) : unwatchCursorParameter(c); isFailure(r)) return r;
    ActionChange copy = change;
    const OrderSource order{Slot::actionChangeByParam, c.g, sizeof copy, argumentOf(&copy)};
    if (const Result r = orderPost(c, order); isFailure(r)) return r;
    if (const Result r = disableDispatcher(c); isFailure(r)) return r;
    return postExecute(c);
}

Result takeVisibilitySwitch(const Ctx& c, std::uint8_t& input) {
    std::uint16_t value = 0;
    if (const Result r = readParameter(c.d.stateParameter, 1, value); isFailure(r)) return r;
    // An unchanged switch gives 4 and no change flags; otherwise the caller's input of 3 stands.
    if (static_cast<std::int16_t>(value) == c.s.visibilitySwitch) {
        input = 4;
        return kDone;
    }
    c.s.visibilitySwitch = static_cast<std::int16_t>(value);
    setChange(c.s, Change::selection);
    // 0 asks for hiding. Any other value asks for showing, but only from the constructed state.
    if (value == 0) setChange(c.s, Change::hide);
    if (value != 0 && c.s.state == GState::constructed) setChange(c.s, Change::show);
    return kDone;
}

Result takeSelection(const Ctx& c, std::uint8_t& input) {
    std::uint16_t value = 0;
    if (const Result r = readParameter(c.d.stateParameter, 2, value); isFailure(r)) return r;
    // A value written from elsewhere that names no element moves nothing.
    if (value == c.s.selected || value >= c.s.elementCount) {
        input = 4;
        return kDone;
    }
    // Goes to a field of its own and not to pendingSelected, so the job can tell a selection made
    // through the parameter from one made by a key.
    c.s.parameterSelected = value;
    setChange(c.s, Change::selection);
    // A running application or session continues at the session level, on the newly selected
    // element.
    if (inSessionLevel(c.s.state)) c.s.target = GState::session;
    return kDone;
}

Result takeCursorValue(const Ctx& c, std::uint8_t& input) {
    std::uint16_t value = 0;
    if (const Result r = readParameter(c.d.cursorParameter, 0, value); isFailure(r)) return r;
    // A value equal to the present cursor or outside the grouping's range is accepted as an order
    // but moves nothing.
    if (value == c.s.cursor || value < c.d.lowestCursor || value > c.d.highestCursor) {
        input = 4;
        return kDone;
    }
    c.s.pendingCursor = value;
    setChange(c.s, Change::cursor);
    // An application that takes the cursor gets 3, while changeCause uses 5 for the same case;
    // without one both use 7.
    input = selectedTakesCursor(c) ? 3 : 7;
    return kDone;
}

Result actionChangeByParamCause(const Ctx& c, Argument argument, std::uint8_t& input) {
    const auto& change = recordAt<const ActionChange>(argument);
    c.s.mode = kDrawAndShow;
    // A change goes through here twice. The first time no execution is posted, so it is queued as
    // an order; when that order is executed the flag is set and the change is applied below.
    if (!any(c.s.controlFlags, Control::executePosted)) {
        if (const Result r = deferChange(c, change, input); isFailure(r)) return r;
        return kHandedBack;
    }
    input = 3;
    // The check against kNone keeps a grouping without a state parameter from matching a change
    // that names none.
    const bool stateParameter = change.parameter == c.d.stateParameter && c.d.stateParameter != kNone;
    // A grouping whose construction waits for the query is served before the notConstructed test,
    // which would otherwise discard the awaited change.
    if (any(c.s.controlFlags, Control::queryWaits)) {
        if (!stateParameter && change.first != 1) return Code::refusedInState;
        clearFlags(c.s.controlFlags, Control::queryWaits);
    } else if (c.s.state == GState::notConstructed) {
        // Taken down while the change waited (the receiver changed the
        // screen): there is nothing left to move.
        input = kRecordedOnly;
        return kHandedBack;
    }
    Result r = kDone;
    // The parts are 1 for visibility and 2 for selection in the state parameter, and 0 for the
    // cursor parameter. Each is read again from the parameter, so the value applied is the one
    // present now, not the one at the time of the report.
    if (stateParameter && change.first == 1) r = takeVisibilitySwitch(c, input);
    if (stateParameter && change.first == 2) r = takeSelection(c, input);
    if (!stateParameter && change.parameter == c.d.cursorParameter && change.first == 0) r = takeCursorValue(c, input);
    return isFailure(r) ? r : kHandedBack;
}

// Searched from the top by methodCause, so the order has no meaning as long as each slot appears
// once.
constexpr std::array<CauseEntry, 20> kCauses{{
    {ScreenSlot::control, controlCause, "Grouping - ControlCause"},
    {ScreenSlot::change, changeCause, "Grouping - ChangeCause"},
    {ScreenSlot::select, selectCause, "Grouping - SelectCause"},
    {ScreenSlot::show, showCause, "Grouping - ShowCause"},
    {ScreenSlot::hide, hideCause, "Grouping - HideCause"},
    {ScreenSlot::construct, constructCause, "Grouping - ConstructCause"},
    {ScreenSlot::destruct, destructCause, "Grouping - DestructCause"},
    {ScreenSlot::online, onlineCause, "Grouping - OnlineCause"},
    {ScreenSlot::offline, offlineCause, "Grouping - OfflineCause"},
    {Slot::startSession, startSessionCause, "Grouping - StartSessionCause"},
    {Slot::stopSession, stopSessionCause, "Grouping - StopSessionCause"},
    {Slot::breakSession, breakSessionCause, "Grouping - BreakSessionCause"},
    {Slot::suspendSession, suspendSessionCause, "Grouping - SuspendSessionCause"},
    {Slot::resumeSession, resumeSessionCause, "Grouping - ResumeSessionCause"},
    {Slot::startApp, startAppCause, "Grouping - StartAppCause"},
    {Slot::stopApp, stopAppCause, "Grouping - StopAppCause"},
    {Slot::breakApp, breakAppCause, "Grouping - BreakAppCause"},
    {Slot::input, inputCause, "Grouping - InputCause"},
    {Slot::actionChangeByParam, actionChangeByParamCause, "Grouping - ActionChangeByParamCause"},
    {Slot::answer, answerCause, "Grouping - AnswerCause"},
}};

}  // namespace

// Callers see kHandedBack for every success, whatever the cause returned. A failure is reported
// twice, first under the cause's label and then under the dispatcher's, and a method without an
// entry ends with errorSlot.
Result methodCause(const Ctx& c, std::uint8_t method, Argument argument, std::uint8_t& input) {
    constexpr OperationName kDispatchName{kGroupingSource, "Grouping - MethodCause"};
    for (const CauseEntry& entry : kCauses) {
        if (entry.method != method) continue;
        const Result r = entry.cause(c, argument, input);
        if (!isFailure(r)) return kHandedBack;
        report(r, OperationName{kGroupingSource, entry.label}, c.g, argument);
        return report(r, kDispatchName, c.g, argument);
    }
    return report(Code::errorSlot, kDispatchName, c.g, argument);
}

}  // namespace screens::grouping_internal
