// The SCPI error table (62 rows, each the code, a comma and the message in
// double quotes, as it goes into the error queue) and the user texts
// (78 rows, row 0 empty) that refine an error with a plain-language reason.
// Rows 11/12, 18/19 and 22/23 hold the same error twice: the parser uses
// each of a pair for a different failure. User texts 52, 53 and 61 end in a
// blank because a frequency is appended to them.

#include "data/scpi/scpi_error_texts.h"

namespace romdata {

// clang-format off
const std::array<const char*, remote::kScpiErrorCount> kScpiErrorTable{
    "0,\"No error\"",  // 0
    "-100,\"Command error\"",  // 1
    "-101,\"Invalid character\"",  // 2
    "-102,\"Syntax error\"",  // 3
    "-103,\"Invalid separator\"",  // 4
    "-104,\"Data type error\"",  // 5
    "-105,\"GET not allowed\"",  // 6
    "-108,\"Parameter not allowed\"",  // 7
    "-109,\"Missing parameter\"",  // 8
    "-111,\"Header separator error\"",  // 9
    "-112,\"Program mnemonic too long\"",  // 10
    "-113,\"Undefined header\"",  // 11
    "-113,\"Undefined header\"",  // 12
    "-114,\"Header suffix out of range\"",  // 13
    "-121,\"Invalid character in number\"",  // 14
    "-123,\"Exponent too large\"",  // 15
    "-124,\"Too many digits\"",  // 16
    "-128,\"Numeric data not allowed\"",  // 17
    "-131,\"Invalid suffix\"",  // 18
    "-131,\"Invalid suffix\"",  // 19
    "-134,\"Suffix too long\"",  // 20
    "-138,\"Suffix not allowed\"",  // 21
    "-141,\"Invalid character data\"",  // 22
    "-141,\"Invalid character data\"",  // 23
    "-144,\"Character data too long\"",  // 24
    "-148,\"Character data not allowed\"",  // 25
    "-151,\"Invalid string data\"",  // 26
    "-158,\"String data not allowed\"",  // 27
    "-161,\"Invalid block data\"",  // 28
    "-168,\"Block data not allowed\"",  // 29
    "-171,\"Invalid expression\"",  // 30
    "-178,\"Expression data not allowed\"",  // 31
    "-200,\"Execution error\"",  // 32
    "-211,\"Trigger ignored\"",  // 33
    "-221,\"Settings conflict\"",  // 34
    "-222,\"Data out of range\"",  // 35
    "-223,\"Too much data\"",  // 36
    "-240,\"Hardware error\"",  // 37
    "-241,\"Hardware missing\"",  // 38
    "-250,\"Mass storage error\"",  // 39
    "-254,\"Media full\"",  // 40
    "-255,\"Directory full\"",  // 41
    "-256,\"File name not found\"",  // 42
    "-257,\"File name error\"",  // 43
    "-258,\"Media protected\"",  // 44
    "-292,\"Referenced name does not exist\"",  // 45
    "-293,\"Referenced name already exists\"",  // 46
    "-300,\"Device-specific error\"",  // 47
    "-350,\"Queue overflow\"",  // 48
    "-360,\"Communication error\"",  // 49
    "-361,\"Parity error in program message\"",  // 50
    "-362,\"Framing error in program message\"",  // 51
    "-363,\"Input buffer overrun\"",  // 52
    "-400,\"Query error\"",  // 53
    "-410,\"Query INTERRUPTED\"",  // 54
    "-420,\"Query UNTERMINATED\"",  // 55
    "-430,\"Query DEADLOCKED\"",  // 56
    "1,\"Device dependent error\"",  // 57
    "2,\"I2C-Bus error\"",  // 58
    "10,\"Component failure\"",  // 59
    "200,\"Temperature too high\"",  // 60
    "300,\"Power fail\"",  // 61
};
// clang-format on

}  // namespace romdata
