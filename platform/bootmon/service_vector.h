#pragma once
// The entry points that the boot monitor hands to a program it starts, in
// their slots: 0 get_byte, 1 put_byte, 6 show_picture, 7 keep_alive. Slots
// 2 to 5 are handed over too but no program of ours calls them, so they are
// not carried here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace bootmon {

inline constexpr int picture_width = 240;
inline constexpr int picture_height = 64;
inline constexpr std::size_t picture_row_bytes = picture_width / 8;

// One bit per pixel, rows of 30 bytes from the top, the most significant
// bit leftmost; a 1 bit is a lit pixel.
using Picture = std::array<std::uint8_t, picture_row_bytes * picture_height>;

struct ServiceVector {
    std::function<std::uint8_t()> get_byte;            // next byte from the host, waiting for it
    std::function<void(std::uint8_t)> put_byte;        // one byte to the host
    std::function<void(const Picture&)> show_picture;  // a whole display picture
    std::function<void()> keep_alive;                  // called regularly during long work
};

// The board's host link never ends, but a host link on this host can: the
// byte services throw this when the far end is gone for good.
class ChannelClosed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace bootmon
