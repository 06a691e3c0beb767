// Numview - ConvertPrintString: a typed (or printed) number read back into
// a value of the wanted type, with its unit.

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "input/views/numview.h"
#include "input/views/numview_state.h"
#include "paramdb/units/unit.h"

namespace input {
namespace views {
namespace {

using namespace kernel;
namespace Code = NumviewCode;
namespace Flag = NumericViewFlag;

// Reads the text of a number item by item against the digits and special characters loaded for a
// numeric view, then converts it to an integer, a double or a fixed-point value and settles its
// unit. TypedStringReader only sorts the text into sign, digits, exponent and unit text in a
// TypedNumber; the conversion functions compute from that record and the view's base. readString
// runs both steps once instance, installation and loaded characters are checked. It writes the
// value to the request only after the conversion succeeded, and settles the unit last, so a number
// with an unknown unit still delivers its value.
constexpr OperationName kConvertPrintStringName{kNumviewSource, "Numview - ConvertPrintString"};

constexpr double kLargestDouble = 1.7e307;
constexpr std::int32_t kLargestInteger = 2147483647;
// A typed exponent is held within this; any larger one overflows or
// underflows every result type long before.
constexpr std::int32_t kExponentCeiling = 100'000;
// Fraction digits behind this many leading zeros lie below 2^-31.
constexpr int kMostFractionZeros = 64;
// Holds for integer and fraction digits separately. Exponent digits are not counted, since they
// accumulate into one capped number.
constexpr std::size_t kMostTypedDigits = 255;
// A fraction counts units of 2^-31, so bit 30 is worth one half and bit 0 the smallest step.
constexpr int kFractionBits = 31;

// An item of the typed string: a character, or the text number of an
// include code "%{T" n "}".
struct StringItem {
    char character;
    // When set, the item is an include code and character stays 0, so text has to be tested before
    // character is used.
    std::optional<std::int32_t> text;
    // Offset of the item in the raw string, codes included; fault and unit positions are taken
    // from it.
    std::size_t start;
};

// A number moves from left to right through these states and may leave out any of them. unitText
// is final: once it is reached, later characters, digits included, belong to the unit.
enum class State { start, integer, fraction, afterMark, exponentDigits, unitText, afterClosingText };

// What the string holds once read.
struct TypedNumber {
    // The sign is kept apart from the digits, so the conversions work on magnitudes and apply it
    // at the end.
    int sign = 1;
    int exponentSign = 1;
    // Digit values, not characters, with the most significant first.
    std::array<std::uint8_t, kMostTypedDigits> integer{};
    std::size_t integerCount = 0;
    std::array<std::uint8_t, kMostTypedDigits> fraction{};
    std::size_t fractionCount = 0;
    // Magnitude only, in the view's base; the direction is in exponentSign.
    std::int32_t exponent = 0;
    // Set by the first digit behind the exponent mark; a mark or an exponent sign alone leaves it
    // false.
    bool exponentTyped = false;
    // Handed on as a zero-terminated string. It starts out zeroed and appendUnit never fills the
    // last element, so no terminator has to be written.
    std::array<char, 2 * kMostTypedDigits + 1> unit{};
    std::size_t unitLength = 0;
};

// A state machine for one string: read cuts the string into items, take gives each item a meaning
// from the state reached so far. state_ and mark_ are not reset, so each string needs a reader of
// its own. The string, the view and its loaded characters are held by reference and must outlive
// the reader.
class TypedStringReader {
public:
    TypedStringReader(const TextBuffer& string, const NumericViewRecord& view, const std::int16_t* texts)
        : string_(string), view_(view), texts_(texts), format_(formatOf(view)), loaded_(formatStateOf(view)) {}

