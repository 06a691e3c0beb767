#pragma once
// What the four screen-object modules (Field 13, GROUPING 19, Menu 29,
// Softkey 21) share: the method slots, the control codes, the argument
// records of Control, Construct, Change and Select, the drawing modes, the
// presentation byte with its style table, and the ScreenInfo record. The
// answer address and answer record are the framework's (kernel/core).

#include <array>
#include <cstdint>

#include "kernel/core/framework_call.h"

namespace screens {

// The screen-object method slots of Field and GROUPING.
namespace ScreenSlot {
enum : std::uint8_t {
    control = 6,
    change = 7,
    select = 8,
    show = 9,
    hide = 10,
    construct = 11,
    destruct = 12,
    online = 13,
    offline = 14,
    getScreenInfo = 19,
};
}

namespace ControlCode {
enum : std::uint8_t { construct = 0, destruct = 1, show = 2, hide = 3, online = 4, offline = 5 };
}

// Drawing modes: 0 state only, 1 prepare, 2 draw into the window, 3 draw
// and bring the window to the display.
inline constexpr std::uint8_t kStateOnly = 0;
inline constexpr std::uint8_t kPrepare = 1;
inline constexpr std::uint8_t kDrawIntoWindow = 2;
inline constexpr std::uint8_t kDrawAndShow = 3;
constexpr bool isDrawingMode(std::uint8_t mode) { return mode <= kDrawAndShow; }

struct ControlArgument {
    std::uint8_t code;  // ControlCode
    std::int16_t owner;
    std::int16_t window;
    kernel::AnswerAddress answer;
    std::uint8_t mode;
    std::int16_t constructKind;
    std::uint8_t selectCode;
    std::int16_t firstWord;   // Field: parameter, -6 the definition's
    std::int16_t secondWord;  // Field: element, -1 the definition's
};

struct ConstructArgument {
    std::uint8_t mode;
    std::int16_t window;
    kernel::AnswerAddress answer;
    std::int16_t constructKind;
    std::uint8_t selectCode;
    std::int16_t firstWord;
    std::int16_t secondWord;
};

namespace ChangeMask {
enum : std::uint16_t {
    x = 0x01,
    y = 0x02,
    width = 0x04,
    height = 0x08,
    parameter = 0x10,
    element = 0x20,
    unit = 0x40,
    context = 0x80,
    window = 0x100,
};
}

struct ChangeArgument {
    std::uint8_t mode;
    std::uint16_t mask;  // ChangeMask
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    std::int16_t parameter;
    std::uint16_t element;
    std::int16_t unit;
    std::int16_t context;
    std::int16_t window;
};

struct SelectArgument {
    std::uint8_t mode;
    std::uint8_t code;  // 0-5 the object's own presentation, 6-11 its container's
};

inline constexpr std::uint8_t kHighestSelectCode = 11;

struct ScreenInfo {
    std::uint8_t style;
    std::uint8_t screenState;  // 0 not constructed; 2-7, odd: online
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    std::int16_t parameter;
    std::int16_t element;
    std::int16_t unit;
    std::int16_t context;
    std::int16_t window;
};

// Display style by [low nibble][high nibble] of the presentation byte.
inline constexpr std::array<std::array<std::uint8_t, 6>, 6> kPresentationStyleTable{{
    {0, 1, 2, 3, 4, 5},
    {1, 1, 2, 3, 1, 1},
    {2, 2, 2, 2, 5, 5},
    {3, 3, 2, 3, 4, 3},
    {4, 1, 5, 3, 4, 5},
    {5, 1, 2, 3, 4, 5},
}};

inline constexpr std::uint8_t kNoPresentation = 0xFF;

// The presentation byte after a select code: codes 0-5 replace the low
// nibble, 6-11 the high nibble with code - 6; on 0xFF the other nibble
// becomes 0.
constexpr std::uint8_t presentationAfter(std::uint8_t presentation, std::uint8_t code) {
    if (presentation == kNoPresentation) presentation = 0;
    if (code < 6) return static_cast<std::uint8_t>((presentation & 0xF0) | code);
    return static_cast<std::uint8_t>((presentation & 0x0F) | ((code - 6) << 4));
}

constexpr std::uint8_t displayStyleOf(std::uint8_t presentation) {
    const std::uint8_t low = presentation & 0x0F;
    const std::uint8_t high = presentation >> 4;
    if (low > 5 || high > 5) return 0;
    return kPresentationStyleTable[low][high];
}

}  // namespace screens
