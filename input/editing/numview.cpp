/*
 * Checks two built-in number formats, keeps an installed mark for each numeric view, and loads the
 * characters the formats need from the screen texts. Init has to succeed first: it validates the
 * constant tables, clears the shared state and sets the mark that Install and LoadString test.
 * LoadString then walks both formats and fills one character record for each, which the read-out
 * function hands on by reference. The public entries only wrap the internal functions and pass
 * their results through the reporting call with the operation's name.
 */
#include "input/editing/numview.h"

#include <algorithm>

#include "input/text/screen_text_copy.h"

namespace input {
namespace {

using namespace kernel;
namespace Code = NumviewCode;

constexpr const char* kSource = "NUMVIEW.C";
constexpr OperationName kInitName{kSource, "Numview - Init"};
constexpr OperationName kInstallName{kSource, "Numview - Install"};
constexpr OperationName kLoadStringName{kSource, "Numview - LoadString"};
constexpr OperationName kErrorName{kSource, "Numview - Error"};

constexpr std::int16_t kInitialised = -1;
constexpr std::int16_t kInstalled = -1;
constexpr std::uint8_t kMostExponentDigitsAllowed = 253;

// Both formats count in tens with the digits of text 0; format 1 fills
// leading positions with zeros (text 10), format 0 with blanks (text 9).
constexpr std::array<NumberFormat, kNumberFormats> kFormats{{
    {10, 0, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {10, 0, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10, 10}},
}};

// What is shown instead of a number whose value carries a special status;
// the lists differ only at index 3.
constexpr std::array<std::array<std::int16_t, kSpecialTexts>, kSpecialTextLists> kSpecialTextLists{{
    {11, 12, 13, 14, 16, 17, 18, 19, 20, 21},
    {11, 12, 13, 15, 16, 17, 18, 19, 20, 21},
    {11, 12, 13, 540, 16, 17, 18, 19, 20, 21},
}};

struct NumviewState {
    std::int16_t initialised;
    std::int16_t currentView;
    std::array<std::int16_t, kNumericViews> installed;
    std::array<LoadedCharacters, kNumberFormats> characters;
};

NumviewState numview{};

bool isTextOrNone(std::int16_t text) { return text >= 0 || text == kNone; }

// The digit text is compulsory, so it must be a real text number, while a special text may also be
// kNone. The upper limit on the base keeps loadDigits inside its array of ten characters.
Result checkFormat(const NumberFormat& format) {
    if (format.base < 2 || format.base > kMostDigits) return Code::badFormat;
    if (format.mostExponentDigits > kMostExponentDigitsAllowed) return Code::tooManyExponentDigits;
    if (format.digitText < 0) return Code::badTextNumber;
    if (!std::all_of(format.specialTexts.begin(), format.specialTexts.end(), isTextOrNone)) {
        return Code::badTextNumber;
    }
    return kDone;
}

Result checkTables() {
    for (const NumberFormat& format : kFormats) {
        if (const Result checked = checkFormat(format); checked != kDone) return checked;
    }
    // Unlike the specials of a format, these lists may not contain kNone: each entry has to name a
    // text.
    for (const auto& list : kSpecialTextLists) {
        if (!std::all_of(list.begin(), list.end(), [](std::int16_t text) { return text >= 0; })) {
            return Code::badTextNumber;
        }
    }
    return kDone;
}

Result init(Instance instance, Argument argument) {
    // The mark is taken away before the checks, so an Init that fails leaves Install and
    // LoadString refusing with 4304 even if an earlier Init had succeeded.
    numview.initialised = 0;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument != kNoArgument) return Code::argumentNotNone;
    if (const Result checked = checkTables(); checked != kDone) return checked;
    numview = NumviewState{};
    // Until Install names another view, the current instance means the whole module, so Install
    // with -1 straight after Init marks all views.
    numview.currentView = kWholeModule;
    numview.initialised = kInitialised;
    return kDone;
}

Result installView(Instance view) {
    // Views from 90 up answer done without a mark. The caller has already refused negative
    // numbers, so the index below stays in range.
    if (view >= static_cast<Instance>(kNumericViews)) return kDone;
    std::int16_t& installed = numview.installed[static_cast<std::size_t>(view)];
    if (installed == kInstalled) return Code::alreadyInstalled;
    installed = kInstalled;
    return kDone;
}

Result install(Instance instance, Argument argument) {
    if (numview.initialised != kInitialised) return Code::notInitialised;
    if (argument != kNoArgument) return Code::argumentNotNone;
    if (instance != kCurrentInstance) numview.currentView = instance;
    const Instance view = numview.currentView;
    if (view == kWholeModule) {
        // Views already marked are simply marked again here, without 4306. Installing a single
        // view afterwards, say view 5, does answer 4306.
        numview.installed.fill(kInstalled);
        return kDone;
    }
    return view < 0 ? Result{Code::instanceRefused} : installView(view);
}

// The digit text must give exactly `base` characters.
Result loadDigits(const NumberFormat& format, LoadedCharacters& characters) {
    const ScreenTextCopy copy = copyScreenText(format.digitText, std::span(characters.digits).first(format.base));
    if (isFailure(copy.result)) return copy.result;
    return copy.whole && copy.length == format.base ? kDone : Result{Code::badFormat};
}

// A special text of one character gives that character, any other text 0.
Result loadSpecial(std::int16_t text, char& special) {
    // Cleared first, so that an absent, longer or failing text leaves 0 and no character from an
    // earlier load.
    special = 0;
    if (text == kNone) return kDone;
    std::array<char, 1> character{};
    const ScreenTextCopy copy = copyScreenText(text, character);
    if (isFailure(copy.result)) return copy.result;
    if (copy.whole && copy.length == 1) special = character[0];
    return kDone;
}

Result loadFormat(const NumberFormat& format, LoadedCharacters& characters) {
    if (const Result digits = loadDigits(format, characters); digits != kDone) return digits;
    for (std::size_t index = 0; index < kSpecialTexts; ++index) {
        if (const Result special = loadSpecial(format.specialTexts[index], characters.special[index]);
            special != kDone) {
            return special;
        }
    }
    // Set only once the digits and all ten specials are in; a failure on the way returns before
    // this line.
    characters.loaded = true;
    return kDone;
}

Result loadString(Instance instance, Argument argument) {
    if (numview.initialised != kInitialised) return Code::notInitialised;
    if (instance != kWholeModule) return Code::instanceNotWhole;
    if (argument != kNoArgument) return Code::argumentNotNone;
    for (std::size_t format = 0; format < kNumberFormats; ++format) {
        if (const Result loaded = loadFormat(kFormats[format], numview.characters[format]); loaded != kDone) {
            return loaded;
        }
    }
    return kDone;
}

constexpr auto numviewSlots = methodSlots<12>(numview_error, {
    {0, numview_init},
    {1, numview_install},
    {11, numview_loadString},
});

}  // namespace

const ModuleDescriptor numviewDescriptor = describeModule(kModuleKind, kAllMethodsLocked, numviewSlots);

Result numview_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result numview_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result numview_loadString(Instance instance, Argument argument) {
    return report(loadString(instance, argument), kLoadStringName, instance, argument);
}

Result numview_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

// The index is not checked and must be below kNumberFormats. The reference points into the module
// state, so a later Init or LoadString changes what it shows.
const LoadedCharacters& numview_loadedCharacters(std::size_t format) { return numview.characters[format]; }

}  // namespace input
