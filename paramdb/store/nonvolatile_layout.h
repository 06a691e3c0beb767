#pragma once
// Where the parameters that survive power-off lie in the two non-volatile
// areas. The store lays the areas out once, at install, from the descriptor
// table: each parameter of an area gets a record (a 2-byte field identifier,
// its attribute bytes, its elements plus reserve), records follow each other
// in parameter order from offset 0, and the directory that the non-volatile
// driver checks lists every record and the end of each area.

#include <array>
#include <cstdint>
#include <span>

#include "paramdb/descriptors/parameter_descriptor.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace paramdb {

inline constexpr std::size_t kNonvolatileAreaCount = 2;
inline constexpr std::size_t kDirectoryEntryCount = 117;
// The directory must be filled to at least this many entries.
inline constexpr std::size_t kDirectoryEntriesRequired = 116;
inline constexpr std::uint16_t kNoDirectoryEntry = 0xFFFF;
inline constexpr std::int16_t kDirectoryEndIdentifier = -6;
// Bytes of a record before its attribute bytes: the field identifier.
inline constexpr std::uint32_t kRecordIdentifierBytes = 2;

inline constexpr std::int16_t kErrorAreaNumber = 7615;
inline constexpr std::int16_t kErrorDirectoryOverflow = 7616;
inline constexpr std::int16_t kErrorDirectoryUnderfilled = 7619;

struct NonvolatileDirectoryEntry {
    std::int16_t identifier;  // parameter number, or -6 closing an area
    std::uint32_t position;   // record offset, or the size of the area
};

struct NonvolatileLayout {
    std::array<std::int16_t, kNonvolatileAreaCount> parameterCount;
    std::array<std::uint16_t, kNonvolatileAreaCount> firstEntry;  // 0xFFFF: no parameters
    std::array<NonvolatileDirectoryEntry, kDirectoryEntryCount> directory;
    std::array<std::uint32_t, kReceiverParameterCount> recordOffset;      // 0 without area
    std::array<std::uint16_t, kReceiverParameterCount> attributeLength;   // 0 without area
};

// Attribute bytes of a parameter's non-volatile record.
std::uint16_t nonvolatileAttributeLength(const UserParameterDescriptor& descriptor);

// Bytes of a parameter's non-volatile record, its identifier included.
std::uint32_t nonvolatileRecordSize(const UserParameterDescriptor& descriptor);

// Lays out the areas of a table of kReceiverParameterCount descriptors;
// answers 0, 7615 (an area other than 0, 1 or none), 7616 (more directory
// entries than there are) or 7619 (too few to fill the directory).
std::int16_t layoutNonvolatile(std::span<const UserParameterDescriptor> table,
                               NonvolatileLayout* layout);

}  // namespace paramdb
