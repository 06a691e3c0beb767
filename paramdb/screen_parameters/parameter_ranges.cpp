// The element-range routines of the Parameter module: the window of a
// windowed parameter over its receiver array, the removal of a range from a
// list of ranges, and the widening of a range by another.

#include <algorithm>

#include "paramdb/screen_parameters/parameter_state.h"

namespace paramdb::detail {

// Works out which elements of one range fall inside, outside or around another. The window
// routines translate a range of the receiver array, which is treated as a ring, into positions
// within the window and give up to two pieces, because a ring range can leave the window at its
// end and enter it again at its start. The other two work on plain ranges of first element and
// count: one cuts a range out of a list and may split entries, the other grows a range until it
// covers a second one.
Result parameter_mapWindowRange(std::int16_t p, std::uint16_t first, std::uint16_t count, ElementRange& piece0,
                                ElementRange& piece1) {
    const ScreenParameterDescriptor& d = descriptorOf(p);
    return mapWindow({d.elementCount, d.receiverCount, stateOf(p).windowStart}, first, count, piece0, piece1);
}

// Returns kDone when no element is in the window, otherwise kHandedBack with the pieces. The
// receiver must not be 0 and count must be at least 1, because the last element is taken as first
// + count - 1.
Result mapWindow(const Window& window, std::uint16_t first, std::uint16_t count, ElementRange& piece0,
                 ElementRange& piece1) {
    const std::uint16_t shown = window.shown;
    const std::uint16_t receiver = window.receiver;
    const std::uint16_t start = window.start;
    piece0 = piece1 = {0xFFFF, 0};
    const auto a = static_cast<std::uint16_t>((first + receiver - start) % receiver);
    // With receiver 10, start 8 and shown 4 the window holds elements 8, 9, 0 and 1. The range 9,
    // 0, 1 gives a = 1 and b = 3, so piece0 is {1, 3}.
    const auto b = static_cast<std::uint16_t>((first + count - 1 + receiver - start) % receiver);
    if (a <= b) {
        if (a >= shown) {
            return kernel::kDone;
        }
        piece0 = {a, b < shown ? count : static_cast<std::uint16_t>(shown - a)};
        return kernel::kHandedBack;
    }
    // Here the range runs past the window start. In the same window, elements 1 to 8 give a = 3
    // and b = 0: piece1 is {3, 1} for element 1 and piece0 is {0, 1} for element 8.
    if (a < shown) {
        piece1 = {a, static_cast<std::uint16_t>(shown - a)};
    }
    piece0 = {0, std::min<std::uint16_t>(static_cast<std::uint16_t>(b + 1), shown)};
    return kernel::kHandedBack;
}

Result parameter_subtractRange(ElementRange range, ElementRange* list, std::uint16_t& length) {
    if (range.count == 0) {
        return kernel::kHandedBack;
    }
    // The new list is built aside, so a list that would grow too long is refused with the caller's
    // list unchanged.
    std::array<ElementRange, kMostRanges> result{};
    std::size_t n = 0;
    const int cutFirst = range.first;
    const int cutEnd = range.first + range.count;
    for (std::uint16_t i = 0; i < length; ++i) {
        const int start = list[i].first;
        const int end = start + list[i].count;
        const int aboveStart = std::max(start, cutEnd);
        // Cutting {3, 2} from {0, 10} leaves {0, 3} below and {5, 5} above.
        const ElementRange below{list[i].first,
                                 static_cast<std::uint16_t>(std::max(0, std::min(end, cutFirst) - start))};
        const ElementRange above{static_cast<std::uint16_t>(aboveStart),
                                 static_cast<std::uint16_t>(std::max(0, end - aboveStart))};
        for (const ElementRange& piece : {below, above}) {
            if (piece.count == 0) {
                continue;
            }
            if (n == result.size()) {
                return ParameterCode::notIdle;
            }
            result[n++] = piece;
        }
    }
    std::copy_n(result.begin(), n, list);
    length = static_cast<std::uint16_t>(n);
    return kernel::kHandedBack;
}

void parameter_mergeRange(std::uint16_t& first, std::uint16_t& count, std::uint16_t otherFirst,
                          std::uint16_t otherCount) {
    // The end must be taken before first changes. A gap between the ranges is covered too: {2, 2}
    // with {7, 1} becomes {2, 6}.
    const auto end = std::max<std::uint16_t>(static_cast<std::uint16_t>(first + count),
                                             static_cast<std::uint16_t>(otherFirst + otherCount));
    first = std::min(first, otherFirst);
    count = static_cast<std::uint16_t>(end - first);
}

}  // namespace paramdb::detail
