#pragma once
// The parameters of one MEMory:CONTents command, which sets or reads a
// memory channel (or the receiver's current settings) in one piece, and
// its two answer forms: a text, and a 16-byte block.
//
// Block layout (big-endian, or with the multi-byte fields reversed when
// the byte order is SWAPped):
//   0  u32 frequency in Hz
//   4  i16 squelch threshold in tenths of dBuV
//   6  i16 demodulation
//   8  i16 bandwidth index in the IF-bandwidth table
//   10 u8 antenna, 11 u8 attenuator on, 12 u8 attenuator automatic,
//   13 u8 squelch state, 14 u8 AFC, 15 u8 memory state (1 marked for the scan)

#include <array>
#include <cstddef>
#include <cstdint>

namespace remote {

inline constexpr std::size_t kMemoryContentsBlockBytes = 16;
inline constexpr std::size_t kDemodulationNameSize = 16;

// Which fields a command gave.
namespace MemoryField {
inline constexpr std::uint16_t channel = 0x0002;
inline constexpr std::uint16_t frequency = 0x0004;
inline constexpr std::uint16_t squelchThreshold = 0x0008;
inline constexpr std::uint16_t demodulation = 0x0010;
inline constexpr std::uint16_t bandwidth = 0x0020;
inline constexpr std::uint16_t antenna = 0x0040;
inline constexpr std::uint16_t attenuatorState = 0x0080;
inline constexpr std::uint16_t attenuatorAuto = 0x0100;
inline constexpr std::uint16_t squelchState = 0x0200;
inline constexpr std::uint16_t afc = 0x0400;
inline constexpr std::uint16_t memoryState = 0x0800;
}  // namespace MemoryField

struct MemoryContents {
    std::uint16_t present = 0;
    std::int16_t channel = 0;  // -1: the receiver's current settings
    std::uint32_t frequency = 0;
    std::int16_t squelchThreshold = 0;  // tenths
    std::int16_t demodulation = 0;
    std::int16_t bandwidthIndex = 0;
    std::uint8_t antenna = 0;
    std::uint8_t attenuatorOn = 0;
    std::uint8_t attenuatorAuto = 0;
    std::uint8_t squelchState = 0;
    std::uint8_t afc = 0;
    std::uint8_t memoryState = 0;
    std::uint8_t blockLength = kMemoryContentsBlockBytes;
    std::array<char, kDemodulationNameSize> demodulationName{};
    std::uint32_t bandwidth = 0;
    std::int16_t attenuator = 0;  // 0 off, 1 on, 2 automatic
    std::uint8_t textForm = 1;    // 1 ASCii, 0 PACKed
    std::uint8_t swapped = 0;

    // Cleared, with the text form and the block length of a new command.
    void Clear() { *this = MemoryContents{}; }
};

// The record as its text ("98500000,11,FM,15000,#14(@3),0,0,1,0,1") or,
// without the text form, as a definite-length block; answers the length
// written into `buffer` (at least 64 bytes).
std::size_t FormatMemoryContents(MemoryContents& record, char* buffer, std::size_t size);
// Fills the record from the 16 block bytes; 0, or -2 when the bandwidth
// index names no row of the IF-bandwidth table (the bandwidth stays 0).
std::int32_t ParseMemoryContents(MemoryContents& record, const std::uint8_t* block);

void SetMemoryContentsAttenuator(MemoryContents& record, std::int16_t value);
void SetMemoryContentsAttenuatorState(MemoryContents& record, std::int16_t value);
void SetMemoryContentsAttenuatorAuto(MemoryContents& record, std::uint8_t automatic);

}  // namespace remote
