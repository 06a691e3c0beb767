// The 122 parameter types (acceptMask, exponent, count, unit table,
// enumeration, next type). An index that no header reaches holds an empty
// type. Types 1 to 3 serve the service set's memory command (three numbers,
// then the block of type 35).

#include "data/scpi/scpi_parameter_types.h"

namespace romdata {

namespace {
constexpr std::uint8_t kNone = remote::kNoParamType;
}  // namespace

// clang-format off
const std::array<remote::ScpiParamDescriptor, remote::kParamTypeCount> kScpiParamTypes{{
    {0x00F02, 1, 1, 2,  0, kNone},  //   0  keyword, +integer, -integer, +real, -real
    {0x04100, 0, 0, 0,  0,     2},  //   1  +integer, #H (service memory: device)
    {0x04100, 0, 0, 0,  0,     3},  //   2  +integer, #H (service memory: address)
    {0x04100, 0, 0, 0,  0,    35},  //   3  +integer, #H (service memory: length; a block follows)
    {0x00000, 0, 0, 0,  0, kNone},  //   4  (unused)
    {0x00F02, 1, 1, 1,  0, kNone},  //   5  keyword, +integer, -integer, +real, -real
    {0x00000, 0, 0, 0,  0, kNone},  //   6  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //   7  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //   8  (unused)
    {0x0CF00, 1, 1, 0,  0, kNone},  //   9  +integer, -integer, +real, -real, #H, #B
    {0x00000, 0, 0, 0,  0, kNone},  //  10  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  11  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  12  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  13  (unused)
    {0x20000, 0, 1, 0,  0, kNone},  //  14  string
    {0x1C100, 0, 1, 0,  0, kNone},  //  15  +integer, #H, #B, #Q
    {0x40000, 0, 1, 0,  0, kNone},  //  16  expression
    {0x00000, 0, 0, 0,  0, kNone},  //  17  (unused)
    {0x00002, 0, 1, 0,  5, kNone},  //  18  keyword
    {0x00000, 0, 0, 0,  0, kNone},  //  19  (unused)
    {0x00F02, 1, 1, 0,  3, kNone},  //  20  keyword, +integer, -integer, +real, -real
    {0x00002, 0, 1, 0,  6, kNone},  //  21  keyword
    {0x00002, 0, 1, 0,  7, kNone},  //  22  keyword
    {0x00002, 0, 1, 0,  8, kNone},  //  23  keyword
    {0x20002, 0, 0, 0,  9,    16},  //  24  keyword, string
    {0x00000, 0, 0, 0,  0, kNone},  //  25  (unused)
    {0x00002, 0, 1, 0, 10, kNone},  //  26  keyword
    {0x00000, 0, 0, 0,  0, kNone},  //  27  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  28  (unused)
    {0x00002, 0, 1, 0, 11, kNone},  //  29  keyword
    {0x00F02, 1, 1, 6,  0, kNone},  //  30  keyword, +integer, -integer, +real, -real
    {0x00F00, 1, 1, 1,  0, kNone},  //  31  +integer, -integer, +real, -real
    {0x00000, 0, 0, 0,  0, kNone},  //  32  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  33  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  34  (unused)
    {0x02000, 0, 1, 0,  0, kNone},  //  35  #n block
    {0x00002, 0, 1, 0, 13, kNone},  //  36  keyword
    {0x40002, 0, 1, 0,  0, kNone},  //  37  keyword, expression
    {0x00F02, 1, 1, 5,  0, kNone},  //  38  keyword, +integer, -integer, +real, -real
    {0x00000, 0, 0, 0,  0, kNone},  //  39  (unused)
    {0x00002, 0, 1, 0,  0, kNone},  //  40  keyword
    {0x20000, 0, 0, 0,  0,    41},  //  41  string
    {0x00F02, 1, 1, 0,  0, kNone},  //  42  keyword, +integer, -integer, +real, -real
    {0x00F02, 1, 1, 0, 14, kNone},  //  43  keyword, +integer, -integer, +real, -real
    {0x00002, 0, 1, 0, 16, kNone},  //  44  keyword
    {0x00000, 0, 0, 0,  0, kNone},  //  45  (unused)
    {0x00F02, 1, 1, 1, 14, kNone},  //  46  keyword, +integer, -integer, +real, -real
    {0x00002, 0, 1, 0, 17, kNone},  //  47  keyword
    {0x00002, 0, 1, 0, 19, kNone},  //  48  keyword
    {0x00002, 0, 0, 0, 19,    38},  //  49  keyword
    {0x00002, 0, 0, 0, 19,    51},  //  50  keyword
    {0x00002, 0, 1, 0, 18, kNone},  //  51  keyword
    {0x00002, 0, 0, 0, 19,    40},  //  52  keyword
    {0x00002, 0, 0, 0,  9,    42},  //  53  keyword
    {0x00002, 0, 2, 0,  9,    53},  //  54  keyword
    {0x00002, 0, 0, 0,  9,    56},  //  55  keyword
    {0x02F00, 1, 1, 2,  0,    57},  //  56  +integer, -integer, +real, -real, #n block
    {0x00F00, 1, 1, 6,  0,    58},  //  57  +integer, -integer, +real, -real
    {0x00002, 0, 1, 0,  5,    59},  //  58  keyword
    {0x00F00, 1, 1, 2,  0,    61},  //  59  +integer, -integer, +real, -real
    {0x00000, 0, 0, 0,  0, kNone},  //  60  (unused)
    {0x40000, 0, 1, 0,  0,    63},  //  61  expression
    {0x00000, 0, 0, 0,  0, kNone},  //  62  (unused)
    {0x00F02, 1, 1, 0,  3,    64},  //  63  keyword, +integer, -integer, +real, -real
    {0x00F02, 1, 1, 0,  3,    70},  //  64  keyword, +integer, -integer, +real, -real
    {0x00000, 0, 0, 0,  0, kNone},  //  65  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  66  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  67  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  68  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  69  (unused)
    {0x00F02, 1, 1, 0,  3,    72},  //  70  keyword, +integer, -integer, +real, -real
    {0x00000, 0, 0, 0,  0, kNone},  //  71  (unused)
    {0x00F02, 1, 1, 0,  3,    75},  //  72  keyword, +integer, -integer, +real, -real
    {0x00000, 0, 0, 0,  0, kNone},  //  73  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  74  (unused)
    {0x00F02, 1, 1, 0,  3, kNone},  //  75  keyword, +integer, -integer, +real, -real
    {0x00002, 0, 0, 0,  9,    79},  //  76  keyword
    {0x00000, 0, 0, 0,  0, kNone},  //  77  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  78  (unused)
    {0x00F02, 1, 1, 0,  3, kNone},  //  79  keyword, +integer, -integer, +real, -real
    {0x00002, 0, 1, 0, 23, kNone},  //  80  keyword
    {0x00002, 0, 1, 0,  9, kNone},  //  81  keyword
    {0x00002, 0, 2, 0, 24,    83},  //  82  keyword
    {0x00002, 0, 1, 0, 25, kNone},  //  83  keyword
    {0x00002, 0, 2, 0,  9,    42},  //  84  keyword
    {0x00002, 0, 0, 0, 19,    89},  //  85  keyword
    {0x00F00, 1, 1, 2,  0,    86},  //  86  +integer, -integer, +real, -real
    {0x00002, 0, 0, 0, 19,    88},  //  87  keyword
    {0x00F00, 1, 1, 0,  0,    86},  //  88  +integer, -integer, +real, -real
    {0x02F00, 1, 1, 2,  0,    89},  //  89  +integer, -integer, +real, -real, #n block
    {0x00000, 0, 0, 0,  0, kNone},  //  90  (unused)
    {0x00002, 0, 1, 0, 27, kNone},  //  91  keyword
    {0x00000, 0, 0, 0,  0, kNone},  //  92  (unused)
    {0x00002, 0, 1, 0, 28, kNone},  //  93  keyword
    {0x00002, 0, 1, 0, 29, kNone},  //  94  keyword
    {0x00002, 0, 1, 0, 30, kNone},  //  95  keyword
    {0x00002, 0, 1, 0, 31, kNone},  //  96  keyword
    {0x00F02, 1, 1, 1, 22, kNone},  //  97  keyword, +integer, -integer, +real, -real
    {0x00000, 0, 0, 0,  0, kNone},  //  98  (unused)
    {0x00000, 0, 0, 0,  0, kNone},  //  99  (unused)
    {0x20000, 0, 0, 0,  0,   101},  // 100  string
    {0x00100, 0, 0, 0,  0,   102},  // 101  +integer
    {0x20002, 0, 0, 0, 33,   102},  // 102  keyword, string
    {0x00000, 0, 0, 0,  0, kNone},  // 103  (unused)
    {0x00002, 0, 1, 0, 34, kNone},  // 104  keyword
    {0x00102, 0, 1, 0, 22, kNone},  // 105  keyword, +integer
    {0x00002, 0, 1, 0, 35, kNone},  // 106  keyword
    {0x00000, 0, 0, 0,  0, kNone},  // 107  (unused)
    {0x00002, 0, 1, 0, 37, kNone},  // 108  keyword
    {0x00002, 0, 1, 0, 38, kNone},  // 109  keyword
    {0x00002, 0, 1, 0, 39, kNone},  // 110  keyword
    {0x20002, 0, 0, 0, 40,   101},  // 111  keyword, string
    {0x00F00, 1, 0, 2,  0,   112},  // 112  +integer, -integer, +real, -real
    {0x00002, 0, 1, 0, 41, kNone},  // 113  keyword
    {0x20000, 0, 0, 0,  0,    35},  // 114  string
    {0x00002, 0, 1, 0, 42, kNone},  // 115  keyword
    {0x00002, 0, 1, 0, 43, kNone},  // 116  keyword
    {0x00102, 0, 1, 0, 48, kNone},  // 117  keyword, +integer
    {0x00002, 0, 1, 0, 44, kNone},  // 118  keyword
    {0x00002, 0, 1, 0, 45, kNone},  // 119  keyword
    {0x00002, 0, 1, 0, 46, kNone},  // 120  keyword
    {0x00002, 0, 1, 0, 47, kNone},  // 121  keyword
}};
// clang-format on

}  // namespace romdata
