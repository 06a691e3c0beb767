// The measurement-function names: bit mask, name in command-tree notation
// and field width in a measured-value record. Entries 0 to 10 are the
// measurement functions, 11 and 12 the fields of a scan-step record, and
// 11 to 15 also the flag names of the UDP traces.

#include "data/scpi/function_name_table.h"

namespace romdata {

// clang-format off
const std::array<remote::FunctionName, remote::kFunctionNameCount> kFunctionNameTable{{
    {0x00000001, "[SENSe]:VOLTage:AC"        },  //  0
    {0x00000002, "[SENSe]:FREQuency:OFFSet"  },  //  1
    {0x00000004, "FSTRength"                 },  //  2
    {0x00000008, "AM"                        },  //  3
    {0x00000010, "AM:POSitive"               },  //  4
    {0x00000020, "AM:NEGative"               },  //  5
    {0x00000040, "FM"                        },  //  6
    {0x00000080, "FM:POSitive"               },  //  7
    {0x00000100, "FM:NEGative"               },  //  8
    {0x00000200, "PM"                        },  //  9
    {0x00000400, "BANDwidth"                 },  // 10
    {0x00010000, "CHANnel"                   },  // 11
    {0x00020000, "FREQuency:RX"              },  // 12
    {0x20000000, "SWAP"                      },  // 13
    {0x40000000, "SQUelch"                   },  // 14
    {0x80000000, "OPTional"                  },  // 15
}};

const std::array<std::uint16_t, remote::kFunctionFieldCount> kFunctionFieldWidth{
    2, 4, 2, 2, 2, 2, 4, 4, 4, 2, 4, 2, 4,
};
// clang-format on

}  // namespace romdata
