// Text: starting a reader on a text, entering and leaving included texts,
// and walking a reader to a character position.

#include "input/text/text.h"
#include "input/text/text_markup.h"
#include "input/text/text_state.h"

namespace input {
namespace text {
namespace {

using namespace kernel;

constexpr OperationName kStartStringName{kSource, "Text - StartString"};
constexpr OperationName kStartParentName{kSource, "Text - StartParent"};
constexpr OperationName kIncludeChildName{kSource, "Text - IncludeChild"};
constexpr OperationName kReturnToParentName{kSource, "Text - ReturnToParent"};
constexpr OperationName kLocateCharName{kSource, "Text - LocateChar"};

// Callers take any answer of IncludeChild but 0 and 1 as a failure.
bool isReaderFailure(Result result) { return result != kDone && result != kHandedBack; }

// Fills the look-ahead slots that hold 0, in order, from the read pointer;
// a zero read ends the string, and the slots after it stay 0.
void refill(TextReader& reader) {
    for (char& slot : reader.lookAhead) {
        if (slot != 0) continue;
        slot = *reader.readPointer++;
        if (slot == 0) return;
    }
}

void openString(TextReader& reader, const char* string) {
    reader.start = string;
    reader.readPointer = string;
    reader.lookAhead = {};
    refill(reader);
}

// Starts the reader on the numbered text that `instance` names, or on the
// caller's string for -6. A fresh start empties the include stack and
// enters an include code that opens the text.
Result startReader(Instance instance, Argument argument, bool fresh) {
    if (const Result failure = checkReaderCall(instance, argument); failure != kDone) return failure;
    TextReader& reader = recordAt<TextReader>(argument);
    const char* string = reader.start;
    reader.textNumber = kNone;
    if (instance != kNone) {
        const int text = absoluteText(instance);
        if (!isTextNumber(text)) return TextCode::textOutOfRange;
        if (!isInstalled(text)) return TextCode::notInstalled;
        state().currentText = static_cast<std::int16_t>(text);
        reader.textNumber = static_cast<std::int16_t>(text - state().languageBase);
        string = textString(text);
    }
    if (fresh) reader.includes = {};
    reader.depth = 0;
    openString(reader, string);
    reader.position = 0;
    if (fresh && readsInclude(reader) && isReaderFailure(text_includeChild(kWholeModule, argument))) {
        return TextCode::leadingIncludeFailed;
    }
    return kHandedBack;
}

// An include whose text is already being read, by the reader itself or by
// one of the texts that include it, would never end.
bool isOnIncludePath(const TextReader& reader, std::int16_t text) {
    if (reader.textNumber == text) return true;
    for (std::size_t level = 0; level < reader.depth; ++level) {
        if (reader.includes[level].textNumber == text) return true;
    }
    return false;
}

Result includeChild(Instance instance, Argument argument) {
    if (const Result failure = checkModuleCall(instance, argument); failure != kDone) return failure;
    state().currentText = kWholeModule;
    TextReader& reader = recordAt<TextReader>(argument);
    if (!readsInclude(reader)) return TextCode::badIncludeNumber;
    const IncludeCode include = readIncludeCode(reader.readPointer);
    if (!include.valid) return TextCode::badIncludeNumber;
    reader.readPointer = include.next;
    if (isOnIncludePath(reader, include.number)) return TextCode::includeLoop;
    if (reader.depth == kTextIncludeLevels) return TextCode::includeTooDeep;
    reader.includes[reader.depth++] = {reader.textNumber, reader.readPointer};
    if (const Result failure = checkIncludedText(include.number); failure != kDone) return failure;
    reader.textNumber = include.number;
    openString(reader, textString(include.number + state().languageBase));
    if (reader.lookAhead[0] == 0 && text_returnToParent(kWholeModule, argument) != kHandedBack) {
        return TextCode::emptyIncludeFailed;
    }
    if (readsInclude(reader) && isReaderFailure(text_includeChild(kWholeModule, argument))) {
        return TextCode::leadingIncludeFailed;
    }
    return kHandedBack;
}

// Leaves included texts for the texts that include them, refilling the
// window from each, until the window is full again or the top-level text
// has ended too; the window thus runs on without a gap.
Result returnToParent(Instance instance, Argument argument) {
    if (const Result failure = checkModuleCall(instance, argument); failure != kDone) return failure;
    state().currentText = kWholeModule;
    TextReader& reader = recordAt<TextReader>(argument);
    while (reader.depth > 0) {
        const TextInclude& parent = reader.includes[--reader.depth];
        reader.textNumber = parent.textNumber;
        reader.readPointer = parent.resume;
        refill(reader);
        if (reader.lookAhead[2] != 0) break;
    }
    return kHandedBack;
}

// Positions count every byte of the text with its includes expanded,
// markup included.
Result locateChar(Instance instance, Argument argument) {
    if (const Result failure = checkReaderCall(instance, argument); failure != kDone) return failure;
    TextReader& reader = recordAt<TextReader>(argument);
    const std::int16_t target = reader.position;
    if (target < 0) return TextCode::negativeTarget;
    if (text_startString(instance, argument) != kHandedBack) return TextCode::readerNotStarted;
    while (reader.position < target) {
        if (reader.lookAhead[0] == 0) return TextCode::targetBeyondEnd;
        if (const Result failure = stepTextReader(reader); failure != kHandedBack) return failure;
        ++reader.position;
    }
    return kHandedBack;
}

}  // namespace
}  // namespace text

using namespace kernel;

Result text_startString(Instance instance, Argument argument) {
    return report(text::startReader(instance, argument, true), text::kStartStringName, instance, argument);
}

Result text_startParent(Instance instance, Argument argument) {
    return report(text::startReader(instance, argument, false), text::kStartParentName, instance, argument);
}

Result text_includeChild(Instance instance, Argument argument) {
    return report(text::includeChild(instance, argument), text::kIncludeChildName, instance, argument);
}

Result text_returnToParent(Instance instance, Argument argument) {
    return report(text::returnToParent(instance, argument), text::kReturnToParentName, instance, argument);
}

Result text_locateChar(Instance instance, Argument argument) {
    return report(text::locateChar(instance, argument), text::kLocateCharName, instance, argument);
}

}  // namespace input
