#pragma once
// Text (module 12): the screen texts of the front panel and their inline
// markup. Text keeps which texts are installed and the language base, starts
// text readers on a text and moves them into and out of included texts,
// finds a character position, copies, strips and checks marked-up strings,
// and follows a cursor over a text while text output draws it. It draws
// nothing itself.
//
// Markup: "%%" a percent sign; "%n" a new line; "%l", "%r", "%e" layout
// codes; "%c", "%f" codes of text output alone; "%-" no blank from the next
// new line or view code when stripping; "%[V...]" a view code (Textview,
// module 9); "%[N...]" a number code (Numview, module 33); "%{Tn}" the text
// n, relative to the language base, included in its place.
//
// Text numbers as instances: 0 and above relative to the language base, -1
// the text addressed last, -2 all texts or the module, -6 a string of the
// caller's own that the caller has set as the reader's start.

#include <cstdint>

#include "input/text/text_reader.h"
#include "input/text/text_table.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace input {

namespace TextMethod {
enum : std::uint8_t {
    init = 0,
    install = 1,
    remove = 2,
    switchLanguage = 6,
    locateChar = 7,
    startString = kTextStartString,
    startParent = 9,
    copyString = 10,
    includeChild = kTextIncludeChild,
    returnToParent = kTextReturnToParent,
    prepareCursor = 13,
    checkCursor = 14,
    getStrippedParent = 15,
    stripString = 16,
    checkString = 17,
};
}

namespace TextCode {
inline constexpr kernel::Result notInitialised = 2200;
inline constexpr kernel::Result textOutOfRange = 2202;
inline constexpr kernel::Result instanceNotWhole = 2204;
inline constexpr kernel::Result instanceWhole = 2205;
inline constexpr kernel::Result alreadyInstalled = 2206;
inline constexpr kernel::Result notInstalled = 2209;
inline constexpr kernel::Result parentOutOfRange = 2210;
inline constexpr kernel::Result noOperation = 2214;
inline constexpr kernel::Result includeTooDeep = 2220;
inline constexpr kernel::Result includedNotInstalled = 2224;
inline constexpr kernel::Result argumentGiven = 2238;
inline constexpr kernel::Result removeNotInstalled = 2240;
inline constexpr kernel::Result noArgument = 2242;
inline constexpr kernel::Result readerNotStarted = 2244;
inline constexpr kernel::Result negativeTarget = 2246;
inline constexpr kernel::Result targetBeyondEnd = 2251;
inline constexpr kernel::Result includeLoop = 2252;
inline constexpr kernel::Result badIncludeNumber = 2258;
inline constexpr kernel::Result leadingIncludeFailed = 2260;
inline constexpr kernel::Result emptyIncludeFailed = 2262;
inline constexpr kernel::Result languageRefused = 2265;
inline constexpr kernel::Result copyOutputFull = 2268;
inline constexpr kernel::Result notStrippable = 2269;
inline constexpr kernel::Result stripOutputFull = 2270;
inline constexpr kernel::Result checkFailed = 2271;
inline constexpr kernel::Result checkFlagsDisagree = 2272;
}  // namespace TextCode

// Every destination holds `capacity` characters and a terminating zero,
// and every copying operation ends its output with the zero.

inline constexpr std::uint8_t kCopyExpanded = 0;  // include codes replaced by their texts
inline constexpr std::uint8_t kCopyVerbatim = 1;  // the text's own bytes

// Argument of CopyString.
struct TextCopyRequest {
    std::uint16_t capacity;
    char* destination;
    std::uint8_t mode;
    std::uint16_t length;  // out: characters copied
};

// Argument of GetStrippedParent.
struct StrippedParentRequest {
    char* destination;
    std::int16_t capacity;
    std::int16_t length;  // out
};

// Argument of StripString.
struct TextStripRequest {
    const char* source;
    char* destination;
    std::int16_t capacity;
    std::int16_t length;  // out
};

// The code kinds CheckString allows.
inline constexpr std::uint16_t kAllowViewCodes = 1;
inline constexpr std::uint16_t kAllowNumberCodes = 2;
inline constexpr std::uint16_t kAllowIncludeCodes = 4;
inline constexpr std::uint16_t kAllowOneLetterCodes = 8;  // %% %n %l %r %e %-

// Argument of CheckString. Each instance is 0 or more when its code kind is
// allowed and -6 when it is not.
struct TextCheckRequest {
    const char* string;
    std::uint16_t allowedCodes;
    std::int16_t viewInstance;    // the view that view codes start from
    std::int16_t numberInstance;  // for number codes
};

// A cursor inside a text. Begin and end are addresses in the top-level
// string, kept three bytes ahead as a reader's read pointer is, so that they
// compare with it directly.
struct TextCursor {
    std::uintptr_t begin;
    std::uintptr_t end;  // the first address past the cursor
    std::uint8_t kind;
    std::uint8_t state;
    std::uint16_t endCounter;  // continues the read pointer past the end of the text
};

inline constexpr std::uint8_t kCursorOnCharacter = 0;
inline constexpr std::uint8_t kCursorOnCode = 2;  // a number code or a brace code, covered whole

// Cursor states as text output draws the text.
inline constexpr std::uint8_t kCursorAhead = 0;
inline constexpr std::uint8_t kCursorFirstCharacter = 1;
inline constexpr std::uint8_t kCursorInside = 2;
inline constexpr std::uint8_t kCursorPassed = 3;
inline constexpr std::uint8_t kCursorDone = 4;

// Argument of PrepareCursor (offset: of the cursor from the reader's start)
// and of CheckCursor (offset not read).
struct TextCursorRequest {
    TextCursor cursor;
    TextReader reader;
    std::uint16_t offset;
};

kernel::Result text_init(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_remove(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_error(kernel::Instance instance, kernel::Argument argument);
// Argument: the address of the language (i16).
kernel::Result text_switchLanguage(kernel::Instance instance, kernel::Argument argument);
// Argument: a TextReader whose position is the target.
kernel::Result text_locateChar(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_startString(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_startParent(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_copyString(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_includeChild(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_returnToParent(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_prepareCursor(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_checkCursor(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_getStrippedParent(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_stripString(kernel::Instance instance, kernel::Argument argument);
kernel::Result text_checkString(kernel::Instance instance, kernel::Argument argument);

extern const kernel::ModuleDescriptor textDescriptor;

// Text reads the shipped screen texts unless given another table.
void useTextTable(const TextTable& table);

}  // namespace input
