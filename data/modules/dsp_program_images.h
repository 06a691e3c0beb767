#pragma once
// The signal processors' program images, carried as data: the host
// bootstrap block (the bootstrap loader, loaded first into every
// processor) and the three programs, each a sequence of records {memory
// space, word count, start address, words} ended by a single 0. Every
// cell holds one 24-bit word.
//
// The programs' code words are placeholders: the simulated processors run
// behavioural models of the programs. What the models read from an image
// is real: which program it is, its version and date, and its filter (or
// span) table, in data memory (platform/board/dsp/program_layout.h). The
// record counts per memory space and the cell counts are those of the
// images this firmware carries.

#include <array>
#include <cstdint>

namespace romdata {

inline constexpr std::uint32_t kDspBootBlockCells = 208;
inline constexpr std::uint32_t kIfProgramACells = 9176;
inline constexpr std::uint32_t kIfProgramBCells = 12553;
inline constexpr std::uint32_t kPanoramaProgramCells = 9981;

extern const std::array<std::uint32_t, kDspBootBlockCells> kDspBootBlock;
extern const std::array<std::uint32_t, kIfProgramACells> kIfProgramA;
extern const std::array<std::uint32_t, kIfProgramBCells> kIfProgramB;
extern const std::array<std::uint32_t, kPanoramaProgramCells> kPanoramaProgram;

// Records per memory space (program, data X, data Y) of each program image.
struct ImageRecordCounts {
    std::uint32_t program;
    std::uint32_t dataX;
    std::uint32_t dataY;
};
inline constexpr ImageRecordCounts kIfProgramARecords = {520, 94, 98};
inline constexpr ImageRecordCounts kIfProgramBRecords = {644, 15, 323};
inline constexpr ImageRecordCounts kPanoramaProgramRecords = {277, 392, 103};

// Version (BCD major, minor) and date (BCD day, month, year) words.
struct ProgramIssue {
    std::uint32_t version;
    std::uint32_t date;
};
inline constexpr ProgramIssue kIfProgramAIssue = {0x0103, 0x120300};
inline constexpr ProgramIssue kIfProgramBIssue = {0x0201, 0x050901};
inline constexpr ProgramIssue kPanoramaProgramIssue = {0x0105, 0x200201};

}  // namespace romdata
