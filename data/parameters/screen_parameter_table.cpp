// The screen parameter table. Rows 0 to 192 mirror the receiver parameters:
// their type, size, count, unit and attribute byte follow from the receiver
// parameter table, and only the step parameter and the protection rule are
// listed here. Rows 193 to 280 are the interface's own variables and
// constants, listed in full below with their default values.

#include "data/parameters/screen_parameter_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/parameters/receiver_parameter_table.h"
#include "kernel/calculation/calculation.h"

namespace romdata {

namespace {

using paramdb::ScreenParameterDescriptor;
using paramdb::ValueRecord;
namespace Flag = paramdb::ScreenFlag;

// Builds the screen parameter table on the first call of screenParameterTable() and hands out the
// same rows afterwards. describedRows() fills the rows from two sources, the receiver table and
// interfaceRows(), and both kinds of row look up their step parameter and protection rule through
// assigned(). The descriptors start without storage: storageWords() adds up what they need, one
// Arena of that size is created, and giveStorage() points each row at its pieces. Only then can
// storeConstant() write the values of the constants. Default records are linked to their rows
// here, not copied into the value storage.
constexpr std::int16_t kNone = -6;
constexpr std::uint8_t kInt32 = 0;
constexpr std::uint8_t kDouble = 1;
constexpr std::uint8_t kFixed = 2;
constexpr std::uint8_t kInt16 = 3;
constexpr std::uint8_t kText = 4;
// Occurs only as a receiver type. receiverRow() turns it into kFixed, and no interface row uses
// it.
constexpr std::uint8_t kUInt32 = 12;

// ---- Rows 0 to 192: step parameters and protection rules ----

struct Assignment {
    // Both ends of the range are inclusive, so a single row has first equal to last.
    std::int16_t first;
    std::int16_t last;
    std::int16_t value;
    bool consecutive;  // the value counts up with the row
};

constexpr Assignment same(std::int16_t first, std::int16_t last, std::int16_t value) {
    return {first, last, value, false};
}
constexpr Assignment one(std::int16_t row, std::int16_t value) { return {row, row, value, false}; }
constexpr Assignment counting(std::int16_t first, std::int16_t last, std::int16_t firstValue) {
    return {first, last, firstValue, true};
}

// The values are themselves numbers of screen parameters. Most name a constant from rows 267 to
// 280: row 72 steps by parameter 276, which holds 1000 in unit 10. Row 33 is different, as it
// points to receiver row 128. A row that is missing here gets kNone. The constants named here must
// keep their row numbers, or the steps change silently.
constexpr std::array kStepParameters{
    one(10, 267),        one(13, 267),        one(15, 267),        one(18, 267),        one(28, 267),
    one(37, 267),        same(47, 50, 267),   one(52, 267),        one(56, 267),        one(57, 267),
    one(70, 267),        one(71, 267),        one(77, 267),        one(80, 267),        same(95, 97, 267),
    same(99, 105, 267),  one(114, 267),       same(125, 127, 267), same(131, 135, 267), same(140, 161, 267),
    one(163, 267),       one(164, 267),       one(178, 267),       one(12, 271),        one(17, 271),
    one(21, 271),        one(33, 128),        one(51, 273),        one(87, 273),        one(53, 277),
    one(54, 272),        one(55, 272),        one(93, 272),        one(94, 272),        one(65, 276),
    one(66, 276),        one(72, 276),        one(73, 276),        same(81, 84, 276),   one(179, 276),
    one(67, 275),        same(128, 130, 275), one(68, 279),        one(69, 279),        one(78, 279),
    one(79, 279),        one(119, 268),       one(183, 269),       one(184, 270),       one(191, 280),
    same(253, 265, 267),
};

// The values are rule numbers, not parameter numbers. Several rows may share one rule, as 111 and
// 112 share rule 40, while a counting range gives each row its own: rows 65 to 74 get rules 12 to
// 21.
constexpr std::array kProtectionRules{
    one(12, 1),          one(21, 3),          one(37, 4),          one(48, 6),          one(54, 8),
    one(55, 9),          one(56, 10),         one(57, 11),         counting(65, 74, 12), one(77, 22),
    one(78, 23),         one(79, 24),         one(80, 25),         one(87, 26),         one(93, 27),
    one(94, 28),         one(99, 30),         one(101, 35),        one(103, 36),        one(104, 38),
    one(105, 39),        one(111, 40),        one(112, 40),        one(114, 41),        same(125, 127, 42),
    same(128, 130, 43),  counting(131, 135, 44), counting(140, 161, 49), one(163, 67), one(164, 68),
    one(178, 31),        one(179, 32),        one(183, 34),        one(184, 33),        counting(253, 265, 71),
};

template <std::size_t N>
std::int16_t assigned(const std::array<Assignment, N>& assignments, std::int16_t row) {
    // The first range that contains the row wins. The ranges within each list do not overlap, so
    // their order has no effect at present; a new range that overlaps another would make it
    // matter.
    for (const Assignment& a : assignments) {
        if (row >= a.first && row <= a.last) {
            // For counting(131, 135, 44), row 133 gives 44 + (133 - 131) = 46. A range made with
            // same() gives its value unchanged. The sum is computed as int, hence the cast back.
            return static_cast<std::int16_t>(a.consecutive ? a.value + (row - a.first) : a.value);
        }
    }
    return kNone;
}

// ---- Rows 193 to 280 ----

// Default values of the interface variables, in element order.
constexpr std::array<std::int16_t, 3> kZero3{0, 0, 0};
constexpr std::array<std::int16_t, 3> kDef199{0, 3, 0};
constexpr std::array<std::int16_t, 1> kZero1{0};
constexpr std::array<std::int16_t, 1> kDef226{18};
constexpr std::array<std::int32_t, 3> kDef229{-5000, 5000, 0};
constexpr std::array<std::int16_t, 3> kDef230{-10, 88, -10};
constexpr std::array<std::int16_t, 3> kDef231{-1, 31, 15};
constexpr std::array<std::int16_t, 3> kDef232{-10, 80, 0};
constexpr std::array<std::int16_t, 3> kDef233{-10, 10, -10};
constexpr std::array<std::int16_t, 3> kDef235{-120, 250, -120};
constexpr std::array<std::int16_t, 3> kDef237{0, 189, 0};
constexpr std::array<double, 1> kDef239{0.0};
constexpr std::array<std::int32_t, 1> kDef246{0};
constexpr std::array<std::int16_t, 3> kDef248{-50, 50, 0};
constexpr std::array<std::int16_t, 5> kDef249{0, 20, 40, 60, 80};
constexpr std::array<std::int16_t, 9> kDef250{-1, 3, 7, 11, 15, 19, 23, 27, 31};
constexpr std::array<std::int16_t, 3> kDef251{-10, 80, -10};
constexpr std::array<std::int16_t, 1> kDef253{10};
constexpr std::array<std::int16_t, 1> kDef257{1};
constexpr std::array<std::int16_t, 4> kDef258{192, 0, 0, 2};
constexpr std::array<std::int16_t, 1> kDef259{5555};
constexpr std::array<std::int16_t, 1> kDef260{31};
constexpr std::array<std::int16_t, 1> kDef261{2};
constexpr std::array<std::int16_t, 4> kDef262{89, 10, 11, 23};
constexpr std::array<std::int16_t, 4> kDef264{255, 0, 0, 0};
constexpr std::array<std::int16_t, 4> kDef265{89, 10, 15, 70};

// Unit numbers are positions in kUnitRecords of unit_tables.cpp, where 10 is "Hz" and 37 is
// "dBµV".
constexpr std::int16_t kUnitHz = 10;
constexpr std::int16_t kUnitDbuV = 37;
// Arrays of one element, because a value record takes its unit as a pointer and the word must
// outlive the record.
constexpr std::array<std::int16_t, 1> kInHz{kUnitHz};
constexpr std::array<std::int16_t, 1> kInDbuV{kUnitDbuV};

template <typename Values>
constexpr ValueRecord listed(const Values& values, const std::int16_t* unit = nullptr) {
    // The record keeps bare pointers and neither the length nor the element type of the list. The
    // row that uses it must therefore have a matching type and count, and the arrays must have
    // static storage duration.
    return ValueRecord{paramdb::ValueRecordKind::list, values.data(), nullptr, unit};
}

// Shared by every three-element 16-bit row that starts at zero. Changing its values would change
// all of those rows together.
const ValueRecord kRecordZero3 = listed(kZero3);
const ValueRecord kRecord199 = listed(kDef199);
const ValueRecord kRecordZero1 = listed(kZero1);
const ValueRecord kRecord226 = listed(kDef226);
// The unit passed here belongs to the default values. It is given separately from the unit of the
// row and has to agree with it.
const ValueRecord kRecord229 = listed(kDef229, kInHz.data());
const ValueRecord kRecord230 = listed(kDef230, kInDbuV.data());
const ValueRecord kRecord231 = listed(kDef231, kInDbuV.data());
const ValueRecord kRecord232 = listed(kDef232, kInDbuV.data());
const ValueRecord kRecord233 = listed(kDef233);
const ValueRecord kRecord235 = listed(kDef235, kInDbuV.data());
const ValueRecord kRecord237 = listed(kDef237);
const ValueRecord kRecord239 = listed(kDef239);
const ValueRecord kRecord246 = listed(kDef246);
const ValueRecord kRecord248 = listed(kDef248);
const ValueRecord kRecord249 = listed(kDef249, kInDbuV.data());
const ValueRecord kRecord250 = listed(kDef250, kInDbuV.data());
const ValueRecord kRecord251 = listed(kDef251, kInDbuV.data());
const ValueRecord kRecord253 = listed(kDef253);
const ValueRecord kRecord257 = listed(kDef257);
const ValueRecord kRecord258 = listed(kDef258);
const ValueRecord kRecord259 = listed(kDef259);
const ValueRecord kRecord260 = listed(kDef260);
const ValueRecord kRecord261 = listed(kDef261);
const ValueRecord kRecord262 = listed(kDef262);
const ValueRecord kRecord264 = listed(kDef264);
const ValueRecord kRecord265 = listed(kDef265);

// The value of a constant: an integer, or a fixed-point 1.0 for row 275.
struct ConstantValue {
    // Kept apart from the value so that a constant of 0 could still be told from a row that is no
    // constant.
    bool present;
    std::int64_t integer;
};
constexpr ConstantValue kNoConstant{false, 0};
constexpr ConstantValue constant(std::int64_t value) { return {true, value}; }

struct InterfaceRow {
    // Left at 0 in the patterns and filled in by add(), which is what lets one pattern describe
    // several rows.
    std::int16_t number;
    std::uint16_t flags;
    std::uint8_t type;
    std::uint16_t size;
    std::uint16_t count;
    std::int16_t unit;
    // Null when the row has no default record, as for the texts and the constants.
    const ValueRecord* defaults;
    ConstantValue value;
};

InterfaceRow row(std::int16_t number, std::uint16_t flags, std::uint8_t type, std::uint16_t size,
                 std::uint16_t count, std::int16_t unit, const ValueRecord* defaults,
                 ConstantValue value = kNoConstant) {
    return {number, flags, type, size, count, unit, defaults, value};
}

// Rows given by number, flags, type, size, count, unit, default record and
// (constants) value. Step parameters and rules come from the lists above.
std::vector<InterfaceRow> interfaceRows() {
    std::vector<InterfaceRow> rows;
    // Appends one copy of the pattern for each number from first to last, both included. The calls
    // below cover 193 to 280 without a gap or a repeat. That matters because describedRows()
    // places rows by number: a gap would leave an empty descriptor, and a repeat would overwrite
    // the earlier row.
    const auto add = [&rows](std::int16_t first, std::int16_t last, const InterfaceRow& pattern) {
        for (std::int16_t n = first; n <= last; ++n) {
            InterfaceRow r = pattern;
            r.number = n;
            rows.push_back(r);
        }
    };
    // A text row has its length in bytes as the element size. Size 20 and count 4 thus need 80
    // bytes, or ten words of the arena.
    add(193, 194, row(0, 0x7110, kText, 20, 4, kNone, nullptr));
    add(195, 195, row(0, 0x7170, kDouble, 8, 4, kNone, nullptr));
    add(196, 198, row(0, 0x7170, kInt16, 2, 3, kNone, &kRecordZero3));
    add(199, 200, row(0, 0x7170, kInt16, 2, 3, kNone, &kRecord199));
    add(201, 223, row(0, 0x7170, kInt16, 2, 3, kNone, &kRecordZero3));
    add(224, 224, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecordZero1));
    add(225, 225, row(0, 0x7110, kText, 200, 1, kNone, nullptr));
    add(226, 226, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecord226));
    add(227, 227, row(0, 0x7170, kInt32, 4, 4, kNone, nullptr));
    add(228, 228, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecordZero1));
    // Among the variables, 0x7168 goes with a unit and 0x7170 with kNone. Giving a row a unit, or
    // taking it away, means changing both arguments, since nothing derives the flags from the
    // unit.
    add(229, 229, row(0, 0x7168, kInt32, 4, 3, kUnitHz, &kRecord229));
    add(230, 230, row(0, 0x7168, kInt16, 2, 3, kUnitDbuV, &kRecord230));
    add(231, 231, row(0, 0x7168, kInt16, 2, 3, kUnitDbuV, &kRecord231));
    add(232, 232, row(0, 0x7168, kInt16, 2, 3, kUnitDbuV, &kRecord232));
    add(233, 233, row(0, 0x7170, kInt16, 2, 3, kNone, &kRecord233));
    add(234, 234, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecordZero1));
    add(235, 236, row(0, 0x7168, kInt16, 2, 3, kUnitDbuV, &kRecord235));
    add(237, 237, row(0, 0x7170, kInt16, 2, 3, kNone, &kRecord237));
    add(238, 238, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecordZero1));
    add(239, 239, row(0, 0x7170, kDouble, 8, 1, kNone, &kRecord239));
    add(240, 244, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecordZero1));
    add(245, 245, row(0, 0x7110, kText, 9, 1, kNone, nullptr));
    add(246, 246, row(0, 0x7170, kInt32, 4, 1, kNone, &kRecord246));
    add(247, 247, row(0, 0x7168, kInt16, 2, 3, kUnitDbuV, nullptr));
    add(248, 248, row(0, 0x7170, kInt16, 2, 3, kNone, &kRecord248));
    add(249, 249, row(0, 0x7168, kInt16, 2, 5, kUnitDbuV, &kRecord249));
    add(250, 250, row(0, 0x7168, kInt16, 2, 9, kUnitDbuV, &kRecord250));
    add(251, 251, row(0, 0x7168, kInt16, 2, 3, kUnitDbuV, &kRecord251));
    add(252, 252, row(0, 0x7110, kText, 14, 1, kNone, nullptr));
    add(253, 253, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecord253));
    add(254, 256, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecordZero1));
    add(257, 257, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecord257));
    add(258, 258, row(0, 0x7170, kInt16, 2, 4, kNone, &kRecord258));
    add(259, 259, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecord259));
    add(260, 260, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecord260));
    add(261, 261, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecord261));
    add(262, 262, row(0, 0x7170, kInt16, 2, 4, kNone, &kRecord262));
    // Uses the default record of row 259 as well, so both start from the same value.
    add(263, 263, row(0, 0x7170, kInt16, 2, 1, kNone, &kRecord259));
    add(264, 264, row(0, 0x7170, kInt16, 2, 4, kNone, &kRecord264));
    add(265, 265, row(0, 0x7170, kInt16, 2, 4, kNone, &kRecord265));
    // From here on the rows are constants: they have no default record, and the Table constructor
    // writes their value directly into storage. The flags are 0x7112 without a unit and 0x710A
    // with one.
    add(266, 266, row(0, 0x7112, kInt16, 2, 1, kNone, nullptr, constant(50)));
    add(267, 267, row(0, 0x7112, kInt16, 2, 1, kNone, nullptr, constant(1)));
    add(268, 268, row(0, 0x710A, kInt16, 2, 1, 24, nullptr, constant(1)));
    add(269, 269, row(0, 0x710A, kInt16, 2, 1, 0, nullptr, constant(1)));
    add(270, 270, row(0, 0x710A, kInt16, 2, 1, 36, nullptr, constant(1)));
    add(271, 271, row(0, 0x710A, kInt16, 2, 1, kUnitDbuV, nullptr, constant(1)));
    add(272, 272, row(0, 0x710A, kInt16, 2, 1, kUnitDbuV, nullptr, constant(10)));
    add(273, 273, row(0, 0x710A, kInt16, 2, 1, kUnitDbuV, nullptr, constant(20)));
    add(274, 274, row(0, 0x710A, kInt32, 4, 1, kUnitHz, nullptr, constant(1000)));
    // The only fixed-point constant. Its 1 is the whole part, which storeConstant() completes with
    // a fraction of 0.
    add(275, 275, row(0, 0x710A, kFixed, 8, 1, kUnitHz, nullptr, constant(1)));
    add(276, 276, row(0, 0x710A, kInt32, 4, 1, kUnitHz, nullptr, constant(1000)));
    add(277, 277, row(0, 0x710A, kInt32, 4, 1, kUnitHz, nullptr, constant(5000)));
    add(278, 278, row(0, 0x710A, kInt16, 2, 1, 52, nullptr, constant(1000)));
    add(279, 279, row(0, 0x710A, kInt16, 2, 1, 52, nullptr, constant(100)));
    add(280, 280, row(0, 0x710A, kInt16, 2, 1, 51, nullptr, constant(500)));
    return rows;
}

