#pragma once
// Numview (module 33): the 90 numeric views through which every number of
// the front panel is printed and every typed number read back. A view fixes
// the number format (digits, signs, point, exponent mark and fill
// characters, taken from the screen texts), the digit counts, the exponent
// and its step, grouping, rounding, the unit and its automatic choice, and
// the texts around the number.
//
// Slots: 0 Init, 1 Install, 2 Remove, 3-5 Error, 6 GetView, 7 ConvertNumber,
// 8 PrintNumber, 9 ParseView, 10 ConvertPrintString, 11 LoadString; the
// highest method is 11, and slot 12, GetInfo, is reached through the method
// table alone. Views 0 to 89 as instances; -1 the current view (the last
// one named explicitly); -2 all views, or no view where the record is given.
//
// In the request records below nullptr stands for an absent address (-3).
//
// Number codes of the screen texts, "%[N" [view] "," attributes "]", print
// a screen parameter ("P n" the parameter, "X n" its element) through a
// view whose record the attributes change. Attributes: a capital letter, at
// most one small letter of each group {e l m t v}, {n p}, {a c d f g h i o r
// s u w x}, and at most one signed number, in any order:
//   A w n | A o        show the value as text base n + value | as a number
//   B n                number format n
//   D m|l|t|e|v n      total, integer, fraction, exponent digits, group size
//   D l a | D l x      digit limits as given | one integer digit (scientific)
//   E a|w|o            exponent when needed | always | never
//   E c n | E x n      exponent step n | fixed exponent n
//   F i|d|f|s|g        value kind: i32, double, fixed point, i16, string
//   P n, X n           the parameter and its element to print
//   R n                rounding: 0 half up, 1 up, 2 down, 3 truncate
//   S e|m n|p o|w      exponent or mantissa sign, negative or positive: off | on
//   T n                threshold digit of the reference value
//   U w n | U o | U a | U u | U h | U r   unit n | none | automatic unit
//                      choice on | off | unit text hidden | shown
//   V l|t w|o          grouping of the integer or fraction digits
//   Z l|t|e w|o | Z l h|r  fill of integer, fraction, exponent | lone zero

#include <array>
#include <cstddef>
#include <cstdint>

#include "input/views/view_parse_requests.h"
#include "kernel/calculation/calculation.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace input {

inline constexpr std::uint8_t kNumviewModule = 33;
inline constexpr std::size_t kNumericViews = 90;
inline constexpr std::size_t kNumberFormats = 2;
inline constexpr std::size_t kSpecialTexts = 10;
inline constexpr std::size_t kSpecialTextLists = 3;
inline constexpr std::size_t kViewTexts = 13;
inline constexpr std::size_t kMostDigits = 10;
inline constexpr std::uint8_t kGetInfoSlot = 12;

namespace NumviewCode {
enum : kernel::Result {
    noOperation = 4300,
    instanceNotWhole = 4301,
    argumentNotNone = 4302,
    charactersNotLoaded = 4303,
    notInitialised = 4304,
    instanceRefused = 4305,
    alreadyInstalled = 4306,
    badSpecialList = 4307,
    notInstalled = 4308,
    noRequest = 4309,
    textDoesNotFit = 4310,
    insertOutside = 4311,
    tooManyIntegerDigits = 4312,
    bufferFull = 4313,
    badCharacter = 4314,
    badValueKind = 4316,
    valueWithoutUnit = 4317,
    badViewText = 4319,
    syntax = 4320,
    noElement = 4321,
    valueWithUnit = 4322,
    badTotalDigits = 4323,
    badFractionDigits = 4324,
    badIntegerDigits = 4325,
    badExponentDigits = 4326,
    badGroupSize = 4327,
    formatWithoutNumber = 4328,
    badRounding = 4329,
    badThreshold = 4330,
    badTextNumber = 4332,
    badReserved = 4333,
    negativeParameter = 4334,
    negativeElement = 4335,
    parameterWithoutNumber = 4336,
    unitNotExpected = 4337,
    roundingWithoutNumber = 4338,
    thresholdWithoutNumber = 4339,
    codeEnded = 4340,
    textBaseWithoutNumber = 4341,
    badFormat = 4342,
    exponentWithoutNumber = 4343,
    tooManyExponentDigits = 4349,
    integerDigitsCut = 4351,
    lastDigitAboveReference = 4352,
    cannotShow = 4353,
    belowLastPosition = 4354,
    integerTooLarge = 4360,
    fixedPointTooLarge = 4361,
    doubleTooLarge = 4362,
    unitTextUnknown = 4370,
    badUnit = 4381,
    badExponentStep = 4382,
    malformedFixedPoint = 4383,
    typedSyntax = 4384,
    exponentFixed = 4385,
    badValueType = 4386,
    notANumber = 4387,
    noCarryPosition = 4388,
    unexpectedStatus = 4389,
    nothingToRound = 4390,
    carryBeforeDigits = 4391,
    viewRange = 10907,
};
}

