#pragma once
// Reading the fields of identification records, which are not trusted: a
// field that does not lie wholly within its record reads as 0, so nothing a
// memory holds makes a driver read outside the record. RecordChain walks
// the records of a memory in chain order, each search starting after the
// record found last (of whatever type).

#include <cstdint>
#include <optional>

#include "modules/identification/id_memory.h"

namespace modules {

class RecordView {
public:
    explicit RecordView(const std::uint8_t* record) : bytes_(record), length_(RecordLength(record)) {}

    std::int32_t length() const { return length_; }
    // Whether `count` bytes from `offset` lie within the record.
    bool holds(std::int32_t offset, std::int32_t count) const {
        return offset >= 0 && count >= 0 && offset + count <= length_;
    }
    // The bytes from `offset`; only for a range the record holds.
    const std::uint8_t* bytesAt(std::int32_t offset) const { return bytes_ + offset; }

    std::uint8_t u8(std::int32_t offset) const;
    std::int8_t i8(std::int32_t offset) const { return static_cast<std::int8_t>(u8(offset)); }
    std::uint16_t u16(std::int32_t offset) const;
    std::int16_t i16(std::int32_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
    std::uint32_t u32(std::int32_t offset) const;

private:
    const std::uint8_t* bytes_;
    std::int32_t length_;
};

class RecordChain {
public:
    // A chain without reader finds nothing.
    explicit RecordChain(CIdMemory* reader, std::int32_t start = 0) : reader_(reader), next_(start) {}

    // The next record of `type` from where the last search ended, or none.
    std::optional<RecordView> Next(std::uint16_t type);
    // The offset after the record found last.
    std::int32_t position() const { return next_; }

private:
    CIdMemory* reader_;
    std::int32_t next_;
};

}  // namespace modules