    // Reads the string; answers 1, or 4384 with the fault's position.
    Result read(TypedNumber& number, std::uint8_t& position) {
        std::size_t at = 0;
        while (at < string_.length && string_.text[at] == loaded_.special[SpecialText::leadingBlank]) ++at;
        while (at < string_.length) {
            StringItem item{};
            bool skipped = false;
            // readItem moves the offset only on success, so after a fault it still points at the
            // percent sign that opens the bad code.
            if (const Result read = readItem(at, item, skipped); read != kDone) {
                position = static_cast<std::uint8_t>(at);
                return read;
            }
            if (skipped) continue;
            // Replaces a unit position that startUnit may have just recorded: on a fault the
            // caller gets the place of the refused item, on success the place where the unit text
            // began.
            if (const Result taken = take(item, number, position); taken != kDone) {
                position = static_cast<std::uint8_t>(item.start);
                return taken;
            }
        }
        // Success is kHandedBack here, unlike the kDone of the helpers. An empty string also ends
        // here and leaves the number at zero.
        return kHandedBack;
    }

private:
    static bool isSkippedInCode(char c) { return c == ' ' || c == 0x1B || c == '\r' || c == '\n'; }

    // "%%" a percent sign, a view code skipped, an include code its text
    // number, any other character itself.
    Result readItem(std::size_t& at, StringItem& item, bool& skipped) {
        item.start = at;
        const char c = string_.text[at];
        if (c != '%') {
            item.character = c;
            ++at;
            return kDone;
        }
        if (at + 1 >= string_.length) return Code::typedSyntax;
        const char next = string_.text[at + 1];
        if (next == '%') {
            item.character = '%';
            at += 2;
            return kDone;
        }
        // A view code may hold anything up to the first closing bracket. It yields no item, so the
        // state is unchanged and a code between two digits does not split the number.
        if (next == '[') {
            const std::size_t closing = find(at + 2, ']');
            if (closing == string_.length) return Code::typedSyntax;
            at = closing + 1;
            skipped = true;
            return kDone;
        }
        if (next == '{') return readIncludeCode(at, item);
        // A percent sign in front of any other character stands for itself; only the sign is
        // consumed, and the next character is read as an item of its own.
        item.character = c;
        ++at;
        return kDone;
    }

    std::size_t find(std::size_t from, char wanted) const {
        for (std::size_t at = from; at < string_.length; ++at) {
            if (string_.text[at] == wanted) return at;
        }
        return string_.length;
    }

    Result readIncludeCode(std::size_t& at, StringItem& item) {
        const std::size_t closing = find(at + 2, '}');
        if (closing == string_.length) return Code::typedSyntax;
        std::int32_t number = 0;
        bool digits = false;
        // Characters in front of the first digit are passed over, whatever they are; behind it
        // only digits and the skipped characters may follow. "%{T1 2}" therefore gives 12, while
        // "%{T1x}" is refused.
        for (std::size_t index = at + 2; index < closing; ++index) {
            const char c = string_.text[index];
            if (isSkippedInCode(c)) continue;
            if (c >= '0' && c <= '9') {
                // The cap keeps the product within 32 bits however many digits follow. A capped
                // number cannot equal an entry of texts_, which has 16 bits.
                number = std::min(number * 10 + (c - '0'), kExponentCeiling);
                digits = true;
            } else if (digits) {
                return Code::typedSyntax;
            }
        }
        if (!digits) return Code::typedSyntax;
        item.text = number;
        at = closing + 1;
        return kDone;
    }

    // The digit value of a character, or none.
    std::optional<std::uint8_t> digitOf(char c) const {
        // Only the digits of the view's base are compared, and the match is exact: with base 8 the
        // ninth loaded digit is no digit here.
        for (std::uint8_t digit = 0; digit < format_.base; ++digit) {
            if (loaded_.digits[digit] == c) return digit;
        }
        return std::nullopt;
    }

    // The special text index of a character (lowest first), or of an
    // include code's text number.
    std::optional<std::size_t> specialOf(const StringItem& item) const {
        for (std::size_t index = 0; index < kSpecialTexts; ++index) {
            // An include code is compared by text number, a character with the loaded text. A
            // loaded character of 0 counts as absent and matches nothing.
            if (item.text ? format_.specialTexts[index] == *item.text
                          : (loaded_.special[index] != 0 && loaded_.special[index] == item.character)) {
                return index;
            }
        }
        return std::nullopt;
    }

