#pragma once
// The record types of the fields' stored records (data/screens/objects/field_definitions.h):
// 509 definitions, 63 display styles and the scroll-limit record.
// Definitions name their styles by number; the style of a field in display
// style s is style number styles[s].

#include <array>
#include <cstddef>
#include <cstdint>

namespace screens {

inline constexpr std::size_t kFields = 509;
inline constexpr std::size_t kFieldStyles = 63;
inline constexpr std::size_t kDisplayStyles = 6;

struct FieldDefinition {
    // Bits 0-1 value kind, 2 blink phase, 3 own window, 4-5 primary action
    // kind, 6-7 shortening mode.
    std::uint8_t flags;
    // Bits 6-7 select kind, 4-5 optic kind, 2-3 select element source,
    // 0-1 optic element source.
    std::uint8_t selectors;
    std::uint8_t valueFlag;  // kValueField: shows its parameter; else a label
    std::int16_t window;
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    std::int16_t textYOffset;
    std::int16_t textXOffset;
    std::int16_t primaryParameter;
    std::uint16_t elementIndex;
    std::int16_t secondaryParameter;
    std::int16_t textBase;  // kNumberOnly: no text
    std::int16_t defaultNumericView;
    std::int16_t selectParameter;
    std::uint16_t selectElement;
    std::int16_t opticParameter;
    std::uint16_t opticElement;
    std::int16_t scrollParameter;
    std::array<std::uint16_t, kDisplayStyles> styles;
    std::uint8_t scrollRecord;  // kNoScrolling, or 0: the scroll-limit record
};

inline constexpr std::uint8_t kValueField = 0x80;
inline constexpr std::int16_t kNumberOnly = -32768;
inline constexpr std::uint8_t kNoScrolling = 0xFF;
// The element index of a field that shows every element of its parameter,
// dotted (an address).
inline constexpr std::uint16_t kAllElements = 0xFFFE;

constexpr std::uint8_t valueKind(const FieldDefinition& d) { return d.flags & 0x03; }
constexpr std::uint8_t blinkPhaseBit(const FieldDefinition& d) { return (d.flags >> 2) & 0x01; }
constexpr bool hasOwnWindow(const FieldDefinition& d) { return (d.flags & 0x08) != 0; }
constexpr std::uint8_t selectKind(const FieldDefinition& d) { return d.selectors >> 6; }
constexpr std::uint8_t opticKind(const FieldDefinition& d) { return (d.selectors >> 4) & 0x03; }
constexpr std::uint8_t selectSource(const FieldDefinition& d) { return (d.selectors >> 2) & 0x03; }
constexpr std::uint8_t opticSource(const FieldDefinition& d) { return d.selectors & 0x03; }

// Element sources of the select and optic parameters.
inline constexpr std::uint8_t kNoSource = 0;
inline constexpr std::uint8_t kOwnElement = 1;
inline constexpr std::uint8_t kElementIndex = 2;
inline constexpr std::uint8_t kCachedValue = 3;

struct FieldStyle {
    // Bit 0 image blinks, 1 value blinks, 2 inverse blinks, 3 pattern fill,
    // 4 inverse, 5 cross, 6 frame, 7 mark the drawn value only.
    std::uint8_t flags;
    // Bit 1 any value, bits 2-3 background kind, bits 4-7 image alignment.
    std::uint8_t layout;
    std::int16_t numericView;  // negative: the definition's default view
    std::uint8_t fillStyle;
    std::int16_t image;
    std::uint8_t imageWriteMode;
    std::int16_t sequence;
    std::uint8_t foreground;
    std::uint8_t background;
    std::uint8_t lineWidth;
    std::uint8_t statusMask;
    std::uint8_t statusMatch;
    std::int16_t selectValue;
};

namespace StyleFlag {
inline constexpr std::uint8_t imageBlinks = 0x01;
inline constexpr std::uint8_t valueBlinks = 0x02;
inline constexpr std::uint8_t inverseBlinks = 0x04;
inline constexpr std::uint8_t patternFill = 0x08;
inline constexpr std::uint8_t inverse = 0x10;
inline constexpr std::uint8_t cross = 0x20;
inline constexpr std::uint8_t frame = 0x40;
inline constexpr std::uint8_t valueMark = 0x80;
}  // namespace StyleFlag

constexpr bool anyValue(const FieldStyle& s) { return (s.layout & 0x02) != 0; }
constexpr std::uint8_t backgroundKind(const FieldStyle& s) { return (s.layout >> 2) & 0x03; }
constexpr std::uint8_t imageAlignment(const FieldStyle& s) { return s.layout >> 4; }
inline constexpr std::uint8_t kImageBackground = 2;

// A style with a blinking part: a blinking value or inversion, or a
// blinking image that the style has.
constexpr bool blinks(const FieldStyle& s) {
    return (s.flags & (StyleFlag::valueBlinks | StyleFlag::inverseBlinks)) != 0 ||
           ((s.flags & StyleFlag::imageBlinks) != 0 && s.image >= 0);
}

// Ten percentages of the field's width and height that bound the scrolling
// of an edited string.
using ScrollLimits = std::array<std::uint8_t, 10>;

using FieldDefinitionTable = std::array<FieldDefinition, kFields>;
using FieldStyleTable = std::array<FieldStyle, kFieldStyles>;

}  // namespace screens
