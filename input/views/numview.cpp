// Numview: the module's state and set-up (Init, Install, Remove,
// LoadString), the check rules of a view, GetView and GetInfo.

#include "input/views/numview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "data/screens/views/numeric_views.h"
#include "input/text/screen_text_copy.h"
#include "input/views/number_digits.h"
#include "input/views/numview_state.h"

namespace input {
namespace views {
namespace {

using namespace kernel;
namespace Code = NumviewCode;
namespace Flag = NumericViewFlag;

constexpr OperationName kInitName{kNumviewSource, "Numview - Init"};
constexpr OperationName kInstallName{kNumviewSource, "Numview - Install"};
constexpr OperationName kRemoveName{kNumviewSource, "Numview - Remove"};
constexpr OperationName kGetViewName{kNumviewSource, "Numview - GetView"};
constexpr OperationName kGetInfoName{kNumviewSource, "Numview - GetInfo"};
constexpr OperationName kLoadStringName{kNumviewSource, "Numview - LoadString"};
constexpr OperationName kErrorName{kNumviewSource, "Numview - Error"};

// The mark serves two fields: `state.initialised` for the module and `installed` in a view's
// state. In both, 0 is the cleared value.
constexpr std::int16_t kInstalled = -1;
constexpr std::uint8_t kMostExponentDigitsAllowed = 253;
constexpr int kMostDigitsOfAView = 100;
constexpr int kMostTotalDigits = 253;
constexpr int kMostSignificantDigits = 15;
// The shortest include code, such as "%{T7}", takes five characters.
constexpr std::size_t kIncludeCodeRoom = 5;

// Shared by the whole module and filled in stages. `init` clears it and computes the numeric part
// of the formats, `loadString` adds their characters, and `installView` marks views and sets their
// units.
NumviewState state{};

bool isTextOrNone(std::int16_t text) { return text >= 0 || text == kNoText; }
// Rejects negative instances, so the whole module and other special numbers fail here as well as
// numbers past the last view.
bool isView(Instance view) { return view >= 0 && view < static_cast<Instance>(kNumericViews); }
// Indexes without a range check. Call it only with a view that `isView` accepts, because a
// negative instance would become a huge index.
NumericViewState& viewState(Instance view) { return state.views[static_cast<std::size_t>(view)]; }

// The digit text is compulsory, whereas a special text may be `kNoText`. The base limits also
// protect later steps: `computeFormat` divides by the logarithm of the base, which would be zero
// for base 1.
Result checkFormat(const NumberFormat& format) {
    if (format.base < 2 || format.base > kMostDigits) return Code::badFormat;
    if (format.mostExponentDigits > kMostExponentDigitsAllowed) return Code::tooManyExponentDigits;
    if (format.digitText < 0) return Code::badTextNumber;
    if (!std::all_of(format.specialTexts.begin(), format.specialTexts.end(), isTextOrNone)) return Code::badTextNumber;
    return kDone;
}

Result checkTables() {
    for (const NumberFormat& format : romdata::kNumberFormats) {
        if (const Result checked = checkFormat(format); checked != kDone) return checked;
    }
    for (const SpecialTextList& list : romdata::kSpecialTextLists) {
        // Stricter than the formats' special texts: `kNoText` is refused in these lists.
        if (!std::all_of(list.begin(), list.end(), [](std::int16_t text) { return text >= 0; })) {
            return Code::badTextNumber;
        }
    }
    return kDone;
}

// base^digits - 1, held within 32 bits.
std::int32_t largestExponentOf(const NumberFormat& format) {
    std::int64_t power = 1;
    // Three digits in base 10 give 1000 - 1 = 999, and no digits give 0. Ten digits stop at 10^10
    // and are held at 2147483647. Leaving the loop once the power passes the 32-bit limit keeps
    // the 64-bit product from overflowing, even with 253 digits.
    for (int digit = 0; digit < format.mostExponentDigits && power <= std::numeric_limits<std::int32_t>::max(); ++digit) {
        power *= format.base;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(power - 1, std::numeric_limits<std::int32_t>::max()));
}

// The digits of a double that carry meaning in the base: the exponent of
// the doubles' resolution at one digit, less one.
int significantDigitsOf(const FormatState& format, int base) {
    DigitLayout layout;
    layout.base = base;
    layout.largestExponent = format.largestExponent;
    layout.significantDigits = kMostSignificantDigits;
    DigitString digits;
    generateDoubleDigits(kDoubleResolution, layout, digits);
    // Without a usable digit string there is no exponent to read, so the general limit of 15
    // applies.
    if (splitDigits(digits, layout) == DigitResult::cannotShow) return kMostSignificantDigits;
    // An exponent of -16 gives 16 - 1 = 15 digits, and one of -10 gives 9. Larger results are cut
    // to 15.
    return std::min(std::abs(digits.exponent) - 1, kMostSignificantDigits);
}

void computeFormat(std::size_t index) {
    const NumberFormat& format = romdata::kNumberFormats[index];
    FormatState& computed = state.formats[index];
    // Resets the whole entry, including characters loaded earlier, so `loadString` has to run
    // after `init`, not before it.
    computed = FormatState{};
    // Must come before the significant digits, because `significantDigitsOf` reads this limit from
    // the same entry for its layout.
    computed.largestExponent = largestExponentOf(format);
    // The logarithm of 2 in the format's base: about 0.30103 for base 10, and 1 for base 2.
    computed.log2 = std::log(2.0) / std::log(static_cast<double>(format.base));
    computed.significantDigits = significantDigitsOf(computed, format.base);
}

Result init(Instance instance, Argument argument) {
    // Cleared before the first check, so a failed Init leaves the module uninitialised and the
    // other methods answer `notInitialised`, even if an earlier Init succeeded.
    state.initialised = 0;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument != kNoArgument) return Code::argumentNotNone;
    // The tables are checked before anything is computed from them, since `computeFormat` relies
    // on a valid base and digit count.
    if (const Result checked = checkTables(); checked != kDone) return checked;
    for (std::size_t format = 0; format < kNumberFormats; ++format) computeFormat(format);
    for (NumericViewState& view : state.views) view = NumericViewState{0, kNoUnit, kNoUnit};
    // Until a view is named, the current instance therefore means the whole module: Install then
    // covers all views, while GetView refuses it.
    state.currentView = kWholeModule;
    state.initialised = kInstalled;
    return kDone;
}

// Expects a number that `isView` accepts. The definition is checked before the state is written,
// so a refused view stays uninstalled. On success the value unit starts as the record's unit and
// the unit used as none.
Result installView(Instance view) {
    NumericViewState& installed = viewState(view);
    if (installed.installed == kInstalled) return Code::alreadyInstalled;
    const NumericViewDefinition& definition = definitionOf(static_cast<std::size_t>(view));
    if (const Result checked = checkView(definition.record, definition.texts.data()); checked != kDone) return checked;
    installed = NumericViewState{kInstalled, definition.record.unit, kNoUnit};
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (!isNumviewInitialised()) return Code::notInitialised;
    if (argument != kNoArgument) return Code::argumentNotNone;
    const Instance view = resolveInstance(instance);
    if (view == kWholeModule) {
        for (Instance each = 0; each < static_cast<Instance>(kNumericViews); ++each) {
            // Views already in place are skipped, so installing the whole module can be repeated.
            // Naming one installed view answers `alreadyInstalled` instead.
            if (viewState(each).installed == kInstalled) continue;
            // The first view refused ends the loop. Views installed before it stay installed.
            if (const Result installed = installView(each); installed != kDone) return installed;
        }
        return kDone;
    }
    if (view < 0) return Code::instanceRefused;
    // A number past the last view, such as 90, is answered with `kDone` and installs nothing.
    // `remove` treats it the same way.
    return isView(view) ? installView(view) : kDone;
}

Result remove(Instance instance, Argument argument) {
    if (!isNumviewInitialised()) return Code::notInitialised;
    if (argument != kNoArgument) return Code::argumentNotNone;
    const Instance view = resolveInstance(instance);
    if (view == kWholeModule) {
        // Removing the whole module accepts views that are not installed, unlike removing a single
        // one. Only the mark is cleared; the units keep their values until the next installation.
        for (NumericViewState& each : state.views) each.installed = 0;
        return kDone;
    }
    if (view < 0) return Code::instanceRefused;
    if (!isView(view)) return kDone;
    if (viewState(view).installed != kInstalled) return Code::notInstalled;
    viewState(view).installed = 0;
    return kDone;
}

Result getView(Instance instance, Argument argument) {
    if (!isNumviewInitialised()) return Code::notInitialised;
    const Instance view = resolveInstance(instance);
    if (view == kWholeModule) return Code::instanceRefused;
    if (argument == kNoArgument) return Code::noRequest;
    if (const Result installed = checkInstalled(view); installed != kDone) return installed;
    GetViewRequest& request = recordAt<GetViewRequest>(argument);
    // At least one destination must be given; a request with all four pointers null is refused.
    if (request.record == nullptr && request.digits == nullptr && request.specialCharacters == nullptr &&
        request.specialTexts == nullptr) {
        return Code::noRequest;
    }
    const NumericViewRecord& record = definitionOf(static_cast<std::size_t>(view)).record;
    const NumberFormat& format = formatOf(record);
    const FormatState& loaded = formatStateOf(record);
    // The parts are filled in order, so when a later one fails, those before it have already been
    // written.
    if (request.record != nullptr) *request.record = record;
    if (request.digits != nullptr) {
        // The buffer needs one place per digit of the base, ten for base 10. No terminator is
        // written.
        if (request.digitBufferSize < format.base) return Code::badFormat;
        if (!loaded.loaded) return Code::charactersNotLoaded;
        std::copy_n(loaded.digits.begin(), format.base, request.digits);
        request.digitCount = format.base;
    }
    if (request.specialCharacters != nullptr) {
        if (!loaded.loaded) return Code::charactersNotLoaded;
        std::copy(loaded.special.begin(), loaded.special.end(), request.specialCharacters);
    }
    if (request.specialTexts != nullptr) {
        // These text numbers come straight from the format table, so they are available before
        // `loadString` has run.
        std::copy(format.specialTexts.begin(), format.specialTexts.end(), request.specialTexts);
    }
    return kHandedBack;
}

Result getInfo(Instance instance, Argument argument) {
    if (!isNumviewInitialised()) return Code::notInitialised;
    const Instance view = resolveInstance(instance);
    // Refuses the whole module and numbers out of range alike. GetView instead answers `viewRange`
    // for a number past the last view.
    if (!isView(view)) return Code::instanceRefused;
    if (argument == kNoArgument) return Code::noRequest;
    if (viewState(view).installed != kInstalled) return Code::notInstalled;
    auto& units = recordAt<std::array<std::int16_t, 2>>(argument);
    // The order is fixed for the caller: first the unit of the value, then the unit used.
    units = {viewState(view).valueUnit, viewState(view).unitUsed};
    return kHandedBack;
}

// The digit text must give exactly `base` characters.
Result loadDigits(const NumberFormat& format, FormatState& loaded) {
    // The span offers exactly `base` places. For base 10, an eleventh character makes the copy
    // incomplete and a text of nine gives the wrong length; both end in `badFormat`.
    const ScreenTextCopy copy = copyScreenText(format.digitText, std::span(loaded.digits).first(format.base));
    if (isFailure(copy.result)) return copy.result;
    return copy.whole && copy.length == format.base ? kDone : Result{Code::badFormat};
}

// A special text of one character gives that character, any other text 0.
Result loadSpecial(std::int16_t text, char& special) {
    // Zero stands both for no text and for a text that is not one character long. `appendSpecial`
    // tells the two apart by looking at the text number again.
    special = 0;
    if (text == kNoText) return kDone;
    // Room for one character is enough: a longer text comes back as not whole and leaves the 0 in
    // place.
    std::array<char, 1> character{};
    const ScreenTextCopy copy = copyScreenText(text, character);
    if (isFailure(copy.result)) return copy.result;
    if (copy.whole && copy.length == 1) special = character[0];
    return kDone;
}

Result loadFormat(const NumberFormat& format, FormatState& loaded) {
    if (const Result digits = loadDigits(format, loaded); digits != kDone) return digits;
    for (std::size_t index = 0; index < kSpecialTexts; ++index) {
        if (const Result special = loadSpecial(format.specialTexts[index], loaded.special[index]); special != kDone) {
            return special;
        }
    }
    // Set only after the digits and all special characters have succeeded, because GetView takes
    // this mark as leave to hand them out.
    loaded.loaded = true;
    return kDone;
}

Result loadString(Instance instance, Argument argument) {
    if (!isNumviewInitialised()) return Code::notInitialised;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument != kNoArgument) return Code::argumentNotNone;
    for (std::size_t format = 0; format < kNumberFormats; ++format) {
        // The first format that fails ends the loading; formats loaded before it keep their
        // characters.
        if (const Result loaded = loadFormat(romdata::kNumberFormats[format], state.formats[format]); loaded != kDone) {
            return loaded;
        }
    }
    return kDone;
}

Result checkDigits(const NumericViewRecord& view) {
    // Has to be the first check, because `formatOf` uses this number as an index for the exponent
    // and threshold checks below.
    if (view.numberFormat >= kNumberFormats) return Code::badFormat;
    if (view.integerDigits < 1 || view.integerDigits > kMostDigitsOfAView || view.integerDigits > view.totalDigits) {
        return Code::badIntegerDigits;
    }
    // The fraction must stay below the total, which leaves at least one position for the integer
    // part.
    if (view.fractionDigits > kMostDigitsOfAView || view.fractionDigits >= view.totalDigits) {
        return Code::badFractionDigits;
    }
    // The total may be less than the sum of both parts but not more. With 6 integer and 3 fraction
    // digits, a total of 8 passes and 10 is refused.
    if (view.totalDigits < 1 || view.totalDigits > kMostTotalDigits ||
        view.totalDigits > view.integerDigits + view.fractionDigits) {
        return Code::badTotalDigits;
    }
    if (view.exponentDigits > formatOf(view).mostExponentDigits) return Code::badExponentDigits;
    // The group size counts only when one of the grouping flags is set; otherwise any value
    // passes.
    if ((view.flags & (Flag::integerGrouping | Flag::fractionGrouping)) != 0 &&
        (view.groupSize < 1 || view.groupSize > kMostDigitsOfAView)) {
        return Code::badGroupSize;
    }
    // With `fixedExponent` the field holds the exponent itself, which may be zero or negative.
    // Otherwise it is a step and must be at least 1.
    if ((view.flags & Flag::fixedExponent) == 0 && view.exponentStep < 1) return Code::badExponentStep;
    if (view.rounding > 3) return Code::badRounding;
    // The threshold is compared as a digit of the base, so base 10 allows 0 to 9.
    if (view.threshold >= formatOf(view).base) return Code::badThreshold;
    if (view.unit < 0 && view.unit != kNoUnit) return Code::badUnit;
    return kDone;
}

constexpr std::array<Method, 13> numviewSlots = [] {
    std::array<Method, 13> slots{};
    // Filling first gives slots 3 to 5, which are not assigned below, a method that answers
    // `noOperation` rather than a null pointer.
    slots.fill(numview_error);
    slots[0] = numview_init;
    slots[1] = numview_install;
    slots[2] = numview_remove;
    slots[6] = numview_getView;
    slots[7] = numview_convertNumber;
    slots[8] = numview_printNumber;
    slots[9] = numview_parseView;
    slots[10] = numview_convertPrintString;
    slots[11] = numview_loadString;
    slots[kGetInfoSlot] = numview_getInfo;
    return slots;
}();

}  // namespace

