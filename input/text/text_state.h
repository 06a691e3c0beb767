#pragma once
// The state of the Text module and the checks its methods share; private to
// Text's own sources.

#include <array>
#include <cstdint>

#include "input/text/text.h"

namespace input::text {

inline constexpr const char* kSource = "TEXT";
inline constexpr std::int16_t kReady = -1;
inline constexpr std::int8_t kInstalled = -1;

struct TextModuleState {
    std::int16_t initialised;   // kReady after Init
    std::int16_t currentText;   // absolute number of the text addressed last; -2 none
    std::int16_t languageBase;  // absolute number of the language's text 0
    std::array<std::int8_t, kTextCount> installed;  // kInstalled or 0, per absolute number
    const TextTable* table;
};

TextModuleState& state();

inline bool isReady() { return state().initialised == kReady; }

// The absolute number that an instance names: a relative text number, or
// -1 for the text addressed last. May lie outside the table.
inline int absoluteText(kernel::Instance instance) {
    return instance == kernel::kCurrentInstance ? state().currentText : instance + state().languageBase;
}

inline bool isTextNumber(int absolute) { return absolute >= 0 && absolute < kTextCount; }

inline bool isInstalled(int absolute) { return state().installed[static_cast<std::size_t>(absolute)] == kInstalled; }

inline const char* textString(int absolute) { return (*state().table)[static_cast<std::size_t>(absolute)]; }

// An included text, named relative to the base, that exists and is
// installed; 0 or 2202, 2224.
kernel::Result checkIncludedText(std::int16_t relative);

// The call of a method of the whole module: initialised, instance -2 and an
// argument record; 0 or 2200, 2204, 2242.
kernel::Result checkModuleCall(kernel::Instance instance, kernel::Argument argument);

// The call of a method that starts a reader: initialised, not instance -2,
// an argument record; 0 or 2200, 2205, 2242.
kernel::Result checkReaderCall(kernel::Instance instance, kernel::Argument argument);

}  // namespace input::text
