#pragma once
// The flash update loader: started by the boot monitor with its service
// vector, it serves the host's byte commands until it stops or starts the
// firmware. One thread, no interrupts; all waiting happens in get_byte.

#include <cstdint>

#include "platform/board/bus/register_space.h"
#include "platform/bootmon/service_vector.h"

namespace flashloader {

// The flash memory map: the boot monitor's region is never erased or
// programmed; the firmware image follows it, its entry at its first word.
inline constexpr board::Address flash_base = 0xF8000000;
inline constexpr board::Address firmware_start = 0xF8020000;

inline constexpr std::uint8_t loader_version = 0x02;

enum class LoaderEnd {
    // The loader answers nothing more; on the board only a reset helps.
    stopped,
    // The host asked to run a programmed image. On this host the loader
    // does not execute flash contents; it ends and reports the hand-over.
    firmware_started,
};

// Sets up the board, identifies the flash at flash_base, greets the host
// and serves its commands. The bus is the whole board as the processor
// sees it. A closed host link ends it with bootmon::ChannelClosed.
LoaderEnd loader_main(const bootmon::ServiceVector& services, board::RegisterSpace& bus);

}  // namespace flashloader
