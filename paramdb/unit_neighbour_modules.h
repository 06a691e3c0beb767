#pragma once
// How Unit and Protection reach the modules above them: the screen-parameter
// module Parameter (module 1), whose values they read and place, and the text
// reader of Text (module 12), from which Unit loads its display strings.
// Both are called through the method tables that those modules enter in the
// module registry at start-up; until a module is registered every call of it
// fails as a call of an unregistered module does.

#include <array>
#include <cstdint>
#include <span>

#include "kernel/framework_call.h"
#include "kernel/screen_parameter_reader.h"
#include "paramdb/parameter_module_number.h"

namespace paramdb {

inline constexpr std::uint8_t kParameterPlace = 23;
inline constexpr std::uint8_t kParameterGetValue = 26;

inline constexpr std::uint8_t kTextModule = 12;
inline constexpr std::uint8_t kTextStartString = 8;
inline constexpr std::uint8_t kTextIncludeChild = 11;
inline constexpr std::uint8_t kTextReturnToParent = 12;

// Argument of Parameter - Place: one element from the interface.
struct ParameterPlaceAccess {
    std::uint8_t valueType;
    std::int16_t unit;  // kernel::kNone: none
    std::uint8_t attribute;
    std::uint16_t element;
    const void* value;
    std::uint16_t valueLength;   // strings
    std::uint16_t storedLength;  // out
};

kernel::Result parameterGetValue(std::int16_t screenParameter, kernel::ParameterReadAccess& access);
kernel::Result parameterPlace(std::int16_t screenParameter, ParameterPlaceAccess& access);

inline constexpr std::size_t kTextIncludeLevels = 5;

struct TextInclude {
    std::int16_t textNumber;  // of the including text
    const char* resume;       // where reading continues after the include code
};

// The reading state of one marked-up screen text, owned by its reader.
struct TextReader {
    std::array<char, 3> lookAhead;  // the current character and the next two; 0 past the end
    std::int16_t position;          // characters advanced since the start
    std::int16_t textNumber;        // kernel::kNone: a caller's string
    const char* start;              // of the string being read
    const char* readPointer;        // the byte after the third look-ahead character
    std::uint8_t depth;             // include depth, 0 in the top-level text
    std::array<TextInclude, kTextIncludeLevels> includes;
};

// Reads screen text `textNumber` with its included texts expanded into
// `destination`, at most destination.size() - 1 characters and a zero.
// Answers false when the text reader failed before the end.
bool readScreenText(std::int16_t textNumber, std::span<char> destination);

}  // namespace paramdb
