/*
 * Writes single fields of a packed big-endian command record at fixed byte offsets, several of
 * them odd, so multi-byte fields go through the byteorder helpers. The caller owns the record;
 * only InitCommandStatus accepts null.
 */
#include "receiver/device_only/trace_command_record.h"

#include "platform/byteorder/byte_order.h"
#include "platform/net/dotted_quad.h"

namespace receiver {

namespace {

constexpr std::size_t kFirstWord = 1;
constexpr std::size_t kSecondWord = 3;
constexpr std::size_t kAddress = 5;
constexpr std::size_t kFlagBits = 11;
constexpr std::size_t kSelectionBits = 13;
constexpr std::uint32_t kBroadcast = 0xFFFFFFFF;

}  // namespace

std::uint8_t* InitCommandStatus(std::uint8_t* record) {
    if (record == nullptr) return nullptr;
    record[0] = 1;
    byteorder::store_be16(record + kFirstWord, 0);
    byteorder::store_be16(record + kSecondWord, 0xFFFF);
    return record;
}

std::int32_t ParseIpAddress(std::uint8_t* record, const char* text) {
    std::uint32_t address = kBroadcast;
    const bool parsed = net::ParseDottedQuad(text, address);
    byteorder::store_be32(record + kAddress, address);
    return parsed ? 0 : 1;
}

void OrStatusBits16(std::uint8_t* record, std::uint16_t bits) {
    // Bits are only added, never cleared: 0x0001 with 0x0100 gives 0x0101, stored as bytes 01 01.
    byteorder::store_be16(record + kFlagBits, static_cast<std::uint16_t>(byteorder::load_be16(record + kFlagBits) | bits));
}

void OrStatusBits32(std::uint8_t* record, std::uint32_t bits) {
    byteorder::store_be32(record + kSelectionBits, byteorder::load_be32(record + kSelectionBits) | bits);
}

}  // namespace receiver
