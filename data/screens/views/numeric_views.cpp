// The numeric views. Every view rounds half up (mode 0), has threshold
// digit 0, no text base and the reserved reference -6; of its texts only
// the prefix (index 2) and, in some, index 10 (between the exponent and
// the unit) or index 6 (behind the decimal point) are set. The prefixes
// 102 to 127 are view codes ("%[V2]" and the like), text 8 and 128 a blank,
// 129 and 130 small moves to the right, 133 a move and "dBµV/m", 627 " MIN".

#include "data/screens/views/numeric_views.h"

namespace romdata {
namespace {

using input::NumericViewDefinition;
namespace Type = input::NumberType;

// View 66 names unit 0, so zero cannot stand for an absent unit or text.
constexpr std::int16_t kNone = -6;

// Flags as the view table gives them.
constexpr std::uint32_t kHideUnit = 0x2000;
// The bit is already part of kGroupedFilled, so a view takes one of the two constants, not both.
constexpr std::uint32_t kFillFraction = 0x20;
// 0x1A0 is 0x100 + 0x80 + 0x20, the last being kFillFraction. Views 41 and 42 write 0x20A0
// instead, which is kHideUnit with 0x80 and 0x20 but without 0x100.
constexpr std::uint32_t kGroupedFilled = 0x1A0;  // both parts grouped, the fraction filled

// The digit counts of a view, filled by position. All four have the same type, so two swapped
// numbers still compile.
struct Digits {
    // Stored as given, not computed. It is at most the sum of the parts and may be less: view 29
    // has {4, 4, 2, 0}, four digits in all although the parts allow six.
    std::uint8_t total;
    std::uint8_t integer;
    std::uint8_t fraction;
    // Zero in every view but 73, which gives three digits.
    std::uint8_t exponent;
};

// The texts a view may set. The defaults let a row stop early: {103} sets the prefix alone, {102,
// 130} also the text before the unit.
struct Texts {
    std::int16_t prefix = kNone;
    std::int16_t beforeUnit = kNone;  // index 10
    // Comes third although its index is lower than that of beforeUnit. A row that wants it without
    // a text before the unit has to write kNone in between, as view 63 does with {102, kNone,
    // 627}.
    std::int16_t afterPoint = kNone;  // index 6
};

// Builds a complete definition from the values in which the views differ. The last three
// parameters can only be left out from the end: view 57 has to write format 0 to reach special
// list 1, and view 59 writes both zeros to reach step 0.
constexpr NumericViewDefinition view(std::uint32_t flags, std::uint8_t kind, Digits digits, std::uint8_t groupSize,
                                     std::int16_t unit, Texts texts, std::uint16_t format = 0,
                                     std::uint16_t specialList = 0, std::int8_t step = 1) {
    // The record is filled by position, so the order here must follow its declaration. The literal
    // zeros and the two kNone around the unit are the same for all views.
    NumericViewDefinition definition{
        {format, specialList, 0, flags, kind, digits.total, digits.integer, digits.fraction, digits.exponent, groupSize,
         step, 0, 0, kNone, unit, kNone},
        {}};
    // The empty braces above leave zeros in the texts, which are not the reserved reference. The
    // fill has to come before the three assignments, because it would wipe them out.
    definition.texts.fill(kNone);
    // A text left out of the row writes kNone over kNone. For view 77, {119, 130, 128} puts 119 at
    // index 2, 130 at index 10 and 128 at index 6, and the other entries stay -6.
    definition.texts[2] = texts.prefix;
    definition.texts[10] = texts.beforeUnit;
    definition.texts[6] = texts.afterPoint;
    return definition;
}

// Used by all the string views, which also have group size 0 and no unit.
constexpr Digits kText{50, 50, 0, 0};
constexpr Digits k5{5, 5, 0, 0};
// Also serves real and fixed-point views such as 14 and 21, which thus get no fraction digits.
constexpr Digits k3{3, 3, 0, 0};
constexpr Digits k4{4, 4, 0, 0};
// In the names with an underscore the numbers are the integer and fraction digits, and the total
// is their sum: 3 + 1 = 4 here, 4 + 6 = 10 for k4_6.
constexpr Digits k3_1{4, 3, 1, 0};
constexpr Digits k4_3{7, 4, 3, 0};
constexpr Digits k5_3{8, 5, 3, 0};
constexpr Digits k4_6{10, 4, 6, 0};

}  // namespace

// The tables stand outside the unnamed namespace, and the header's extern declaration gives them
// external linkage. Without that include a constexpr array would be local to this file. The two
// formats differ only in the ninth entry of the list, 9 or 10; view 62 alone passes format 1.
constexpr std::array<input::NumberFormat, input::kNumberFormats> kNumberFormats{{
    {10, 0, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {10, 0, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10, 10}},
}};

// The lists differ only in their fourth entry: 14, 15 or 540. Views 3 and 4 pass list 2, views 57
// and 58 list 1, and the others keep list 0.
constexpr std::array<input::SpecialTextList, input::kSpecialTextLists> kSpecialTextLists{{
    {11, 12, 13, 14, 16, 17, 18, 19, 20, 21},
    {11, 12, 13, 15, 16, 17, 18, 19, 20, 21},
    {11, 12, 13, 540, 16, 17, 18, 19, 20, 21},
}};

// A view's number is its position; the numbers in the comments have no effect, so a row put in the
// middle renumbers all that follow. Many layouts come twice, once for real and once for
// fixedPoint, as 46 and 47, and a change to one usually concerns its partner. Views 59, 60 and 76
// alone have step 0. As an example, view 22 has flags 0x2000 | 0x20 = 0x2020, two integer and two
// fraction digits, groups of 3, unit 2 and prefix 102.
constexpr std::array<NumericViewDefinition, input::kNumericViews> kNumericViews{{
    /*  0 */ view(0, Type::string, kText, 0, kNone, {103}),
    /*  1 */ view(0, Type::string, kText, 0, kNone, {104}),
    /*  2 */ view(0, Type::string, kText, 0, kNone, {107}),
    /*  3 */ view(0, Type::shortInteger, k5, 0, kNone, {102}, 0, 2),
    /*  4 */ view(0, Type::shortInteger, k5, 0, kNone, {103}, 0, 2),
    /*  5 */ view(0, Type::shortInteger, k5, 0, kNone, {102}),
    /*  6 */ view(0, Type::shortInteger, k5, 0, kNone, {107}),
    /*  7 */ view(0, Type::string, kText, 0, kNone, {114}),
    /*  8 */ view(kHideUnit, Type::integer, k3, 3, 37, {107}),
    /*  9 */ view(kHideUnit, Type::integer, k3, 3, 37, {108}),
    /* 10 */ view(kHideUnit, Type::integer, k3, 3, 37, {111}),
    /* 11 */ view(0, Type::integer, k3, 3, 37, {102, 130}),
    /* 12 */ view(kHideUnit, Type::integer, k3, 3, 37, {102, 130}),
    /* 13 */ view(kHideUnit, Type::integer, k3, 3, 37, {102, 133}),
    /* 14 */ view(kHideUnit, Type::real, k3, 3, 37, {109}),
    /* 15 */ view(kHideUnit, Type::real, k3, 3, 37, {110}),
    /* 16 */ view(0, Type::real, k3_1, 3, 11, {102, 130}),
    /* 17 */ view(0, Type::fixedPoint, k3_1, 3, 11, {102, 130}),
    /* 18 */ view(0, Type::real, k3_1, 3, 11, {103, 130}),
    /* 19 */ view(kHideUnit | kFillFraction, Type::fixedPoint, k3_1, 3, 37, {102}),
    /* 20 */ view(kHideUnit | kFillFraction, Type::fixedPoint, k3_1, 3, 1, {102}),
    /* 21 */ view(kHideUnit, Type::fixedPoint, k3, 3, 11, {102}),
    /* 22 */ view(kHideUnit | kFillFraction, Type::fixedPoint, {4, 2, 2, 0}, 3, 2, {102}),
    /* 23 */ view(0, Type::real, k3_1, 3, 17, {105, 130}),
    /* 24 */ view(0, Type::fixedPoint, k3_1, 3, 11, {103, 8}),
    /* 25 */ view(0, Type::fixedPoint, k3_1, 3, 17, {105, 8}),
    /* 26 */ view(0, Type::fixedPoint, {4, 3, 2, 0}, 3, 17, {105, 8}),
    /* 27 */ view(0, Type::fixedPoint, {4, 3, 2, 0}, 3, 17, {106, 8}),
    /* 28 */ view(0, Type::fixedPoint, {4, 4, 2, 0}, 3, 11, {103, 130}),
    /* 29 */ view(0, Type::fixedPoint, {4, 4, 2, 0}, 3, 11, {102, 8}),
    /* 30 */ view(kHideUnit, Type::real, k3_1, 3, 11, {102}),
    /* 31 */ view(kHideUnit, Type::fixedPoint, k3_1, 3, 11, {102}),
    /* 32 */ view(kGroupedFilled, Type::real, k4_3, 3, 12, {112, 8}),
    /* 33 */ view(kGroupedFilled, Type::fixedPoint, k4_3, 3, 12, {112, 8}),
    /* 34 */ view(kHideUnit | kGroupedFilled, Type::fixedPoint, k4_3, 3, 12, {112, 8}),
    /* 35 */ view(kGroupedFilled, Type::fixedPoint, k4_3, 3, 11, {112, 8}),
    /* 36 */ view(kHideUnit | kGroupedFilled, Type::real, k4_3, 3, 12, {102}),
    /* 37 */ view(kHideUnit | kGroupedFilled, Type::fixedPoint, k4_3, 3, 12, {102}),
    /* 38 */ view(kFillFraction, Type::real, k4_3, 3, 11, {113, 130}),
    /* 39 */ view(kFillFraction, Type::fixedPoint, k4_3, 3, 11, {113, 130}),
    /* 40 */ view(kGroupedFilled, Type::fixedPoint, k4_3, 3, 12, {102, 128}),
    /* 41 */ view(0x20A0, Type::fixedPoint, k4_3, 3, 11, {102}),
    /* 42 */ view(0x20A0, Type::fixedPoint, {9, 6, 3, 0}, 3, 11, {102}),
    /* 43 */ view(kGroupedFilled, Type::real, k5_3, 3, 11, {112, 8}),
    /* 44 */ view(kGroupedFilled, Type::fixedPoint, k5_3, 3, 11, {112, 8}),
    /* 45 */ view(kHideUnit | kGroupedFilled, Type::fixedPoint, k5_3, 3, 11, {112, 8}),
    /* 46 */ view(kHideUnit | kGroupedFilled, Type::real, k4_6, 3, 12, {102}),
    /* 47 */ view(kHideUnit | kGroupedFilled, Type::fixedPoint, k4_6, 3, 12, {102}),
    /* 48 */ view(kHideUnit | kGroupedFilled, Type::real, k4_6, 3, 12, {103}),
    /* 49 */ view(kHideUnit | kGroupedFilled, Type::fixedPoint, k4_6, 3, 12, {103}),
    /* 50 */ view(kHideUnit, Type::real, k3, 3, 37, {102}),
    /* 51 */ view(kHideUnit | kFillFraction, Type::fixedPoint, k3_1, 3, 37, {102}),
    /* 52 */ view(kHideUnit, Type::real, k3, 3, 37, {103}),
    /* 53 */ view(0x2010, Type::real, k3, 3, 3, {102}),
    /* 54 */ view(0x2010, Type::fixedPoint, k3, 3, 3, {102}),
    /* 55 */ view(kFillFraction, Type::real, {3, 2, 1, 0}, 3, 53, {103, 130}),
    /* 56 */ view(kFillFraction, Type::fixedPoint, {3, 2, 1, 0}, 3, 53, {103, 130}),
    /* 57 */ view(kFillFraction, Type::fixedPoint, {7, 3, 4, 0}, 3, 53, {103, 129}, 0, 1),
    /* 58 */ view(kFillFraction, Type::fixedPoint, {7, 3, 4, 0}, 3, 53, {102, 129}, 0, 1),
    /* 59 */ view(0x2220, Type::fixedPoint, {4, 4, 3, 0}, 0, 11, {102}, 0, 0, 0),
    /* 60 */ view(0x2220, Type::fixedPoint, {6, 3, 3, 0}, 0, 11, {102}, 0, 0, 0),
    /* 61 */ view(0, Type::integer, k3, 3, kNone, {102}),
    /* 62 */ view(0x10, Type::integer, k3, 3, kNone, {102}, 1),
    /* 63 */ view(0, Type::integer, k3, 3, kNone, {102, kNone, 627}),
    /* 64 */ view(0, Type::integer, k3, 3, kNone, {103}),
    /* 65 */ view(0, Type::integer, k4, 3, kNone, {103}),
    /* 66 */ view(kHideUnit, Type::integer, k4, 3, 0, {102}),
    /* 67 */ view(kHideUnit, Type::integer, k5, 5, 24, {102}),
    /* 68 */ view(0, Type::integer, {8, 8, 0, 0}, 3, kNone, {103}),
    /* 69 */ view(0, Type::integer, {8, 8, 0, 0}, 3, kNone, {104}),
    /* 70 */ view(kHideUnit, Type::integer, k3, 3, 37, {117}),
    /* 71 */ view(0, Type::real, {13, 12, 6, 0}, 3, kNone, {118}),
    /* 72 */ view(0, Type::fixedPoint, {13, 12, 6, 0}, 3, kNone, {118}),
    /* 73 */ view(0, Type::integer, {11, 10, 10, 3}, 0, kNone, {4}),
    /* 74 */ view(kHideUnit | kGroupedFilled, Type::real, k4_6, 3, 12, {116}),
    /* 75 */ view(kHideUnit | kGroupedFilled, Type::fixedPoint, k4_6, 3, 12, {116}),
    /* 76 */ view(0x2220, Type::fixedPoint, {4, 4, 3, 0}, 0, 11, {116}, 0, 0, 0),
    /* 77 */ view(kHideUnit | kFillFraction, Type::real, {5, 3, 2, 0}, 3, 11, {119, 130, 128}),
    /* 78 */ view(kHideUnit | kFillFraction, Type::fixedPoint, {5, 3, 2, 0}, 3, 11, {119, 130, 128}),
    /* 79 */ view(kHideUnit | kFillFraction, Type::fixedPoint, {6, 3, 3, 0}, 3, 11, {119, kNone, 128}),
    /* 80 */ view(kHideUnit | kFillFraction, Type::real, k3_1, 3, 37, {115, 130}),
    /* 81 */ view(kHideUnit | kFillFraction, Type::fixedPoint, k3_1, 3, 37, {115, 130}),
    /* 82 */ view(0, Type::string, kText, 0, kNone, {121}),
    /* 83 */ view(0x1, Type::real, {11, 11, 6, 0}, 3, kNone, {124}),
    /* 84 */ view(0x1, Type::fixedPoint, {11, 11, 6, 0}, 3, kNone, {124}),
    /* 85 */ view(kHideUnit | kGroupedFilled, Type::real, k4_6, 3, 12, {125}),
    /* 86 */ view(kHideUnit | kGroupedFilled, Type::fixedPoint, k4_6, 3, 12, {125}),
    /* 87 */ view(kHideUnit | kGroupedFilled, Type::real, k4_6, 3, 12, {127}),
    /* 88 */ view(kHideUnit | kGroupedFilled, Type::fixedPoint, k4_6, 3, 12, {127}),
    /* 89 */ view(kHideUnit | kFillFraction, Type::fixedPoint, k3_1, 3, 37, {127}),
}};

}  // namespace romdata
