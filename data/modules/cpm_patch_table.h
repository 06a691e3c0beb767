#pragma once
// The communication processor's microcode patch that moves the I2C
// parameter area: records {u32 byte count, u32 target address, count / 4
// u32 words}, ended by a record of count 0. Target addresses use the
// patch's own convention, with the internal register block at 0x02200000.

#include <cstdint>
#include <span>

namespace romdata {

inline constexpr std::uint32_t kPatchRegisterBase = 0x02200000;
inline constexpr std::size_t kPatchWordLimit = 436;

std::span<const std::uint32_t> CpmPatchTable();

}  // namespace romdata
