#pragma once
// The reading state of one marked-up screen text and the rule by which every
// reader walks it. A reader belongs to its caller; the Text module (12)
// starts it on a text and moves it into and out of included texts, so that
// the caller sees the text with its includes expanded. Callers reach Text
// through the module registry, so this header needs no library of its own.

#include <array>
#include <cstdint>
#include <string_view>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace input {

inline constexpr std::uint8_t kTextModule = 12;
inline constexpr std::uint8_t kTextStartString = 8;
inline constexpr std::uint8_t kTextIncludeChild = 11;
inline constexpr std::uint8_t kTextReturnToParent = 12;

inline constexpr std::size_t kTextIncludeLevels = 5;

struct TextInclude {
    std::int16_t textNumber;  // of the including text
    const char* resume;       // where reading continues after the include code
};

struct TextReader {
    std::array<char, 3> lookAhead;  // the current character and the next two; 0 past the end
    std::int16_t position;          // characters advanced since the start
    std::int16_t textNumber;        // kernel::kNone: a caller's string
    const char* start;              // of the string being read
    // The byte after the third look-ahead character. It passes the
    // terminating zero too when that is read, so that it stays three bytes
    // ahead of the current character to the end of the text.
    const char* readPointer;
    std::uint8_t depth;             // include depth, 0 in the top-level text
    std::array<TextInclude, kTextIncludeLevels> includes;
};

// Calls one of Text's reader methods through the registry.
inline kernel::Result callTextReader(std::uint8_t method, kernel::Instance instance, TextReader& reader) {
    return kernel::callRegistered({kTextModule, method}, instance, kernel::argumentOf(&reader));
}

// The window reads the start of an include code.
inline bool readsInclude(const TextReader& reader) {
    return std::string_view(reader.lookAhead.data(), reader.lookAhead.size()) == "%{T";
}

// Moves the reader on by one character: the second look-ahead character
// becomes the current one; at the end of an included text reading returns
// to the including one, and an include code is entered as soon as the
// window shows it. Answers 1, or the code with which Text failed.
inline kernel::Result stepTextReader(TextReader& reader) {
    reader.lookAhead[0] = reader.lookAhead[1];
    if (reader.lookAhead[0] == 0) {
        const kernel::Result returned = callTextReader(kTextReturnToParent, kernel::kWholeModule, reader);
        if (returned != kernel::kHandedBack) {
            return returned;
        }
    } else {
        reader.lookAhead[1] = reader.lookAhead[2];
        if (reader.lookAhead[2] != 0) {
            reader.lookAhead[2] = *reader.readPointer++;
        }
    }
    if (readsInclude(reader)) {
        const kernel::Result entered = callTextReader(kTextIncludeChild, kernel::kWholeModule, reader);
        return entered == kernel::kDone ? kernel::kHandedBack : entered;
    }
    return kernel::kHandedBack;
}

// stepTextReader for callers that need no code: answers false when Text
// failed.
inline bool advanceTextReader(TextReader& reader) { return stepTextReader(reader) == kernel::kHandedBack; }

}  // namespace input