NumviewState& numview() { return state; }

// No range check here or in `formatStateOf`: the record's `numberFormat` must be below
// `kNumberFormats`.
const NumberFormat& formatOf(const NumericViewRecord& view) { return romdata::kNumberFormats[view.numberFormat]; }

const FormatState& formatStateOf(const NumericViewRecord& view) { return state.formats[view.numberFormat]; }

const NumericViewDefinition& definitionOf(std::size_t view) { return romdata::kNumericViews[view]; }

Instance resolveInstance(Instance instance) {
    // Any explicit instance is remembered, the whole module included, and before the caller has
    // checked it. After a call naming view 12, the current instance means 12 until another is
    // named.
    if (instance != kCurrentInstance) state.currentView = instance;
    return state.currentView;
}

Result checkInstalled(Instance view) {
    if (!isView(view)) return Code::viewRange;
    return viewState(view).installed == kInstalled ? kDone : Result{Code::notInstalled};
}

// Serves both the built-in definitions at installation and a record without texts, for which
// `texts` is null. Otherwise `texts` must point to `kViewTexts` entries.
Result checkView(const NumericViewRecord& view, const std::int16_t* texts) {
    if (view.specialList >= kSpecialTextLists || view.secondSpecialList >= kSpecialTextLists) {
        return Code::badSpecialList;
    }
    if (view.valueKind > NumberType::string) return Code::badValueKind;
    if (view.reserved < 0 && view.reserved != kNoText) return Code::badReserved;
    // A view that shows its value as a text needs no digit layout, so the digit rules, the number
    // format and the unit go unchecked for it.
    if ((view.flags & Flag::textByValue) == 0) {
        if (const Result digits = checkDigits(view); digits != kDone) return digits;
    }
    if (texts == nullptr) return kDone;
    if (!isTextOrNone(texts[0]) || !isTextOrNone(texts[1])) return Code::badTextNumber;
    for (std::size_t index = 3; index < kViewTexts; ++index) {
        if (!isTextOrNone(texts[index])) return Code::badViewText;
    }
    return kDone;
}

