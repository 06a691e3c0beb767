#pragma once
// What a signal processor finds in the program images the firmware loads
// into it: the host bootstrap block and the record format of the program
// image, and where an image keeps the words its program reads back from
// data memory (which program it is, its version and date, and its table
// of filter codes). The firmware's images (data/modules) are built to this
// layout and the processor models read it.

#include <cstdint>

namespace board::dsp {

// Host bootstrap: word count, load address in program memory, the words.
inline constexpr std::uint32_t kBootLoadAddress = 0xF00;
inline constexpr std::uint32_t kBootWords = 206;

// Program-image records: {memory space, word count, start address, words}.
inline constexpr std::uint32_t kSpaceX = 1;
inline constexpr std::uint32_t kSpaceY = 2;
inline constexpr std::uint32_t kSpaceProgram = 4;
inline constexpr std::uint32_t kMaximumRecordWords = 10;
inline constexpr std::uint32_t kMemoryWords = 0x10000;

// X:0 the program kind, X:1 the version word (BCD major, minor in bits
// 15..0), X:2 the date word (BCD day, month, year in bits 23..0).
inline constexpr std::uint32_t kKindAddress = 0;
inline constexpr std::uint32_t kVersionAddress = 1;
inline constexpr std::uint32_t kDateAddress = 2;

enum ProgramKind : std::uint32_t {
    ifProgramA = 0x00A001,  // digital IF section, first generation
    ifProgramB = 0x00B001,  // digital IF section, second generation
    panoramaProgram = 0x00D001,
};

// Y:kTableAddress the number of rows, then the rows: the IF programs keep
// {filter code, bandwidth in Hz}, the panorama program {filter code, span
// in Hz, spectrum time in microseconds}.
inline constexpr std::uint32_t kTableAddress = 0x100;
inline constexpr std::uint32_t kIfRowWords = 2;
inline constexpr std::uint32_t kPanoramaRowWords = 3;

}  // namespace board::dsp