    Result appendUnit(TypedNumber& number, char c) {
        // Keeps room for a doubled percent sign and the terminating zero. The last append allowed
        // starts at length 508 and fills at most elements 508 and 509 of 511.
        if (number.unitLength + 2 >= number.unit.size()) return Code::typedSyntax;
        number.unit[number.unitLength++] = c;
        // A percent sign read from "%%" or standing alone goes into the unit text doubled, so both
        // spellings give the same text.
        if (c == '%') number.unit[number.unitLength++] = '%';
        return kDone;
    }

    // The unit text begins here, with the exponent mark in front when it
    // follows the mark.
    Result startUnit(const StringItem& item, TypedNumber& number, std::uint8_t& position, bool recordPosition) {
        if (item.text) return Code::typedSyntax;
        if (recordPosition) position = static_cast<std::uint8_t>(item.start);
        // The mark was taken for the start of an exponent, but no exponent follows, so it is given
        // back to the unit. If E is the mark and m has no meaning of its own, "5Em" reads as 5
        // with the unit text "Em".
        if (state_ == State::afterMark) {
            if (const Result mark = appendUnit(number, mark_); mark != kDone) return mark;
        }
        state_ = State::unitText;
        return appendUnit(number, item.character);
    }

    Result addDigit(std::array<std::uint8_t, kMostTypedDigits>& digits, std::size_t& count, std::uint8_t digit) {
        // A digit too many is refused rather than dropped, since dropping an integer digit would
        // change the magnitude.
        if (count >= digits.size()) return Code::typedSyntax;
        digits[count++] = digit;
        return kDone;
    }

    Result take(const StringItem& item, TypedNumber& number, std::uint8_t& position) {
        // Has to come before the digit and special lookups, otherwise a digit or a point inside a
        // unit would be taken for part of the number.
        if (state_ == State::unitText) {
            if (item.text) return Code::typedSyntax;
            return appendUnit(number, item.character);
        }
        // Digits take precedence over special characters when the view uses one character for
        // both.
        const auto digit = item.text ? std::nullopt : digitOf(item.character);
        if (state_ == State::afterClosingText) {
            // Digits directly behind the closing text are passed over; the first other character
            // begins the unit.
            if (digit) return kDone;
            return startUnit(item, number, position, true);
        }
        if (digit) return takeDigit(*digit, number);
        const auto special = specialOf(item);
        if (!special) {
            // The view's two own texts are recognised only when they arrive as include codes, and
            // only if their number is not also that of a special text.
            if (item.text && texts_ != nullptr && *item.text == texts_[0]) return kDone;
            if (item.text && texts_ != nullptr && *item.text == texts_[1]) {
                state_ = State::afterClosingText;
                return kDone;
            }
            return startUnit(item, number, position, true);
        }
        return takeSpecial(item, *special, number, position);
    }

    Result takeDigit(std::uint8_t digit, TypedNumber& number) {
        switch (state_) {
            case State::start:
            case State::integer:
                state_ = State::integer;
                return addDigit(number.integer, number.integerCount, digit);
            case State::fraction:
                return addDigit(number.fraction, number.fractionCount, digit);
            // Reached in afterMark and exponentDigits only, as take deals with the two remaining
            // states itself.
            default:
                state_ = State::exponentDigits;
                number.exponentTyped = true;
                // Capped at each step, so a long exponent cannot overflow the product, and the
                // loops that run over the exponent stay bounded.
                number.exponent = std::min(number.exponent * format_.base + digit, kExponentCeiling);
                return kDone;
        }
    }

