#pragma once
// A number in host order in eight bytes, the room of the widest number
// representation, as the conversions read and write it.

#include <array>
#include <cstdint>
#include <cstring>

namespace paramdb::testing {

using ValueBytes = std::array<std::uint8_t, 8>;

template <typename T>
ValueBytes bytesOf(T value) {
    static_assert(sizeof value <= sizeof(ValueBytes));
    ValueBytes bytes{};
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

template <typename T>
T valueOf(const ValueBytes& bytes) {
    static_assert(sizeof(T) <= sizeof(ValueBytes));
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

}  // namespace paramdb::testing