// Number formats: the base, the digit characters (a text of exactly `base`
// characters, character i the digit of value i), the most exponent digits,
// and the special texts by SpecialText index (text numbers, -6 none).
struct NumberFormat {
    std::uint8_t base;
    std::int16_t digitText;
    std::uint8_t mostExponentDigits;  // at most 253
    std::array<std::int16_t, kSpecialTexts> specialTexts;
};
namespace SpecialText {
enum : std::size_t {
    mantissaPlus = 0,
    mantissaMinus = 1,
    exponentPlus = 2,
    exponentMinus = 3,
    point = 4,
    groupSeparator = 5,
    exponentMark = 6,
    leadingBlank = 7,  // skipped before a typed number
    leadingFill = 8,
    trailingFill = 9,
};
}
using SpecialTextList = std::array<std::int16_t, kSpecialTexts>;

namespace NumericViewFlag {
enum : std::uint32_t {
    mantissaPlus = 0x1,
    mantissaMinusOff = 0x2,
    exponentPlus = 0x4,
    exponentMinusOff = 0x8,
    integerFill = 0x10,
    fractionFill = 0x20,
    exponentFill = 0x40,
    integerGrouping = 0x80,
    fractionGrouping = 0x100,
    fixedExponent = 0x200,
    exponentAlways = 0x400,
    exponentNever = 0x800,
    automaticUnit = 0x1000,
    unitHidden = 0x2000,
    textByValue = 0x4000,
    loneZeroLeftOut = 0x8000,
    oneIntegerDigit = 0x10000,  // digit limit mode x: scientific notation
};
}

// The value kinds and value types of NumberValueItem.
namespace NumberType {
enum : std::uint8_t { integer = 0, real = 1, fixedPoint = 2, shortInteger = 3, string = 4, single = 6, highest = 12 };
}

// A view record without its texts (offsets 0 to 24 of the ROM record).
struct NumericViewRecord {
    std::uint16_t numberFormat;
    std::uint16_t specialList;        // of the value
    std::uint16_t secondSpecialList;  // of the second value
    std::uint32_t flags;              // NumericViewFlag
    std::uint8_t valueKind;           // NumberType 0..4
    std::uint8_t totalDigits;
    std::uint8_t integerDigits;
    std::uint8_t fractionDigits;
    std::uint8_t exponentDigits;
    std::uint8_t groupSize;
    std::int8_t exponentStep;  // or the fixed exponent
    std::uint8_t rounding;
    std::uint8_t threshold;
    std::int16_t textBase;  // -6 none
    std::int16_t unit;      // -6 none
    std::int16_t reserved;  // -6
};

// View texts by index: 2 in front of the number, 3 to 12 between its parts,
// 0 and 1 appended at the end as include codes.
using NumericViewTexts = std::array<std::int16_t, kViewTexts>;

struct NumericViewDefinition {
    NumericViewRecord record;
    NumericViewTexts texts;
};

// The status byte of a value selects a special text shown instead of it:
// bits 6-7 2 or 3 index 0 or 1; else bits 3-4 1..3 index 2..4; else bits
// 0-2 1..5 index 5..9.
inline constexpr std::uint8_t kStatusNaN = 1;       // bits 0-2: shows the empty text
inline constexpr std::uint8_t kStatusInfinity = 4;  // bits 0-2: shows "Overflow"

union NumberData {
    std::int32_t integer;
    std::int16_t shortInteger;
    double real;
    kernel::FixedPoint fixed;
    const char* string;
    float single;
};

