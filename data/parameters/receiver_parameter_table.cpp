// The receiver parameter table: one row per parameter, in parameter order.
// The rows hold the facts; the code below the rows turns them into the
// descriptors the parameter store reads, with a RAM area for every value and
// one ROM area holding all default and reset data.
//
// Columns:
//   parameter   the number, which is also the screen parameter mirroring it
//   type, size, count
//               value type, bytes per element, number of elements
//   attribute   whether an attribute byte is kept beside the value
//   access      kChangeable   the front panel may change it; program changes
//                             are reported to it; both sides notify the drain
//               kReadOnly     only the program changes it; changes are
//                             reported; program changes notify the drain
//               kUnreported   the front panel may change it; program changes
//                             are not reported; front-panel changes notify
//   unit        unit of the stored value
//   area        the non-volatile area keeping it over power-off
//   drains      the parameter processes that start as its drains: the value
//               process alone, or value, limit and check processes numbered
//               in a row; the receiver side re-points them at start-up
//   default, reset
//               the data a parameter starts from and returns to on a reset:
//               values(...) gives the first elements, the last value given
//               fills the rest; marked(a, ...) puts the attribute byte a in
//               front; text(...) fills element 0 and leaves the others
//               empty; kNone means no data (zeros); kSame shares the default

#include "data/parameters/receiver_parameter_table.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace romdata {

