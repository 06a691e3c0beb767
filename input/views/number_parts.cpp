// Numview - ConvertNumber: a value into the seven parts of a printed number
// (signs, integer and fraction digits, exponent, unit text) or into a text
// that stands instead of it.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "data/screens/views/numeric_views.h"
#include "input/text/text_table.h"
#include "input/views/number_digits.h"
#include "input/views/numview.h"
#include "input/views/numview_state.h"
#include "paramdb/units/unit.h"

namespace input {
namespace views {
namespace {

using namespace kernel;
namespace Code = NumviewCode;
namespace Flag = NumericViewFlag;
namespace Part = NumberPart;

constexpr OperationName kConvertNumberName{kNumviewSource, "Numview - ConvertNumber"};

// Far beyond any exponent a view shows, and far enough from the integers'
// limits that the exponent arithmetic cannot overflow.
constexpr std::int64_t kExponentCeiling = 1'000'000;
// Steps of the automatic unit choice: a class has far fewer units.
constexpr int kMostUnitSteps = 64;
// One more than the characters, for the terminating zero.
constexpr std::size_t kUnitStringRoom = paramdb::kUnitStringCharacters + 1;

// With several flags combined, one of them being set is enough; writeNumber uses this for the two
// groupings.
bool has(const NumericViewRecord& view, std::uint32_t flag) { return (view.flags & flag) != 0; }

// The special text that a status byte selects, as an index of the list.
std::optional<std::size_t> specialTextIndex(std::uint8_t status) {
    // Three bit fields are tried from the top: bits 6 and 7 select entries 0 and 1, bits 3 and 4
    // entries 2 to 4, bits 0 to 2 entries 5 to 9. Status 0x81 gives entry 0 although its low bits
    // alone would give 5. Bit 5 and the remaining field values select nothing.
    const int top = status >> 6;
    if (top == 2 || top == 3) return static_cast<std::size_t>(top - 2);
    const int middle = (status >> 3) & 3;
    if (middle != 0) return static_cast<std::size_t>(1 + middle);
    const int low = status & 7;
    if (low >= 1 && low <= 5) return static_cast<std::size_t>(4 + low);
    return std::nullopt;
}

// The special text of the value's status, else of the second value's.
std::optional<std::int16_t> specialTextOf(const NumberValue& value, const NumericViewRecord& view) {
    // The two values may use different lists of the same view, so the index is looked up in the
    // list that belongs to its value.
    if (const auto index = specialTextIndex(value.value.status)) return romdata::kSpecialTextLists[view.specialList][*index];
    if (value.hasSecond == 0) return std::nullopt;
    if (const auto index = specialTextIndex(value.second.status)) {
        return romdata::kSpecialTextLists[view.secondSpecialList][*index];
    }
    return std::nullopt;
}

bool isReal(const NumberValueItem& item) { return item.type == NumberType::real || item.type == NumberType::single; }

double realOf(const NumberValueItem& item) {
    return item.type == NumberType::single ? static_cast<double>(item.value.single) : item.value.real;
}

// A NaN gets status 1 and an infinity status 4 in bits 0 to 2; answers
// whether one was found.
bool markNonFinite(NumberValueItem& item) {
    if (!isReal(item) || std::isfinite(realOf(item))) return false;
    const std::uint8_t status = std::isnan(realOf(item)) ? kStatusNaN : kStatusInfinity;
    // Just the low field is replaced. convert has looked for a special text before this call, so a
    // status still present here selected none, and the new low bits decide.
    item.status = static_cast<std::uint8_t>((item.status & ~0x07) | status);
    return true;
}

// The text a value selects under flag 0x4000: text base + value.
std::optional<std::int32_t> textByValue(const NumberValueItem& item, std::int16_t textBase) {
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    switch (item.type) {
        case NumberType::integer:
            // The sum is formed in 64 bits and clamped, so a large value ends at the edge of the
            // 32-bit range instead of wrapping around to a valid text number.
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{textBase} + item.value.integer, kLowest,
                                                                       kHighest));
        case NumberType::shortInteger:
            return textBase + item.value.shortInteger;
        case NumberType::fixedPoint:
            // The fraction is ignored, and the real case below truncates the sum: text base 100
            // with 2.9 selects text 102 in either type.
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(std::int64_t{textBase} + item.value.fixed.integer, kLowest, kHighest));
        case NumberType::real: {
            const double sum = textBase + item.value.real;
            if (std::isnan(sum)) return 0;
            return static_cast<std::int32_t>(std::clamp(std::trunc(sum), kLowest, kHighest));
        }
        default:
            // Types without a case, such as single, select no text, and convert answers
            // badValueKind for them.
            return std::nullopt;
    }
}

