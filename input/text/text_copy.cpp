// Text: copying a text into a caller's buffer, as stored or with its
// included texts expanded.

#include "input/text/text.h"
#include "input/text/text_bounded_string.h"
#include "input/text/text_state.h"

namespace input {
namespace text {
namespace {

using namespace kernel;

constexpr OperationName kCopyStringName{kSource, "Text - CopyString"};

// Copies the string's own bytes, include codes as they stand.
Result copyVerbatim(const char* string, BoundedString& output) {
    for (const char* at = string; *at != 0; ++at) {
        if (!output.append(*at)) return TextCode::copyOutputFull;
    }
    return kHandedBack;
}

// Copies what a reader walks: included texts in place of their codes,
// every other code unchanged.
Result copyExpanded(TextReader& reader, BoundedString& output) {
    while (reader.lookAhead[0] != 0) {
        if (!output.append(reader.lookAhead[0])) return TextCode::copyOutputFull;
        if (const Result failure = stepTextReader(reader); failure != kHandedBack) return failure;
    }
    return kHandedBack;
}

Result copyString(Instance instance, Argument argument) {
    if (const Result failure = checkReaderCall(instance, argument); failure != kDone) return failure;
    TextCopyRequest& request = recordAt<TextCopyRequest>(argument);
    request.length = 0;
    // The request names no string of the caller's own to start from.
    if (instance == kNone) return TextCode::readerNotStarted;
    const bool verbatim = request.mode == kCopyVerbatim;
    TextReader reader{};
    const Result started = verbatim ? text_startParent(instance, argumentOf(&reader))
                                    : text_startString(instance, argumentOf(&reader));
    if (started != kHandedBack) return TextCode::readerNotStarted;
    BoundedString output(request.destination, request.capacity);
    const Result result = verbatim ? copyVerbatim(reader.start, output) : copyExpanded(reader, output);
    request.length = static_cast<std::uint16_t>(output.finish());
    return result;
}

}  // namespace
}  // namespace text

kernel::Result text_copyString(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(text::copyString(instance, argument), text::kCopyStringName, instance, argument);
}

}  // namespace input