    Result takeSpecial(const StringItem& item, std::size_t special, TypedNumber& number, std::uint8_t& position) {
        const bool inNumber = state_ == State::start || state_ == State::integer || state_ == State::fraction;
        switch (special) {
            case SpecialText::mantissaPlus:
            case SpecialText::mantissaMinus:
                if (state_ == State::start) {
                    if (special == SpecialText::mantissaMinus) number.sign = -1;
                    // A sign counts as the start of the number, so a second one no longer finds
                    // State::start and begins the unit text.
                    state_ = State::integer;
                    return kDone;
                }
                // specialOf answers the lowest index, so where both signs share a character, the
                // exponent's sign can arrive here under the mantissa's index.
                if (state_ == State::afterMark && isExponentSign(item, special)) {
                    if (special == SpecialText::mantissaMinus) number.exponentSign = -1;
                    state_ = State::exponentDigits;
                    return kDone;
                }
                return startUnit(item, number, position, state_ != State::afterMark);
            case SpecialText::exponentPlus:
            case SpecialText::exponentMinus:
                if (state_ != State::afterMark) return startUnit(item, number, position, true);
                if (special == SpecialText::exponentMinus) number.exponentSign = -1;
                state_ = State::exponentDigits;
                return kDone;
            case SpecialText::point:
                // A second point, or one in the exponent, begins the unit text.
                if (state_ != State::start && state_ != State::integer) return startUnit(item, number, position, true);
                state_ = State::fraction;
                return kDone;
            case SpecialText::groupSeparator:
            case SpecialText::leadingFill:
            case SpecialText::trailingFill:
                // Separators and fill characters are dropped wherever they stand in the mantissa,
                // without a check of the group length: with a comma as separator, "1,2,3" reads as
                // 123.
                return inNumber ? kDone : startUnit(item, number, position, true);
            case SpecialText::exponentMark:
                if (!inNumber) return startUnit(item, number, position, true);
                mark_ = item.character;
                state_ = State::afterMark;
                return kDone;
            default:
                return startUnit(item, number, position, true);
        }
    }

    // A sign after the exponent mark is the exponent's when it is the
    // exponent's own sign character.
    bool isExponentSign(const StringItem& item, std::size_t special) const {
        // Compares with the exponent sign of the same direction, so a plus is never accepted on
        // the strength of the exponent's minus.
        const std::size_t exponentSign =
            special == SpecialText::mantissaMinus ? SpecialText::exponentMinus : SpecialText::exponentPlus;
        if (item.text) return format_.specialTexts[exponentSign] == *item.text;
        return loaded_.special[exponentSign] != 0 && loaded_.special[exponentSign] == item.character;
    }

    const TextBuffer& string_;
    const NumericViewRecord& view_;
    const std::int16_t* texts_;
    const NumberFormat& format_;
    const FormatState& loaded_;
    State state_ = State::start;
    // The mark as it was typed, kept for startUnit in case it turns out to belong to the unit.
    char mark_ = 0;
};

// The typed digits with the point moved by the exponent: those in front of
// the point form the integer part, the others the fraction.
struct ShiftedDigits {
    std::array<std::uint8_t, 2 * kMostTypedDigits + kMostFractionZeros> digits{};
    std::size_t count = 0;
    std::int64_t point = 0;  // digits in front of the point; may lie outside 0..count

