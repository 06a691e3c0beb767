#pragma once
// Identification-memory images: the 44-byte identity record (type, length,
// checksum, reserved, total length, order number, variant, name) followed
// by a chain of records {type, length, checksum, reserved, data}, all
// little-endian, ended by the end mark FF FF 00 00. Every checksum makes
// the 16-bit sum of its record's little-endian words 0.
//
// Images are written as text, one statement after another:
//
//   identity order 40410020 variant 0 name "FRONTEND 1"
//   record 18000                  # a record of type 18000
//     u16 0  text 12 "+15V"       # fields: u8 i8 u16 i16 u32 i32 of a
//     u16 4  u32 1 i16 1400 i16 1600   # value, text N "..." of N bytes,
//   end                           # bytes 0xB 0xB ... of single bytes
//   record 18010 i16 1000 i16 800 i16 0 i16 0 end
//
// The identity also takes `type N` (default 2), `total N` (default the
// larger of 2,048 bytes, within the memory, and the chain's end),
// `length N` and `checksum N`; a record takes `length N` and `checksum N`
// after its fields. Those overrides make broken images on purpose, as does
// the statement `no-end-mark`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/board/rack/text_tokens.h"

namespace board::idimage {

inline constexpr std::size_t kIdentityBytes = 44;
inline constexpr std::size_t kImageBytes = 8192;
inline constexpr std::uint16_t kEndType = 0xFFFF;

// What an image holds, as the statements describe it. The optional fields
// override what the writer would compute, to make broken images on purpose.
struct RecordContent {
    std::uint16_t type = 0;
    std::vector<std::uint8_t> data;
    std::optional<std::uint16_t> length;
    std::optional<std::uint16_t> checksum;
};

struct IdentityContent {
    std::uint16_t type = 2;
    std::uint32_t order = 0;
    std::uint8_t variant = 0;
    std::string name;  // 13 characters at most
    std::optional<std::uint32_t> total;
    std::optional<std::uint16_t> length;
    std::optional<std::uint16_t> checksum;
};

struct ImageContent {
    IdentityContent identity;
    std::vector<RecordContent> records;
    bool endMark = true;
};

// The image of the content: a memory of `memorySize` bytes (blank bytes
// 0xFF behind the chain), or, with a size of 0, the chain's bytes alone
// (as files hold it; an odd-length last record is then summed with a zero
// byte behind it). Throws std::runtime_error when the content does not fit
// the memory.
std::vector<std::uint8_t> writeImage(const ImageContent& content, std::size_t memorySize);

// Reads statements up to a word `end` that closes no record (left for the
// caller) or the end of the text, and answers the memory of `memorySize`
// bytes they describe (blank bytes 0xFF).
std::vector<std::uint8_t> readImage(TokenReader& reader, std::size_t memorySize);
std::vector<std::uint8_t> readImage(const std::string& text, std::size_t memorySize);

// The statements that readImage turns back into the same identity and
// chain (record data as bytes; checksums written out where they are wrong).
std::string describeImage(std::span<const std::uint8_t> image);

struct CheckReport {
    bool sound = true;
    std::vector<std::string> lines;
};

// Checks the identity, every record's checksum and length, the chain's
// place in the image and its end mark.
CheckReport checkImage(std::span<const std::uint8_t> image);

// The records of `type` in chain order, each from its type field on (the
// offsets a driver reads are from there), in an image that checks; none
// in one that does not, as a driver finds no calibration there.
std::vector<std::span<const std::uint8_t>> recordsOfType(std::span<const std::uint8_t> image, std::uint16_t type);

}  // namespace board::idimage