namespace {

using paramdb::AttributeKind;
using paramdb::Drain;
using paramdb::DrainClass;
using paramdb::UserParameterDescriptor;
using paramdb::ValueType;

// The type picks the width that putNumber writes, while the step from element to element comes
// from the size column of the row. The two have to agree: 2 bytes for Int16, 4 bytes for Int32 and
// UInt32.
constexpr ValueType kInt16 = ValueType::Int16;
constexpr ValueType kInt32 = ValueType::Int32;
// Needed where a value can pass 2,147,483,647. PAR_FREQUENCY has an upper limit of 3,000,000,000
// Hz in the parameter process table, which a signed 32-bit element could not hold.
constexpr ValueType kUInt32 = ValueType::UInt32;
// A row of this type takes text(...), kSame or kNone. Giving it values(...) or marked(...) ends in
// the throw of putNumber and so stops the build.
constexpr ValueType kText = ValueType::Text;

constexpr AttributeKind kNoAttribute = AttributeKind::None;
// One attribute byte for the whole parameter, however many elements it has. PAR_TEST_LIMITS with
// its two 2-byte elements therefore takes 1 + 2 * 2 = 5 bytes.
constexpr AttributeKind kOneAttribute = AttributeKind::Whole;

// The three access patterns of the column list above. They exist only inside this table: kindsOf
// turns them into the pair of report and notify kinds that the descriptor carries.
enum class Access { Changeable, ReadOnly, Unreported };
constexpr Access kChangeable = Access::Changeable;
constexpr Access kReadOnly = Access::ReadOnly;
constexpr Access kUnreported = Access::Unreported;

// Units of the stored values, by their numbers in the unit table.
constexpr std::int16_t kNoUnit = paramdb::kNoUnit;
// Zero is a real unit number, so a row without a unit has to say kNoUnit; a zero in that column
// would mark its value as per mille.
constexpr std::int16_t kPerMille = 0;
// Per cent, a hundredth of the plain ratio: also the phase deviation's unit,
// which counts hundredths of a radian.
constexpr std::int16_t kPerCent = 1;
constexpr std::int16_t kHz = 10;
// Stored values count tenths, so the default of 260 for PAR_XDB_VALUE stands for 26.0, and a
// PAR_LEVEL of 500 for 50.0.
constexpr std::int16_t kDbuVTenths = 36;
constexpr std::int16_t kDbuV = 37;
// PAR_MEASURE_TIME counts in this unit: its limits of 500 and 900,000,000 in the process table are
// 0.5 ms and 900 s, which is why its row is Int32 and not Int16.
constexpr std::int16_t kUs = 51;
constexpr std::int16_t kMs = 52;

constexpr std::int16_t kVolatile = paramdb::kNoNonvolatileArea;
// Zero is a real area number, so a value that is not to be kept needs kVolatile and not 0. The
// rows in this area are the demodulation, bandwidth index, AFC, squelch state and threshold,
// attenuator, frequency and antenna number; the other kept rows are in area 1.
constexpr std::int16_t kArea0 = 0;
constexpr std::int16_t kArea1 = 1;

// One stored number stands for either one or three consecutive processes. describe derives the
// limit and check numbers from it, so a row has no way to name a limit process that does not
// directly follow its value process.
struct Drains {
    std::int16_t valueProcess;
    bool limitAndCheck;  // the limit and check processes follow the value process
};

// Uses up one process number, so the next row's value process is this number plus one.
constexpr Drains valueOnly(std::int16_t process) { return {process, false}; }
// Uses up three process numbers: withChecks(10) covers 10, 11 and 12, and the next row starts at
// 13. The process table counts on this: it finds the parameter of a value process by taking off 2
// for each limit process below it, so process 16, with limit processes 11 and 14 below it, belongs
// to parameter 16 - 4 = 12. Inserting a row or adding checks shifts the later numbers here and in
// that table.
constexpr Drains withChecks(std::int16_t process) { return {process, true}; }

// The starting data of one parameter as written in a row, before it is turned into bytes. The kind
// tells which of the other fields count: Numbers uses the attribute, the numbers and their count,
// Text uses the characters, and the remaining two kinds use none of them.
struct Initial {
    enum class Kind : std::uint8_t { None, SameAsDefault, Numbers, Text };
    // None is the starting kind, so an empty Initial yields no ROM bytes and a null data pointer
    // in the descriptor.
    Kind kind = Kind::None;
    // Copied into the attribute bytes in front of the elements. On a row without attribute bytes
    // it has no effect, because writeData then fills zero bytes with it.
    std::uint8_t attribute = 0;
    // Room for four given values, as the address rows need; a fifth argument to values(...) does
    // not compile. The numbers are 64 bits wide so that negative values and the full unsigned
    // 32-bit range both fit until putElement checks them against the row's type.
    std::array<std::int64_t, 4> numbers{};
    // Tells given values from the zeros that pad the array. For values(3) the count is 1, so
    // further elements repeat the 3 instead of picking up the zeros behind it.
    std::size_t numberCount = 0;
    // A view, not a copy: the characters must live as long as the rows do, which string literals
    // satisfy.
    std::string_view text{};
};

// Leads to a null data pointer. Default and reset are judged apart: PAR_PASSWORD_STATE has default
// data of 0 but kNone for its reset, so its defaultData points into the ROM area while its
// resetData is null.
constexpr Initial kNone{};
// Meant for the reset column. In the default column there is nothing to share, and the parameter
// would end up with no data, just as with kNone.
constexpr Initial kSame{Initial::Kind::SameAsDefault};

// Takes one to four numbers. An empty call still compiles here but is refused by writeData, since
// there would be no last value to repeat.
template <typename... Number>
constexpr Initial values(Number... number) {
    // The cast brings arguments of differing integer types to the one signed type of the array, so
    // values(-10) and values(2000000000) take the same path. The zero in second place is the
    // attribute, which marked replaces.
    return {Initial::Kind::Numbers, 0, {static_cast<std::int64_t>(number)...}, sizeof...(number), {}};
}

// For rows with kOneAttribute. marked(16, 500) on PAR_MEASURE_TIME gives the byte 16 followed by
// 500 as a 4-byte element, 5 bytes in all.
template <typename... Number>
constexpr Initial marked(std::uint8_t attribute, Number... number) {
    Initial initial = values(number...);
    initial.attribute = attribute;
    return initial;
}

// Holds the characters without a terminating zero; the zero comes from the cleared ROM area that
// writeData copies them into. The attribute stays 0.
constexpr Initial text(std::string_view characters) {
    return {Initial::Kind::Text, 0, {}, 0, characters};
}

// One line of the table below. The rows are filled by position, so the order of these fields is
// the order of the columns. Size and count share a type, as do unit and area, so exchanging either
// pair in a row still compiles and gives a wrong descriptor.
struct Row {
    // Has to match the row's position in kRows. The descriptor takes its number from this field,
    // but its place in the finished table, its storage and its ROM data follow from the position.
    ReceiverParameter parameter;
    ValueType type;
    // For a text this counts the terminating zero as well, so the 40 bytes of PAR_MESSAGE_TEXT
    // hold at most 39 characters.
    std::uint16_t elementSize;
    std::uint16_t elementCount;
    AttributeKind attributeKind;
    Access access;
    std::int16_t unit;
    std::int16_t area;
    Drains drains;
    // Placed in ROM ahead of the reset data, so that a reset marked kSame can take over its
    // offset.
    Initial defaults;
    Initial reset;
};

// There are 193 rows, 33 of them with limit and check processes, which gives 193 + 2 * 33 = 259
// drain processes, numbered 0 to 258. The order fixes the RAM layout, the ROM layout and the
// process numbers. More rows than kReceiverParameterCount do not compile, but fewer do: the places
// left at the end are zero-filled rows of no size, so the count and the rows have to be changed
// together.
constexpr std::array<Row, kReceiverParameterCount> kRows{{
//   parameter                       type     size  count  attribute      access       unit         area       drains           default                   reset
    {PAR_MENU_SELECTION,             kInt16,  2,    2,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(0),    values(0, 0),             kSame},
    {PAR_REMOTE_INTERFACE,           kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(1),    values(0),                kSame},
    {PAR_EQUIPMENT_FLAGS,            kInt16,  2,    10,    kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(2),    values(0),                kSame},
    {PAR_MESSAGE_FLAG,               kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(3),    values(0),                kSame},
    {PAR_MESSAGE_TEXT,               kText,   40,   1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(4),    kNone,                    kNone},
    {PAR_MESSAGE_ACKNOWLEDGE,        kInt16,  2,    1,     kNoAttribute,  kUnreported, kNoUnit,     kVolatile, valueOnly(5),    values(0),                kSame},
    {PAR_NOTICE_TEXT,                kText,   40,   1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(6),    kNone,                    kNone},
    {PAR_GOTO_MENU,                  kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(7),    values(1),                kSame},
    {PAR_MODULE_STATUS,              kInt16,  2,    20,    kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(8),    values(3),                kSame},
    {PAR_MODULE_LABELS,              kText,   15,   20,    kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(9),    kNone,                    kNone},
    {PAR_DEMODULATION,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea0,    withChecks(10),  values(0),                kSame},
    {PAR_GAIN_CONTROL_MODE,          kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(13),  values(0),                kSame},
    {PAR_MGC_LEVEL,                  kInt16,  2,    1,     kNoAttribute,  kChangeable, kDbuV,       kArea1,    valueOnly(16),   values(50),               kSame},
    {PAR_BANDWIDTH_INDEX,            kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea0,    withChecks(17),  values(10),               kSame},
    {PAR_BANDWIDTH,                  kInt32,  4,    1,     kNoAttribute,  kReadOnly,   kHz,         kArea1,    valueOnly(20),   values(120000),           kSame},
    {PAR_AFC,                        kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea0,    withChecks(21),  values(0),                kSame},
    {PAR_SQUELCH_STATE,              kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea0,    withChecks(24),  values(0),                kSame},
    {PAR_SQUELCH_THRESHOLD,          kInt16,  2,    1,     kNoAttribute,  kChangeable, kDbuV,       kArea0,    withChecks(27),  values(10),               kSame},
    {PAR_ATTENUATOR,                 kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea0,    withChecks(30),  values(0),                kSame},
    {PAR_ATTENUATOR_ACTIVE,          kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(33),   values(0),                kSame},
    {PAR_TONE_STATE,                 kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(34),  values(0),                kSame},
    {PAR_TONE_THRESHOLD,             kInt16,  2,    1,     kNoAttribute,  kChangeable, kDbuV,       kArea1,    valueOnly(37),   values(10),               kSame},
    {PAR_LEVEL,                      kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kDbuVTenths, kVolatile, valueOnly(38),   values(0),                kSame},
    {PAR_LEVEL_STATUS,               kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(39),   values(0),                kSame},
    {PAR_FREQUENCY_OFFSET,           kInt32,  4,    1,     kNoAttribute,  kReadOnly,   kHz,         kVolatile, valueOnly(40),   values(0),                kSame},
    {PAR_OFFSET_STATUS,              kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(41),   values(0),                kSame},
    {PAR_AUDIO_VOLUME,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(42),   values(50),               kSame},
    {PAR_SELFTEST,                   kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, withChecks(43),  values(0),                kSame},
    {PAR_DETECTOR,                   kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(46),  values(0),                kSame},
    {PAR_SQUELCH_OPEN,               kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(49),   values(0),                kSame},
    {PAR_OVERLOAD,                   kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(50),   values(0),                kSame},
    {PAR_SPARE_SWITCH_A,             kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(51),   values(0),                kSame},
    {PAR_SPARE_SWITCH_B,             kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(52),   values(0),                kSame},
    {PAR_FREQUENCY,                  kUInt32, 4,    1,     kNoAttribute,  kChangeable, kHz,         kArea0,    withChecks(53),  values(100000000),        kSame},
    {PAR_TUNING_MODE,                kInt16,  2,    1,     kNoAttribute,  kUnreported, kNoUnit,     kArea1,    valueOnly(56),   values(1),                kSame},
    {PAR_MEMORY_STORE,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, withChecks(57),  values(0),                kSame},
    {PAR_MEMORY_RECALL,              kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, withChecks(60),  values(0),                kSame},
    {PAR_MEMORY_CHANNEL,             kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(63),   values(0),                kSame},
    {PAR_MEMORY_STATE,               kInt16,  2,    1000,  kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(64),   kNone,                    kNone},
    {PAR_MEMORY_FREQUENCY,           kUInt32, 4,    1000,  kNoAttribute,  kChangeable, kHz,         kArea1,    valueOnly(65),   kNone,                    kNone},
    {PAR_MEMORY_DEMODULATION,        kInt16,  2,    1000,  kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(66),   kNone,                    kNone},
    {PAR_MEMORY_BANDWIDTH,           kInt32,  4,    1000,  kNoAttribute,  kChangeable, kHz,         kArea1,    valueOnly(67),   kNone,                    kNone},
    {PAR_MEMORY_ATTENUATOR,          kInt16,  2,    1000,  kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(68),   kNone,                    kNone},
    {PAR_MEMORY_AFC,                 kInt16,  2,    1000,  kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(69),   kNone,                    kNone},
    {PAR_MEMORY_SQUELCH_THRESHOLD,   kInt16,  2,    1000,  kNoAttribute,  kChangeable, kDbuV,       kArea1,    valueOnly(70),   kNone,                    kNone},
    {PAR_MEMORY_SQUELCH_STATE,       kInt16,  2,    1000,  kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(71),   kNone,                    kNone},
    {PAR_MEMORY_ANTENNA,             kInt16,  2,    1000,  kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(72),   kNone,                    kNone},
    {PAR_DISPLAY_MENU,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(73),  values(0),                kSame},
    {PAR_DISPLAY_INVERSE,            kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(76),   values(0),                kSame},
    {PAR_DISPLAY_MODE,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(77),  values(0),                kSame},
    {PAR_LEVEL_DISPLAY,              kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(80),  values(0),                kSame},
    {PAR_BAR_LOW_LIMIT,              kInt16,  2,    1,     kNoAttribute,  kChangeable, kDbuV,       kArea1,    withChecks(83),  values(-10),              kSame},
    {PAR_SPAN_INDEX,                 kInt16,  2,    1,     kOneAttribute, kChangeable, kNoUnit,     kArea1,    withChecks(86),  marked(0, 16),            kSame},
    {PAR_SPAN,                       kInt32,  4,    1,     kNoAttribute,  kChangeable, kHz,         kArea1,    valueOnly(89),   values(1000000),          kSame},
    {PAR_IFPAN_REF_LEVEL,            kInt16,  2,    1,     kNoAttribute,  kChangeable, kDbuV,       kArea1,    valueOnly(90),   values(80),               kSame},
    {PAR_IFPAN_RANGE,                kInt16,  2,    1,     kNoAttribute,  kChangeable, kDbuV,       kArea1,    valueOnly(91),   values(80),               kSame},
    {PAR_IFPAN_AVERAGE_TYPE,         kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(92),   values(0),                kSame},
    {PAR_IFPAN_MEASURE_TIME,         kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(93),   values(500),              kSame},
    {PAR_IFPAN_TRACE_63,             kInt16,  2,    63,    kNoAttribute,  kReadOnly,   kDbuV,       kVolatile, valueOnly(94),   kNone,                    kNone},
    {PAR_IFPAN_TRACE_63_ENABLE,      kInt16,  2,    1,     kNoAttribute,  kUnreported, kNoUnit,     kVolatile, valueOnly(95),   values(0),                kSame},
    {PAR_IFPAN_TRACE_127,            kInt16,  2,    127,   kNoAttribute,  kReadOnly,   kDbuV,       kVolatile, valueOnly(96),   kNone,                    kNone},
    {PAR_IFPAN_TRACE_127_ENABLE,     kInt16,  2,    1,     kNoAttribute,  kUnreported, kNoUnit,     kVolatile, valueOnly(97),   values(0),                kSame},
    {PAR_IFPAN_MARKER_SEARCH,        kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(98),   values(0),                kSame},
    {PAR_FSCAN_RUN,                  kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, withChecks(99),  values(2),                kSame},
    {PAR_SUPPRESS_COMMAND,           kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(102),  values(0),                kSame},
    {PAR_FSCAN_START,                kUInt32, 4,    1,     kNoAttribute,  kChangeable, kHz,         kArea1,    valueOnly(103),  values(88000000),         kSame},
    {PAR_FSCAN_STOP,                 kUInt32, 4,    1,     kNoAttribute,  kChangeable, kHz,         kArea1,    valueOnly(104),  values(108000000),        kSame},
    {PAR_FSCAN_STEP,                 kUInt32, 4,    1,     kNoAttribute,  kChangeable, kHz,         kArea1,    valueOnly(105),  values(100000),           kSame},
    {PAR_FSCAN_HOLD_TIME,            kInt16,  2,    1,     kOneAttribute, kChangeable, kMs,         kArea1,    valueOnly(106),  marked(16, 0),            kSame},
    {PAR_FSCAN_DWELL,                kInt16,  2,    1,     kOneAttribute, kChangeable, kMs,         kArea1,    valueOnly(107),  marked(0, 0),             kSame},
    {PAR_FSCAN_COUNT,                kInt16,  2,    1,     kOneAttribute, kChangeable, kNoUnit,     kArea1,    valueOnly(108),  marked(8, 1001),          kSame},
    {PAR_SUPPRESS_INDEX,             kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(109),  values(0),                kSame},
    {PAR_SUPPRESS_START,             kUInt32, 4,    100,   kNoAttribute,  kChangeable, kHz,         kArea1,    valueOnly(110),  kNone,                    kNone},
    {PAR_SUPPRESS_STOP,              kUInt32, 4,    100,   kNoAttribute,  kChangeable, kHz,         kArea1,    valueOnly(111),  kNone,                    kNone},
    {PAR_SUPPRESS_COUNT,             kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(112),  values(0),                kSame},
    {PAR_MSCAN_RUN,                  kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, withChecks(113), values(2),                kSame},
    {PAR_MEMORY_COMMAND,             kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(116),  values(0),                kSame},
    {PAR_SQUELCH_CONTROL,            kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(117),  values(0),                kSame},
    {PAR_MSCAN_HOLD_TIME,            kInt16,  2,    1,     kOneAttribute, kChangeable, kMs,         kArea1,    valueOnly(118),  marked(16, 0),            kSame},
    {PAR_MSCAN_DWELL,                kInt16,  2,    1,     kOneAttribute, kChangeable, kMs,         kArea1,    valueOnly(119),  marked(0, 0),             kSame},
    {PAR_MSCAN_COUNT,                kInt16,  2,    1,     kOneAttribute, kChangeable, kNoUnit,     kArea1,    valueOnly(120),  marked(8, 1001),          kSame},
    {PAR_DSCAN_START,                kUInt32, 4,    1,     kNoAttribute,  kChangeable, kHz,         kArea1,    withChecks(121), values(1000000000),       kSame},
    {PAR_DSCAN_STOP,                 kUInt32, 4,    1,     kNoAttribute,  kChangeable, kHz,         kArea1,    withChecks(124), values(2000000000),       kSame},
    {PAR_DSCAN_CENTER,               kUInt32, 4,    1,     kNoAttribute,  kChangeable, kHz,         kArea1,    withChecks(127), values(1500000000),       kSame},
    {PAR_DSCAN_SPAN,                 kUInt32, 4,    1,     kNoAttribute,  kChangeable, kHz,         kArea1,    withChecks(130), values(1000000000),       kSame},
    {PAR_DSCAN_TRACE,                kInt16,  2,    190,   kNoAttribute,  kReadOnly,   kDbuV,       kVolatile, valueOnly(133),  kNone,                    kNone},
    {PAR_DSCAN_MARKER_COLUMN,        kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(134),  values(95),               kSame},
    {PAR_DSCAN_DISPLAY_RANGE,        kInt16,  2,    1,     kNoAttribute,  kChangeable, kDbuV,       kArea1,    valueOnly(135),  values(80),               kSame},
    {PAR_DSCAN_DIFF_MODE,            kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(136),  values(0),                kSame},
    {PAR_DSCAN_RUN,                  kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(137),  values(0),                kSame},
    {PAR_DSCAN_RESOLUTION_AUTO,      kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(138), values(0),                kSame},
    {PAR_DSCAN_MARKER_SEARCH,        kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(141),  values(0),                kSame},
    {PAR_DSCAN_KEY_FUNCTION,         kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(142),  values(0),                kSame},
    {PAR_DSCAN_REF_LEVEL,            kInt16,  2,    1,     kNoAttribute,  kChangeable, kDbuV,       kArea1,    valueOnly(143),  values(80),               kSame},
    {PAR_DSCAN_LEVEL_LIMIT,          kInt16,  2,    1,     kNoAttribute,  kChangeable, kDbuV,       kArea1,    valueOnly(144),  values(20),               kSame},
    {PAR_DSCAN_COUNT,                kInt16,  2,    1,     kOneAttribute, kChangeable, kNoUnit,     kArea1,    withChecks(145), marked(8, 1001),          kSame},
    {PAR_DSCAN_SPEED,                kInt16,  2,    1,     kOneAttribute, kChangeable, kNoUnit,     kArea1,    withChecks(148), marked(0, 0),             kSame},
    {PAR_DSCAN_AVERAGE_TYPE,         kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(151), values(0),                kSame},
    {PAR_ANTENNA_NAMES,              kText,   14,   100,   kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(154),  kNone,                    kNone},
    {PAR_ANTENNA_NUMBER,             kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea0,    valueOnly(155),  values(0),                kSame},
    {PAR_ANTENNA_CORRECTION,         kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(156), values(0),                kSame},
    {PAR_RF_MODE,                    kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(159),  values(0),                kSame},
    {PAR_SPEAKER,                    kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(160), values(1),                kSame},
    {PAR_TONE_CONTROL,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(163),  values(0),                kSame},
    {PAR_AUDIO_OFFSET,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(164),  values(0),                kSame},
    {PAR_AUDIO_BALANCE,              kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(165),  values(0),                kSame},
    {PAR_SOFTWARE_VERSIONS,          kText,   30,   5,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(166),  kNone,                    kNone},
    {PAR_SERIAL_NUMBER,              kText,   20,   1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(167),  kNone,                    kNone},
    {PAR_SPARE_TEXT_9,               kText,   9,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(168),  kNone,                    kNone},
    {PAR_PASSWORD_STATE,             kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(169),  values(0),                kNone},
    {PAR_MENU_AUTO_RETURN,           kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(170),  values(1),                kNone},
    {PAR_PASSWORD,                   kInt32,  4,    1,     kOneAttribute, kChangeable, kNoUnit,     kArea1,    valueOnly(171),  kNone,                    kNone},
    {PAR_PASSWORD_ENTRY,             kInt32,  4,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(172),  values(100),              kSame},
    {PAR_RESET,                      kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(173),  values(0),                kSame},
    {PAR_ANTENNA_TABLE_INDEX,        kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(174),  values(0),                kSame},
    {PAR_ANTENNA_TABLE_COUNT,        kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(175),  values(0),                kSame},
    {PAR_ANTENNA_TABLE_NAMES,        kText,   12,   64,    kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(176),  text("OFF"),              kSame},
    {PAR_TEST_GROUP_NAME,            kText,   13,   1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(177),  kNone,                    kNone},
    // A test point keeps no one unit: its value is in the test point's own
    // quantity (a voltage in millivolts, a temperature, a tuning count).
    {PAR_TEST_POINT,                 kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(178),  values(0),                kSame},
    {PAR_TEST_LIMITS,                kInt16,  2,    2,     kOneAttribute, kReadOnly,   kNoUnit,     kVolatile, valueOnly(179),  marked(1, 0),             kSame},
    {PAR_TEST_START,                 kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kVolatile, valueOnly(180),  values(0),                kSame},
    {PAR_TEST_RESULT,                kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(181),  values(0),                kSame},
    {PAR_TEST_STEP_TEXTS,            kText,   35,   36,    kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(182),  text(""),                 kSame},
    {PAR_TEST_GROUP_LABELS,          kText,   8,    36,    kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(183),  text(""),                 kSame},
    {PAR_TEST_SPARE,                 kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(184),  values(0),                kSame},
    {PAR_KNOB_PROGRESSION,           kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(185),  values(5),                kSame},
    {PAR_KNOB_PROGRESSION_2,         kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(186),  values(5),                kSame},
    {PAR_KNOB_PROGRESSION_3,         kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(187),  values(5),                kSame},
    {PAR_FREQUENCY_STEP,             kUInt32, 4,    1,     kOneAttribute, kChangeable, kHz,         kArea1,    valueOnly(188),  marked(0, 25000),         kSame},
    {PAR_FREQUENCY_STEP_2,           kUInt32, 4,    1,     kOneAttribute, kReadOnly,   kHz,         kArea1,    valueOnly(189),  marked(0, 25000),         kSame},
    {PAR_FREQUENCY_STEP_3,           kUInt32, 4,    1,     kOneAttribute, kReadOnly,   kHz,         kArea1,    valueOnly(190),  marked(0, 100),           kSame},
    {PAR_KEYCLICK,                   kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(191),  values(3),                kSame},
    {PAR_MEMORY_SAVE_MODE,           kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(192),  values(0),                kSame},
    {PAR_CPU_SPEED,                  kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(193),  values(0),                kSame},
    {PAR_ILLUMINATION,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(194),  values(6),                kSame},
    {PAR_ILLUMINATION_OFF_TIME,      kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(195),  values(0),                kSame},
    {PAR_BATTERY_STATE,              kInt16,  2,    2,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(196),  values(0),                kSame},
    {PAR_BATTERY_CHARGE,             kInt16,  2,    2,     kNoAttribute,  kReadOnly,   kPerCent,    kVolatile, valueOnly(197),  values(0),                kSame},
    {PAR_BATTERY_TIME,               kInt16,  2,    1,     kOneAttribute, kReadOnly,   kNoUnit,     kVolatile, valueOnly(198),  marked(1, 0),             kSame},
    {PAR_POWER_SOURCE,               kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(199),  values(0),                kSame},
    {PAR_MESSAGE_DURATION,           kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(200),  values(2),                kSame},
    {PAR_BEEPER,                     kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(201),  values(1),                kSame},
    {PAR_USER_WARNING,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(202),  values(1),                kSame},
    {PAR_COMPONENT_FAILURE_MESSAGES, kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(203),  values(1),                kSame},
    {PAR_REFERENCE_SOURCE,           kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(204),  values(0),                kSame},
    {PAR_AUX_BYTE,                   kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(205),  values(0),                kSame},
    {PAR_AUX_MODE,                   kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(206),  values(0),                kSame},
    {PAR_SERIAL_BAUD,                kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(207),  values(7),                kSame},
    {PAR_SERIAL_BITS,                kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(208),  values(1),                kSame},
    {PAR_SERIAL_STOP_BITS,           kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(209),  values(1),                kSame},
    {PAR_SERIAL_PARITY,              kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(210),  values(0),                kSame},
    {PAR_SERIAL_HANDSHAKE,           kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(211),  values(0),                kSame},
    {PAR_RS485_ADDRESS,              kInt16,  2,    1,     kOneAttribute, kChangeable, kNoUnit,     kArea1,    valueOnly(212),  marked(0, 1),             kSame},
    {PAR_PPP_ADDRESS,                kInt16,  2,    4,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(213),  values(192, 168, 100, 1), kSame},
    {PAR_PPP_PORT,                   kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(214),  values(5555),             kSame},
    {PAR_SERIAL_MODE,                kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(215),  values(0),                kSame},
    {PAR_IEC_ADDRESS,                kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(216),  values(20),               kSame},
    {PAR_IEC_MODE,                   kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(217),  values(0),                kSame},
    {PAR_LAN_ADDRESS,                kInt16,  2,    4,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(218),  values(192, 168, 0, 2),   kSame},
    {PAR_LAN_PORT,                   kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(219),  values(5555),             kSame},
    {PAR_LAN_SUBNET_MASK,            kInt16,  2,    4,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(220),  values(255, 255, 255, 0), kSame},
    {PAR_LAN_GATEWAY,                kInt16,  2,    4,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(221),  values(192, 168, 0, 1),   kSame},
    {PAR_SERIAL_SETTINGS_CHECK,      kInt16,  2,    1,     kNoAttribute,  kUnreported, kNoUnit,     kVolatile, valueOnly(222),  values(0),                kSame},
    {PAR_UDP_TRACE_ADDRESS,          kInt16,  2,    4,     kNoAttribute,  kReadOnly,   kNoUnit,     kArea1,    valueOnly(223),  values(0),                kSame},
    {PAR_UDP_TRACE_PORT,             kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kArea1,    valueOnly(224),  values(0),                kSame},
    {PAR_UDP_TRACE_TAGS,             kInt32,  4,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kArea1,    valueOnly(225),  values(0),                kSame},
    {PAR_UDP_TRACE_FLAGS,            kInt32,  4,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kArea1,    valueOnly(226),  values(0),                kSame},
    {PAR_KEYBOARD_LOCK,              kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(227),  values(0),                kSame},
    {PAR_PANEL_INDICATOR,            kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(228),  values(0),                kSame},
    {PAR_KEYBOARD_LOCK_LABEL,        kText,   35,   1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(229),  text("KEYBOARD LOCKED"),  kSame},
    {PAR_DISPLAY_DISABLE_LABEL,      kText,   25,   1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(230),  text("REMOTE CONTROL"),   kSame},
    {PAR_MODE_NAME,                  kText,   25,   1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(231),  text("CW"),               kSame},
    {PAR_SPARE_FLAG_AC,              kInt16,  2,    1,     kNoAttribute,  kUnreported, kNoUnit,     kVolatile, valueOnly(232),  values(0),                kSame},
    {PAR_SPARE_FLAG_AD,              kInt16,  2,    1,     kNoAttribute,  kUnreported, kNoUnit,     kVolatile, valueOnly(233),  values(0),                kSame},
    {PAR_CONTINUOUS,                 kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(234),  values(0),                kSame},
    {PAR_FIELD_STRENGTH,             kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kDbuVTenths, kVolatile, valueOnly(235),  values(0),                kSame},
    {PAR_FIELD_STRENGTH_STATUS,      kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(236),  values(0),                kSame},
    {PAR_SCAN_DISPLAY_FLAG,          kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(237),  values(0),                kSame},
    {PAR_HF_INPUT,                   kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    valueOnly(238),  values(0),                kSame},
    {PAR_HF_UPPER_FREQUENCY,         kInt32,  4,    1,     kNoAttribute,  kChangeable, kHz,         kVolatile, valueOnly(239),  values(30000000),         kSame},
    {PAR_MEASURED_BANDWIDTH,         kInt32,  4,    1,     kNoAttribute,  kReadOnly,   kHz,         kVolatile, valueOnly(240),  values(0),                kSame},
    {PAR_MEASURED_BANDWIDTH_STATUS,  kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(241),  values(0),                kSame},
    {PAR_BANDWIDTH_MEASURE_MODE,     kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(242), values(0),                kSame},
    {PAR_BETA_PERCENT,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kPerMille,   kArea1,    valueOnly(245),  values(10),               kSame},
    {PAR_XDB_VALUE,                  kInt16,  2,    1,     kNoAttribute,  kChangeable, kDbuVTenths, kArea1,    valueOnly(246),  values(260),              kSame},
    {PAR_AM_DEPTH,                   kInt16,  2,    3,     kNoAttribute,  kReadOnly,   kPerMille,   kVolatile, valueOnly(247),  values(0),                kSame},
    {PAR_AM_DEPTH_STATUS,            kInt16,  2,    3,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(248),  values(0),                kSame},
    {PAR_FM_DEVIATION,               kInt32,  4,    3,     kNoAttribute,  kReadOnly,   kHz,         kVolatile, valueOnly(249),  values(0),                kSame},
    {PAR_FM_DEVIATION_STATUS,        kInt16,  2,    3,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(250),  values(0),                kSame},
    {PAR_PM_DEVIATION,               kInt32,  4,    1,     kNoAttribute,  kReadOnly,   kPerCent,    kVolatile, valueOnly(251),  values(0),                kSame},
    {PAR_PM_DEVIATION_STATUS,        kInt16,  2,    1,     kNoAttribute,  kReadOnly,   kNoUnit,     kVolatile, valueOnly(252),  values(0),                kSame},
    {PAR_MEASURE_TIME,               kInt32,  4,    1,     kOneAttribute, kChangeable, kUs,         kArea1,    withChecks(253), marked(16, 500),          kSame},
    {PAR_MEASURE_MODE,               kInt16,  2,    1,     kNoAttribute,  kChangeable, kNoUnit,     kArea1,    withChecks(256), values(0),                kSame},
}};

// ---- From the rows to the descriptors ----

constexpr std::size_t attributeBytes(const Row& row) {
    // The attribute bytes stand together in front of the elements. dataBytes adds this number to
    // the size and writeData uses it to find the first element, so both follow the same layout.
    switch (row.attributeKind) {
    case AttributeKind::Whole:
        return 1;
    case AttributeKind::PerElement:
        // One byte for each element, gathered in a block before the first element and not mixed in
        // between them.
        return row.elementCount;
    default:
        // Reached for AttributeKind::None: the elements then begin at the first byte of the
        // parameter's data.
        return 0;
    }
}

// Bytes of a parameter's data: its attribute bytes, then its elements.
constexpr std::size_t dataBytes(const Row& row) {
    // The size is widened before the multiplication, so the product is formed in std::size_t; two
    // 16-bit operands would otherwise be multiplied as int. PAR_MEMORY_FREQUENCY gives 0 + 4 *
    // 1000 = 4000 bytes and PAR_SPAN_INDEX 1 + 2 = 3. No padding is added, so elements can start
    // at odd offsets and must not be taken as aligned.
    return attributeBytes(row) + std::size_t{row.elementSize} * row.elementCount;
}

// Decides which data gets bytes in the ROM area. Placing and writing both ask this one function,
// so a piece of data is written exactly when it was given an offset.
constexpr bool ownsData(const Initial& initial) {
    return initial.kind == Initial::Kind::Numbers || initial.kind == Initial::Kind::Text;
}

// Marks a parameter without ROM data. Zero cannot serve for this, because offset 0 belongs to the
// default of PAR_MENU_SELECTION, the first row.
constexpr std::size_t kNoData = std::numeric_limits<std::size_t>::max();

// Where the data of each parameter starts in the ROM area, in bytes and by row position. The
// layout is worked out in a pass of its own because the size of the ROM array has to be known
// before anything can be written into it.
struct RomPlacement {
    std::array<std::size_t, kReceiverParameterCount> defaults;
    // Equal to the default's offset for rows with kSame, so both descriptor pointers then lead to
    // the same bytes.
    std::array<std::size_t, kReceiverParameterCount> reset;
    std::size_t totalBytes;
};

// Hands out the next free stretch of the ROM area and moves next past it. The stretch has the full
// size of the parameter, even if the row gives fewer values than there are elements. Data without
// bytes of its own leaves next where it was.
constexpr std::size_t placeData(const Row& row, const Initial& initial, std::size_t* next) {
    if (!ownsData(initial)) {
        return kNoData;
    }
    // Kept before next moves on, as the data starts at the old position and ends at the new one.
    const std::size_t offset = *next;
    *next += dataBytes(row);
    return offset;
}

// Lays the data out in row order. The first row takes 4 bytes at offset 0, PAR_REMOTE_INTERFACE 2
// bytes at 4, PAR_EQUIPMENT_FLAGS 20 bytes at 6 and PAR_MESSAGE_FLAG 2 bytes at 26.
// PAR_MESSAGE_TEXT has no data and takes nothing, so PAR_MESSAGE_ACKNOWLEDGE follows at 28.
constexpr RomPlacement placeRomData() {
    RomPlacement placement{};
    std::size_t next = 0;
    for (std::size_t p = 0; p < kRows.size(); ++p) {
        const Row& row = kRows[p];
        // Has to come before the reset line, which reads this entry for kSame.
        placement.defaults[p] = placeData(row, row.defaults, &next);
        // Copying the offset also carries over kNoData if the default has none. A reset with data
        // of its own gets a separate stretch directly behind the default's.
        placement.reset[p] = row.reset.kind == Initial::Kind::SameAsDefault
                                 ? placement.defaults[p]
                                 : placeData(row, row.reset, &next);
    }
    // After the last row, next is one past the last byte used, which is the size of the whole
    // area.
    placement.totalBytes = next;
    return placement;
}

// A constant in its own right because buildRom needs totalBytes as an array size in its return
// type.
constexpr RomPlacement kRomPlacement = placeRomData();

// Checks one number against the element type and writes it as sizeof(T) bytes at out. The types
// used here have at most 32 bits, so their limits convert to 64 bits unchanged and the comparison
// is a true signed one: -1 is refused for an unsigned element instead of wrapping round.
template <typename T>
constexpr void putElement(std::uint8_t* out, std::int64_t number) {
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) {
        // kRom is built during compilation, where reaching a throw is an error. A row that gives
        // 40000 to an Int16 parameter therefore stops the build and does not store a cut-off
        // value.
        throw "a value does not fit its parameter's type";
    }
    // std::bit_cast works in constant evaluation, where std::memcpy and reinterpret_cast do not.
    // It yields the byte order of the target: 500 as a 32-bit number becomes F4 01 00 00 on a
    // little-endian processor and 00 00 01 F4 on a big-endian one. The ROM bytes thus match the
    // in-memory form of the value and can be copied to storage as they are.
    const auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(static_cast<T>(number));
    std::copy(bytes.begin(), bytes.end(), out);
}

