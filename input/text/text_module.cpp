// Text: the module's state, Init, Install and Remove of texts, the language
// switch, the method table, and the checks that the methods share.

#include <cstring>

#include "data/screens/views/screen_texts.h"
#include "input/text/text.h"
#include "input/text/text_state.h"

namespace input {
namespace text {
namespace {

using namespace kernel;

constexpr OperationName kInitName{kSource, "Text - Init"};
constexpr OperationName kInstallName{kSource, "Text - Install"};
constexpr OperationName kRemoveName{kSource, "Text - Remove"};
constexpr OperationName kSwitchLanguageName{kSource, "Text - SwitchLanguage"};
constexpr OperationName kErrorName{kSource, "Text - Error"};

// The text that closes a language of a table that holds several.
constexpr const char* kEndOfLanguage = "END_OF_LANGUAGE";

// The shared checks refuse calls until Init has run, since initialised starts at 0. The table
// pointer is set here and by useTextTable; Init leaves it alone.
TextModuleState module{0, kWholeModule, 0, {}, &romdata::kScreenTexts};

Result checkInstallCall(Argument argument) {
    if (!isReady()) return TextCode::notInitialised;
    return argument != kNoArgument ? TextCode::argumentGiven : kDone;
}

// Marks all texts, or the one text named, installed (`installed` true) or
// not installed; `wrongState` is the code for a single text that already
// stands so.
Result markTexts(Instance instance, Argument argument, bool installed, Result wrongState) {
    if (const Result failure = checkInstallCall(argument); failure != kDone) return failure;
    const std::int8_t mark = installed ? kInstalled : 0;
    // The whole module is marked without looking at the earlier marks, so repeating such a call
    // succeeds, and currentText keeps its value.
    if (instance == kWholeModule) {
        module.installed.fill(mark);
        return kDone;
    }
    // Instance -1 means the text addressed last. When there is none, currentText is -2, which the
    // range test refuses. That test must come before isInstalled, which indexes the array
    // unchecked.
    const int text = absoluteText(instance);
    if (!isTextNumber(text)) return TextCode::textOutOfRange;
    if (isInstalled(text) == installed) return wrongState;
    // A text just removed becomes the current one too, so starting a reader on instance -1
    // afterwards finds it not installed.
    module.currentText = static_cast<std::int16_t>(text);
    module.installed[static_cast<std::size_t>(text)] = mark;
    return kDone;
}

// A language is taken when its texts lie in the table, its first and last
// texts are installed, and its last text marks the end of a language.
bool isLanguage(int base) {
    // Both ends must pass the range test before isInstalled and textString index with them, so the
    // order of the terms matters. Base 0 gives last = kTextCount - 1 and passes that test; base
    // kTextCount is already outside it. Texts between the two ends are not looked at.
    const int last = base + kTextCount - 1;
    return isTextNumber(base) && isTextNumber(last) && isInstalled(base) && isInstalled(last) &&
           std::strcmp(textString(last), kEndOfLanguage) == 0;
}

Result switchLanguage(Instance instance, Argument argument) {
    if (const Result failure = checkModuleCall(instance, argument); failure != kDone) return failure;
    // The current text is forgotten even when the language is then refused; in that case the old
    // base stays in force.
    module.currentText = kWholeModule;
    const int language = recordAt<const std::int16_t>(argument);
    const int base = language * kTextCount;
    if (language < 0 || !isLanguage(base)) return TextCode::languageRefused;
    module.languageBase = static_cast<std::int16_t>(base);
    return kDone;
}

constexpr auto textSlots = methodSlots<18>(text_error, {
    {TextMethod::init, text_init},
    {TextMethod::install, text_install},
    {TextMethod::remove, text_remove},
    {TextMethod::switchLanguage, text_switchLanguage},
    {TextMethod::locateChar, text_locateChar},
    {TextMethod::startString, text_startString},
    {TextMethod::startParent, text_startParent},
    {TextMethod::copyString, text_copyString},
    {TextMethod::includeChild, text_includeChild},
    {TextMethod::returnToParent, text_returnToParent},
    {TextMethod::prepareCursor, text_prepareCursor},
    {TextMethod::checkCursor, text_checkCursor},
    {TextMethod::getStrippedParent, text_getStrippedParent},
    {TextMethod::stripString, text_stripString},
    {TextMethod::checkString, text_checkString},
});

}  // namespace

TextModuleState& state() { return module; }

Result checkIncludedText(std::int16_t relative) {
    // The sum is formed as int, so it cannot wrap at 16 bits before the range test. Unlike an
    // instance, -1 has no special meaning here: with base 0 it stays -1 and is out of range.
    const int text = relative + module.languageBase;
    if (!isTextNumber(text)) return TextCode::textOutOfRange;
    return isInstalled(text) ? kDone : TextCode::includedNotInstalled;
}

// The first failing test decides the answer: before Init, even a call with a wrong instance and no
// argument answers notInitialised.
Result checkModuleCall(Instance instance, Argument argument) {
    if (!isReady()) return TextCode::notInitialised;
    if (instance != kWholeModule) return TextCode::instanceNotWhole;
    return argument == kNoArgument ? TextCode::noArgument : kDone;
}

// Only instance -2 is refused here; -1 and -6 pass, and the calling methods resolve or refuse
// them.
Result checkReaderCall(Instance instance, Argument argument) {
    if (!isReady()) return TextCode::notInitialised;
    if (instance == kWholeModule) return TextCode::instanceWhole;
    return argument == kNoArgument ? TextCode::noArgument : kDone;
}

}  // namespace text

using namespace kernel;

const ModuleDescriptor textDescriptor = describeModule(kModuleKind, kAllMethodsLocked, text::textSlots);

// Keeps only the address, so the table must live as long as it is in use. Install marks, language
// base and current text stay as they were and then apply to the new table.
void useTextTable(const TextTable& table) { text::state().table = &table; }

Result text_init(Instance instance, Argument argument) {
    text::TextModuleState& module = text::state();
    // Readiness is withdrawn before the call is checked, so a refused Init leaves the module
    // uninitialised even if it was ready before. It is granted again only after the other state is
    // reset. All install marks are then 0, so Install must follow before a numbered text can be
    // read.
    module.initialised = 0;
    if (instance != kWholeModule) return report(TextCode::instanceNotWhole, text::kInitName, instance, argument);
    if (argument != kNoArgument) return report(TextCode::argumentGiven, text::kInitName, instance, argument);
    module.languageBase = 0;
    module.currentText = kWholeModule;
    module.installed.fill(0);
    module.initialised = text::kReady;
    return kDone;
}

Result text_install(Instance instance, Argument argument) {
    return report(text::markTexts(instance, argument, true, TextCode::alreadyInstalled), text::kInstallName,
                  instance, argument);
}

Result text_remove(Instance instance, Argument argument) {
    return report(text::markTexts(instance, argument, false, TextCode::removeNotInstalled), text::kRemoveName,
                  instance, argument);
}

Result text_switchLanguage(Instance instance, Argument argument) {
    return report(text::switchLanguage(instance, argument), text::kSwitchLanguageName, instance, argument);
}

// Does no work: whatever instance or argument it is given, the call is reported as noOperation.
Result text_error(Instance instance, Argument argument) {
    return report(TextCode::noOperation, text::kErrorName, instance, argument);
}

}  // namespace input