// Compares only whether both sides have a unit, not whether the units belong together. A value may
// thus arrive in another unit than the view names.
Result checkUnits(const NumberValueItem& item, const NumericViewRecord& view) {
    if (view.unit == kNoUnit && item.unit != kNoUnit) return Code::valueWithUnit;
    if (view.unit != kNoUnit && item.unit == kNoUnit) return Code::valueWithoutUnit;
    return kDone;
}

// The limit of a part's digits when every `groupSize` of them is followed
// by a separator of `separatorLength` characters.
int groupedLimit(int capacity, int groupSize, int separatorLength) {
    // A full group costs its digits and one separator; a rest shorter than that can still hold
    // digits. Capacity 10 with groups of 3 and a separator of 1 gives 2 * 3 + 2 = 8 digits,
    // exactly the length of 12,345,678.
    const int width = groupSize + separatorLength;
    return capacity / width * groupSize + std::min(capacity % width, groupSize);
}

// A separator loaded as a character takes one place. Otherwise an include code is written in its
// place, and its length depends on the text number: text 57 needs 6 characters.
int separatorLength(const NumericViewRecord& view) {
    if (formatStateOf(view).special[SpecialText::groupSeparator] != 0) return 1;
    const std::int16_t text = formatOf(view).specialTexts[SpecialText::groupSeparator];
    return static_cast<int>(std::to_string(text).size()) + 4;  // "%{T" n "}"
}

// Merges the room in the caller's buffers with the view's own digit limits, the smaller one
// counting. It needs a view whose format is valid and loaded, which convert checks first.
Result computeLayout(const NumericViewRecord& view, const NumberComponents& parts, DigitLayout& layout) {
    const int capacity = static_cast<int>(kPartCapacity);
    int integer = std::min<int>(parts[Part::integerDigits].capacity, capacity);
    int fraction = std::min<int>(parts[Part::fractionDigits].capacity, capacity);
    int exponent = std::min<int>(parts[Part::exponentDigits].capacity, capacity);
    // Buffers count characters and the view counts digits, so the separators are taken off before
    // the two limits are compared.
    if (has(view, Flag::integerGrouping)) integer = groupedLimit(integer, view.groupSize, separatorLength(view));
    if (has(view, Flag::fractionGrouping)) fraction = groupedLimit(fraction, view.groupSize, separatorLength(view));
    integer = std::min({integer, int{view.integerDigits}, int{view.totalDigits}});
    fraction = std::min({fraction, int{view.fractionDigits}, int{view.totalDigits}});
    exponent = std::min(exponent, int{view.exponentDigits});
    const NumberFormat& format = formatOf(view);
    layout = DigitLayout{};
    layout.base = format.base;
    layout.rounding = view.rounding;
    layout.oneIntegerDigit = has(view, Flag::oneIntegerDigit);
    layout.fixedExponent = has(view, Flag::fixedExponent);
    layout.step = view.exponentStep;
    layout.integerLimit = integer;
    layout.fractionLimit = fraction;
    layout.exponentLimit = exponent;
    layout.totalLimit = std::min(int{view.totalDigits}, integer + fraction);
    layout.significantDigits = formatStateOf(view).significantDigits;
    std::int64_t largest = 0;
    if (exponent > 0) {
        // The largest exponent is base^digits - 1, so 99 for two decimal digits. The loop stops
        // soon after passing the ceiling, which keeps the product from overflowing with many
        // digits.
        largest = 1;
        for (int digit = 0; digit < exponent && largest <= kExponentCeiling; ++digit) largest *= format.base;
        largest = std::min(largest - 1, kExponentCeiling);
    }
    // Rounded down to a multiple of the step, so 99 with step 6 becomes 96. With a fixed exponent,
    // `step` is the exponent itself and must not be used as a divisor.
    if (!layout.fixedExponent && layout.step > 1) largest -= largest % layout.step;
    layout.largestExponent = static_cast<int>(largest);
    // The digit engine needs at least one integer place and one digit in total; buffers without
    // room are caught here as well.
    if (layout.integerLimit == 0) return Code::badIntegerDigits;
    if (layout.totalLimit == 0) return Code::badTotalDigits;
    return kDone;
}

