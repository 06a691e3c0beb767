// The SCPI error table (62 rows, each the code, a comma and the message in
// double quotes, as it goes into the error queue) and the user texts
// (78 rows, row 0 empty) that refine an error with a plain-language reason.
// Rows 11/12, 18/19 and 22/23 hold the same error twice: the parser uses
// each of a pair for a different failure. User texts 52, 53 and 61 end in a
// blank because a frequency is appended to them.

#include "data/scpi_error_texts.h"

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

// A row's position is its number, so a text inserted or removed in the middle renumbers every
// later one; the trailing numbers are only comments and do not hold a row in place. Unlike the
// error rows, these carry no code and no quotes. For example, a status record with bytes 35 and 3
// selects -222, "Data out of range", refined by "Value too high". Row 0 is an empty string, not a
// null pointer. A row beyond kUserTextCount does not compile, but one too few does: the array then
// ends in a null pointer.
const std::array<const char*, remote::kUserTextCount> kUserTextTable{
    "",  // 0
    "Not installed",  // 1
    "Value too low",  // 2
    "Value too high",  // 3
    "Stop freq lower than start freq",  // 4
    "Wrong center/span combination",  // 5
    "Span too low",  // 6
    "Bandwidth not installed",  // 7
    "Not during scan",  // 8
    "Not with MGC",  // 9
    "Not during memory scan",  // 10
    "Not during digi scan",  // 11
    "Not during measurement",  // 12
    "Bandwidth too high with SSB",  // 13
    "Bandwidth too high with CW",  // 14
    "Bandwidth too high with IQ",  // 15
    "Not during BITE",  // 16
    "Memory empty",  // 17
    "Memory index too high",  // 18
    "No AFC with SSB",  // 19
    "Suppress index too high",  // 20
    "Test ok,  rf range and signal pathes",  // 21
    "Test ok,  signal path",  // 22
    "Sensitivity out of range",  // 23
    "IFPAN: Sensitivity out of range",  // 24
    "Communication error to DC Converter",  // 25
    "Preselector not installed",  // 26
    "Expansion Ram not installed",  // 27
    "Battery empty in less than 10 minutes",  // 28
    "Backup LI-battery low",  // 29
    "Preselector defective",  // 30
    "Preselector input overload",  // 31
    "Preselector HF defective",  // 32
    "Frontend defective",  // 33
    "Frontend HF defective",  // 34
    "Frontend VHF/UHF defective",  // 35
    "IF Section defective",  // 36
    "Processor defective",  // 37
    "Front Panel defective",  // 38
    "Remote Interface defective",  // 39
    "IF Panorama input overload",  // 40
    "IF Panorama defective",  // 41
    "DC Converter defective",  // 42
    "Frontend1 defective",  // 43
    "Frontend2 defective",  // 44
    "DSP IF Section defective",  // 45
    "DSP/DDC IF Section defective",  // 46
    "DSP/DDC IF Panorama defective",  // 47
    "Check external reference",  // 48
    "Testgenerator defective",  // 49
    "IF Prefilter wide defective",  // 50
    "IF Prefilter narrow defective",  // 51
    "Level too low at ",  // 52
    "Level too high at ",  // 53
    "More than 4 frequencies out of range",  // 54
    "Preselector 0..20 MHz defective",  // 55
    "Preselector 20..80 MHz defective",  // 56
    "Preselector 80..200 MHz defective",  // 57
    "Preselector 200..650 MHz defective",  // 58
    "Preselector 650..1500 MHz defective",  // 59
    "Preselector 1500..3000 MHz defective",  // 60
    "Synthesizer unlocked at ",  // 61
    "Test not possible, ant. signal too strong",  // 62
    "Bandwidth too high with ISB",  // 63
    "Preselector VUHF 0..20 MHz defective",  // 64
    "Preselector VUHF 20..80 MHz defective",  // 65
    "Preselector VUHF 80..200 MHz defective",  // 66
    "Preselector VUHF 200..650 MHz defective",  // 67
    "Preselector VUHF 650..1500 MHz defective",  // 68
    "Preselector VUHF 1500..2000 MHz defective",  // 69
    "Preselector VUHF 2000..3000 MHz defective",  // 70
    "Preselector HF 10..150 kHz defective",  // 71
    "Preselector HF 0.15..3 MHz defective",  // 72
    "Preselector HF 3..7 MHz defective",  // 73
    "Preselector HF 7..15 MHz defective",  // 74
    "Preselector HF 15..30 MHz defective",  // 75
    "POWER DOWN REQUIRED FOR NEW SETTINGS",  // 76
    "FILE SYSTEM BUSY, try later",  // 77
};
// clang-format on

}  // namespace romdata
