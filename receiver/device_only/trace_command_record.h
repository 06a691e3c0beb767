#pragma once
// The remote control's trace-destination command record (the 40-byte data
// block of a TRACe:UDP request), as far as the receiver's routines write
// it, big-endian and packed:
//     byte 0      u8 command status
//     bytes 1..2  i16
//     bytes 3..4  i16
//     bytes 5..8  u32 IPv4 address
//     bytes 11..12  u16 flag bits
//     bytes 13..16  u32 selection bits

#include <cstddef>
#include <cstdint>

namespace receiver {

inline constexpr std::size_t kTraceCommandRecordBytes = 40;

// Writes {1, 0, -1} into the first five bytes; answers the record (null
// for null).
std::uint8_t* InitCommandStatus(std::uint8_t* record);
// Stores the IPv4 address of `text`, exactly four decimal numbers 0..255
// joined by dots; answers 0, or 1 for a text that is no such address,
// which stores 0xFFFFFFFF. "255.255.255.255" is an address.
std::int32_t ParseIpAddress(std::uint8_t* record, const char* text);
void OrStatusBits16(std::uint8_t* record, std::uint16_t bits);
void OrStatusBits32(std::uint8_t* record, std::uint32_t bits);

}  // namespace receiver