// The value's digits by its type.
Result generateDigits(const NumberValueItem& item, const DigitLayout& layout, DigitString& digits) {
    // A single has no case here and ends in badValueKind, although isReal and realOf accept it.
    switch (item.type) {
        case NumberType::integer:
            return generateIntegerDigits(item.value.integer, layout, digits);
        case NumberType::shortInteger:
            return generateIntegerDigits(item.value.shortInteger, layout, digits);
        case NumberType::fixedPoint:
            return generateFixedPointDigits(item.value.fixed, layout, digits);
        case NumberType::real:
            generateDoubleDigits(item.value.real, layout, digits);
            return kDone;
        default:
            return Code::badValueKind;
    }
}

// The weight of the last digit that the second value asks to show: the
// exponent of its leading digit, one higher when that digit reaches the
// view's threshold digit.
Result referenceExponent(const NumberValueItem& value, const NumberValueItem& second, const NumericViewRecord& view,
                         int& exponent) {
    // A copy, so that the second value keeps its own unit. It is converted afresh for every unit
    // that the automatic choice tries.
    NumberValueItem reference = second;
    if (second.unit != value.unit) {
        paramdb::UnitRelativeConversion conversion{value.unit,     value.unit, value.type,           second.type,
                                                   second.type,    &value.value, &second.value, &reference.value, 0};
        const Result converted = paramdb::unit_convertRelative(second.unit, argumentOf(&conversion));
        if (isFailure(converted)) return converted;
        reference.unit = value.unit;
    }
    // The default limits of one digit in total and no fraction, together with truncation, reduce
    // the second value to its leading digit, whose weight is then digits.exponent.
    DigitLayout layout;
    layout.base = formatOf(view).base;
    layout.rounding = 3;
    layout.largestExponent = static_cast<int>(std::min<std::int64_t>(formatStateOf(view).largestExponent, kExponentCeiling));
    layout.significantDigits = formatStateOf(view).significantDigits;
    DigitString digits;
    if (const Result generated = generateDigits(reference, layout, digits); generated != kDone) return generated;
    const Result split = splitDigits(digits, layout);
    if (split != DigitResult::exact && split != DigitResult::belowLastPosition &&
        split != DigitResult::lastDigitAboveReference) {
        return split;
    }
    // For a second value of 0.034 the leading digit 3 has exponent -2. A threshold of 5 leaves -2,
    // so hundredths are shown; a threshold of 3 raises it to -1, and the number ends at tenths.
    exponent = digits.exponent + (digits.at(digits.first) >= view.threshold ? 1 : 0);
    return kDone;
}

// One try of the conversion: the value in one unit and what its digits gave.
struct Try {
    // The fields belong together: going back to an earlier try must restore the value, its unit
    // and its digits at once.
    NumberValueItem value;
    DigitString digits;
    Result result;
};

// Separates the outcomes of the digit engine from failures. An outcome, even cannotShow, goes on
// to the unit choice, while a failure ends the conversion.
bool isDigitResult(Result result) { return result == DigitResult::exact || (result >= 4350 && result <= 4379); }

// The layout comes by value because the reference exponent depends on this try's unit and must not
// reach the next try or the caller.
Result convertTry(Try& attempt, const NumberValue& value, const NumericViewRecord& view, DigitLayout layout) {
    layout.hasReference = value.hasSecond != 0;
    if (layout.hasReference) {
        if (const Result found = referenceExponent(attempt.value, value.second, view, layout.referenceExponent);
            found != kDone) {
            return found;
        }
    }
    if (const Result generated = generateDigits(attempt.value, layout, attempt.digits); generated != kDone) {
        return generated;
    }
    attempt.result = splitDigits(attempt.digits, layout);
    return attempt.result;
}

// `keep` goes on in the direction of the last step; `back` takes the previous try and ends the
// search.
enum class UnitStep { stop, back, larger, smaller, keep };

