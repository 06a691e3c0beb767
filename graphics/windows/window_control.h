#pragma once
// The control record that screen objects (fields, groupings, menus,
// notices) pass with a Control call, as Window - Control reads it. It is a
// stored argument, packed big-endian: the control code (u8), the requester
// (i16, the calling menu), the window (i16), the answer address (9 bytes),
// the drawing level (u8), then bytes of the object called; for a window a
// count of attached windows (i16) at bytes 18 and 19.

#include <cstddef>
#include <cstdint>

namespace graphics {

namespace ControlCode {
enum : std::uint8_t { construct = 0, destruct = 1, show = 2, hide = 3, online = 4, offline = 5 };
}
// Codes 6 to 9 are accepted and change nothing.
inline constexpr std::int8_t kLastQuietControlCode = 9;

// Drawing levels: 0 and 1 change state only, 2 also paints, 3 also brings
// the change to the display.
inline constexpr std::uint8_t kLastDrawingLevel = 3;
inline constexpr std::uint8_t kDisplayDrawingLevel = 3;
inline constexpr std::uint8_t kPaintDrawingLevel = 2;

namespace ControlField {
enum : std::size_t { code = 0, requester = 1, window = 3, answer = 5, drawingLevel = 14, count = 18 };
}
inline constexpr std::size_t kWindowControlBytes = 20;

}  // namespace graphics
