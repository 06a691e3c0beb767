#include "receiver/device/suppress_table.h"

#include <utility>

namespace receiver {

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

}  // namespace receiver