// The automatic unit choice: from this try's result and exponent and the
// previous try's, whether to stop, go back to the previous try, or step on.
UnitStep chooseUnitStep(const Try& now, const Try* previous, const DigitLayout& layout) {
    // The exponent measures how badly the unit fits: 0 is ideal, a positive one means the number
    // is too large for its unit, a negative one too small.
    const int e = std::abs(now.digits.exponent);
    const bool positive = now.digits.exponent >= 0;
    const auto firstTry = [&] {
        if (e == 0) return UnitStep::stop;
        return positive ? UnitStep::larger : UnitStep::smaller;
    };
    // Counts the digits that will be shown, at least one before the point plus those up to the
    // cut: first 1, point 3 and cut 5 give 5.
    const int shown = std::max(now.digits.point - now.digits.first + 1, 1) + std::max(now.digits.cut - now.digits.point, 0);
    // Digits are still free while the number ends above its reference, so a smaller unit can bring
    // more of them into view. With all digits used, the exponent decides.
    const auto referenceFirstTry = [&] { return shown != layout.totalLimit ? UnitStep::smaller : firstTry(); };
    if (previous == nullptr) {
        switch (now.result) {
            case DigitResult::exact: return firstTry();
            case DigitResult::integerDigitsCut: return UnitStep::larger;
            case DigitResult::lastDigitAboveReference: return referenceFirstTry();
            case DigitResult::cannotShow: return UnitStep::larger;
            case DigitResult::belowLastPosition: return UnitStep::smaller;
            default: return UnitStep::keep;
        }
    }
    const Result p = previous->result;
    // The exponent has grown since the previous try, so the better unit has been passed.
    const bool larger = e > std::abs(previous->digits.exponent);
    switch (now.result) {
        case DigitResult::exact:
            // With exponents 6, 3, 0 and -3 in successive units the search goes on through 0, sees
            // the growth at -3 and returns to the unit with 0.
            if (p == DigitResult::exact) return larger ? UnitStep::back : UnitStep::keep;
            // The search came from units in which the number was too long. It ends once the
            // exponent is 0 or negative, as a larger unit would only make the number smaller.
            if (p == DigitResult::integerDigitsCut || p == DigitResult::cannotShow) {
                return !positive || e == 0 ? UnitStep::stop : UnitStep::keep;
            }
            // The previous try was too small to show fully, so the search moves toward smaller
            // units and ends as soon as the exponent is no longer negative.
            return positive ? UnitStep::stop : UnitStep::keep;
        case DigitResult::integerDigitsCut:
            if (p == DigitResult::exact) return UnitStep::back;
            return p == DigitResult::lastDigitAboveReference || p == DigitResult::belowLastPosition ? UnitStep::stop
                                                                                                    : UnitStep::keep;
        case DigitResult::lastDigitAboveReference:
            if (p == DigitResult::exact || p == DigitResult::integerDigitsCut) return UnitStep::back;
            if (p == DigitResult::lastDigitAboveReference) return larger ? UnitStep::back : UnitStep::keep;
            if (p == DigitResult::cannotShow) return UnitStep::stop;
            return referenceFirstTry();
        case DigitResult::cannotShow:
            // If the previous try could be shown at all, it is taken; otherwise the search
            // continues in the same direction.
            return p == DigitResult::cannotShow ? UnitStep::keep : UnitStep::back;
        case DigitResult::belowLastPosition:
            if (p == DigitResult::cannotShow) return UnitStep::stop;
            return p == DigitResult::belowLastPosition ? UnitStep::keep : UnitStep::back;
        default:
            return UnitStep::keep;
    }
}

// Converts the try's value into the next larger or smaller unit of its
// class; answers false when there is none or the value does not fit it.
Result stepUnit(NumberValueItem& value, bool toLarger, bool& stepped) {
    // A step between units can leave a fraction, so an integer turns into a real. The number is
    // read out first, because the type that tells where it is stored changes next.
    if (value.type == NumberType::integer || value.type == NumberType::shortInteger) {
        const double real = value.type == NumberType::integer ? value.value.integer : value.value.shortInteger;
        value.type = NumberType::real;
        value.value.real = real;
    }
    // The result goes into a separate record, so the value and its unit change only together and
    // only after success.
    NumberData converted{};
    paramdb::UnitStepRequest request{static_cast<std::uint8_t>(toLarger ? paramdb::kStepLarger : 0), kNone, value.type,
                                     1, &value.value, &converted, 0};
    const Result result = paramdb::unit_getNextClose(value.unit, argumentOf(&request));
    stepped = false;
    // Tested before the general failure check: the end of the unit class is a normal end of the
    // search, not an error.
    if (result == paramdb::UnitCode::noNextUnit) return kDone;
    if (isFailure(result)) return result;
    if (request.status == 0) return kDone;
    value.unit = request.nextUnit;
    value.value = converted;
    stepped = true;
    return kDone;
}

