#pragma once
// What Numview's operations share: the module's state, the check rules of
// a view, the resolution of instances, and appending to text buffers.

#include <array>
#include <cstdint>
#include <string_view>

#include "input/views/numview.h"

namespace input::views {

inline constexpr const char* kNumviewSource = "NUMVIEW.C";
inline constexpr std::int16_t kNoText = -6;
inline constexpr std::int16_t kNoUnit = -6;

// What Init computed and LoadString loaded for a number format.
struct FormatState {
    bool loaded;
    std::array<char, kMostDigits> digits;
    std::array<char, kSpecialTexts> special;  // 0 where the special text is no single character
    std::int32_t largestExponent;             // base^most exponent digits - 1
    double log2;                              // log_base(2)
    int significantDigits;                    // of a double in that base
};

struct NumericViewState {
    std::int16_t installed;  // -1 installed
    std::int16_t valueUnit;
    std::int16_t unitUsed;
};

struct NumviewState {
    std::int16_t initialised;  // -1 after Init
    std::int16_t currentView;
    std::array<NumericViewState, kNumericViews> views;
    std::array<FormatState, kNumberFormats> formats;
};

NumviewState& numview();
inline bool isNumviewInitialised() { return numview().initialised == -1; }

const NumberFormat& formatOf(const NumericViewRecord& view);
const FormatState& formatStateOf(const NumericViewRecord& view);
const NumericViewDefinition& definitionOf(std::size_t view);

// The instance a method works on: -1 the current view, an explicit one
// kept as the current view.
kernel::Instance resolveInstance(kernel::Instance instance);
// An installed view: 10907 outside 0..89, 4308 not installed.
kernel::Result checkInstalled(kernel::Instance view);

// The check rules of a view record, and of its texts when given.
kernel::Result checkView(const NumericViewRecord& view, const std::int16_t* texts);

// Appending to a buffer of `capacity` characters: 4313 for a character or
// a text that does not fit, 4310 for an include code "%{T" n "}" that does
// not fit.
kernel::Result appendCharacter(TextBuffer& buffer, char character);
kernel::Result appendCharacters(TextBuffer& buffer, std::string_view characters);
kernel::Result appendIncludeCode(TextBuffer& buffer, std::int32_t text);
// A special character of the format as its loaded character, or as the
// include code of its text.
kernel::Result appendSpecial(TextBuffer& buffer, const NumericViewRecord& view, std::size_t index);
// A screen text with its includes expanded.
kernel::Result appendScreenText(TextBuffer& buffer, std::int16_t text);

}  // namespace input::views
