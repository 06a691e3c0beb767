#pragma once
// Memory-channel designations of the MEMory commands: MEM0 to MEM999 (in
// any case), RX for the receiver's current settings, CURR or CURRENT for
// the current memory channel and NEXT for the next channel marked for
// the memory scan.

#include <cstdint>

#include "receiver/status_record.h"

namespace remote {

inline constexpr std::int16_t kReceiverChannel = -1;  // RX
inline constexpr std::int16_t kCurrentChannel = -2;   // CURRent
inline constexpr std::int16_t kNextChannel = -3;      // NEXT
inline constexpr std::int32_t kHighestMemoryChannel = 999;

// Fills `channel`, or sets `result` to -141 (with "Memory index too high"
// for a MEM number outside 0..999).
void ParseMemoryChannel(receiver::StatusRecord& result, const char* text, std::int16_t& channel);

}  // namespace remote