// Tries the value in its own unit and, with automatic unit choice, in the
// larger or smaller units of its class until the table says stop.
Result convertDigits(const NumberValue& value, const NumericViewRecord& view, const DigitLayout& layout, Try& chosen) {
    // Holds the try being worked on; convertTry fills in its digits and result again on every
    // pass.
    Try now{value.value, {}, kDone};
    std::optional<Try> previous;
    bool toLarger = false;
    // The bound guarantees an end even if the table keeps asking for further steps.
    for (int step = 0; step < kMostUnitSteps; ++step) {
        const Result converted = convertTry(now, value, view, layout);
        if (!isDigitResult(converted)) return converted;
        // Without automatic choice the first try is final, whatever its digits gave.
        if (!has(view, Flag::automaticUnit)) break;
        const UnitStep next = chooseUnitStep(now, previous ? &*previous : nullptr, layout);
        if (next == UnitStep::stop) break;
        if (next == UnitStep::back) {
            now = *previous;
            break;
        }
        // `keep` leaves the direction alone. If it is the answer to the very first try, the
        // initial value sends the search to smaller units.
        if (next != UnitStep::keep) toLarger = next == UnitStep::larger;
        // Saved before the step, because stepUnit writes into now.value and a later `back` needs
        // the digits that match the old unit.
        previous = now;
        bool stepped = false;
        if (const Result result = stepUnit(now.value, toLarger, stepped); result != kDone) return result;
        if (!stepped) {
            // Even without a step the value may have turned from integer to real, so the whole try
            // is restored.
            now = *previous;
            break;
        }
    }
    chosen = now;
    return kDone;
}

// ---- Writing the parts ----

Result appendDigit(TextBuffer& buffer, const NumericViewRecord& view, int digit) {
    return appendCharacter(buffer, formatStateOf(view).digits[static_cast<std::size_t>(digit)]);
}

// A fill character: the digit zero when the format has no fill text.
Result appendFill(TextBuffer& buffer, const NumericViewRecord& view, std::size_t fillText) {
    if (formatOf(view).specialTexts[fillText] == kNoText) return appendDigit(buffer, view, 0);
    return appendSpecial(buffer, view, fillText);
}

// `count` items of a part, each a digit or a fill, with the group separator
// after every `groupSize` of them counted from the right (integer part) or
// the left (fraction part).
template <typename WriteItem>
Result writeGrouped(TextBuffer& buffer, const NumericViewRecord& view, int count, bool grouped, bool fromRight,
                    WriteItem writeItem) {
    for (int item = 0; item < count; ++item) {
        // From the right, the items still to come are counted: 7 items in groups of 3 get
        // separators before items 1 and 4, as in 1,234,567. From the left, 5 items get one before
        // item 3.
        const int counted = fromRight ? count - item : item;
        // Item 0 never gets a separator, so a part of exactly 6 digits does not start with one.
        // Testing `grouped` first also means that the group size is a divisor only when grouping
        // is on, where it must not be 0.
        if (grouped && item > 0 && counted % view.groupSize == 0) {
            if (const Result separated = appendSpecial(buffer, view, SpecialText::groupSeparator); separated != kDone) {
                return separated;
            }
        }
        if (const Result written = writeItem(item); written != kDone) return written;
    }
    return kDone;
}

// Carries the digits and fills written by the integer part over to the fraction part, whose fill
// has to respect the total limit of both.
struct PartCounts {
    int integer;
    int fraction;
};

