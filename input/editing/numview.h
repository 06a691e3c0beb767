#pragma once
// Numview (module 33): the numeric views that print values and read typed
// numbers. Built so far: Init, with the checks of the two number formats and
// the three special-text lists; Install, which keeps the installed mark of
// the 90 views; and LoadString, which loads each format's digit characters
// and one-character special texts from the screen texts through Text. The
// view records with their checks, the conversions, GetView, GetInfo,
// ParseView, PrintNumber and Remove come with the printing of numbers; until
// then those slots answer 4300 as the module's error entry does.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace input {

inline constexpr std::uint8_t kNumviewModule = 33;
inline constexpr std::size_t kNumericViews = 90;
inline constexpr std::size_t kNumberFormats = 2;
inline constexpr std::size_t kSpecialTexts = 10;
inline constexpr std::size_t kSpecialTextLists = 3;
inline constexpr std::size_t kMostDigits = 10;

namespace NumviewCode {
enum : kernel::Result {
    noOperation = 4300,
    instanceNotWhole = 4301,
    argumentNotNone = 4302,
    notInitialised = 4304,
    instanceRefused = 4305,
    alreadyInstalled = 4306,
    badTextNumber = 4332,
    badFormat = 4342,
    tooManyExponentDigits = 4349,
};
}

struct NumberFormat {
    std::uint8_t base;                 // 2 to 10
    std::int16_t digitText;            // text of the base digit characters
    std::uint8_t mostExponentDigits;   // at most 253
    std::array<std::int16_t, kSpecialTexts> specialTexts;  // kernel::kNone: none
};

// What LoadString took from the texts: the base digit characters and the
// special characters, 0 where a special text is not a single character.
struct LoadedCharacters {
    bool loaded;
    std::array<char, kMostDigits> digits;
    std::array<char, kSpecialTexts> special;
};

kernel::Result numview_init(kernel::Instance instance, kernel::Argument argument);
// Instance: a view 0 to 89, -1 the current view, -2 every view not yet
// installed; a view above 89 is passed over.
kernel::Result numview_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result numview_loadString(kernel::Instance instance, kernel::Argument argument);
kernel::Result numview_error(kernel::Instance instance, kernel::Argument argument);

// For read-out.
const LoadedCharacters& numview_loadedCharacters(std::size_t format);

extern const kernel::ModuleDescriptor numviewDescriptor;

}  // namespace input
