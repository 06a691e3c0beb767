/*
 * Checks a stored field definition in four passes: the parameters its kinds and sources want, its
 * single numbers, its styles, and its scroll record. The passes run in a fixed order and stop at
 * the first failure, so a definition with several errors reports just the earliest one. Nothing is
 * written; the checks read the definition and the style and scroll tables in romdata.
 */
#include "screens/fields/field_validation.h"

#include "data/screens/objects/field_definitions.h"
#include "screens/fields/field.h"

namespace screens::detail {
namespace {

using kernel::kDone;
using kernel::Result;
namespace Code = FieldCode;

constexpr std::int16_t kNoneValue = -6;

// Tests for presence alone: -3 counts as given here and is refused by badNumber in the later
// number checks.
constexpr bool given(std::int16_t number) { return number != kNoneValue; }
// A number that must name something or be none.
constexpr bool badNumber(std::int16_t number) { return number < 0 && number != kNoneValue; }

bool badValueParameters(const FieldDefinition& d) {
    const std::uint8_t kind = valueKind(d);
    if (kind == 1) return !given(d.primaryParameter);
    if (kind >= 2) return !given(d.primaryParameter) || !given(d.secondaryParameter);
    return false;
}

// A parameter that its kind wants, or refuses.
bool badKind(std::uint8_t kind, std::int16_t parameter) { return (kind == 0) == given(parameter); }

bool badSource(std::uint8_t source, std::int16_t parameter, const FieldDefinition& d) {
    switch (source) {
    case kNoSource: return given(parameter);
    case kOwnElement: return !given(parameter);
    default: return !given(parameter) || !given(d.primaryParameter);
    }
}

// A field with its own window must name one, so -6 fails there; otherwise none is accepted.
bool badWindow(const FieldDefinition& d) { return hasOwnWindow(d) ? d.window < 0 : badNumber(d.window); }

Result checkParameters(const FieldDefinition& d) {
    if (badValueParameters(d)) return Code::valueParameters;
    // badKind refuses both mismatches: kind 0 with parameter 12 gives true == true, kind 2 with -6
    // gives false == false.
    if (badKind(selectKind(d), d.selectParameter)) return Code::selectParameterKind;
    if (badKind(opticKind(d), d.opticParameter)) return Code::opticParameterKind;
    if (badSource(selectSource(d), d.selectParameter, d)) return Code::selectSource;
    if (badSource(opticSource(d), d.opticParameter, d)) return Code::opticSource;
    return kDone;
}

Result checkNumbers(const FieldDefinition& d) {
    if (badWindow(d)) return Code::window;
    if (d.width < 1) return Code::width;
    if (d.height < 1) return Code::height;
    if (badNumber(d.primaryParameter)) return Code::primaryParameter;
    // A secondary parameter may not stand alone: 7 with a primary of -6 fails although 7 is a good
    // number.
    if (badNumber(d.secondaryParameter) || (given(d.secondaryParameter) && !given(d.primaryParameter))) {
        return Code::secondaryParameter;
    }
    if (d.valueFlag != kValueField && d.textBase < 0 && d.textBase != kNumberOnly) return Code::labelText;
    if (badNumber(d.defaultNumericView)) return Code::numericView;
    if (badNumber(d.selectParameter)) return Code::selectParameter;
    if (badNumber(d.opticParameter) || (given(d.opticParameter) && !given(d.defaultNumericView))) {
        return Code::opticParameter;
    }
    if (badNumber(d.scrollParameter)) return Code::scrollParameter;
    return kDone;
}

Result checkStyle(const FieldStyle& s) {
    const bool hasImage = given(s.image);
    if ((s.flags & StyleFlag::imageBlinks) != 0 && !hasImage) return Code::imageMissing;
    // An image of -3 counts as given, so with alignment 0 the answer is imageAlignment, before
    // badNumber looks at the image.
    if (hasImage && (imageAlignment(s) < 1 || imageAlignment(s) > 9)) return Code::imageAlignment;
    if (backgroundKind(s) == kImageBackground && !hasImage) return Code::imageMissing;
    if (badNumber(s.numericView)) return Code::numericView;
    if (badNumber(s.image)) return Code::styleImage;
    if (badNumber(s.sequence)) return Code::styleSequence;
    if (s.lineWidth == 0) return Code::lineWidth;
    return kDone;
}

Result checkStyles(const FieldDefinition& d) {
    for (const std::uint16_t number : d.styles) {
        // The bound must be tested before the number indexes the style table.
        if (number >= kFieldStyles) return Code::styleNumber;
        if (const Result r = checkStyle(romdata::kFieldStyleTable[number]); r != kDone) return r;
    }
    return kDone;
}

// Bytes: 0 right, 1 left, 2 lower, 3 upper limit; 4 right, 5 left, 6 lower,
// 7 upper trigger; 8 horizontal, 9 vertical step.
Result checkScrollRecord(std::uint8_t record) {
    // A field without scrolling skips the limits; otherwise the record must be 0, as there is one
    // set of limits.
    if (record == kNoScrolling) return kDone;
    if (record != 0) return Code::scrollRecord;
    const ScrollLimits& l = romdata::kScrollLimits;
    if (l[0] > 100 || l[1] > l[0] || l[2] > 100 || l[3] > l[2]) return Code::scrollLimits;
    // A trigger may not pass the limit on its own side: with right 80 and left 20, a right trigger
    // of 90 or a left one of 10 fails.
    if (l[4] > l[0] || l[5] < l[1] || l[6] > l[2] || l[7] < l[3]) return Code::scrollTriggers;
    if (l[8] > 100 || l[9] > 100) return Code::scrollSteps;
    return kDone;
}

}  // namespace

Result validateFieldDefinition(const FieldDefinition& definition) {
    if (const Result r = checkParameters(definition); r != kDone) return r;
    if (const Result r = checkNumbers(definition); r != kDone) return r;
    if (const Result r = checkStyles(definition); r != kDone) return r;
    return checkScrollRecord(definition.scrollRecord);
}

}  // namespace screens::detail
