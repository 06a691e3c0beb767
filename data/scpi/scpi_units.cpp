// The 7 unit tables: suffix name and value (a power of ten for frequencies
// and times, a unit code for levels). The first entry of a table is the
// default unit of a number without suffix; table 0 is a place-holder.

#include "data/scpi/scpi_units.h"

namespace romdata {

namespace {

using remote::ScpiUnitEntry;

// clang-format off
constexpr ScpiUnitEntry kUnits0[] = {
    {"*****",    0},
    {"", 0},
};
constexpr ScpiUnitEntry kUnits1[] = {
    {"S",        0},
    {"MS",      -3},
    {"US",      -6},
    {"NS",      -9},
    {"", 0},
};
constexpr ScpiUnitEntry kUnits2[] = {
    {"HZ",       0},
    {"KHZ",      3},
    {"MHZ",      6},
    {"GHZ",      9},
    {"MAHZ",     6},
    {"", 0},
};
constexpr ScpiUnitEntry kUnits3[] = {
    {"DBM",      0},
    {"DBUV",     1},
    {"DBUA",     2},
    {"DBPW",     3},
    {"", 0},
};
constexpr ScpiUnitEntry kUnits4[] = {
    {"DB",       1},
    {"", 0},
};
constexpr ScpiUnitEntry kUnits5[] = {
    {"PCT",      0},
    {"", 0},
};
constexpr ScpiUnitEntry kUnits6[] = {
    {"DBUV",     0},
    {"", 0},
};
// clang-format on

}  // namespace

const std::array<const remote::ScpiUnitEntry*, remote::kUnitTableCount> kScpiUnitTables{
    kUnits0, kUnits1, kUnits2, kUnits3, kUnits4, kUnits5, kUnits6,
};

}  // namespace romdata
