/*
 * Turns a memory channel record into its answer, as text or as a 16-byte block, and fills a record
 * from such a block. Formatting and parsing use the same byte offsets and byte-order flag, so a
 * change to one side must be matched in the other. The block carries a bandwidth index where the
 * text carries the bandwidth itself, and the shared IF-bandwidth table converts between the two.
 * The attenuator setters fold separate settings into one combined value and note in the present
 * bits which were given.
 */
#include "remote/executor/blocks/memory_contents.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "platform/byteorder/byte_order.h"
#include "receiver/device/bandwidth_table.h"
#include "remote/responses/response_formatting.h"

namespace remote {

namespace {

constexpr std::uint8_t kHighestOneDigitAntenna = 9;

// The index of the IF-bandwidth row nearest to `bandwidth`, or -1
// without a table.
std::int16_t nearestBandwidthIndex(std::uint32_t bandwidth) {
    const receiver::CBandwidthTable* table = receiver::IfBandwidthTable;
    if (table == nullptr) return -1;
    std::int32_t best = -1;
    std::int64_t bestDistance = INT64_MAX;
    receiver::StatusRecord ignored{};
    for (std::int32_t index = table->FirstIndex(); index <= table->LastIndex(); ++index) {
        // The subtraction runs in 64 bits, so a row below the wanted bandwidth gives a negative
        // difference and does not wrap.
        const std::int64_t distance = std::llabs(std::int64_t{table->GetBandwidth(index, &ignored)} - bandwidth);
        // The strict comparison keeps the lower index on a tie: 12000 between rows of 9000 and
        // 15000 is 3000 from both and takes the first one met.
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return static_cast<std::int16_t>(best);
}

// A 16-bit 0x1234 is stored as 12 34, or as 34 12 when swapped.
template <typename T>
void storeOrdered(std::uint8_t* bytes, T value, bool swapped) {
    if (swapped) {
        byteorder::store_little(bytes, value);
    } else {
        byteorder::store_big(bytes, value);
    }
}

template <typename T>
T loadOrdered(const std::uint8_t* bytes, bool swapped) {
    return swapped ? byteorder::load_little<T>(bytes) : byteorder::load_big<T>(bytes);
}

}  // namespace

std::size_t FormatMemoryContents(MemoryContents& record, char* buffer, std::size_t size) {
    if (record.textForm != 0) {
        // The antenna list is itself a short block whose length digit counts the brackets and the
        // at sign: (@3) has 4 characters, (@12) has 5.
        const int written = std::snprintf(
            buffer, size, "%lu,%hd,%s,%ld,#1%d(@%hd),%d,%d,%d,%d,%d", static_cast<unsigned long>(record.frequency),
            RoundDivide10(record.squelchThreshold), record.demodulationName.data(), static_cast<long>(record.bandwidth),
            record.antenna > kHighestOneDigitAntenna ? 5 : 4, static_cast<short>(record.antenna), record.attenuatorOn,
            record.attenuatorAuto, record.squelchState, record.afc, record.memoryState != 0 ? 1 : 0);
        // snprintf answers the length it would have needed, so a cut text is reported by what the
        // buffer really holds, without the final zero.
        return written < 0 ? 0 : std::min(static_cast<std::size_t>(written), size - 1);
    }
    // Only the block form refreshes the index; the text form leaves the record unchanged.
    record.bandwidthIndex = nearestBandwidthIndex(record.bandwidth);
    const std::size_t header = WriteBlockHeader(buffer, kMemoryContentsBlockBytes);
    auto* block = reinterpret_cast<std::uint8_t*>(buffer + header);
    const bool swapped = record.swapped != 0;
    storeOrdered<std::uint32_t>(block, record.frequency, swapped);
    // The cast keeps the bit pattern of a negative threshold: -15 travels as 0xFFF1, and parsing
    // casts it back to -15.
    storeOrdered<std::uint16_t>(block + 4, static_cast<std::uint16_t>(record.squelchThreshold), swapped);
    storeOrdered<std::uint16_t>(block + 6, static_cast<std::uint16_t>(record.demodulation), swapped);
    storeOrdered<std::uint16_t>(block + 8, static_cast<std::uint16_t>(record.bandwidthIndex), swapped);
    block[10] = record.antenna;
    block[11] = record.attenuatorOn;
    block[12] = record.attenuatorAuto;
    block[13] = record.squelchState;
    block[14] = record.afc;
    block[15] = record.memoryState;
    return header + kMemoryContentsBlockBytes;
}

std::int32_t ParseMemoryContents(MemoryContents& record, const std::uint8_t* block) {
    const bool swapped = record.swapped != 0;
    record.frequency = loadOrdered<std::uint32_t>(block, swapped);
    record.squelchThreshold = static_cast<std::int16_t>(loadOrdered<std::uint16_t>(block + 4, swapped));
    record.demodulation = static_cast<std::int16_t>(loadOrdered<std::uint16_t>(block + 6, swapped));
    record.bandwidthIndex = static_cast<std::int16_t>(loadOrdered<std::uint16_t>(block + 8, swapped));
    record.antenna = block[10];
    record.attenuatorOn = block[11];
    record.attenuatorAuto = block[12];
    record.squelchState = block[13];
    record.afc = block[14];
    record.memoryState = block[15];
    // A block holds all the settings at once, so every field counts as given.
    record.present = 0xFFFF;
    const receiver::CBandwidthTable* table = receiver::IfBandwidthTable;
    receiver::StatusRecord notInstalled{};
    const std::int32_t bandwidth = table != nullptr ? table->GetBandwidth(record.bandwidthIndex, &notInstalled) : 0;
    record.bandwidth = static_cast<std::uint32_t>(bandwidth > 0 ? bandwidth : 0);
    // Automatic wins over on when a block sets both flags.
    record.attenuator = record.attenuatorAuto != 0 ? 2 : (record.attenuatorOn != 0 ? 1 : 0);
    // The other fields are already filled when -2 is returned.
    return record.bandwidth == 0 ? -2 : 0;
}

void SetMemoryContentsAttenuator(MemoryContents& record, std::int16_t value) {
    record.attenuator = value;
    record.attenuatorOn = value == 1 ? 1 : 0;
    record.attenuatorAuto = value == 2 ? 1 : 0;
    record.present |= MemoryField::attenuatorState | MemoryField::attenuatorAuto;
}

void SetMemoryContentsAttenuatorState(MemoryContents& record, std::int16_t value) {
    record.attenuator = value;
    record.present |= MemoryField::attenuatorState;
}

void SetMemoryContentsAttenuatorAuto(MemoryContents& record, std::uint8_t automatic) {
    record.attenuatorAuto = automatic;
    // Automatic overrides a state given before it, while 0 leaves that state standing: state 1
    // followed by automatic 1 gives 2, followed by automatic 0 stays 1. The state setter
    // overwrites the combined value, so it has to be called first.
    if (automatic != 0) record.attenuator = 2;
    record.present |= MemoryField::attenuatorAuto;
}

}  // namespace remote