    // Positions outside the stored digits read as zero, which supplies the zeros a positive
    // exponent appends without storing them.
    std::uint8_t at(std::int64_t index) const {
        return index >= 0 && index < static_cast<std::int64_t>(count) ? digits[static_cast<std::size_t>(index)] : 0;
    }
};

ShiftedDigits shift(const TypedNumber& number) {
    ShiftedDigits shifted;
    for (std::size_t i = 0; i < number.integerCount; ++i) shifted.digits[shifted.count++] = number.integer[i];
    for (std::size_t i = 0; i < number.fractionCount; ++i) shifted.digits[shifted.count++] = number.fraction[i];
    // The digits stay in place and only the point moves. "12.5E1" gives digits 1 2 5 with the
    // point at 3, so 125; "12.5E-1" puts it at 1, so 1.25; "5E-3" puts it at -2, so 0.005.
    shifted.point = static_cast<std::int64_t>(number.integerCount) + std::int64_t{number.exponentSign} * number.exponent;
    return shifted;
}

// The integer part, accumulated in the base; 4360 (or `tooLarge`) above
// 2^31 - 1.
Result integerPart(const ShiftedDigits& shifted, int base, std::int32_t& value, Result tooLarge) {
    std::int32_t accumulated = 0;
    for (std::int64_t index = 0; index < shifted.point; ++index) {
        const std::uint8_t digit = shifted.at(index);
        // Tested before the multiplication, so the accumulator itself never overflows. In base 10,
        // 214748364 may be followed by 7 but not by 8. The sign comes later, so -2147483648 is
        // refused too.
        if (accumulated > (kLargestInteger - digit) / base) return tooLarge;
        accumulated = accumulated * base + digit;
    }
    value = accumulated;
    return kDone;
}

// The fraction in units of 2^-31, truncated: the digits behind the point
// are doubled from the right, and each carry out of the first is the next
// bit. The point is moved by the exponent first, so that digits a
// negative exponent moves behind the point keep their bits.
std::int32_t fractionPart(const ShiftedDigits& shifted, int base) {
    std::array<std::uint8_t, 2 * kMostTypedDigits + 2 * kMostFractionZeros> fraction{};
    std::size_t count = 0;
    // A point left of the first digit means that many zeros in front of the fraction: a point at
    // -2 gives two.
    const std::int64_t zeros = std::min<std::int64_t>(std::max<std::int64_t>(-shifted.point, 0), kMostFractionZeros);
    if (zeros == kMostFractionZeros) return 0;
    count = static_cast<std::size_t>(zeros);
    for (std::int64_t index = std::max<std::int64_t>(shifted.point, 0); index < static_cast<std::int64_t>(shifted.count);
         ++index) {
        fraction[count++] = shifted.at(index);
    }
    std::int32_t bits = 0;
    // Example in base 10 with the digits 6 2 5: doubling gives 2 5 0 with a carry, setting bit 30,
    // then 5 0 0 without one, then 0 0 0 with a carry, setting bit 28. The result is 1342177280,
    // which is 0.625 times 2^31.
    for (int bit = kFractionBits - 1; bit >= 0; --bit) {
        // Stops as soon as nothing is left to double; this also covers a number without fraction
        // digits.
        if (std::all_of(fraction.begin(), fraction.begin() + static_cast<std::ptrdiff_t>(count),
                        [](std::uint8_t digit) { return digit == 0; })) {
            break;
        }
        int carry = 0;
        for (std::size_t index = count; index-- > 0;) {
            const int doubled = fraction[index] * 2 + carry;
            fraction[index] = static_cast<std::uint8_t>(doubled % base);
            carry = doubled / base;
        }
        if (carry != 0) bits |= std::int32_t{1} << bit;
    }
    return bits;
}

Result toFixedPoint(const TypedNumber& number, int base, FixedPoint& value) {
    const ShiftedDigits shifted = shift(number);
    std::int32_t integer = 0;
    if (const Result found = integerPart(shifted, base, integer, Code::fixedPointTooLarge); found != kDone) return found;
    const std::int32_t fraction = fractionPart(shifted, base);
    // Both parts carry the sign, so -0.5 keeps its minus although its integer part is 0; -1.5
    // becomes -1 and -1073741824.
    value = FixedPoint{number.sign * integer, number.sign * fraction};
    return kDone;
}

// Digits left behind the point after the shift are cut off, not rounded: "2.5E1" gives 25, "-2.9"
// gives -2.
Result toInteger(const TypedNumber& number, int base, std::int32_t& value) {
    std::int32_t integer = 0;
    if (const Result found = integerPart(shift(number), base, integer, Code::integerTooLarge); found != kDone) {
        return found;
    }
    value = number.sign * integer;
    return kDone;
}

Result toDouble(const TypedNumber& number, int base, double& value) {
    const double b = base;
    double accumulated = 0;
    for (std::size_t i = 0; i < number.integerCount; ++i) {
        if (accumulated > (kLargestDouble - number.integer[i]) / b) return Code::doubleTooLarge;
        accumulated = accumulated * b + number.integer[i];
    }
    double power = 1;
    // Ends early when the next power would pass the limit; the digits left out are too small to
    // matter.
    for (std::size_t i = 0; i < number.fractionCount && power <= kLargestDouble / b; ++i) {
        power *= b;
        accumulated += number.fraction[i] / power;
    }
    // The exponent is applied one step of the base at a time so that each step can be checked. Too
    // large a value is an error, too small a value quietly becomes 0.
    for (std::int32_t step = 0; step < number.exponent; ++step) {
        if (number.exponentSign > 0) {
            if (accumulated > kLargestDouble / b) return Code::doubleTooLarge;
            accumulated *= b;
        } else {
            if (accumulated < 1 / (kLargestDouble / b)) {
                accumulated = 0;
                break;
            }
            accumulated /= b;
        }
    }
    value = number.sign * accumulated;
    return kDone;
}

// The caller chooses the type through result.type, and a failed conversion leaves the value
// unwritten.
Result convertValue(const TypedNumber& number, int base, NumberValueItem& result) {
    switch (result.type) {
        case NumberType::integer:
            return toInteger(number, base, result.value.integer);
        case NumberType::real:
            return toDouble(number, base, result.value.real);
        case NumberType::fixedPoint:
            return toFixedPoint(number, base, result.value.fixed);
        default:
            return Code::badValueKind;
    }
}

// The instance is resolved before it serves as an index, and the loaded flag is tested before a
// reader is built, because the reader compares the string with the loaded characters.
Result readString(Instance instance, Argument argument) {
    if (!isNumviewInitialised()) return Code::notInitialised;
    const Instance view = resolveInstance(instance);
    if (view < 0) return Code::instanceRefused;
    if (argument == kNoArgument) return Code::noRequest;
    if (const Result installed = checkInstalled(view); installed != kDone) return installed;
    ConvertPrintStringRequest& request = recordAt<ConvertPrintStringRequest>(argument);
    const NumericViewDefinition& definition = definitionOf(static_cast<std::size_t>(view));
    const NumericViewRecord& record = definition.record;
    if (!formatStateOf(record).loaded) return Code::charactersNotLoaded;
    // A null text is accepted with length 0 and then reads as zero.
    if (request.string.text == nullptr && request.string.length > 0) return Code::noRequest;
    TypedNumber number;
    TypedStringReader reader(request.string, record, definition.texts.data());
    if (const Result read = reader.read(number, request.position); read != kHandedBack) return read;
    // With both flags set the view supplies the exponent itself, so a typed one would compete with
    // it and is refused.
    if (number.exponentTyped && (record.flags & Flag::fixedExponent) != 0 && (record.flags & Flag::exponentNever) != 0) {
        return Code::exponentFixed;
    }
    if ((record.flags & Flag::fixedExponent) != 0 && (record.flags & Flag::exponentNever) != 0) {
        // The view's step replaces the exponent: with a step of 3 in base 10 a typed "5" becomes
        // 5000, with -2 it becomes 0.05.
        number.exponentSign = record.exponentStep < 0 ? -1 : 1;
        number.exponent = std::abs(record.exponentStep);
    }
    // The conversion works on a copy, so a number that does not fit leaves the request's result as
    // it was.
    NumberValueItem result = request.result;
    if (const Result converted = convertValue(number, formatOf(record).base, result); converted != kDone) {
        return converted;
    }
    std::int16_t unit = kNoUnit;
    Result outcome = kHandedBack;
    if (request.expectedUnit == kNoUnit) {
        // Returns before the value is stored, unlike the two unit faults below, which only set the
        // outcome.
        if (number.unitLength > 0) return Code::unitNotExpected;
    } else if ((record.flags & Flag::unitHidden) != 0) {
        // Any unit text typed is ignored here; the view's own unit applies.
        unit = record.unit;
    } else if (number.unitLength == 0) {
        outcome = Code::unitTextUnknown;
    } else {
        paramdb::UnitStringQuery query{number.unit.data(), kNoUnit};
        const Result found = paramdb::unit_getUnitNo(request.expectedUnit, argumentOf(&query));
        if (isFailure(found)) {
            outcome = Code::unitTextUnknown;
        } else {
            unit = query.unit;
        }
    }
    // Stored for an unknown unit as well. Unit and status are then left alone, so the caller must
    // look at the answer before relying on them.
    request.result.value = result.value;
    if (outcome == kHandedBack) {
        request.result.unit = unit;
        request.result.status = 0;
    }
    return outcome;
}

}  // namespace
}  // namespace views

// Each outcome of readString, success included, passes through report together with the
// operation's name and arguments.
kernel::Result numview_convertPrintString(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(views::readString(instance, argument), views::kConvertPrintStringName, instance, argument);
}

}  // namespace input
