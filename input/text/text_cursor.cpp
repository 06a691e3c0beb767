// Text: the cursor inside a text. PrepareCursor places it on one character,
// or on a whole number or brace code; CheckCursor, called by text output at
// every character step of its reader, tells whether the step is before, on
// or past the cursor.

#include <algorithm>

#include "input/text/text.h"
#include "input/text/text_state.h"

namespace input {
namespace text {
namespace {

using namespace kernel;

constexpr OperationName kPrepareCursorName{kSource, "Text - PrepareCursor"};
constexpr OperationName kCheckCursorName{kSource, "Text - CheckCursor"};

// Cursor addresses run as far ahead of the character as a reader's read
// pointer does.
constexpr std::uintptr_t kReadAhead = 3;

std::uintptr_t addressOf(const char* at) { return reinterpret_cast<std::uintptr_t>(at); }

bool coversCode(const char* at) { return at[0] == '%' && ((at[1] == '[' && at[2] == 'N') || at[1] == '{'); }

// The closing bracket or brace of the code at `at`, or the end of the string.
const char* closingOf(const char* at) {
    const char* closing = at;
    while (*closing != 0 && *closing != ']' && *closing != '}') ++closing;
    return closing;
}

Result prepareCursor(Instance instance, Argument argument) {
    if (const Result failure = checkModuleCall(instance, argument); failure != kDone) return failure;
    TextCursorRequest& request = recordAt<TextCursorRequest>(argument);
    TextCursor& cursor = request.cursor;
    const char* at = request.reader.start + request.offset;
    cursor.state = kCursorAhead;
    cursor.endCounter = 0;
    cursor.begin = addressOf(at) + kReadAhead;
    if (coversCode(at)) {
        cursor.kind = kCursorOnCode;
        cursor.end = addressOf(closingOf(at)) + 1 + kReadAhead;
    } else {
        cursor.kind = kCursorOnCharacter;
        cursor.end = cursor.begin + 1;
    }
    return kDone;
}

// Where the reader stands in the top-level text. Once the read pointer has
// stopped at the end of that text, the end counter continues it; inside an
// included text the position is that of the outermost include code, so the
// cursor refers to the top-level text, and the end of an included text does
// not count as the end.
std::uintptr_t readerPosition(const TextReader& reader, TextCursor& cursor) {
    if (reader.depth > 0) return addressOf(reader.includes[0].resume) + cursor.endCounter;
    if (reader.lookAhead[1] == 0) {
        const std::uint16_t atEnd = reader.lookAhead[0] == 0 ? 2 : 1;
        cursor.endCounter = std::max(cursor.endCounter, atEnd);
    }
    return addressOf(reader.readPointer) + cursor.endCounter;
}

void stepCursor(TextCursor& cursor, std::uintptr_t position) {
    switch (cursor.state) {
        case kCursorAhead:
            if (position >= cursor.begin) cursor.state = kCursorFirstCharacter;
            break;
        case kCursorFirstCharacter:
        case kCursorInside:
            cursor.state = position >= cursor.end ? kCursorPassed : kCursorInside;
            break;
        case kCursorPassed:
            cursor.state = kCursorDone;
            break;
        default:
            break;
    }
}

Result checkCursor(Instance instance, Argument argument) {
    if (const Result failure = checkModuleCall(instance, argument); failure != kDone) return failure;
    state().currentText = kWholeModule;
    TextCursorRequest& request = recordAt<TextCursorRequest>(argument);
    stepCursor(request.cursor, readerPosition(request.reader, request.cursor));
    return kHandedBack;
}

}  // namespace
}  // namespace text

kernel::Result text_prepareCursor(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(text::prepareCursor(instance, argument), text::kPrepareCursorName, instance, argument);
}

kernel::Result text_checkCursor(kernel::Instance instance, kernel::Argument argument) {
    return kernel::report(text::checkCursor(instance, argument), text::kCheckCursorName, instance, argument);
}

}  // namespace input
