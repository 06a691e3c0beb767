#pragma once
// Nvllib: the routines through which the non-volatile memory driver reads
// and writes its memory, one read and one write routine per memory type.
// Only memory-mapped battery RAM (memory type 1) exists on this board; the
// routine table names the two memory-mapped routines for every type, and
// they refuse any type but 1.
//
// The battery RAM is reached through the board's bus: start-up attaches it
// before the driver is installed. Without it every access is refused, as
// for a memory type without an address.

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "platform/board/bus/register_space.h"

namespace kernel {

inline constexpr std::uint32_t kMemoryMapped = 1;
inline constexpr std::uint32_t kMemoryTypes = 3;
inline constexpr std::uint8_t kReadOperation = 0;
inline constexpr std::uint8_t kWriteOperation = 1;
// A 32-bit address field that names no memory.
inline constexpr std::uint32_t kNoMemoryAddress = 0xFFFFFFFD;

// The argument of the read and write routines: `length` bytes move between
// `buffer` and the memory at address + offset.
struct NvlRequest {
    std::uint32_t memoryType;
    std::uint32_t address;
    std::uint16_t reserved;
    std::uint32_t imageStart;  // the image's start offset, for the memory's bookkeeping
    std::uint32_t offset;      // offset inside the image
    std::uint32_t length;
    std::uint8_t* buffer;
};

namespace NvllibCode {
enum : Result {
    badInstance = 12400,
    noRequest = 12408,
    readRefused = 12432,
    writeRefused = 12433,
};
}

// The routine for a memory type (0 to 2) and operation (read or write);
// nullptr for anything else.
Method nvllib_getRoutine(std::uint32_t memoryType, std::uint8_t operation);

// Copy between the memory and the request's buffer; instance -2 only.
// The read routine answers its failures silently; the write routine reports
// them under "Nvllib - Write_memory_mapped".
Result nvllib_read_memory_mapped(Instance instance, Argument argument);
Result nvllib_write_memory_mapped(Instance instance, Argument argument);

// The bus on which the battery RAM answers at its board addresses; nullptr
// detaches it.
void nvllib_attachMemory(board::RegisterSpace* memory);

}  // namespace kernel
