#pragma once
// Explicit big- and little-endian access to byte buffers. Every layout that
// leaves the program or is stored (messages, files, memory images, links) is
// read and written through these helpers, never by casting a buffer.

#include <cstddef>
#include <cstdint>
#include <span>

namespace byteorder {

template <typename T>
constexpr T load_big(const std::uint8_t* bytes) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value = static_cast<T>((value << 8) | bytes[i]);
    }
    return value;
}

template <typename T>
constexpr T load_little(const std::uint8_t* bytes) {
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        value = static_cast<T>((value << 8) | bytes[i]);
    }
    return value;
}

template <typename T>
constexpr void store_big(std::uint8_t* bytes, T value) {
    for (std::size_t i = sizeof(T); i-- > 0;) {
        bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
        value = static_cast<T>(value >> 8);
    }
}

template <typename T>
constexpr void store_little(std::uint8_t* bytes, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
        value = static_cast<T>(value >> 8);
    }
}

constexpr std::uint16_t load_be16(const std::uint8_t* p) { return load_big<std::uint16_t>(p); }
constexpr std::uint32_t load_be32(const std::uint8_t* p) { return load_big<std::uint32_t>(p); }
constexpr std::uint16_t load_le16(const std::uint8_t* p) { return load_little<std::uint16_t>(p); }
constexpr std::uint32_t load_le32(const std::uint8_t* p) { return load_little<std::uint32_t>(p); }
constexpr void store_be16(std::uint8_t* p, std::uint16_t v) { store_big(p, v); }
constexpr void store_be32(std::uint8_t* p, std::uint32_t v) { store_big(p, v); }
constexpr void store_le16(std::uint8_t* p, std::uint16_t v) { store_little(p, v); }
constexpr void store_le32(std::uint8_t* p, std::uint32_t v) { store_little(p, v); }

}  // namespace byteorder

namespace byteorder {

// The 16-bit sum of the little-endian 16-bit words of the first `length`
// bytes, (length + 1) / 2 words: with an odd length the byte after the last
// one is the high byte of the last word, so the data must hold length + 1
// bytes then.
constexpr std::uint16_t sum_le16_words(const std::uint8_t* bytes, std::size_t length) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < (length + 1) / 2; ++i) sum = static_cast<std::uint16_t>(sum + load_le16(bytes + 2 * i));
    return sum;
}

}  // namespace byteorder