Result writeIntegerPart(TextBuffer& buffer, const NumericViewRecord& view, const DigitString& digits,
                        const DigitLayout& layout, PartCounts& counts) {
    // A value that starts behind the point has no integer digit. Taking the point as the first
    // position shows one place there, which at() reads as 0, as in 0.05.
    const int first = std::min(digits.first, digits.point);
    int shown = digits.point - first + 1;
    const bool loneZero = shown == 1 && digits.at(digits.point) == 0;
    if (loneZero && has(view, Flag::loneZeroLeftOut)) shown = 0;
    // The fraction digits are known before the fill, so leading fills cannot use up their share.
    // Two integer and three fraction digits under a total limit of 6 leave room for one fill, even
    // if the integer limit is 5.
    const int fraction = std::max(digits.cut - digits.point, 0);
    int fill = 0;
    if (has(view, Flag::integerFill)) {
        while (shown + fill < layout.integerLimit && shown + fill + fraction < layout.totalLimit) ++fill;
    }
    counts.integer = shown + fill;
    const int firstShown = digits.point - shown + 1;
    // Fills come first and count as items, so they are grouped like digits. Positions behind the
    // last kept digit read as zeros, which gives 12300 when only 123 is kept.
    return writeGrouped(buffer, view, shown + fill, has(view, Flag::integerGrouping), true, [&](int item) {
        if (item < fill) return appendFill(buffer, view, SpecialText::leadingFill);
        return appendDigit(buffer, view, digits.at(firstShown + item - fill));
    });
}

Result writeFractionPart(TextBuffer& buffer, const NumericViewRecord& view, const DigitString& digits,
                         const DigitLayout& layout, PartCounts& counts) {
    const int shown = std::max(digits.cut - digits.point, 0);
    int fill = 0;
    // With a reference the number ends at the digit the reference asks for, and fills would show
    // places beyond it. The flag in the layout must therefore be set before writing, which convert
    // does.
    if (has(view, Flag::fractionFill) && !layout.hasReference) {
        while (shown + fill < layout.fractionLimit && counts.integer + shown + fill < layout.totalLimit) ++fill;
    }
    counts.fraction = shown + fill;
    // Digits come before the fills here, and a place between the last digit and the cut is written
    // as a zero digit: with a reference, 1.5 cut at hundredths gives 50.
    return writeGrouped(buffer, view, shown + fill, has(view, Flag::fractionGrouping), false, [&](int item) {
        if (item >= shown) return appendFill(buffer, view, SpecialText::trailingFill);
        return appendDigit(buffer, view, digits.at(digits.point + 1 + item));
    });
}

Result writeExponent(NumberComponents& parts, const NumericViewRecord& view, const DigitString& digits,
                     const DigitLayout& layout) {
    std::array<int, 32> exponentDigits{};
    int count = 0;
    // The lowest digit comes first, so the digits are written from the back below. 32 places hold
    // every int magnitude even in base 2. Exponent 0 leaves count at 0.
    for (int magnitude = std::abs(digits.exponent); magnitude > 0 && count < 32; magnitude /= layout.base) {
        exponentDigits[static_cast<std::size_t>(count++)] = magnitude % layout.base;
    }
    // The `never` flag wins over `always`. Without either of them an exponent of 0 is left out
    // together with its sign.
    if (has(view, Flag::exponentNever) || (!has(view, Flag::exponentAlways) && count == 0)) return kDone;
    TextBuffer& sign = parts[Part::exponentSign];
    if (digits.exponent < 0) {
        if (!has(view, Flag::exponentMinusOff)) {
            if (const Result written = appendSpecial(sign, view, SpecialText::exponentMinus); written != kDone) return written;
        }
    } else if (has(view, Flag::exponentPlus)) {
        if (const Result written = appendSpecial(sign, view, SpecialText::exponentPlus); written != kDone) return written;
    }
    TextBuffer& magnitude = parts[Part::exponentDigits];
    // A forced exponent of 0 still shows one digit, taken from the zeroed array.
    const int shown = std::max(count, 1);
    // Exponent 3 with a limit of two digits is written as 03.
    const int zeros = has(view, Flag::exponentFill) ? std::max(layout.exponentLimit - shown, 0) : 0;
    for (int zero = 0; zero < zeros; ++zero) {
        if (const Result written = appendDigit(magnitude, view, 0); written != kDone) return written;
    }
    for (int index = shown - 1; index >= 0; --index) {
        if (const Result written = appendDigit(magnitude, view, exponentDigits[static_cast<std::size_t>(index)]);
            written != kDone) {
            return written;
        }
    }
    return kDone;
}