Result appendCharacter(TextBuffer& buffer, char character) {
    // A full buffer is left as it was. The capacity counts characters only, with no place kept for
    // a terminator.
    if (buffer.length >= buffer.capacity) return Code::bufferFull;
    buffer.text[buffer.length++] = character;
    return kDone;
}

Result appendCharacters(TextBuffer& buffer, std::string_view characters) {
    for (const char character : characters) {
        // When the room runs out midway, the characters already added stay in the buffer and count
        // in its length.
        if (const Result appended = appendCharacter(buffer, character); appended != kDone) return appended;
    }
    return kDone;
}

Result appendIncludeCode(TextBuffer& buffer, std::int32_t text) {
    const std::string code = "%{T" + std::to_string(text) + "}";
    // The whole code is measured before a character is written, so it never appears cut off. Text
    // 57 gives "%{T57}", six characters: with 95 of 100 places used, 101 exceeds the capacity and
    // nothing is added.
    if (buffer.text == nullptr || buffer.capacity < kIncludeCodeRoom ||
        buffer.length + code.size() > buffer.capacity) {
        return Code::textDoesNotFit;
    }
    return appendCharacters(buffer, code);
}

Result appendSpecial(TextBuffer& buffer, const NumericViewRecord& view, std::size_t index) {
    if (index >= kSpecialTexts) return Code::badTextNumber;
    const char loaded = formatStateOf(view).special[index];
    // A loaded character is written directly. Zero leads to the text number, which is written as
    // an include code, or to nothing when the format has no such text.
    if (loaded != 0) return appendCharacter(buffer, loaded);
    const std::int16_t text = formatOf(view).specialTexts[index];
    return text == kNoText ? kDone : appendIncludeCode(buffer, text);
}

