#pragma once
// Memory that the communication processor reaches on its own. On the board
// a buffer descriptor holds the 32-bit physical address of a buffer in RAM;
// here buffers live in host memory, so a driver lends a buffer to the bus
// under a 32-bit address for the time of a transfer, and the device model
// finds the host bytes again from that address.
//
// Lent buffers occupy a ring of windows in the RAM region; the oldest loan
// is reused, so at most kLoans buffers are reachable at a time, which covers
// every transfer (an address byte, two data buffers and a spare).
//
// Structures that stay in use across many transfers (the function
// descriptors of a signal-processing job, set up once and run again and
// again) are pinned instead: a second ring of kPins small windows, reused
// only after kPins further pins.

#include <cstddef>
#include <cstdint>

#include "platform/board/bus/register_space.h"

namespace board {

inline constexpr std::size_t kLoans = 8;
inline constexpr std::uint32_t kLoanWindowBytes = 0x10000;
inline constexpr std::size_t kPins = 64;
inline constexpr std::uint32_t kPinWindowBytes = 0x1000;

// Answers the bus address under which the buffer's `size` bytes (at most
// kLoanWindowBytes) can be reached.
Address LendToBus(const void* buffer, std::size_t size);

// Answers the bus address under which the buffer's `size` bytes (at most
// kPinWindowBytes) stay reachable.
Address PinToBus(const void* buffer, std::size_t size);

// The host bytes behind a lent or pinned bus address range; a range that
// no loan or pin covers is a bus error.
std::uint8_t* BytesAtBusAddress(Address address, std::size_t size);

}  // namespace board

namespace board {

// A buffer that a communication-processor channel's buffer descriptor
// holds until the channel hands it back: each descriptor has a window of
// its own (kDescriptorWindowBytes), found from the descriptor's offset in
// dual-port RAM, so that a buffer stays reachable however long it waits.
inline constexpr std::uint32_t kDescriptorWindowBytes = 0x10000;
Address LendThroughDescriptor(std::uint32_t descriptorOffset, const void* buffer, std::size_t size);
// The host address a descriptor's window holds, for a driver that takes its
// buffer back; nullptr for an address of no descriptor window.
std::uint8_t* HostAddressOfDescriptorBuffer(Address address);

}  // namespace board