Result writeUnit(TextBuffer& buffer, const NumericViewRecord& view, std::int16_t unit) {
    if (unit == kNoUnit || has(view, Flag::unitHidden)) return kDone;
    std::array<char, kUnitStringRoom> text{};
    // The request record is the pointer itself, so its address is passed as the argument, not the
    // buffer's.
    char* destination = text.data();
    const Result found = paramdb::unit_getUnitString(unit, argumentOf(&destination));
    if (isFailure(found)) return found;
    const std::string_view unitText(text.data());
    // Checked for the whole unit text beforehand, so a unit that is too long fails without leaving
    // its first characters in the buffer.
    if (buffer.length + unitText.size() > buffer.capacity) return Code::textDoesNotFit;
    return appendCharacters(buffer, unitText);
}

// Fills the parts in the order of the number. A failure on the way leaves the parts written so
// far, so the caller has to go by the result before using them.
Result writeNumber(NumberComponents& parts, const NumericViewRecord& view, const Try& chosen,
                   const DigitLayout& layout) {
    // A missing separator text is found before the first part is written.
    if (has(view, Flag::integerGrouping | Flag::fractionGrouping) &&
        formatOf(view).specialTexts[SpecialText::groupSeparator] == kNoText) {
        return Code::badTextNumber;
    }
    const DigitString& digits = chosen.digits;
    TextBuffer& sign = parts[Part::mantissaSign];
    if (digits.sign < 0 && !has(view, Flag::mantissaMinusOff)) {
        if (const Result written = appendSpecial(sign, view, SpecialText::mantissaMinus); written != kDone) return written;
    } else if (digits.sign > 0 && has(view, Flag::mantissaPlus)) {
        if (const Result written = appendSpecial(sign, view, SpecialText::mantissaPlus); written != kDone) return written;
    }
    PartCounts counts{};
    // Must run before the fraction part, which reads counts.integer for its fill.
    if (const Result written = writeIntegerPart(parts[Part::integerDigits], view, digits, layout, counts);
        written != kDone) {
        return written;
    }
    if (const Result written = writeFractionPart(parts[Part::fractionDigits], view, digits, layout, counts);
        written != kDone) {
        return written;
    }
    if (const Result written = writeExponent(parts, view, digits, layout); written != kDone) return written;
    // The unit of the chosen try, which may differ from the unit the value came in.
    return writeUnit(parts[Part::unitText], view, chosen.value.unit);
}

// Writes an include code for the text, not its characters. The flag is set only after the code has
// been written, so a failure does not announce a text.
Result textResult(NumberComponents& parts, std::uint8_t& flag, std::int32_t text) {
    if (const Result written = appendIncludeCode(parts[Part::textResult], text); written != kDone) return written;
    flag = 1;
    return kHandedBack;
}

Result stringResult(NumberComponents& parts, std::uint8_t& flag, const NumberValueItem& item) {
    TextBuffer& result = parts[Part::textResult];
    // The length given, the capacity and a zero byte each end the copy, and a longer string is cut
    // off without an error. A null string gives an empty text with the flag set. The part's length
    // has to be 0 on entry, which convert ensures.
    const std::size_t length = std::min<std::size_t>(item.length, result.capacity);
    for (std::size_t index = 0; item.value.string != nullptr && index < length && item.value.string[index] != 0; ++index) {
        result.text[result.length++] = item.value.string[index];
    }
    flag = 1;
    return kHandedBack;
}