struct NumberValueItem {
    std::uint8_t type;  // NumberType
    std::int16_t unit;  // -6 none
    std::uint8_t status;
    std::uint16_t length;  // of a string
    NumberData value;
};

// A value and an optional second value, the reference that fixes the last
// digit shown (the value of a linked parameter, such as its step).
struct NumberValue {
    NumberValueItem value;
    std::uint8_t hasSecond;
    NumberValueItem second;
};

// `capacity` characters of room, `length` of them in use; no terminator.
struct TextBuffer {
    char* text;
    std::uint8_t length;
    std::uint8_t capacity;
};

namespace NumberPart {
enum : std::size_t {
    mantissaSign = 0,
    integerDigits = 1,
    fractionDigits = 2,
    exponentSign = 3,
    exponentDigits = 4,
    unitText = 5,
    textResult = 6,
};
}
inline constexpr std::size_t kNumberParts = 7;
inline constexpr std::size_t kPartCapacity = 100;
using NumberComponents = std::array<TextBuffer, kNumberParts>;

// The output offset at which each print position's text begins, 255 where
// the position wrote nothing.
inline constexpr std::size_t kPrintPositions = 21;
using NumberPositions = std::array<std::uint8_t, kPrintPositions>;
inline constexpr std::uint8_t kNoPosition = 255;

struct PrintNumberRequest {
    std::uint8_t textResult;  // out: 1 when a text stands instead of a number
    const NumberValue* value;
    const NumericViewRecord* view;       // nullptr: the instance's
    const std::int16_t* texts;           // the 13 view texts; nullptr: the instance's
    char* output;                        // room for `capacity` bytes, terminator included
    std::uint8_t length;                 // out
    std::uint8_t capacity;
    NumberPositions* positions;          // nullptr: none
};

struct GetViewRequest {
    NumericViewRecord* record;        // nullptr: not wanted
    char* digits;                     // nullptr: not wanted
    std::uint8_t digitCount;          // out: the base
    std::uint8_t digitBufferSize;
    char* specialCharacters;          // 10; nullptr: not wanted
    std::int16_t* specialTexts;       // 10; nullptr: not wanted
};

struct ConvertNumberRequest {
    std::uint8_t* textResult;  // out
    const NumberValue* value;
    const NumericViewRecord* view;  // nullptr: the instance's
    NumberComponents* parts;
};

struct ConvertPrintStringRequest {
    TextBuffer string;
    std::int16_t expectedUnit;  // -6: no unit text may be typed
    std::uint8_t position;      // out: where the unit text or the fault begins
    // In: the wanted type (0, 1 or 2). Out: the value, its unit, status 0.
    NumberValueItem result;
};

kernel::Result numview_init(kernel::Instance instance, kernel::Argument argument);
kernel::Result numview_install(kernel::Instance instance, kernel::Argument argument);
kernel::Result numview_remove(kernel::Instance instance, kernel::Argument argument);
kernel::Result numview_error(kernel::Instance instance, kernel::Argument argument);
kernel::Result numview_getView(kernel::Instance instance, kernel::Argument argument);
// Answers 1 (the text-result flag says whether the parts hold a number or
// a text), 4351 or 4352 with the number complete (only with a second
// value), or a failure.
kernel::Result numview_convertNumber(kernel::Instance instance, kernel::Argument argument);
kernel::Result numview_printNumber(kernel::Instance instance, kernel::Argument argument);
// Instance -4; argument: a ParseViewRequest whose reader stands on the
// first character after "[N". Answers 1 with the reader on the first
// character after the closing "]"; a failure leaves it where the fault was
// found.
kernel::Result numview_parseView(kernel::Instance instance, kernel::Argument argument);
// Answers 1, or 4370 with the value complete but the unit text unknown.
kernel::Result numview_convertPrintString(kernel::Instance instance, kernel::Argument argument);
kernel::Result numview_loadString(kernel::Instance instance, kernel::Argument argument);
// Argument: two i16, the unit of the last value converted and the unit it
// was finally shown in.
kernel::Result numview_getInfo(kernel::Instance instance, kernel::Argument argument);

extern const kernel::ModuleDescriptor numviewDescriptor;

}  // namespace input