// Selects the element type at compile time from the row's type column. A value type added to the
// rows needs its own case here, or its numbers end in the throw below.
constexpr void putNumber(const Row& row, std::uint8_t* out, std::int64_t number) {
    switch (row.type) {
    case ValueType::Int16:
        return putElement<std::int16_t>(out, number);
    case ValueType::Int32:
        return putElement<std::int32_t>(out, number);
    case ValueType::UInt32:
        return putElement<std::uint32_t>(out, number);
    default:
        // Reached when values(...) or marked(...) stands in a text row; like the other throws it
        // stops the build.
        throw "numbers given for a parameter that holds no numbers";
    }
}

// Writes one parameter's data, laid out like its storage, at out.
constexpr void writeData(const Row& row, const Initial& initial, std::uint8_t* out) {
    // The same attribute goes into each attribute byte. For a row without attributes the count is
    // 0 and nothing is written.
    std::fill_n(out, attributeBytes(row), initial.attribute);
    std::uint8_t* elements = out + attributeBytes(row);
    if (initial.kind == Initial::Kind::Text) {
        // Element 0 keeps a terminating zero.
        if (row.type != ValueType::Text || initial.text.size() >= row.elementSize) {
            // The size test uses >= because one byte must remain for the terminating zero. In the
            // 12-byte elements of PAR_ANTENNA_TABLE_NAMES, "OFF" fits with room to spare; 11
            // characters would still fit and 12 would not.
            throw "a text that does not fit its parameter";
        }
        // Copies into element 0 and writes no zero after the text. The terminating zero and the
        // empty remaining elements come from the cleared array that buildRom starts with.
        std::copy(initial.text.begin(), initial.text.end(), elements);
        return;
    }
    if (initial.numberCount == 0) {
        // Also protects the loop below: with a count of 0, numberCount - 1 would wrap to the
        // largest std::size_t and the index would leave the four numbers.
        throw "values() needs at least one value";
    }
    for (std::size_t e = 0; e < row.elementCount; ++e) {
        // Once the given values run out, the index stays at the last of them. PAR_MODULE_STATUS
        // with values(3) gets 3 in all 20 elements, while PAR_LAN_ADDRESS with four values for
        // four elements uses each once. Values beyond the element count would be left unused.
        const std::int64_t number = initial.numbers[std::min(e, initial.numberCount - 1)];
        // The step is the row's element size, while putNumber writes the width of the type; where
        // the two differ, elements would overlap or leave gaps.
        putNumber(row, elements + e * row.elementSize, number);
    }
}

