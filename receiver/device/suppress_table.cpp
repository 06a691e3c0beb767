#include "receiver/device/suppress_table.h"

#include <algorithm>
#include <utility>

namespace receiver {

namespace {

constexpr std::uint32_t swapped(std::uint32_t word) {
    return (word >> 24) | ((word >> 8) & 0x0000FF00u) | ((word << 8) & 0x00FF0000u) | (word << 24);
}

constexpr bool isEmpty(const SuppressRange& range) { return range.start == 0; }

}  // namespace

std::uint32_t CSuppressTable::Add(std::size_t i, std::uint32_t start, std::uint32_t stop) {
    const bool wasUsed = entries[i].start != 0;
    if (start == 0) start = stop;
    if (stop == 0) stop = start;
    if (start > stop) std::swap(start, stop);
    if (start != 0 && !wasUsed) ++count;
    if (start == 0 && wasUsed) --count;
    entries[i] = {start, stop};
    return count;
}

std::int32_t CSuppressTable::FindFree() const {
    const auto free = std::find_if(entries.begin(), entries.end(), isEmpty);
    return free == entries.end() ? -1 : static_cast<std::int32_t>(free - entries.begin());
}

void CSuppressTable::GetRange(std::size_t i, std::uint32_t& start, std::uint32_t& stop) const {
    start = entries[i].start;
    stop = entries[i].stop;
}

// A selection sort that takes the first of equal starts: empty entries
// (start 0) come first.
void CSuppressTable::sortByStart() {
    for (std::size_t i = 0; i + 1 < kSuppressRanges; ++i) {
        const auto smallest = std::min_element(entries.begin() + static_cast<std::ptrdiff_t>(i), entries.end(),
                                               [](const SuppressRange& a, const SuppressRange& b) {
                                                   return a.start < b.start;
                                               });
        std::swap(entries[i], *smallest);
    }
}

void CSuppressTable::Normalize() {
    if (count == 0) return;
    sortByStart();
    const auto firstUsed = static_cast<std::size_t>(std::find_if_not(entries.begin(), entries.end(), isEmpty) -
                                                    entries.begin());
    for (std::size_t i = firstUsed; i < kSuppressRanges; ++i) {
        for (std::size_t j = i + 1; j < kSuppressRanges && entries[j].start <= entries[i].stop; ++j) {
            entries[i].stop = std::max(entries[i].stop, entries[j].stop);
            entries[j] = {0, 0};
        }
    }
    sortByStart();
    if (!isEmpty(entries[0])) return;
    const auto used = std::find_if_not(entries.begin(), entries.end(), isEmpty);
    const auto kept = static_cast<std::size_t>(entries.end() - used);
    std::move(used, entries.end(), entries.begin());
    std::fill(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end(), SuppressRange{0, 0});
    count = static_cast<std::uint32_t>(kept);
}

void CSuppressTable::SwapBytes() {
    for (SuppressRange& range : entries) {
        if (range.start != 0) range.start = swapped(range.start);
        if (range.stop != 0) range.stop = swapped(range.stop);
    }
}

void CSuppressTable::Assign(CSuppressTable& target, const CSuppressTable& source) {
    target.count = source.count;
    target.entries = source.entries;
}

// The candidates are formed in 64 bits: a step past the last frequency or
// below 0 Hz ends the scan instead of wrapping to a frequency on the other
// side of the band.
std::uint32_t FindUnsuppressedFrequency(const CSuppressTable& table, bool first, std::uint32_t frequency,
                                        std::uint32_t limit, std::uint32_t step, bool upward) {
    std::int64_t candidate = frequency;
    if (!first) {
        candidate = upward ? candidate + step : candidate - step;
        if (upward ? candidate > limit : candidate < limit || candidate < 0) return 0;
    }
    if (table.count == 0) return static_cast<std::uint32_t>(candidate);
    for (;;) {
        const auto holding = std::find_if(table.entries.begin(), table.entries.end(), [&](const SuppressRange& r) {
            return r.start != 0 && r.start <= candidate && candidate <= r.stop;
        });
        if (holding == table.entries.end()) return static_cast<std::uint32_t>(candidate);
        if (upward) {
            candidate += ((holding->stop - candidate) / step + 1) * step;
            if (candidate > limit) return 0;
        } else {
            const std::int64_t down = ((candidate - holding->start) / step + 1) * std::int64_t{step};
            if (candidate <= down || candidate - down < limit) return 0;
            candidate -= down;
        }
    }
}

}  // namespace receiver
