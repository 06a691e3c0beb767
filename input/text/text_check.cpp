// Text: checking a marked-up string against the code kinds that its user
// allows. View and number codes are checked by their own parsers, Textview
// (module 9) and Numview (module 33), reached through the module registry;
// while either is not registered, a string with such a code fails the check.

#include <array>

#include "input/text/text.h"
#include "input/text/text_markup.h"
#include "input/text/text_state.h"
#include "input/views/view_parse_requests.h"

namespace input {
namespace text {
namespace {

using namespace kernel;

constexpr OperationName kCheckStringName{kSource, "Text - checkString"};

// The scratch output into which Numview parses a number code.
constexpr std::size_t kNumberScratchCharacters = 240;

// A reader on a caller's string: the parameters of a code, after its letter.
bool startOnParameters(TextReader& reader, const char* parameters) {
    reader.start = parameters;
    return text_startParent(kNone, argumentOf(&reader)) == kHandedBack;
}

bool isViewCodeValid(const char* parameters, Instance view) {
    TextReader reader{};
    if (!startOnParameters(reader, parameters)) return false;
    TextViewRecord scratchView{};
    TabRecord scratchTabs{};
    TextPosition position{0, 0};
    TextViewParseRequest request{&reader, &scratchView, &scratchTabs, 0, &position, 0};
    return callRegistered(kTextviewParseView, view, argumentOf(&request)) == kHandedBack;
}

bool isNumberCodeValid(const char* parameters) {
    TextReader reader{};
    if (!startOnParameters(reader, parameters)) return false;
    std::array<char, kNumberScratchCharacters> scratch{};
    ParseViewRequest request{&reader, scratch.data(), 0, static_cast<std::uint8_t>(scratch.size())};
    return callRegistered(kNumviewParseView, kSpecialInstance, argumentOf(&request)) == kHandedBack;
}

bool allows(const TextCheckRequest& request, std::uint16_t codes) { return (request.allowedCodes & codes) != 0; }

// An instance is given exactly when its code kind is allowed.
bool agrees(const TextCheckRequest& request, std::uint16_t codes, Instance instance) {
    return allows(request, codes) ? instance >= 0 : instance == kNone;
}

bool isTextValid(const char* string, const TextCheckRequest& request, std::size_t depth);

// An included text is checked as deep as a reader may nest includes, so that
// a text that includes itself fails the check too.
bool isIncludeValid(const char* afterT, const TextCheckRequest& request, std::size_t depth) {
    const IncludeCode include = readIncludeCode(afterT);
    return include.valid && checkIncludedText(include.number) == kDone && depth < kTextIncludeLevels &&
           isTextValid(textString(include.number + state().languageBase), request, depth + 1);
}

// Checks the code at `code`, the byte after a percent sign, and moves `next`
// behind it.
bool isCodeValid(const char* code, const char*& next, const TextCheckRequest& request, std::size_t depth) {
    if (isOneLetterCode(code[0])) {
        next = code + 1;
        return allows(request, kAllowOneLetterCodes);
    }
    if (code[0] == '[' && code[1] == 'V') {
        next = skipCode(code + 2, ']');
        return allows(request, kAllowViewCodes) && isViewCodeValid(code + 2, request.viewInstance);
    }
    if (code[0] == '[' && code[1] == 'N') {
        next = skipCode(code + 2, ']');
        return allows(request, kAllowNumberCodes) && isNumberCodeValid(code + 2);
    }
    if (code[0] == '{' && code[1] == 'T') {
        next = skipCode(code + 2, '}');
        return allows(request, kAllowIncludeCodes) && isIncludeValid(code + 2, request, depth);
    }
    return false;
}

bool isTextValid(const char* string, const TextCheckRequest& request, std::size_t depth) {
    const char* at = string;
    while (*at != 0) {
        if (*at++ == '%' && !isCodeValid(at, at, request, depth)) return false;
    }
    return true;
}

Result checkString(Instance instance, Argument argument) {
    if (const Result failure = checkModuleCall(instance, argument); failure != kDone) return failure;
    const TextCheckRequest& request = recordAt<const TextCheckRequest>(argument);
    if (!agrees(request, kAllowViewCodes, request.viewInstance) ||
        !agrees(request, kAllowNumberCodes, request.numberInstance)) {
        return TextCode::checkFlagsDisagree;
    }
    return isTextValid(request.string, request, 0) ? kDone : TextCode::checkFailed;
}

}  // namespace
}  // namespace text

kernel::Result text_checkString(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(text::checkString(instance, argument), text::kCheckStringName, instance, argument);
}

}  // namespace input