// Second pass over the rows: writes the data at the offsets that placeRomData fixed. It goes by
// the stored offsets and does no counting of its own, so the layout is decided in one place.
constexpr std::array<std::uint8_t, kRomPlacement.totalBytes> buildRom() {
    // The clearing is needed: text elements rely on these zeros for their endings, and constant
    // evaluation does not allow reading bytes that were not set.
    std::array<std::uint8_t, kRomPlacement.totalBytes> rom{};
    for (std::size_t p = 0; p < kRows.size(); ++p) {
        const Row& row = kRows[p];
        // Without this test a row with kNone would use kNoData as an offset and point far outside
        // the array.
        if (ownsData(row.defaults)) {
            writeData(row, row.defaults, rom.data() + kRomPlacement.defaults[p]);
        }
        // Skipped for kSame, whose bytes were already written as the default, and for kNone, which
        // has no valid offset.
        if (ownsData(row.reset)) {
            writeData(row, row.reset, rom.data() + kRomPlacement.reset[p]);
        }
    }
    return rom;
}

// Takes its type and length from the return type of buildRom. Being constexpr, it forces the whole
// build, with the checks in writeData and putElement, into compilation.
constexpr std::array kRom = buildRom();

// Counts the RAM of all parameters, including those with no starting data. It is therefore not the
// size of the ROM area: PAR_MEMORY_FREQUENCY needs 4000 bytes here and none there, while a reset
// with data of its own would add bytes there and none here.
constexpr std::size_t storageBytes() {
    std::size_t total = 0;
    for (const Row& row : kRows) {
        total += dataBytes(row);
    }
    return total;
}

