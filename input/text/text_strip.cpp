// Text: the plain characters of a marked-up string, without its codes, as a
// one-line string (StripString, GetStrippedParent).

#include "input/text/text.h"
#include "input/text/text_bounded_string.h"
#include "input/text/text_markup.h"
#include "input/text/text_state.h"

namespace input {
namespace text {
namespace {

using namespace kernel;

constexpr OperationName kStripStringName{kSource, "Text - StripString"};
constexpr OperationName kGetStrippedParentName{kSource, "Text - GetStrippedParent"};

struct Stripping {
    BoundedString output;
    bool expandsIncludes;  // else an include code may not be stripped
    // No blank for the next line end or view code: at the start of the
    // output, after such a blank and after a blank suppressor.
    bool blankSuppressed;
    std::size_t depth;  // of the included text being stripped
};

Result put(Stripping& job, char character) {
    if (!job.output.append(character)) return TextCode::stripOutputFull;
    job.blankSuppressed = false;
    return kDone;
}

// A line end or a view code separates words with one blank.
Result separate(Stripping& job) {
    if (job.blankSuppressed) return kDone;
    const Result result = put(job, ' ');
    job.blankSuppressed = true;
    return result;
}

Result stripText(const char* string, Stripping& job);

// An include is stripped in place, as deep as a reader may nest includes,
// so that a text that includes itself ends in an error too.
Result stripInclude(std::int16_t relative, Stripping& job) {
    if (const Result failure = checkIncludedText(relative); failure != kDone) return failure;
    if (job.depth == kTextIncludeLevels) return TextCode::includeTooDeep;
    ++job.depth;
    const Result result = stripText(textString(relative + state().languageBase), job);
    --job.depth;
    return result;
}

// Strips the code at `code`, the byte after a percent sign, and moves
// `next` behind it.
Result stripCode(const char* code, const char*& next, Stripping& job) {
    next = code + 1;
    switch (code[0]) {
        case '%':
            return put(job, '%');
        case 'n':
            return separate(job);
        case 'l':
        case 'r':
        case 'e':
            return kDone;
        case '-':
            job.blankSuppressed = true;
            return kDone;
        case '[':
            if (code[1] != 'V' && code[1] != 'N') return TextCode::notStrippable;
            next = skipCode(code + 2, ']');
            return code[1] == 'V' ? separate(job) : put(job, 'X');
        case '{': {
            if (code[1] != 'T' || !job.expandsIncludes) return TextCode::notStrippable;
            const IncludeCode include = readIncludeCode(code + 2);
            if (!include.valid) return TextCode::badIncludeNumber;
            next = include.next;
            return stripInclude(include.number, job);
        }
        default:
            return TextCode::notStrippable;
    }
}

Result stripText(const char* string, Stripping& job) {
    const char* at = string;
    while (*at != 0) {
        const Result result = *at == '%' ? stripCode(at + 1, at, job) : put(job, *at++);
        if (result != kDone) return result;
    }
    return kDone;
}

Result strip(const char* string, Stripping& job, std::int16_t& length) {
    const Result result = stripText(string, job);
    length = static_cast<std::int16_t>(job.output.finish());
    return result == kDone ? kHandedBack : result;
}

Result stripString(Instance instance, Argument argument) {
    if (const Result failure = checkModuleCall(instance, argument); failure != kDone) return failure;
    TextStripRequest& request = recordAt<TextStripRequest>(argument);
    Stripping job{{request.destination, request.capacity}, true, true, 0};
    return strip(request.source, job, request.length);
}

// A numbered text is stripped as it stands; what does not fit is cut off.
Result getStrippedParent(Instance instance, Argument argument) {
    if (!isReady()) return TextCode::notInitialised;
    if (instance < 0 || instance >= kTextCount) return TextCode::parentOutOfRange;
    if (argument == kNoArgument) return TextCode::noArgument;
    const int text = absoluteText(instance);
    if (!isTextNumber(text)) return TextCode::textOutOfRange;
    if (!isInstalled(text)) return TextCode::notInstalled;
    state().currentText = static_cast<std::int16_t>(text);
    StrippedParentRequest& request = recordAt<StrippedParentRequest>(argument);
    Stripping job{{request.destination, request.capacity}, false, true, 0};
    const Result result = strip(textString(text), job, request.length);
    return result == TextCode::stripOutputFull ? kHandedBack : result;
}

}  // namespace
}  // namespace text

kernel::Result text_stripString(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(text::stripString(instance, argument), text::kStripStringName, instance, argument);
}

kernel::Result text_getStrippedParent(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(text::getStrippedParent(instance, argument), text::kGetStrippedParentName, instance,
                          argument);
}

}  // namespace input
