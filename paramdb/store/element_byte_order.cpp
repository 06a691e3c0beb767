/*
 * Reorders runs of parameter elements between host and big-endian order. Both public functions
 * forward to one template, convert, whose flag picks the direction; it takes a word width from the
 * value type, then swaps word by word or moves plain bytes. No state is kept, and both buffers
 * must hold elementSize times count bytes.
 */
#include "paramdb/store/element_byte_order.h"

#include <cstring>

#include "platform/byteorder/byte_order.h"

namespace paramdb {

namespace {

// The width of the words an element of the type is made of.
std::size_t wordWidth(ValueType type) {
    switch (type) {
    case ValueType::Int16:
    case ValueType::Word16:
        return 2;
    case ValueType::Int32:
    case ValueType::UInt32:
    case ValueType::FixedPoint:
        return 4;
    case ValueType::Double:
        return 8;
    // Byte-wise types land here; returning 1 rather than 0 also keeps the division in convert
    // valid.
    default:
        return 1;
    }
}

template <typename Word>
void swapToBig(const std::uint8_t* from, std::uint8_t* to, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) {
        Word word;
        // Copying through a local allows unaligned buffers and reads each word whole before it is
        // overwritten, so converting in place works.
        std::memcpy(&word, from + i * sizeof(Word), sizeof(Word));
        byteorder::store_big(to + i * sizeof(Word), word);
    }
}

template <typename Word>
void swapFromBig(const std::uint8_t* from, std::uint8_t* to, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) {
        const Word word = byteorder::load_big<Word>(from + i * sizeof(Word));
        std::memcpy(to + i * sizeof(Word), &word, sizeof(Word));
    }
}

template <bool ToBig>
void convert(ValueType type, std::uint16_t elementSize, const std::uint8_t* from, std::uint8_t* to,
             std::size_t count) {
    const std::size_t bytes = std::size_t{elementSize} * count;
    const std::size_t width = wordWidth(type);
    // Three 8-byte fixed-point elements give 24 bytes, width 4 and so 6 words; the two words of an
    // element keep their order. Bytes beyond a whole word are not written.
    const std::size_t words = bytes / width;
    switch (width) {
    case 2:
        return ToBig ? swapToBig<std::uint16_t>(from, to, words) : swapFromBig<std::uint16_t>(from, to, words);
    case 4:
        return ToBig ? swapToBig<std::uint32_t>(from, to, words) : swapFromBig<std::uint32_t>(from, to, words);
    case 8:
        return ToBig ? swapToBig<std::uint64_t>(from, to, words) : swapFromBig<std::uint64_t>(from, to, words);
    default:
        if (from != to) {
            std::memmove(to, from, bytes);
        }
    }
}

}  // namespace

void elementsToBigEndian(ValueType type, std::uint16_t elementSize, const std::uint8_t* from, std::uint8_t* to,
                         std::size_t count) {
    convert<true>(type, elementSize, from, to, count);
}

void elementsFromBigEndian(ValueType type, std::uint16_t elementSize, const std::uint8_t* from, std::uint8_t* to,
                           std::size_t count) {
    convert<false>(type, elementSize, from, to, count);
}

}  // namespace paramdb
