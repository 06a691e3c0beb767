#pragma once
// Writing stored sequences as readable source: a SequenceImage is assembled
// element by element in a constant expression, each element with its call,
// instance, argument bytes and flags, and the length words are computed
// here rather than typed by hand.
//
//     constexpr auto picture = SequenceImage<64>{}
//         .element(0, {15, 2}, 0)
//         .element(1, kCodeNop, kWholeModule, {}, SEQ_LAST);

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "kernel/core/framework_call.h"
#include "kernel/sequences/stored_sequence.h"

namespace kernel {

inline constexpr CallIdentifier kCodeNop{kCodeModule, SequenceElementMethod::Nop};

// Argument bytes, joined with +.
struct ArgumentBytes {
    std::array<std::uint8_t, kCallBufferBytes> bytes{};
    std::size_t size = 0;

    constexpr ArgumentBytes() = default;
    constexpr ArgumentBytes(std::initializer_list<std::uint8_t> list) {
        for (const std::uint8_t byte : list) {
            bytes[size++] = byte;
        }
    }
    template <std::size_t Count>
    constexpr ArgumentBytes(const std::array<std::uint8_t, Count>& array) {
        for (const std::uint8_t byte : array) {
            bytes[size++] = byte;
        }
    }

    constexpr ArgumentBytes operator+(const ArgumentBytes& other) const {
        ArgumentBytes joined = *this;
        for (std::size_t index = 0; index < other.size; ++index) {
            joined.bytes[joined.size++] = other.bytes[index];
        }
        return joined;
    }
};

constexpr ArgumentBytes be16(std::int32_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    return {static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

constexpr ArgumentBytes be32(std::int64_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return be16(static_cast<std::int32_t>(bits >> 16)) + be16(static_cast<std::int32_t>(bits & 0xFFFF));
}

template <std::size_t Capacity>
struct SequenceImage {
    std::array<std::uint8_t, Capacity> bytes{};
    std::size_t size = 0;

    constexpr SequenceImage element(std::uint8_t number, CallIdentifier call, Instance instance,
                                    const ArgumentBytes& arguments = {}, std::uint16_t flags = 0) const {
        SequenceImage image = *this;
        const auto length = static_cast<std::uint16_t>(5 + arguments.size);
        image.append(be16(length) + ArgumentBytes{number, call.module, call.method} + be16(instance));
        image.append(arguments);
        image.append(be16(flags));
        return image;
    }

    // Where the next element will start, as a Jump stores its target.
    constexpr std::uint32_t here() const { return static_cast<std::uint32_t>(size); }

    // The definition points into this image, so only a stored image has one.
    constexpr SequenceDefinition definition(std::uint16_t instance) const& {
        return {instance, static_cast<std::uint32_t>(size), bytes.data()};
    }
    SequenceDefinition definition(std::uint16_t instance) const&& = delete;

private:
    constexpr void append(const ArgumentBytes& more) {
        for (std::size_t index = 0; index < more.size; ++index) {
            bytes[size++] = more.bytes[index];
        }
    }
};

}  // namespace kernel
