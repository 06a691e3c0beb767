/*
 * Checks a grouping definition against itself, without changing it or looking at any RAM. The
 * checks run in a fixed order (styles, key page, state parameter, cursor, elements) and stop at
 * the first failure, so a definition with several faults reports only the earliest. The cursor
 * flag selects one of two opposite rule sets: with it the cursor range must be given, without it
 * every cursor setting must be absent.
 */
#include "screens/groupings/grouping_validation.h"

#include "screens/groupings/grouping.h"

namespace screens::detail {
namespace {

using kernel::kDone;
using kernel::Result;
namespace Code = GroupingCode;
namespace Flag = GroupingFlag;

constexpr std::int16_t kNoneValue = -6;

// Accepts 0 and above, and -6 for none; -1 is bad.
constexpr bool badNumber(std::int16_t number) { return number < 0 && number != kNoneValue; }
constexpr bool any(std::uint16_t flags, std::uint16_t bits) { return (flags & bits) != 0; }

Result checkStyles(const GroupingDefinition& d) {
    for (const GroupingStyle* style : d.styles) {
        if (style == nullptr) return Code::styleMissing;
        if (badNumber(style->visibleMacro)) return Code::visibleMacro;
        // -6 passes the check above, but not when the style's attributes ask for a visible macro:
        // then a real number is needed.
        if (any(style->attributes, kVisibleMacro) && style->visibleMacro < 0) return Code::visibleMacro;
    }
    return kDone;
}

Result checkStateParameter(const GroupingDefinition& d) {
    constexpr std::uint16_t needsState = Flag::watchState | Flag::initialQuery | Flag::transferState | Flag::writeState;
    if (badNumber(d.stateParameter)) return Code::stateParameter;
    // Without a parameter, none of the four flags that work on it may be set.
    if (d.stateParameter == kNoneValue) return any(d.flags, needsState) ? Result{Code::stateParameter} : kDone;
    // Transferring needs writing as well: transferState alone fails, both together pass.
    return any(d.flags, Flag::transferState) && !any(d.flags, Flag::writeState) ? Result{Code::definitionFlags} : kDone;
}

Result checkWithoutCursor(const GroupingDefinition& d) {
    if (any(d.flags, Flag::writeCursor | Flag::transferCursor | Flag::watchCursor)) return Code::definitionFlags;
    if (d.cursorParameter != kNoneValue) return Code::cursorParameter;
    if (d.lowestCursor != kNoCursor) return Code::lowestCursor;
    if (d.highestCursor != kNoCursor) return Code::highestCursor;
    return kDone;
}

Result checkWithCursor(const GroupingDefinition& d) {
    if (!any(d.flags, Flag::writeCursor | Flag::watchCursor)) {
        if (any(d.flags, Flag::transferCursor)) return Code::definitionFlags;
        if (d.cursorParameter != kNoneValue) return Code::cursorParameter;
    } else if (d.cursorParameter < 0) {
        // At least one flag here uses the parameter, so -6 is refused too.
        return Code::cursorParameter;
    }
    // The range may hold a single value: 4 to 4 passes, 5 to 4 fails and is reported as
    // lowestCursor.
    if (d.lowestCursor == kNoCursor || d.highestCursor < d.lowestCursor) return Code::lowestCursor;
    if (d.highestCursor == kNoCursor) return Code::highestCursor;
    return kDone;
}

bool badLink(std::uint16_t link, std::uint16_t count) { return link >= count && link != kLeaveGrouping && link != kNoMove; }

Result checkElement(const GroupingElement& e, std::uint16_t count) {
    for (const std::uint16_t link : e.links) {
        if (badLink(link, count)) return Code::link;
    }
    const std::int16_t application = e.applicationInstance;
    if (application < 0 && application != kNoneValue && application != -4 && application != -2) return Code::application;
    if (application == kNoneValue) {
        if (any(e.flags, kHasApplication) || e.applicationCall != nullptr) return Code::application;
    } else if (e.applicationCall == nullptr) {
        return Code::applicationCall;
    }
    return badNumber(e.objectInstance) ? Result{Code::objectInstance} : kDone;
}

Result checkElements(const GroupingDefinition& d) {
    // The first element must lie inside the list: with 3 elements, 2 passes and 3 fails. An empty
    // list fails as well.
    if (d.elementCount <= d.firstElement) return Code::firstElement;
    bool cursorElement = false;
    for (std::uint16_t i = 0; i < d.elementCount; ++i) {
        if (const Result r = checkElement(d.elements[i], d.elementCount); r != kDone) return r;
        cursorElement = cursorElement || any(d.elements[i].flags, kUsesCursor);
    }
    const bool hasCursor = any(d.flags, Flag::cursor);
    // Has to agree both ways: a cursor needs an element that uses it, and such an element needs
    // the cursor flag.
    return cursorElement != hasCursor ? Result{Code::elementCursorFlags} : kDone;
}

}  // namespace

Result validateGroupingDefinition(const GroupingDefinition& definition) {
    if (const Result r = checkStyles(definition); r != kDone) return r;
    if (badNumber(definition.keyPage)) return Code::keyPage;
    if (const Result r = checkStateParameter(definition); r != kDone) return r;
    const bool hasCursor = any(definition.flags, Flag::cursor);
    if (const Result r = hasCursor ? checkWithCursor(definition) : checkWithoutCursor(definition); r != kDone) return r;
    return checkElements(definition);
}

}  // namespace screens::detail
