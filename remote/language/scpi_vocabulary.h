#pragma once
// The records of the remote-control vocabulary that the parser and the
// command executor share: header tables (one node per keyword), parameter
// types, enumerations of character data and unit suffixes, with the token
// kinds that the lexer gives every token and the tables use to say what may
// come next. The tables themselves are ROM data (data/scpi/).

#include <cstddef>
#include <cstdint>

#include "receiver/device/scpi_enum_entry.h"

namespace remote {

// Token kinds: one bit each. Bits 0x04..0x80 double as a node's follow set.
inline constexpr std::uint32_t kTokenCommonKeyword = 0x1;
inline constexpr std::uint32_t kTokenKeyword = 0x2;
inline constexpr std::uint32_t kTokenColonKeyword = 0x4;
inline constexpr std::uint32_t kFollowNumericSuffix = 0x8;  // never a token
inline constexpr std::uint32_t kTokenQuery = 0x10;
inline constexpr std::uint32_t kTokenWhiteSpace = 0x20;
inline constexpr std::uint32_t kTokenSemicolon = 0x40;
inline constexpr std::uint32_t kTokenLineFeed = 0x80;
inline constexpr std::uint32_t kTokenPositiveInteger = 0x100;
inline constexpr std::uint32_t kTokenNegativeInteger = 0x200;
inline constexpr std::uint32_t kTokenPositiveReal = 0x400;
inline constexpr std::uint32_t kTokenNegativeReal = 0x800;
inline constexpr std::uint32_t kTokenIndefiniteBlock = 0x1000;
inline constexpr std::uint32_t kTokenDefiniteBlock = 0x2000;
inline constexpr std::uint32_t kTokenHexadecimal = 0x4000;
inline constexpr std::uint32_t kTokenBinary = 0x8000;
inline constexpr std::uint32_t kTokenOctal = 0x10000;
inline constexpr std::uint32_t kTokenString = 0x20000;
inline constexpr std::uint32_t kTokenExpression = 0x40000;
inline constexpr std::uint32_t kTokenExponent = 0x10000000;
inline constexpr std::uint32_t kTokenCompoundSuffix = 0x20000000;
inline constexpr std::uint32_t kTokenComma = 0x40000000;
inline constexpr std::uint32_t kTokenInvalid = 0x80000000;

inline constexpr std::uint32_t kTokenDecimalNumbers = 0xF00;
inline constexpr std::uint32_t kTokenBasedNumbers = kTokenHexadecimal | kTokenBinary | kTokenOctal;
inline constexpr std::uint32_t kTokenBlocks = kTokenIndefiniteBlock | kTokenDefiniteBlock;
inline constexpr std::uint32_t kTokenTerminators = kTokenSemicolon | kTokenLineFeed;

// One keyword of a header table. The capitals at the start of `keyword`
// (and digits or underscores before the first lower-case letter) are its
// short form; a keyword in square brackets is optional.
struct ScpiNode {
    char keyword[15];
    std::int16_t id;       // executed without parameters; -1 none
    std::uint8_t child;    // the table of the keywords after ':'
    std::uint8_t reserved;
    std::uint8_t follow;   // token kinds that may come directly after
    std::uint8_t paramType;
    std::int16_t idParam;  // executed with parameters; -1 none
};

// The kinds of token one parameter accepts, and what follows it.
struct ScpiParamDescriptor {
    std::uint32_t acceptMask;
    std::uint8_t exponent;   // 1: a number may carry an exponent
    std::uint8_t count;      // exact parameter count of a command starting here; 0 any
    std::uint8_t unitTable;  // 0: no unit suffix
    std::uint8_t enumTable;
    std::uint8_t next;       // type after ','; kNoParamType none
};

using ScpiEnumEntry = receiver::ScpiEnumEntry;

struct ScpiUnitEntry {
    char name[13];       // upper case, matched in full
    std::int16_t value;  // power of ten, or a level unit code
};

inline constexpr std::size_t kHeaderTableCount = 120;
inline constexpr std::size_t kParamTypeCount = 122;
inline constexpr std::size_t kEnumTableCount = 49;
inline constexpr std::size_t kUnitTableCount = 7;
inline constexpr std::size_t kScpiErrorCount = 62;
inline constexpr std::size_t kScpiErrorRowSize = 51;

inline constexpr std::uint8_t kCommonCommandTable = 1;
inline constexpr std::uint8_t kMainRootTable = 2;
inline constexpr std::uint8_t kServiceRootTable = 105;
inline constexpr std::uint8_t kNoParamType = 0xFF;

}  // namespace remote
