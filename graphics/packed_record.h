#pragma once
// Field access to the packed big-endian argument records that the graphics
// methods take (stored call sequences hand them the address of a copy of
// their stored argument bytes).

#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"
#include "platform/byteorder/byte_order.h"

namespace graphics {

class PackedRecord {
public:
    explicit PackedRecord(kernel::Argument argument) : bytes_(reinterpret_cast<std::uint8_t*>(argument)) {}

    std::uint8_t u8(std::size_t offset) const { return bytes_[offset]; }
    std::int16_t i16(std::size_t offset) const {
        return static_cast<std::int16_t>(byteorder::load_be16(bytes_ + offset));
    }
    std::uint32_t u32(std::size_t offset) const { return byteorder::load_be32(bytes_ + offset); }
    void setU8(std::size_t offset, std::uint8_t value) const { bytes_[offset] = value; }
    void setI16(std::size_t offset, std::int16_t value) {
        byteorder::store_be16(bytes_ + offset, static_cast<std::uint16_t>(value));
    }

private:
    std::uint8_t* bytes_;
};

}  // namespace graphics
