// Numview - ParseView: reading a number code "%[N" [view] "," attributes
// "]" and, with a parameter named, printing that parameter's value.

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "input/text/text_reader.h"
#include "input/views/numview.h"
#include "input/views/numview_state.h"
#include "kernel/sequences/screen_parameter_reader.h"

namespace input {
namespace views {
namespace {

using namespace kernel;
namespace Code = NumviewCode;
namespace Flag = NumericViewFlag;

// Turns the text of a number code into a changed view record or a printed parameter value. parse
// picks the starting record, from a numbered view, the current view or the caller's output, and
// edits a local copy of it. NumberCodeParser collects one Attribute at a time and hands it to
// apply at each comma and at the bracket; the apply functions check its letters and number and
// write to the record or to Target. After the bracket the record is checked as a whole, then
// copied to the output or, where a parameter is named, used by printParameter to read and print
// that parameter's value.
constexpr OperationName kParseViewName{kNumviewSource, "Numview - ParseView"};

constexpr CallIdentifier kParameterGetValue{1, 26};
constexpr CallIdentifier kParameterGetReferences{1, 27};
// Serves both as the room offered to the parameter read and as the limit on the length taken from
// it. The length travels in the item, so the text is not searched for an end.
constexpr std::size_t kStringValueRoom = 99;
constexpr std::int32_t kNumberCeiling = 1'000'000'000;
constexpr std::int32_t kLowestExponentStep = -127;
// The reference record's flag of a parameter whose unit conversions take a
// reference value from the parameter it names. Only then is the named
// parameter a linked value; otherwise it is the step that editors change
// the value by, and with the threshold digit 0 of every view a step as the
// second value would cut one digit more than the step has (a memory
// channel 57 of step 1 printed as 60).
constexpr std::uint16_t kRelativeConversion = 0x8000;

// The three groups share no letter, so a small letter alone decides which slot of Attribute it
// fills. A letter put in two groups would land in the earlier one, because readCharacter searches
// them in this order.
constexpr std::string_view kFirstGroup = "elmtv";
constexpr std::string_view kSecondGroup = "np";
constexpr std::string_view kThirdGroup = "acdfghiorsuwx";
// Each letter here has a case in apply. A new attribute needs both: a capital missing here is
// refused as badCharacter before apply sees it.
constexpr std::string_view kAttributeLetters = "ABDEFPRSTUVXZ";

// One attribute as read: its capital letter, a small letter of each group
// and a number, each at most once.
struct Attribute {
    // In the four letter fields 0 means not read yet. readCharacter relies on that to refuse a
    // second letter of the same group.
    char letter = 0;
    char first = 0;
    char second = 0;
    char third = 0;
    // Optional because a written 0 is a value of its own: R0 selects rounding 0, while R alone
    // gives roundingWithoutNumber.
    std::optional<std::int32_t> number;
};

// What a number code names besides the view record.
struct Target {
    // When set, parse prints a value instead of handing back the record.
    std::optional<std::int32_t> parameter;
    // Used only together with a parameter, and then required: P without X ends in noElement.
    std::optional<std::int32_t> element;
};

// Passed over between the characters of an attribute, but not inside a number: in "1 2" the space
// ends the number, and the 2 is then refused as a second one.
bool isSkipped(char c) { return c == ' ' || c == 0x1B || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The mask may hold several bits, which are then set or cleared together, as applyE does for its
// "o".
void setFlag(NumericViewRecord& view, std::uint32_t flag, bool on) {
    view.flags = on ? view.flags | flag : view.flags & ~flag;
}

// Each small letter of the attribute is absent or one of those allowed
// for its group.
bool onlyLetters(const Attribute& a, std::string_view allowedFirst, std::string_view allowedSecond,
                 std::string_view allowedThird) {
    const auto fits = [](char letter, std::string_view allowed) {
        return letter == 0 || allowed.find(letter) != std::string_view::npos;
    };
    return fits(a.first, allowedFirst) && fits(a.second, allowedSecond) && fits(a.third, allowedThird);
}

constexpr std::string_view kNone = "";

// Aw with a number, as in Aw200, turns texts on and sets their base. Ao turns them off and must
// come without a number; it also resets the base to kNoText, so no old base stays behind in the
// record.
Result applyA(NumericViewRecord& view, const Attribute& a) {
    if (a.third == 'w' && onlyLetters(a, kNone, kNone, "w")) {
        if (!a.number) return Code::textBaseWithoutNumber;
        setFlag(view, Flag::textByValue, true);
        view.textBase = static_cast<std::int16_t>(*a.number);
        return kDone;
    }
    if (a.third == 'o' && onlyLetters(a, kNone, kNone, "o") && !a.number) {
        setFlag(view, Flag::textByValue, false);
        view.textBase = kNoText;
        return kDone;
    }
    return Code::syntax;
}

Result applyB(NumericViewRecord& view, const Attribute& a) {
    if (!onlyLetters(a, kNone, kNone, kNone)) return Code::syntax;
    if (!a.number) return Code::formatWithoutNumber;
    view.numberFormat = static_cast<std::uint16_t>(*a.number);
    return kDone;
}

// The small letter picks the field: Dm6 sets six digits in total, Dt2 two fraction digits, Dv the
// group size. Dla and Dlx take no number and switch a flag instead, so they are matched first;
// Dla3 fails that test and then fails the letter check below, because of its "a".
Result applyD(NumericViewRecord& view, const Attribute& a) {
    if (a.first == 'l' && (a.third == 'a' || a.third == 'x') && onlyLetters(a, "l", kNone, "ax") && !a.number) {
        setFlag(view, Flag::oneIntegerDigit, a.third == 'x');
        return kDone;
    }
    if (a.first == 0 || !onlyLetters(a, kFirstGroup, kNone, kNone) || !a.number) return Code::syntax;
    const std::int32_t n = *a.number;
    const auto digits = static_cast<std::uint8_t>(n);
    switch (a.first) {
        case 'm':
            if (n < 0) return Code::badTotalDigits;
            view.totalDigits = digits;
            return kDone;
        case 'l':
            if (n < 0) return Code::badIntegerDigits;
            view.integerDigits = digits;
            return kDone;
        case 't':
            if (n < 0) return Code::badFractionDigits;
            view.fractionDigits = digits;
            return kDone;
        case 'e':
            if (n < 0) return Code::badExponentDigits;
            view.exponentDigits = digits;
            return kDone;
        default:
            if (n < 0) return Code::badExponentDigits;
            view.groupSize = digits;
            return kDone;
    }
}

// Only third-group letters are allowed. The letters a, w and o work on the two exponent flags,
// while c and x store a step and need a number.
Result applyE(NumericViewRecord& view, const Attribute& a) {
    if (!onlyLetters(a, kNone, kNone, "awocx") || a.third == 0) return Code::syntax;
    switch (a.third) {
        case 'a':
            // Leaves exponentNever as it was; only "w" clears that flag.
            setFlag(view, Flag::exponentAlways, false);
            return kDone;
        case 'w':
            setFlag(view, Flag::exponentAlways, true);
            setFlag(view, Flag::exponentNever, false);
            return kDone;
        case 'o':
            setFlag(view, Flag::exponentAlways | Flag::exponentNever, true);
            return kDone;
        default:
            // Reached for "c" and "x". Both store the step, and the flag tells them apart: Ex3
            // fixes the exponent, Ec3 clears that flag.
            if (!a.number) return Code::exponentWithoutNumber;
            if (*a.number < kLowestExponentStep) return Code::badExponentStep;
            view.exponentStep = static_cast<std::int8_t>(*a.number);
            setFlag(view, Flag::fixedExponent, a.third == 'x');
            return kDone;
    }
}

Result applyF(NumericViewRecord& view, const Attribute& a) {
    constexpr std::string_view kKinds = "idfsg";
    if (a.third == 0 || !onlyLetters(a, kNone, kNone, kKinds) || a.number) return Code::syntax;
    // The kind stored is the letter's place in kKinds: i gives 0, d 1, f 2, s 3, g 4. Reordering
    // the string would change the meaning of existing codes. The check above has ruled out a
    // letter that find would miss.
    view.valueKind = static_cast<std::uint8_t>(kKinds.find(a.third));
    return kDone;
}

Result applyR(NumericViewRecord& view, const Attribute& a) {
    if (!onlyLetters(a, kNone, kNone, kNone)) return Code::syntax;
    if (!a.number) return Code::roundingWithoutNumber;
    // Tested before the cast to eight bits, which would otherwise turn 256 into a valid looking 0.
    if (*a.number < 0 || *a.number > 3) return Code::badRounding;
    view.rounding = static_cast<std::uint8_t>(*a.number);
    return kDone;
}

// S e|m n|p o|w: shown or suppressed signs of the exponent or mantissa.
Result applyS(NumericViewRecord& view, const Attribute& a) {
    // All three letters are needed, and a number is refused. Smpw, for instance, shows the plus
    // sign of the mantissa, and Seno suppresses the minus sign of the exponent.
    if (a.first == 0 || a.second == 0 || a.third == 0 || !onlyLetters(a, "em", "np", "ow") || a.number) {
        return Code::syntax;
    }
    const bool exponent = a.first == 'e';
    const bool negative = a.second == 'n';
    const bool on = a.third == 'w';
    if (negative) {
        // The flags of negative signs suppress them: "o" sets, "w" clears.
        setFlag(view, exponent ? Flag::exponentMinusOff : Flag::mantissaMinusOff, !on);
    } else {
        // Plus flags have the opposite sense to the minus flags: here "w" sets and "o" clears.
        setFlag(view, exponent ? Flag::exponentPlus : Flag::mantissaPlus, on);
    }
    return kDone;
}

Result applyT(NumericViewRecord& view, const Attribute& a) {
    if (!onlyLetters(a, kNone, kNone, kNone)) return Code::syntax;
    if (!a.number) return Code::thresholdWithoutNumber;
    view.threshold = static_cast<std::uint8_t>(*a.number);
    return kDone;
}

// Uw with a number chooses a unit and Uo removes it. The pairs a/u and h/r switch the automatic
// and hidden flags and leave the unit itself untouched, so a hidden unit comes back with Ur.
Result applyU(NumericViewRecord& view, const Attribute& a) {
    if (a.third == 0 || !onlyLetters(a, kNone, kNone, "woauhr")) return Code::syntax;
    if (a.third == 'w') {
        if (!a.number) return Code::valueWithoutUnit;
        if (*a.number < 0) return Code::badUnit;
        view.unit = static_cast<std::int16_t>(*a.number);
        return kDone;
    }
    // From here on the letters are complete without a number, so one that was written is an error
    // and not ignored.
    if (a.number) return Code::syntax;
    switch (a.third) {
        case 'o': view.unit = kNoUnit; break;
        case 'a': setFlag(view, Flag::automaticUnit, true); break;
        case 'u': setFlag(view, Flag::automaticUnit, false); break;
        case 'h': setFlag(view, Flag::unitHidden, true); break;
        default: setFlag(view, Flag::unitHidden, false); break;
    }
    return kDone;
}

Result applyV(NumericViewRecord& view, const Attribute& a) {
    if (a.first == 0 || a.third == 0 || !onlyLetters(a, "lt", kNone, "wo") || a.number) return Code::syntax;
    // Vlw groups the integer digits and Vtw the fraction digits; "o" in place of "w" turns that
    // grouping off. The group size comes from Dv.
    setFlag(view, a.first == 'l' ? Flag::integerGrouping : Flag::fractionGrouping, a.third == 'w');
    return kDone;
}

Result applyZ(NumericViewRecord& view, const Attribute& a) {
    if (a.first == 0 || a.third == 0 || !onlyLetters(a, "lte", kNone, "wohr") || a.number) return Code::syntax;
    // h and r concern a lone zero before the point, so they are accepted with "l" and refused with
    // "t" or "e".
    if (a.third == 'h' || a.third == 'r') {
        if (a.first != 'l') return Code::syntax;
        setFlag(view, Flag::loneZeroLeftOut, a.third == 'h');
        return kDone;
    }
    // By now the first letter is l, t or e and the third w or o, so the last branch can only mean
    // "e". Ztw, for example, sets fractionFill.
    const std::uint32_t flag = a.first == 'l' ? Flag::integerFill : a.first == 't' ? Flag::fractionFill : Flag::exponentFill;
    setFlag(view, flag, a.third == 'w');
    return kDone;
}

// Shared by P and X, which differ only in where the number goes and in the two error codes the
// caller passes in. A repeated attribute replaces the earlier number.
Result applyTarget(std::optional<std::int32_t>& target, const Attribute& a, Result withoutNumber, Result negative) {
    if (!onlyLetters(a, kNone, kNone, kNone)) return Code::syntax;
    if (!a.number) return withoutNumber;
    if (*a.number < 0) return negative;
    target = *a.number;
    return kDone;
}

// Dispatches on the capital letter. Attributes take effect one after another on the same record,
// so a later one overrides an earlier one: in "Dt2,Dt4" four digits remain.
Result apply(NumericViewRecord& view, Target& target, const Attribute& a) {
    switch (a.letter) {
        case 'A': return applyA(view, a);
        case 'B': return applyB(view, a);
        case 'D': return applyD(view, a);
        case 'E': return applyE(view, a);
        case 'F': return applyF(view, a);
        case 'P': return applyTarget(target.parameter, a, Code::parameterWithoutNumber, Code::negativeParameter);
        case 'R': return applyR(view, a);
        case 'S': return applyS(view, a);
        case 'T': return applyT(view, a);
        case 'U': return applyU(view, a);
        case 'V': return applyV(view, a);
        case 'X': return applyTarget(target.element, a, Code::noElement, Code::negativeElement);
        case 'Z': return applyZ(view, a);
        default: return Code::syntax;
    }
}

// Reads with one character of look-ahead and no way back, so each method must leave the reader on
// the first character it did not use. Call readViewNumber first, then readAttributes. The reader
// belongs to the caller and must outlive the parser.
class NumberCodeParser {
public:
    explicit NumberCodeParser(TextReader& reader) : reader_(reader) {}

    char current() const { return reader_.lookAhead[0]; }

    // Translates the reader's success code kHandedBack to kDone, so that the loops here need to
    // test for one value only. Any other answer of the reader becomes codeEnded.
    Result advance() { return stepTextReader(reader_) == kHandedBack ? kDone : Result{Code::codeEnded}; }

    // The view number before the comma, or none; the reader ends behind the
    // comma where there is one.
    Result readViewNumber(std::optional<std::int32_t>& view) {
        // An empty number before the comma leaves `view` unset, the same as no number at all. The
        // caller tells the two apart by looking at the character before calling.
        if (current() == ',') return advance();
        // Nothing is consumed here, so the attributes start at this very character.
        if (!isDigit(current())) return kDone;
        std::int32_t number = 0;
        while (isDigit(current())) {
            number = std::min(number * 10 + (current() - '0'), kNumberCeiling);
            if (const Result stepped = advance(); stepped != kDone) return stepped;
        }
        view = number;
        // Whatever stands between the digits and the comma is passed over: "12 ,Dt2" names view
        // 12. A bracket or the end before a comma is a syntax error, so a view number alone, as in
        // "%[12]", is refused.
        while (current() != ',') {
            if (current() == ']' || current() == 0) return Code::syntax;
            if (const Result stepped = advance(); stepped != kDone) return stepped;
        }
        return advance();
    }

    // The attributes up to the closing bracket, applied at each comma and at
    // the bracket; the reader ends behind the bracket.
    Result readAttributes(NumericViewRecord& view, Target& target) {
        Attribute attribute;
        for (;;) {
            const char c = current();
            if (c == 0) return Code::codeEnded;
            if (c == ',' || c == ']') {
                // Refuses an empty attribute, as between two commas or before the bracket, and one
                // made of small letters or a number without a capital.
                if (attribute.letter == 0) return Code::syntax;
                if (const Result applied = apply(view, target, attribute); applied != kDone) return applied;
                // Must be cleared before the next attribute, or its letters would count as
                // repeated.
                attribute = Attribute{};
                // Behind the bracket the code is complete, so it does not matter if the text ends
                // there too. After a comma another attribute has to follow, and the failure is
                // passed on.
                if (const Result stepped = advance(); stepped != kDone) return c == ']' ? kDone : stepped;
                if (c == ']') return kDone;
                continue;
            }
            if (const Result read = readCharacter(attribute); read != kDone) return read;
        }
    }

private:
    // Takes one character, or a whole number, into the attribute. Order within an attribute is
    // free: "Dt2", "t2D" and "2Dt" fill it alike, and its meaning is judged later by apply.
    Result readCharacter(Attribute& attribute) {
        const char c = current();
        if (isSkipped(c)) return advance();
        if (isDigit(c) || c == '+' || c == '-') return readNumber(attribute);
        if (c >= 'A' && c <= 'Z') {
            if (kAttributeLetters.find(c) == std::string_view::npos) return Code::badCharacter;
            if (attribute.letter != 0) return Code::syntax;
            attribute.letter = c;
            return advance();
        }
        // Points at the slot of the letter's group, so one test for repetition serves all three.
        // In "Dlm" both letters belong to the first group, and the "m" is refused.
        char* group = kFirstGroup.find(c) != std::string_view::npos    ? &attribute.first
                      : kSecondGroup.find(c) != std::string_view::npos ? &attribute.second
                      : kThirdGroup.find(c) != std::string_view::npos  ? &attribute.third
                                                                        : nullptr;
        if (c == 0 || group == nullptr) return Code::badCharacter;
        if (*group != 0) return Code::syntax;
        *group = c;
        return advance();
    }

    // Stops on the first character that is no digit and leaves it for readAttributes. If the text
    // ends right after a digit the result is codeEnded, since the bracket is still to come.
    Result readNumber(Attribute& attribute) {
        if (attribute.number) return Code::syntax;
        const bool negative = current() == '-';
        if (current() == '+' || current() == '-') {
            if (const Result stepped = advance(); stepped != kDone) return stepped;
            // A sign must be followed directly by a digit, so "- 5" is a syntax error although
            // spaces are skipped elsewhere.
            if (!isDigit(current())) return current() == 0 ? Result{Code::codeEnded} : Result{Code::syntax};
        }
        std::int32_t number = 0;
        while (isDigit(current())) {
            number = std::min(number * 10 + (current() - '0'), kNumberCeiling);
            if (const Result stepped = advance(); stepped != kDone) return stepped;
        }
        attribute.number = negative ? -number : number;
        return kDone;
    }

    TextReader& reader_;
};

// Reads element `element` of a screen parameter as the view's kind and unit.
Result readParameter(std::int32_t parameter, std::int32_t element, const NumericViewRecord& view,
                     NumberValueItem& item, std::array<char, kStringValueRoom>& text) {
    item = NumberValueItem{view.valueKind, view.unit, 0, 0, {}};
    const bool isString = view.valueKind == NumberType::string;
    // Zeroed first, so a value shorter than eight bytes leaves zeros in the rest when all eight
    // are copied into the item.
    std::array<std::uint8_t, 8> bytes{};
    ParameterReadAccess access{view.valueKind, view.unit, static_cast<std::uint16_t>(element),
                               static_cast<std::uint16_t>(isString ? text.size() : bytes.size()), 0, 0, 0,
                               isString ? static_cast<void*>(text.data()) : static_cast<void*>(bytes.data())};
    const Result read = callRegistered(kParameterGetValue, static_cast<Instance>(parameter), argumentOf(&access));
    if (isFailure(read)) return read;
    item.status = access.attribute;
    if (isString) {
        item.length = std::min<std::uint16_t>(access.length, static_cast<std::uint16_t>(text.size()));
        // The item points into the caller's array, which must therefore live until the value has
        // been printed.
        item.value.string = text.data();
    } else {
        std::memcpy(&item.value, bytes.data(), bytes.size());
    }
    return kDone;
}

// Prints element X of parameter P, with the parameter it is linked to as
// the second value.
Result printParameter(ParseViewRequest& request, std::int32_t view, const NumericViewRecord& record,
                      const Target& target) {
    if (!target.element) return Code::noElement;
    NumberValue value{};
    std::array<char, kStringValueRoom> text{};
    // The edited record, not the view's stored one, decides kind and unit, so F and U attributes
    // in the code affect how the parameter is read.
    if (const Result read = readParameter(*target.parameter, *target.element, record, value.value, text); read != kDone) {
        return read;
    }
    ParameterReferences references{};
    const Result referenced =
        callRegistered(kParameterGetReferences, static_cast<Instance>(*target.parameter), argumentOf(&references));
    if (isFailure(referenced)) return referenced;
    const bool relative = (references.flags & kRelativeConversion) != 0;
    // kNoText here stands for "no linked parameter", and a stepParameter with that value is
    // treated the same way.
    const std::int16_t linked = relative ? references.stepParameter : kNoText;
    std::array<char, kStringValueRoom> unusedText{};
    if (linked != kNoText) {
        if (record.valueKind == NumberType::string) return Code::badValueKind;
        ParameterReferences linkedReferences{};
        const Result linkedFound =
            callRegistered(kParameterGetReferences, linked, argumentOf(&linkedReferences));
        if (isFailure(linkedFound)) return linkedFound;
        // The linked parameter may have fewer elements, and then its last one is used: with 3
        // elements, X5 reads element 2. The max keeps a count of 0 at element 0 instead of -1.
        const std::int32_t last = std::max<std::int32_t>(linkedReferences.elementCount - 1, 0);
        const std::int32_t element = std::min(*target.element, last);
        // unusedText is only there to satisfy the signature, since string views with a link were
        // refused above.
        if (const Result read = readParameter(linked, element, record, value.second, unusedText); read != kDone) {
            return read;
        }
        value.hasSecond = 1;
    }
    const std::int16_t* texts = definitionOf(static_cast<std::size_t>(view)).texts.data();
    PrintNumberRequest print{0, &value, &record, texts, static_cast<char*>(request.output), 0, request.outputCapacity,
                             nullptr};
    const Result printed = numview_printNumber(static_cast<Instance>(view), argumentOf(&print));
    // These two codes come with a finished text, so they count as success here and are not passed
    // on.
    if (printed != kHandedBack && printed != Code::integerDigitsCut && printed != Code::lastDigitAboveReference) {
        return printed;
    }
    request.outputLength = print.length;
    return kDone;
}

// Edits go to `working`, so when a code without a parameter fails, the record in the caller's
// output keeps its old content.
Result parse(Instance instance, Argument argument) {
    if (!isNumviewInitialised()) return Code::notInitialised;
    if (instance != kSpecialInstance) return Code::instanceRefused;
    if (argument == kNoArgument) return Code::noRequest;
    ParseViewRequest& request = recordAt<ParseViewRequest>(argument);
    NumberCodeParser parser(*request.reader);
    std::optional<std::int32_t> view;
    // Must be noted before readViewNumber, which consumes the comma.
    const bool current = parser.current() == ',';
    if (const Result read = parser.readViewNumber(view); read != kDone) return read;
    if (current) view = numview().currentView;
    NumericViewRecord working{};
    if (view) {
        // Clamping comes before the cast so that a large number cannot become a small valid one:
        // 65541 turns into 32767, which lies outside 0..89 and is refused. Later uses of *view as
        // an index depend on this check.
        if (const Result installed = checkInstalled(static_cast<Instance>(std::clamp(*view, -1, 32767)));
            installed != kDone) {
            return installed;
        }
        working = definitionOf(static_cast<std::size_t>(*view)).record;
    } else if (request.output != nullptr) {
        // Without a view the output does double duty: it supplies the record to change and
        // receives the result.
        std::memcpy(&working, request.output, sizeof working);
    } else {
        return Code::noRequest;
    }
    Target target;
    if (const Result read = parser.readAttributes(working, target); read != kDone) return read;
    const std::int16_t* texts = view ? definitionOf(static_cast<std::size_t>(*view)).texts.data() : nullptr;
    // Checked once after the last attribute, so a combination that is invalid only halfway through
    // the code does no harm.
    if (const Result checked = checkView(working, texts); checked != kDone) return checked;
    if (target.parameter) {
        // Printing needs the view's number and its texts, which a bare record does not bring.
        if (!view) return Code::instanceRefused;
        if (request.output == nullptr) return Code::noRequest;
        return printParameter(request, *view, working, target);
    }
    if (request.output == nullptr) return Code::noRequest;
    std::memcpy(request.output, &working, sizeof working);
    return kDone;
}

}  // namespace
}  // namespace views

kernel::Result numview_parseView(kernel::Instance instance, kernel::Argument argument) {
    const kernel::Result result = views::parse(instance, argument);
    // Callers of a registered operation expect kHandedBack for success, as advance does with the
    // reader; inside this file kDone plays that part.
    return kernel::report(result == kernel::kDone ? kernel::kHandedBack : result, views::kParseViewName, instance,
                          argument);
}

}  // namespace input