// ---- Building the table ----

// RAM for values, unit words and attribute bytes, handed out in 8-byte
// aligned pieces.
class Arena {
public:
    // The vector gets its full size here and never grows, so the pointers given out by take() stay
    // valid as long as the arena lives. All words start as zero.
    explicit Arena(std::size_t words) : words_(words) {}
    // Pieces are handed out one after another and cannot be returned. There is no check against
    // the end, so the constructor must have been given the sum of all pieces, each rounded up to
    // words on its own.
    std::uint8_t* take(std::size_t bytes) {
        // An empty area gets no address, which lets a null unit pointer mean that the row keeps no
        // unit words.
        if (bytes == 0) {
            return nullptr;
        }
        std::uint8_t* piece = reinterpret_cast<std::uint8_t*>(words_.data() + used_);
        // Rounds up to whole words: 6 bytes take one word, 9 bytes take two. The next piece
        // therefore starts on an 8-byte boundary, as doubles and fixed-point values may require.
        used_ += (bytes + 7) / 8;
        return piece;
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t used_ = 0;
};

// Derives a screen row from its receiver row. The storage pointers stay null until giveStorage()
// runs, and there is no default record.
ScreenParameterDescriptor receiverRow(const paramdb::UserParameterDescriptor& receiver) {
    const std::uint8_t receiverType = paramdb::codeOf(receiver.valueType);
    // A 32-bit unsigned value does not fit a signed 32-bit one, so the screen side keeps it as an
    // 8-byte fixed-point value. The receiver's own type code is still recorded in the row for use
    // when values are exchanged.
    const bool widened = receiverType == kUInt32;
    const bool hasUnit = receiver.unit != paramdb::kNoUnit;
    const bool hasAttribute = receiver.attributeKind != paramdb::AttributeKind::None;
    // Texts keep this fixed flag word whatever unit or attribute the receiver row names. The other
    // types combine a common base with one unit flag and one attribute flag.
    std::uint16_t flags = 0x6D10;
    if (receiverType != kText) {
        flags = static_cast<std::uint16_t>(0x6C60 | (hasUnit ? Flag::unitSingle : Flag::unitNone) |
                                           (hasAttribute ? Flag::attributeSingle : Flag::attributeNone));
    }
    if (receiver.number == 0) {
        // Parameter 0 is the one receiver row without answer mode bits; its other flags stay as
        // computed above.
        flags &= static_cast<std::uint16_t>(~(Flag::answerMode1 | Flag::answerMode2));
    }
    const auto number = static_cast<std::int16_t>(receiver.number);
    return ScreenParameterDescriptor{
        number, flags, widened ? kFixed : receiverType,
        widened ? std::uint16_t{8} : receiver.elementSize, receiver.elementCount, receiver.elementCount,
        paramdb::kOneValueSet, nullptr, nullptr, nullptr, assigned(kStepParameters, number), kNone,
        receiver.unit, receiver.unit, receiverType, assigned(kProtectionRules, number), kNone,
        paramdb::kImmediateUpdate, 0, 0, nullptr, nullptr};
}

// Unlike in receiverRow(), the same type is entered as screen type and receiver type, because
// these rows have no receiver counterpart whose format could differ.
ScreenParameterDescriptor interfaceRow(const InterfaceRow& r) {
    return ScreenParameterDescriptor{
        r.number, r.flags, r.type, r.size, r.count, r.count, paramdb::kOneValueSet, nullptr, nullptr, nullptr,
        assigned(kStepParameters, r.number), kNone, r.unit, r.unit, r.type,
        assigned(kProtectionRules, r.number), kNone, paramdb::kImmediateUpdate, 0, 0, r.defaults, nullptr};
}

// Writes the single element of a constant. The row must already have its storage, and its value
// type decides how many bytes are written, so type and size in the row must agree.
void storeConstant(ScreenParameterDescriptor& d, const ConstantValue& value) {
    switch (d.valueType) {
    case kInt16: {
        const auto v = static_cast<std::int16_t>(value.integer);
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), sizeof v, d.storage);
        break;
    }
    case kInt32: {
        const auto v = static_cast<std::int32_t>(value.integer);
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), sizeof v, d.storage);
        break;
    }
    // Takes every remaining type as fixed point, which among the constants is row 275 alone. A
    // constant of type double or text would need a case of its own.
    default: {
        const kernel::FixedPoint v{static_cast<std::int32_t>(value.integer), 0};
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), sizeof v, d.storage);
        break;
    }
    }
    // Constants without a unit, such as rows 266 and 267, have no unit storage to fill.
    if (d.unitStorage != nullptr) {
        *d.unitStorage = d.receiverUnit;
    }
}