// The RAM values of all parameters, one after the other in parameter order.
std::uint8_t parameterStorage[storageBytes()];

// Turns an offset into a pointer into kRom. The marker has to be caught before the addition, since
// it is no position in the array. Offsets that are equal give equal pointers, which is how kSame
// reaches the descriptor.
constexpr const std::uint8_t* romData(std::size_t offset) {
    return offset == kNoData ? nullptr : kRom.data() + offset;
}

// A drain that names its process by number. That number is also the index into the parameter
// process table, so it has to be one that the table fills.
constexpr Drain processDrain(std::int16_t process) {
    return {DrainClass::Process, nullptr, process, paramdb::kRomSubInstance};
}

// The report kind comes first and the notify kind second in the braces of kindsOf. Both have the
// same type, so exchanging them compiles and would turn the read-only pair {1, 3} into the
// unreported pair {3, 1}.
struct Kinds {
    std::uint32_t report;
    std::uint32_t notify;
};

// Translates the access column into the numbers the descriptor takes, following the meanings given
// in the column list above. describe calls it once for each of the two fields.
constexpr Kinds kindsOf(Access access) {
    switch (access) {
    case Access::ReadOnly:
        return {1, 3};
    case Access::Unreported:
        return {3, 1};
    // This branch serves Changeable. A new Access value without its own case would land here too
    // and be treated as changeable.
    default:
        return {4, 4};
    }
}