Result convert(Instance instance, Argument argument) {
    if (!isNumviewInitialised()) return Code::notInitialised;
    const Instance view = resolveInstance(instance);
    // The whole module is accepted as an instance too, but the request must then bring its own
    // view record, as there is no definition to fall back on.
    if (view != kWholeModule && (view < 0 || view >= static_cast<Instance>(kNumericViews))) {
        return Code::instanceRefused;
    }
    if (argument == kNoArgument) return Code::noRequest;
    const ConvertNumberRequest& request = recordAt<const ConvertNumberRequest>(argument);
    if (request.textResult == nullptr || request.value == nullptr || request.parts == nullptr ||
        (view == kWholeModule && request.view == nullptr)) {
        return Code::noRequest;
    }
    NumericViewState* viewState = nullptr;
    if (view != kWholeModule) {
        if (const Result installed = checkInstalled(view); installed != kDone) return installed;
        viewState = &numview().views[static_cast<std::size_t>(view)];
        // Noted before the value is checked, so it is stored even when the conversion fails later.
        viewState->valueUnit = request.value->value.unit;
    }
    // A view record in the request takes precedence over the definition of an installed view.
    const NumericViewRecord& record =
        request.view != nullptr ? *request.view : definitionOf(static_cast<std::size_t>(view)).record;
    NumberComponents& parts = *request.parts;
    // From here on a failure leaves no text of an earlier call in the parts; the earlier returns
    // leave them untouched.
    for (TextBuffer& part : parts) part.length = 0;
    std::uint8_t& flag = *request.textResult;
    flag = 0;
    // The format number selects the format's state in the next line, so its range is tested first.
    if (record.numberFormat >= kNumberFormats) return Code::badFormat;
    if (!formatStateOf(record).loaded) return Code::charactersNotLoaded;
    if (const Result checked = checkView(record, nullptr); checked != kDone) return checked;
    // Worked on as a copy, because marking a NaN or an infinity changes the status and the
    // caller's value must stay as it is.
    NumberValue value = *request.value;
    // A view that selects a text by its value uses the bare number, so units play no part.
    if (!has(record, Flag::textByValue)) {
        if (const Result units = checkUnits(value.value, record); units != kDone) return units;
        if (value.hasSecond != 0) {
            if (const Result units = checkUnits(value.second, record); units != kDone) return units;
        }
    }
    // The status comes before type and value: an item with a special status shows its text even if
    // it holds a string or a type refused below.
    if (const auto special = specialTextOf(value, record)) return textResult(parts, flag, *special);
    if (value.value.type == NumberType::string) return stringResult(parts, flag, value.value);
    if (value.value.type > NumberType::highest || (value.hasSecond != 0 && value.second.type > NumberType::highest)) {
        return Code::badValueType;
    }
    bool nonFinite = markNonFinite(value.value);
    // The second value is examined even when the first is already marked; specialTextOf then
    // prefers the text of the first.
    if (value.hasSecond != 0 && markNonFinite(value.second)) nonFinite = true;
    if (nonFinite) {
        // Asked again, since the status may now select an entry. Without one the number cannot be
        // shown at all.
        const auto special = specialTextOf(value, record);
        return special ? textResult(parts, flag, *special) : Result{Code::notANumber};
    }
    if (has(record, Flag::textByValue)) {
        const auto text = textByValue(value.value, record.textBase);
        if (!text) return Code::badValueKind;
        // A value outside the texts its view counts on (a setting not yet
        // known, a step past the last choice) selects no text: it shows
        // nothing, where an include of a text that is not there would fail
        // wherever the result is drawn.
        if (*text < 0 || *text >= input::kTextCount) {
            flag = 1;
            return kHandedBack;
        }
        return textResult(parts, flag, *text);
    }
    DigitLayout layout;
    if (const Result computed = computeLayout(record, parts, layout); computed != kDone) return computed;
    Try chosen{value.value, {}, kDone};
    if (const Result converted = convertDigits(value, record, layout, chosen); converted != kDone) return converted;
    // Stored before the result is examined, so it also holds the unit of a number that turns out
    // not to fit.
    if (viewState != nullptr) viewState->unitUsed = chosen.value.unit;
    // No part has been written at this point, so the caller gets empty parts with this answer.
    if (chosen.result == DigitResult::cannotShow) return chosen.result;
    // convertTry set this flag in its own copy of the layout. Writing needs it here, or the
    // fraction would be filled behind the reference.
    layout.hasReference = value.hasSecond != 0;
    if (const Result written = writeNumber(parts, record, chosen, layout); written != kDone) return written;
    const bool referenceResult =
        chosen.result == DigitResult::integerDigitsCut || chosen.result == DigitResult::lastDigitAboveReference;
    // Without a second value, a result of this kind comes from rounding a value below the last
    // position. That is an ordinary number for the caller, so it gets kHandedBack; with a second
    // value the code is passed on.
    if (referenceResult) return value.hasSecond != 0 ? chosen.result : Result{kHandedBack};
    return chosen.result == DigitResult::belowLastPosition ? Result{kHandedBack} : chosen.result;
}

}  // namespace
}  // namespace views

kernel::Result numview_convertNumber(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(views::convert(instance, argument), views::kConvertNumberName, instance, argument);
}

}  // namespace input