// The three sizes must be the same as those added up in storageWords(). An area added in one of
// the two functions has to be added in the other.
void giveStorage(ScreenParameterDescriptor& d, Arena& arena) {
    d.storage = arena.take(std::size_t{paramdb::parameter_elementSize(d)} * d.elementCount);
    d.unitStorage = reinterpret_cast<std::int16_t*>(arena.take(paramdb::parameter_unitTableSize(d)));
    d.attributeStorage = arena.take(paramdb::parameter_attributeSize(d));
}

using Rows = std::array<ScreenParameterDescriptor, paramdb::kScreenParameterCount>;

Rows describedRows() {
    Rows rows{};
    // Rows are placed by their own number, not by their position in the source table. Receiver
    // numbers and interface numbers do not overlap, so neither loop overwrites the other's rows.
    for (const paramdb::UserParameterDescriptor& receiver : kReceiverParameterTable) {
        rows[receiver.number] = receiverRow(receiver);
    }
    for (const InterfaceRow& r : interfaceRows()) {
        rows[static_cast<std::size_t>(r.number)] = interfaceRow(r);
    }
    return rows;
}

std::size_t storageWords(const Rows& rows) {
    std::size_t words = 0;
    const auto wordsOf = [](std::size_t bytes) { return (bytes + 7) / 8; };
    for (const ScreenParameterDescriptor& d : rows) {
        // Each area is rounded up separately, just as Arena::take() does it. Areas of 6 and 2
        // bytes need two words; rounding their sum would give only one and leave the arena too
        // small.
        words += wordsOf(std::size_t{paramdb::parameter_elementSize(d)} * d.elementCount) +
                 wordsOf(paramdb::parameter_unitTableSize(d)) + wordsOf(paramdb::parameter_attributeSize(d));
    }
    return words;
}

// Owns the descriptors together with the memory they point into. A copy would still point into the
// arena of the original, so the object is built once and used in place.
struct Table {
    // Must be declared before the arena: members are initialised in the order of declaration, and
    // the arena takes its size from the finished rows.
    Rows rows = describedRows();
    Arena arena{storageWords(rows)};

    Table() {
        // All rows receive their storage before the first constant is written, since
        // storeConstant() writes through these pointers.
        for (ScreenParameterDescriptor& d : rows) {
            giveStorage(d, arena);
        }
        // The constants are read from a second, freshly built list, because the descriptors do not
        // keep the ConstantValue.
        for (const InterfaceRow& r : interfaceRows()) {
            if (r.value.present) {
                storeConstant(rows[static_cast<std::size_t>(r.number)], r.value);
            }
        }
    }
};

}  // namespace

std::span<const ScreenParameterDescriptor, paramdb::kScreenParameterCount> screenParameterTable() {
    // Initialised once, on the first call, even if several threads arrive together. The returned
    // span stays valid until the program ends. The const protects the descriptors, while the
    // values they point at remain writable.
    static const Table table;
    return table.rows;
}

}  // namespace romdata