// Joins the three sources of a descriptor: the facts from row p, the ROM offsets at the same index
// p, and the RAM address that buildTable has worked out. The index must therefore mean the same
// row in kRows and kRomPlacement.
constexpr UserParameterDescriptor describe(std::size_t p, std::uint8_t* storage) {
    const Row& row = kRows[p];
    const std::int16_t process = row.drains.valueProcess;
    // Where this is false, both the limit and the check drain become kNoDrain; a row cannot have
    // one without the other.
    const bool checked = row.drains.limitAndCheck;
    // Limit and check processes are the value process plus 1 and plus 2, so PAR_FREQUENCY with
    // withChecks(53) gets 53, 54 and 55. The process table has the matching entry, limit process
    // 54 with the check process right after it. The named fields have to stay in the order in
    // which the descriptor type declares them, as C++ requires.
    return {
        .number = static_cast<std::uint16_t>(row.parameter),
        .attributeKind = row.attributeKind,
        .storageClass = paramdb::StorageClass::Variable,
        .reportKind = kindsOf(row.access).report,
        .notifyKind = kindsOf(row.access).notify,
        .valueType = row.type,
        .elementSize = row.elementSize,
        .elementCount = row.elementCount,
        .storage = storage,
        .defaultData = romData(kRomPlacement.defaults[p]),
        .resetData = romData(kRomPlacement.reset[p]),
        .screenParameter = static_cast<std::int16_t>(row.parameter),
        .unit = row.unit,
        .valueDrain = processDrain(process),
        .limitDrain = checked ? processDrain(static_cast<std::int16_t>(process + 1)) : paramdb::kNoDrain,
        .checkDrain = checked ? processDrain(static_cast<std::int16_t>(process + 2)) : paramdb::kNoDrain,
        .nonvolatileArea = row.area,
        .nonvolatileReserve = 0,
        .saveDelay = 0,
    };
}

