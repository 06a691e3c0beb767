// The 49 enumerations of character data: name, value and group. A table
// that no parameter type or answer uses is empty (its terminator only).
// Enumeration 9 is empty on purpose: a keyword of a type that names it is
// handed on as a name. Enumeration 1 (the scan direction names that the
// direction queries answer with) holds the entries of enumeration 16.
// Enumeration 33's values are the trace-kind bits of the UDP trace tags.

#include "data/scpi/scpi_enumerations.h"

namespace romdata {

namespace {

using remote::ScpiEnumEntry;

// clang-format off
constexpr ScpiEnumEntry kEnum0[] = {
    {"MINimum",         1,  0},
    {"MAXimum",         2,  1},
    {"DOWN",            1,  2},
    {"UP",              2,  3},
    {"", 0, 0},
};
// The numbering differs from enumeration 0, where DOWN is 1 and UP is 2; here they are 0 and 1. A
// value therefore has a meaning only together with its table number. This is a separate array from
// enumeration 16, so a change to the direction names has to be made in both.
constexpr ScpiEnumEntry kEnum1[] = {
    {"DOWN",            0, 17},
    {"UP",              1, 17},
    {"", 0, 0},
};
// Holds the terminator alone, so a search ends at once without a match. The array still has to
// exist, because its slot keeps the numbers of the tables after it in place.
constexpr ScpiEnumEntry kEnum2[] = {
    {"", 0, 0},
};
// The values are the usual truth values, 1 for ON and 0 for OFF, although ON stands first; the row
// position is not the value.
constexpr ScpiEnumEntry kEnum3[] = {
    {"ON",              1,  3},
    {"OFF",             0,  3},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum4[] = {
    {"", 0, 0},
};
// Two values have two names each: IQ and A0 are both 6, CW and A1 are both 3. Going from name to
// value is unambiguous, but going from value to name depends on the order of the rows: a search
// from the top finds IQ for 6 and CW for 3. Keep the preferred name of such a pair first if
// answers are built that way.
constexpr ScpiEnumEntry kEnum5[] = {
    {"FM",              0,  5},
    {"AM",              1,  5},
    {"PULSe",           2,  5},
    {"IQ",              6,  5},
    {"A0",              6,  5},
    {"USB",             4,  5},
    {"LSB",             5,  5},
    {"CW",              3,  5},
    {"A1",              3,  5},
    {"", 0, 0},
};
// Values start at 1, so 0 matches no name in this table.
constexpr ScpiEnumEntry kEnum6[] = {
    {"NORMal",          1,  7},
    {"SWAPped",         2,  7},
    {"", 0, 0},
};
// ASCii is 1 here but 0 in the next table. The two format enumerations are not interchangeable,
// even for the keyword they share.
constexpr ScpiEnumEntry kEnum7[] = {
    {"ASCii",           1,  8},
    {"PACKed",          2,  8},
    {"", 0, 0},
};
// Values 0 to 2 follow the row order. This table has BINary and HEXadecimal where the previous one
// has PACKed.
constexpr ScpiEnumEntry kEnum8[] = {
    {"ASCii",           0,  9},
    {"BINary",          1,  9},
    {"HEXadecimal",     2,  9},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum9[] = {
    {"", 0, 0},
};
// The third column does not have to be the same throughout a table: PAVerage and POSitive are in
// group 0, FAST is in group 1. A new row needs its group chosen as well as its value.
constexpr ScpiEnumEntry kEnum10[] = {
    {"PAVerage",        0,  0},
    {"POSitive",        1,  0},
    {"FAST",            2,  1},
    {"", 0, 0},
};
// Four names for two values: AUTO and AGC are both 0, FIXed and MGC are both 1. The pairs are
// interleaved, and a search by value from the top finds AUTO for 0 and FIXed for 1.
constexpr ScpiEnumEntry kEnum11[] = {
    {"AUTO",            0, 13},
    {"FIXed",           1, 13},
    {"MGC",             1, 13},
    {"AGC",             0, 13},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum12[] = {
    {"", 0, 0},
};
// The values are sparse and unsorted, from 2 for Z1 up to 20 for ALL, so they can be neither
// derived from the row position nor used as an index into this table.
constexpr ScpiEnumEntry kEnum13[] = {
    {"V1",             15,  0},
    {"Z1",              2,  0},
    {"SU",              6,  0},
    {"DC",             12,  0},
    {"S1",              8,  0},
    {"S2",              9,  0},
    {"P1",             10,  0},
    {"ALL",            20,  0},
    {"", 0, 0},
};
// MINimum and MAXimum have the same values and groups as in enumeration 0. INFinity takes 0, which
// leaves those two unchanged.
constexpr ScpiEnumEntry kEnum14[] = {
    {"MINimum",         1,  0},
    {"MAXimum",         2,  1},
    {"INFinity",        0,  4},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum15[] = {
    {"", 0, 0},
};
// Value 0 is DOWN and value 1 is UP, both in group 17, exactly as in enumeration 1; the two arrays
// have to be kept alike.
constexpr ScpiEnumEntry kEnum16[] = {
    {"DOWN",            0, 17},
    {"UP",              1, 17},
    {"", 0, 0},
};
// CW and FIXed are two names for value 0, with CW found first in a search from the top. The rows
// are not in value order: SWEep, with value 2, stands before MSCan, with value 1. By the SCPI
// convention the capitals mark the short form, so FASTlevcw shortens to FAST.
constexpr ScpiEnumEntry kEnum17[] = {
    {"CW",              0, 18},
    {"FIXed",           0, 18},
    {"SWEep",           2, 18},
    {"MSCan",           1, 18},
    {"DSCan",           3, 18},
    {"FASTlevcw",       4, 18},
    {"LIST",            5, 18},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum18[] = {
    {"ALWays",          0, 19},
    {"SQUelch",         1, 19},
    {"NEVer",           2, 19},
    {"", 0, 0},
};
// The names are all capitals, so by the SCPI notation they have no shorter form, unlike IFPan in
// enumeration 33, which may be cut to IFP.
constexpr ScpiEnumEntry kEnum19[] = {
    {"MTRACE",          0, 20},
    {"ITRACE",          1, 20},
    {"IFPAN",           2, 20},
    {"SSTART",          3, 20},
    {"SSTOP",           4, 20},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum20[] = {
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum21[] = {
    {"", 0, 0},
};
// MINimum and MAXimum are 0 and 1 here, not 1 and 2 as in enumerations 0, 14 and 48. Code that
// handles the limit keywords has to know which table the value came from.
constexpr ScpiEnumEntry kEnum22[] = {
    {"MINimum",         0, 21},
    {"MAXimum",         1, 21},
    {"DEFault",         2, 21},
    {"", 0, 0},
};
// EXTernal is 0 and INTernal is 1, the reverse of enumeration 39, so a source value must not be
// passed from one of these tables to the other.
constexpr ScpiEnumEntry kEnum23[] = {
    {"EXTernal",        0, 23},
    {"INTernal",        1, 23},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum24[] = {
    {"SHORt",           0, 24},
    {"LONG",            1, 24},
    {"", 0, 0},
};
// The row with value 1 stands first, so the position in the table is not the value.
constexpr ScpiEnumEntry kEnum25[] = {
    {"REPort",          1, 25},
    {"QUIet",           0, 25},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum26[] = {
    {"", 0, 0},
};
// The group splits the four names in two: BOTH and JOB are in group 1, MEMory and NONE in group 0.
// Note that NONE is 3 here, while it is 0 in enumerations 46 and 47.
constexpr ScpiEnumEntry kEnum27[] = {
    {"BOTH",            0,  1},
    {"JOB",             1,  1},
    {"MEMory",          2,  0},
    {"NONE",            3,  0},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum28[] = {
    {"ONLY",            0,  0},
    {"WITHaf",          1,  0},
    {"", 0, 0},
};
// Values 0 to 6 equal the row positions, and all names are in capitals, which in SCPI notation
// leaves no shorter form.
constexpr ScpiEnumEntry kEnum29[] = {
    {"DEFAULT",         0,  0},
    {"IFPAN",           1,  0},
    {"LEVEL",           2,  0},
    {"TONE",            3,  0},
    {"FREQ",            4,  0},
    {"BANDW",           5,  0},
    {"MVALUE",          6,  0},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum30[] = {
    {"NORMal",          0,  0},
    {"INVerted",        1,  0},
    {"", 0, 0},
};
// The limit keywords start at 0 here, as in enumeration 22, and OFF is 3, whereas OFF is 0 in
// enumerations 3 and 45 and 1 in enumeration 42.
constexpr ScpiEnumEntry kEnum31[] = {
    {"MINimum",         0,  0},
    {"MAXimum",         1,  0},
    {"SCALar",          2,  0},
    {"OFF",             3,  0},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum32[] = {
    {"", 0, 0},
};
// Each value is a single bit, so several names can be combined by OR: CW with AUDio gives 0x80 |
// 0x08 = 0x88. The eight rows together fill 0xFF, which leaves no free bit in a byte for another
// name. The rows are not in bit order, and a combined value such as 0x88 matches no single row.
constexpr ScpiEnumEntry kEnum33[] = {
    {"CW",           0x80,  0},
    {"FSCan",        0x01,  0},
    {"MSCan",        0x02,  0},
    {"DSCan",        0x04,  0},
    {"IFPan",        0x10,  0},
    {"AUDio",        0x08,  0},
    {"FASTlevcw",    0x20,  0},
    {"LIST",         0x40,  0},
    {"", 0, 0},
};
// NORMal is the value 0 although it is the last row; the two special modes are 1 and 2.
constexpr ScpiEnumEntry kEnum34[] = {
    {"LOWNoise",        1,  0},
    {"LOWDistort",      2,  0},
    {"NORMal",          0,  0},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum35[] = {
    {"FREQuency",       0,  0},
    {"ANTCtrl",         1,  0},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum36[] = {
    {"", 0, 0},
};
// The three graded names rise from 1 to 3, and MTIMe takes 0 although it comes last. NORMal is 2
// here, but 1 in enumeration 6 and 0 in enumerations 30 and 34.
constexpr ScpiEnumEntry kEnum37[] = {
    {"LOW",             1,  0},
    {"NORMal",          2,  0},
    {"HIGH",            3,  0},
    {"MTIMe",           0,  0},
    {"", 0, 0},
};
// POSitive is 0 here, while the same keyword is 1 in enumeration 10.
constexpr ScpiEnumEntry kEnum38[] = {
    {"POSitive",        0,  0},
    {"NEGative",        1,  0},
    {"", 0, 0},
};
// INTernal and EXTernal have the opposite values to enumeration 23, and TIMer is added as 2.
constexpr ScpiEnumEntry kEnum39[] = {
    {"INTernal",        0,  0},
    {"EXTernal",        1,  0},
    {"TIMer",           2,  0},
    {"", 0, 0},
};
// A single keyword with value 0; the ALL of enumeration 13 is 20, so the two cannot share a
// comparison.
constexpr ScpiEnumEntry kEnum40[] = {
    {"ALL",             0,  0},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum41[] = {
    {"CONTinuous",      0,  0},
    {"PERiodic",        1,  0},
    {"", 0, 0},
};
// MAXimum is 0 and OFF is 1, so OFF is not the zero value in this table and a plain test for
// non-zero would take it for the active setting.
constexpr ScpiEnumEntry kEnum42[] = {
    {"MAXimum",         0,  0},
    {"OFF",             1,  0},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum43[] = {
    {"PASSive",         0,  0},
    {"ACTive",          1,  0},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum44[] = {
    {"STANdard",        0,  0},
    {"PPP",             1,  0},
    {"", 0, 0},
};
// Value 1 is left out: OFF is 0 and STANdard is 2. STANdard is 0 in the table before this one, so
// the two cannot be merged without changing a value.
constexpr ScpiEnumEntry kEnum45[] = {
    {"OFF",             0,  0},
    {"STANdard",        2,  0},
    {"", 0, 0},
};
constexpr ScpiEnumEntry kEnum46[] = {
    {"NONE",            0,  0},
    {"XON",             1,  0},
    {"", 0, 0},
};
// NONE is 0, so a test for non-zero tells whether a parity is set; ODD and EVEN are then told
// apart as 1 and 2.
constexpr ScpiEnumEntry kEnum47[] = {
    {"NONE",            0,  0},
    {"ODD",             1,  0},
    {"EVEN",            2,  0},
    {"", 0, 0},
};
// Equal to the first two rows of enumeration 0, but without DOWN and UP, so a parameter that uses
// this table accepts the limits and no steps.
constexpr ScpiEnumEntry kEnum48[] = {
    {"MINimum",         1,  0},
    {"MAXimum",         2,  1},
    {"", 0, 0},
};
// clang-format on

}  // namespace

// The position in this list is the table number, so a table may be added at the end but not
// inserted or removed in the middle, which would renumber all tables after it. Only pointers are
// kept and the array lengths are lost; the entry with the empty name is the only mark of a table's
// end. If the list had fewer entries than the array, the remaining pointers would be null without
// a compile error; too many entries would not compile.
const std::array<const remote::ScpiEnumEntry*, remote::kEnumTableCount> kScpiEnumerations{
    kEnum0, kEnum1, kEnum2, kEnum3, kEnum4, kEnum5, kEnum6, kEnum7, kEnum8, kEnum9, kEnum10, kEnum11, kEnum12,
    kEnum13, kEnum14, kEnum15, kEnum16, kEnum17, kEnum18, kEnum19, kEnum20, kEnum21, kEnum22, kEnum23,
    kEnum24, kEnum25, kEnum26, kEnum27, kEnum28, kEnum29, kEnum30, kEnum31, kEnum32, kEnum33, kEnum34,
    kEnum35, kEnum36, kEnum37, kEnum38, kEnum39, kEnum40, kEnum41, kEnum42, kEnum43, kEnum44, kEnum45,
    kEnum46, kEnum47, kEnum48,
};

}  // namespace romdata
