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

#include "kernel/core/framework_call.h"
#include "input/text/text_reader.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/screen_parameters/parameter_module_number.h"

namespace paramdb {

inline constexpr std::uint8_t kParameterPlace = 23;
inline constexpr std::uint8_t kParameterGetValue = 26;

using input::kTextModule;
using input::TextReader;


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

// Reads screen text `textNumber` with its included texts expanded into
// `destination`, at most destination.size() - 1 characters and a zero.
// Answers false when the text reader failed before the end.
bool readScreenText(std::int16_t textNumber, std::span<char> destination);

}  // namespace paramdb