Result appendScreenText(TextBuffer& buffer, std::int16_t text) {
    // Copies straight into the free end of the buffer. The length must not exceed the capacity, or
    // the negative difference would become an enormous span size.
    const ScreenTextCopy copy = copyScreenText(text, std::span(buffer.text + buffer.length, buffer.capacity - buffer.length));
    // Added before the result is examined, so the characters copied from a text that did not fit
    // still count as used.
    buffer.length = static_cast<std::uint8_t>(buffer.length + copy.length);
    if (isFailure(copy.result)) return copy.result;
    return copy.whole ? kDone : Result{Code::bufferFull};
}

}  // namespace views

using namespace kernel;
using namespace views;

// The thirteenth slot, GetInfo, lies behind the highest method.
const ModuleDescriptor numviewDescriptor{11, kModuleKind, kAllMethodsLocked, numviewSlots.data()};

// Like the other entry points below, it hands the result to `report` with the operation's name and
// both call parameters, and returns what `report` answers.
Result numview_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result numview_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result numview_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}

Result numview_loadString(Instance instance, Argument argument) {
    return report(loadString(instance, argument), kLoadStringName, instance, argument);
}

Result numview_getView(Instance instance, Argument argument) {
    return report(getView(instance, argument), kGetViewName, instance, argument);
}

Result numview_getInfo(Instance instance, Argument argument) {
    return report(getInfo(instance, argument), kGetInfoName, instance, argument);
}

// Reads no state, so an unused slot gives the same code whether or not the module is initialised.
Result numview_error(Instance instance, Argument argument) {
    return report(NumviewCode::noOperation, kErrorName, instance, argument);
}

}  // namespace input
