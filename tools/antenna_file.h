#pragma once
// Antenna-factor files (antNN.bin) from their readable descriptions. A file
// is an identity header with the antenna's name, point tables of antenna
// factors and an end mark, all little-endian records with checksums, as
// identification memories hold them (the same record writer makes both).
//
// A description, one statement after another (# starts a comment):
//
//   name "HE600 HF"                 # the antenna's name, 13 characters at most
//   table curve passive             # curve: passive (0), active (1) or a number
//     start 20 MHz step 2 MHz       # frequencies in Hz, kHz, MHz or GHz
//     factors 12.5 12.1 11.8 ...    # antenna factors in dB, steps of 0.1 dB
//   end
//
// A table also takes `count N`, `length N` and `checksum N` after its
// factors, which replace what the writer would compute; with `no-end-mark`
// the file ends behind its last table; the identity takes the words of an
// identification memory's identity (`identity type 3 checksum 0`). Those
// make broken files on purpose, for the loader's tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/board/rack/id_image.h"

namespace tools {

inline constexpr std::uint16_t kPointTableType = 18080;
inline constexpr std::uint16_t kPassiveCurve = 0;
inline constexpr std::uint16_t kActiveCurve = 1;

struct PointTable {
    std::uint16_t curve = kPassiveCurve;
    std::uint32_t start = 0;  // Hz
    std::uint32_t step = 0;   // Hz
    std::vector<std::int16_t> factors;  // 0.1 dB
};

// The record of a point table: curve, start, step, count and the factors
// (the record's type, length and checksum are the writer's).
board::idimage::RecordContent PointTableRecord(const PointTable& table);

// The file's content from a description; throws std::runtime_error naming
// the line of a mistake.
board::idimage::ImageContent ReadAntennaDescription(std::string_view text);
// The file's bytes.
std::vector<std::uint8_t> WriteAntennaFile(const board::idimage::ImageContent& content);
std::vector<std::uint8_t> WriteAntennaFile(std::string_view description);

}  // namespace tools
