// Layout of the non-volatile parameter areas.

#include "paramdb/store/nonvolatile_layout.h"

namespace paramdb {

namespace {

bool hasArea(const UserParameterDescriptor& d) { return d.nonvolatileArea != kNoNonvolatileArea; }

// Usable as an index only after hasArea and the range test of countParameters. placeRecords
// repeats neither test and relies on that earlier pass over the same table.
std::size_t areaOf(const UserParameterDescriptor& d) {
    return static_cast<std::size_t>(d.nonvolatileArea);
}

// Counts the parameters of each area; false for an area other than 0, 1 or none.
bool countParameters(std::span<const UserParameterDescriptor> table, NonvolatileLayout* layout) {
    layout->parameterCount.fill(0);
    for (const UserParameterDescriptor& d : table) {
        if (!hasArea(d)) {
            continue;
        }
        if (d.nonvolatileArea < 0 || areaOf(d) >= kNonvolatileAreaCount) {
            return false;
        }
        ++layout->parameterCount[areaOf(d)];
    }
    return true;
}

// Gives each area with parameters a run of entries (its records and an end
// entry), area 0 first; answers the number of entries used.
std::size_t assignRuns(NonvolatileLayout* layout) {
    // The extra entry in each run holds the end mark. With 60 parameters in area 0 and 55 in area
    // 1, area 0 takes entries 0 to 60, area 1 starts at 61, and 117 is answered.
    std::size_t next = 0;
    for (std::size_t area = 0; area < kNonvolatileAreaCount; ++area) {
        const auto count = static_cast<std::size_t>(layout->parameterCount[area]);
        if (count == 0) {
            layout->firstEntry[area] = kNoDirectoryEntry;
            continue;
        }
        layout->firstEntry[area] = static_cast<std::uint16_t>(next);
        next += count + 1;
    }
    return next;
}

// Needs the counts and runs of the two functions above. The offsets of the two areas advance
// separately, and an area without parameters keeps 0xFFFF in entry, which is never used as an
// index because both writes to the directory pass it by.
void placeRecords(std::span<const UserParameterDescriptor> table, NonvolatileLayout* layout) {
    std::array<std::uint32_t, kNonvolatileAreaCount> offset{};
    std::array<std::size_t, kNonvolatileAreaCount> entry{};
    for (std::size_t area = 0; area < kNonvolatileAreaCount; ++area) {
        entry[area] = layout->firstEntry[area];
    }
    for (std::size_t p = 0; p < table.size(); ++p) {
        const UserParameterDescriptor& d = table[p];
        layout->recordOffset[p] = 0;
        layout->attributeLength[p] = 0;
        if (!hasArea(d)) {
            continue;
        }
        const std::size_t area = areaOf(d);
        layout->recordOffset[p] = offset[area];
        layout->attributeLength[p] = nonvolatileAttributeLength(d);
        layout->directory[entry[area]++] = {static_cast<std::int16_t>(p), offset[area]};
        offset[area] += nonvolatileRecordSize(d);
    }
    for (std::size_t area = 0; area < kNonvolatileAreaCount; ++area) {
        if (layout->parameterCount[area] != 0) {
            // After the last record, entry stands on the slot that assignRuns kept free, and
            // offset is the sum of all record sizes of the area.
            layout->directory[entry[area]] = {kDirectoryEndIdentifier, offset[area]};
        }
    }
}

}  // namespace

std::uint16_t nonvolatileAttributeLength(const UserParameterDescriptor& d) {
    switch (d.attributeKind) {
    case AttributeKind::Whole:
        return 1;
    case AttributeKind::PerElement:
        return static_cast<std::uint16_t>(d.elementCount + d.nonvolatileReserve);
    default:
        return 0;
    }
}

std::uint32_t nonvolatileRecordSize(const UserParameterDescriptor& d) {
    // With per-element attributes, 3 elements of 2 bytes and a reserve of 1, the record takes 2 +
    // 4 + 2 * 4 = 14 bytes.
    const std::uint32_t elements = std::uint32_t{d.elementCount} + d.nonvolatileReserve;
    return kRecordIdentifierBytes + nonvolatileAttributeLength(d) + d.elementSize * elements;
}

std::int16_t layoutNonvolatile(std::span<const UserParameterDescriptor> table,
                               NonvolatileLayout* layout) {
    if (!countParameters(table, layout)) {
        return kErrorAreaNumber;
    }
    const std::size_t entries = assignRuns(layout);
    // placeRecords writes to the directory without a bounds test, so the number of entries must be
    // checked before it runs. When a check fails here, the counts and first entries are already
    // set, but the directory and offsets are untouched.
    if (entries > kDirectoryEntryCount) {
        return kErrorDirectoryOverflow;
    }
    if (entries < kDirectoryEntriesRequired) {
        return kErrorDirectoryUnderfilled;
    }
    placeRecords(table, layout);
    return 0;
}

}  // namespace paramdb