// Walks the rows once with a running RAM offset. It adds the same dataBytes that storageBytes sums
// up, so the last parameter ends exactly at the end of parameterStorage.
constexpr std::array<UserParameterDescriptor, kReceiverParameterCount> buildTable() {
    std::array<UserParameterDescriptor, kReceiverParameterCount> table{};
    std::size_t offset = 0;
    for (std::size_t p = 0; p < kRows.size(); ++p) {
        // Parameters without starting data still get their place in RAM, so these offsets drift
        // away from the ROM ones: PAR_MESSAGE_ACKNOWLEDGE is at 28 in ROM but at 68 in RAM, behind
        // the 40 bytes of PAR_MESSAGE_TEXT.
        table[p] = describe(p, &parameterStorage[offset]);
        // Moves on after the descriptor is made, as the offset must still be the start of the
        // current parameter when its address is taken.
        offset += dataBytes(kRows[p]);
    }
    return table;
}

}  // namespace

// constinit makes the compiler refuse any initialisation at run time, so the table is complete
// before the constructors of other static objects run and they may read it. The descriptors are
// constant, but their storage pointers lead to writable RAM, which starts out as zeros and not as
// the default data.
constinit const std::array<UserParameterDescriptor, kReceiverParameterCount>
    kReceiverParameterTable = buildTable();

}  // namespace romdata
