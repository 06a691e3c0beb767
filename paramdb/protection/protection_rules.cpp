// The 84 stored protection rules. Every rule has a limits term and a check
// term and no default term. Token records are shared: each one-byte token
// and each constant exists once, and terms list references to them.

#include "paramdb/protection/protection_rules.h"

#include "paramdb/protection/protection_comparisons.h"
#include "paramdb/descriptors/receiver_parameters.h"

namespace paramdb {

namespace {

// --- Token records ---

constexpr TokenRecord kIf{Token::IF, {}};
// Empty braces leave the operand at std::monostate, the first alternative of the variant; the code
// alone says what to do. In the postfix order the condition is pushed before its IF.
constexpr TokenRecord kElsif{Token::ELSIF, {}};
// Opens a second condition inside the else-part of an IF and shares that construct's single ELSE,
// so a term with one IF and one ELSIF still ends with one ELSE.
constexpr TokenRecord kThen{Token::THEN, {}};
constexpr TokenRecord kElse{Token::ELSE, {}};
constexpr TokenRecord kSave{Token::SAVE, {}};
// Can be used repeatedly after one SAVE: the check terms save the converted value once and restore
// it for both comparisons.
constexpr TokenRecord kRestore{Token::RESTORE, {}};
// The check terms take the proposed value from operand 0, the lower limit from operand 1 and the
// upper limit from operand 2. Swapping the last two would turn the verdicts round.
constexpr TokenRecord kOperand0{Token::OPERAND_0, {}};
constexpr TokenRecord kOperand1{Token::OPERAND_1, {}};
constexpr TokenRecord kOperand2{Token::OPERAND_2, {}};
constexpr TokenRecord kWord0{Token::WORD_0, {}};
// Has to stay the last reference of a term, also when tokens are added, because checking and
// evaluation refuse a term without it.
constexpr TokenRecord kEndOfTerm{Token::END_OF_TERM, {}};

// As a variable template it gives one record per distinct value, with static storage. So kInt16<0>
// has the same address in a limits term and in a check term, and a term may keep a pointer to it.
template <std::int16_t Value>
constexpr TokenRecord kInt16{Token::INT16, std::int16_t{Value}};
// The C++ type in the braces picks the variant alternative and has to agree with the token code:
// std::int32_t with INT32, as std::int16_t with INT16 above.
template <std::int32_t Value>
constexpr TokenRecord kInt32{Token::INT32, std::int32_t{Value}};
template <std::int32_t Integer, std::int32_t Fraction>
constexpr TokenRecord kFixed{Token::FIXED, kernel::FixedPoint{Integer, Fraction}};

// A comparison takes two value slots and leaves one, the truth value that the following IF or
// ELSIF consumes. The left side is pushed first, so value, limit, less asks whether the value is
// below the limit.
constexpr TokenRecord comparison(std::uint8_t routineNumber, TermRoutine routine) {
    return {Token::CALL, CallOperand{routineNumber, 2, 1, routine}};
}
// The State pair compares Int16 values and the Int pair below compares Int32 values, as their use
// in the check terms shows. A pair that does not fit the converted kind would meet a wrong operand
// kind.
constexpr TokenRecord kStateLess = comparison(ComparisonRoutine::StateLess, interpreter_stateLessFct);
constexpr TokenRecord kStateGreater = comparison(ComparisonRoutine::StateGreater, interpreter_stateGreaterFct);
constexpr TokenRecord kIntLess = comparison(ComparisonRoutine::IntLess, interpreter_intLessFct);
constexpr TokenRecord kIntGreater = comparison(ComparisonRoutine::IntGreater, interpreter_intGreaterFct);
constexpr TokenRecord kFixLess = comparison(ComparisonRoutine::FixLess, interpreter_fixLessFct);
constexpr TokenRecord kFixGreater = comparison(ComparisonRoutine::FixGreater, interpreter_fixGreaterFct);

// Both units are kNone, so the token changes how the number is held and does not rescale it. The
// unit of the limits is carried by the rule instead.
constexpr TokenRecord intoKind(std::uint8_t kind) {
    return {Token::CONVERT, ConvertOperand{kernel::kNone, kernel::kNone, kind}};
}
constexpr TokenRecord kIntoInt16 = intoKind(TermKind::Int16);
constexpr TokenRecord kIntoInt32 = intoKind(TermKind::Int32);
constexpr TokenRecord kIntoFixed = intoKind(TermKind::FixedPoint);

// Reads element 0 of the parameter while the limits term is evaluated, so the upper limit follows
// the current count although the rule table is constant. Int16 matches the lower limit pushed
// before it.
constexpr TokenRecord kAntennaTableCount{
    Token::GET_PARAMETER, ParameterReadOperand{kernel::kNone, TermKind::Int16, PAR_ANTENNA_TABLE_COUNT, 0}};

// --- Terms ---

// The check terms differ only in the kind of value they compare (the
// double variant is named by no rule and so not kept). They
// yield (lower limit, 40) below OPERAND_1, (upper limit, 8) above OPERAND_2,
// else (the value, 0).
using CheckTerm = std::array<const TokenRecord*, 21>;
// The parameter intoKind hides the function of that name here. The three arguments have to belong
// together: both comparisons must accept the kind that the conversion yields.
constexpr CheckTerm checkTerm(const TokenRecord* intoKind, const TokenRecord* less, const TokenRecord* greater) {
    // Both comparisons are strict, so the limits themselves are accepted. With value 5 and limits
    // 0 and 3, 5 is not below 0, the ELSIF finds 5 above 3, and the term yields (3, 8). With value
    // 3 neither condition holds and it yields (3, 0). The last branch pushes OPERAND_0 again, so
    // an accepted value is returned as proposed, not as converted.
    return {&kOperand0, intoKind,    &kSave, &kRestore,  &kOperand1, less,    &kIf,
            &kOperand1, &kInt16<40>, &kThen, &kRestore,  &kOperand2, greater, &kElsif,
            &kOperand2, &kInt16<8>,  &kThen, &kOperand0, &kInt16<0>, &kElse,  &kEndOfTerm};
}
// Int16 is also the kind of the truth value, so on and off settings with limits 0 and 1 use this
// term too.
constexpr CheckTerm kCheckInt16 = checkTerm(&kIntoInt16, &kStateLess, &kStateGreater);
constexpr CheckTerm kCheckInt32 = checkTerm(&kIntoInt32, &kIntLess, &kIntGreater);
constexpr CheckTerm kCheckFixed = checkTerm(&kIntoFixed, &kFixLess, &kFixGreater);

// A limits term has no condition: it pushes the lower limit, then the upper one, and ends. The
// order matters, since the results are taken from the first slots.
template <std::int16_t Low, std::int16_t High>
constexpr std::array<const TokenRecord*, 3> kInt16Limits{&kInt16<Low>, &kInt16<High>, &kEndOfTerm};
template <std::int32_t Low, std::int32_t High>
constexpr std::array<const TokenRecord*, 3> kInt32Limits{&kInt32<Low>, &kInt32<High>, &kEndOfTerm};
// The upper limit is always a whole number; its fraction is fixed at 0. A lower limit below one,
// such as a tenth, needs the separate fraction argument.
template <std::int32_t LowInteger, std::int32_t LowFraction, std::int32_t High>
constexpr std::array<const TokenRecord*, 3> kFixedLimits{&kFixed<LowInteger, LowFraction>, &kFixed<High, 0>,
                                                         &kEndOfTerm};

// Up to the antenna table count.
constexpr std::array<const TokenRecord*, 3> kAntennaIndexLimits{&kInt16<0>, &kAntennaTableCount, &kEndOfTerm};

// Address bytes: 0 to 253 above element 2, else 0 to 254.
constexpr std::array<const TokenRecord*, 11> kAddressLimits{
    &kWord0, &kInt16<2>, &kStateGreater, &kIf, &kInt16<0>, &kInt16<253>, &kThen, &kInt16<0>, &kInt16<254>,
    &kElse,  &kEndOfTerm};

// --- Rules ---

constexpr std::int16_t kNoUnit = kernel::kNone;
// Zero is a unit number in its own right, so a rule without a unit has to pass kNoUnit, not 0.
constexpr std::int16_t kPerMille = 0;
constexpr std::int16_t kHz = 10;
// Rules in this unit use fixed-point limits, where the fraction resolves steps below 1 kHz: a
// thousandth stands for 1 Hz, and the upper limit 3000000 for 3 GHz.
constexpr std::int16_t kKHz = 11;
// Counts tenths, so the upper limit 1000 of rule 33 stands for 100.0. Exchanging it with the unit
// below would change that range tenfold.
constexpr std::int16_t kDbuVTenths = 36;
constexpr std::int16_t kDbuV = 37;
// The upper limit 900000000 of rule 37 is 900 seconds, far beyond 16 bits, which is why that rule
// is an int32Rule.
constexpr std::int16_t kMicroseconds = 51;
constexpr std::int16_t kMilliseconds = 52;

// The rule keeps views of the two terms, not copies, so both arrays need static storage, as the
// constants above have. NoDefault goes with the empty default term; since no call flag is set, the
// null call pointers are not used for limits or check.
constexpr ProtectionRule rule(std::int16_t unit, ConditionTerm limits, ConditionTerm check) {
    return {RuleFlag::NoDefault, unit, {{}, nullptr}, {limits, nullptr}, {check, nullptr}};
}

// Both limits are inclusive: <0, 0> accepts 0 alone, and Low above High would accept nothing. A
// limit outside 16 bits does not compile as a template argument, so larger ranges need int32Rule.
template <std::int16_t Low, std::int16_t High>
constexpr ProtectionRule int16Rule(std::int16_t unit = kNoUnit) {
    return rule(unit, kInt16Limits<Low, High>, kCheckInt16);
}

// The limits and the check have to use the same kind; pairing them here keeps a table entry from
// mixing Int32 limits with the Int16 comparisons.
template <std::int32_t Low, std::int32_t High>
constexpr ProtectionRule int32Rule(std::int16_t unit = kNoUnit) {
    return rule(unit, kInt32Limits<Low, High>, kCheckInt32);
}

// The unit has no default, unlike in the two templates above, so a fixed-point entry must name
// one. For example <0, kOneTenth, 10000> with kKHz allows 0.1 to 10000 kHz.
template <std::int32_t LowInteger, std::int32_t LowFraction, std::int32_t High>
constexpr ProtectionRule fixedRule(std::int16_t unit) {
    return rule(unit, kFixedLimits<LowInteger, LowFraction, High>, kCheckFixed);
}

// The element number decides the limits through WORD_0: elements 0 to 2 allow 254, element 3
// allows 253. The check term is the ordinary Int16 one and does not look at the element. Rules 62
// and 76 share this definition, so a change reaches both.
constexpr ProtectionRule kAddressRule = rule(kNoUnit, kAddressLimits, kCheckInt16);

// Fractions of fixed-point limits are 2^31 times the value, rounded down.
constexpr std::int32_t kOneTenth = 214748364;
// 2^31 / 1000 is 2147483.648, cut to 2147483. Rounding up would put the lower limit above a value
// of 0.001 that was itself rounded down, and the strict comparison would then refuse it.
constexpr std::int32_t kOneThousandth = 2147483;

}  // namespace

// Rules 71 to 83 repeat rules 56 to 70 without 61 and 64 for the edit
// copies of the remote-interface settings (screen parameters 253 to 265).
constexpr ProtectionRuleTable kProtectionRules{{
    int16Rule<0, 0>(),                          //  0
    int16Rule<-30, 110>(kDbuV),                 //  1  PAR_MGC_LEVEL
    int16Rule<-30, 110>(kDbuV),                 //  2
    int16Rule<-14, 94>(kDbuV),                  //  3  PAR_TONE_THRESHOLD
    int16Rule<0, 999>(),                        //  4  PAR_MEMORY_CHANNEL
    int16Rule<-1, 999>(),                       //  5
    int16Rule<0, 1>(),                          //  6  PAR_DISPLAY_INVERSE
    int16Rule<0, 16>(),                         //  7
    int16Rule<-20, 120>(kDbuV),                 //  8  PAR_IFPAN_REF_LEVEL
    int16Rule<10, 160>(kDbuV),                  //  9  PAR_IFPAN_RANGE
    int16Rule<0, 3>(),                          // 10  PAR_IFPAN_AVERAGE_TYPE
    int16Rule<0, 2>(),                          // 11  PAR_IFPAN_MEASURE_TIME
    fixedRule<10, 0, 3000000>(kKHz),            // 12  PAR_FSCAN_START
    fixedRule<10, 0, 3000000>(kKHz),            // 13  PAR_FSCAN_STOP
    fixedRule<0, kOneTenth, 10000>(kKHz),       // 14  PAR_FSCAN_STEP
    int16Rule<0, 10000>(kMilliseconds),         // 15  PAR_FSCAN_HOLD_TIME
    int16Rule<0, 10000>(kMilliseconds),         // 16  PAR_FSCAN_DWELL
    int16Rule<1, 1001>(),                       // 17  PAR_FSCAN_COUNT
    int16Rule<0, 99>(),                         // 18  PAR_SUPPRESS_INDEX
    fixedRule<0, 0, 3000000>(kKHz),             // 19  PAR_SUPPRESS_START
    fixedRule<0, 0, 3000000>(kKHz),             // 20  PAR_SUPPRESS_STOP
    int16Rule<0, 100>(),                        // 21  PAR_SUPPRESS_COUNT
    int16Rule<0, 1>(),                          // 22  PAR_SQUELCH_CONTROL
    int16Rule<0, 10000>(kMilliseconds),         // 23  PAR_MSCAN_HOLD_TIME
    int16Rule<0, 10000>(kMilliseconds),         // 24  PAR_MSCAN_DWELL
    int16Rule<1, 1001>(),                       // 25  PAR_MSCAN_COUNT
    int16Rule<20, 80>(kDbuV),                   // 26  PAR_DSCAN_DISPLAY_RANGE
    int16Rule<0, 110>(kDbuV),                   // 27  PAR_DSCAN_REF_LEVEL
    int16Rule<0, 250>(kDbuV),                   // 28  PAR_DSCAN_LEVEL_LIMIT
    int16Rule<0, 3>(),                          // 29
    int16Rule<0, 99>(),                         // 30  PAR_ANTENNA_NUMBER
    int16Rule<0, 1>(),                          // 31  PAR_HF_INPUT
    int32Rule<0, 30000000>(kHz),                // 32  PAR_HF_UPPER_FREQUENCY
    int16Rule<0, 1000>(kDbuVTenths),            // 33  PAR_XDB_VALUE
    int16Rule<1, 999>(kPerMille),               // 34  PAR_BETA_PERCENT
    int16Rule<0, 2>(),                          // 35  PAR_RF_MODE
    int16Rule<0, 1>(),                          // 36  PAR_TONE_CONTROL
    int32Rule<500, 900000000>(kMicroseconds),   // 37
    int16Rule<-50, 50>(),                       // 38  PAR_AUDIO_OFFSET
    int16Rule<-50, 50>(),                       // 39  PAR_AUDIO_BALANCE
    int32Rule<100, 99999999>(),                 // 40  PAR_PASSWORD, PAR_PASSWORD_ENTRY
    rule(kNoUnit, kAntennaIndexLimits, kCheckInt16),  // 41  PAR_ANTENNA_TABLE_INDEX
    int16Rule<0, 9>(),                          // 42  PAR_KNOB_PROGRESSION, _2, _3
    fixedRule<0, kOneThousandth, 500000>(kKHz), // 43  PAR_FREQUENCY_STEP, _2, _3
    int16Rule<0, 6>(),                          // 44  PAR_KEYCLICK
    int16Rule<0, 3>(),                          // 45  PAR_MEMORY_SAVE_MODE
    int16Rule<0, 1>(),                          // 46  PAR_CPU_SPEED
    int16Rule<0, 6>(),                          // 47  PAR_ILLUMINATION
    int16Rule<0, 7>(),                          // 48  PAR_ILLUMINATION_OFF_TIME
    int16Rule<0, 5>(),                          // 49  PAR_MESSAGE_DURATION
    int16Rule<0, 2>(),                          // 50  PAR_BEEPER
    int16Rule<0, 1>(),                          // 51  PAR_USER_WARNING
    int16Rule<0, 1>(),                          // 52  PAR_COMPONENT_FAILURE_MESSAGES
    int16Rule<0, 1>(),                          // 53  PAR_REFERENCE_SOURCE
    int16Rule<0, 255>(),                        // 54  PAR_AUX_BYTE
    int16Rule<0, 1>(),                          // 55  PAR_AUX_MODE
    int16Rule<0, 10>(),                         // 56  PAR_SERIAL_BAUD
    int16Rule<0, 1>(),                          // 57  PAR_SERIAL_BITS
    int16Rule<0, 1>(),                          // 58  PAR_SERIAL_STOP_BITS
    int16Rule<0, 2>(),                          // 59  PAR_SERIAL_PARITY
    int16Rule<0, 2>(),                          // 60  PAR_SERIAL_HANDSHAKE
    int16Rule<0, 99>(),                         // 61  PAR_RS485_ADDRESS
    kAddressRule,                               // 62  PAR_PPP_ADDRESS
    int16Rule<5000, 9999>(),                    // 63  PAR_PPP_PORT
    int16Rule<0, 1>(),                          // 64  PAR_SERIAL_MODE
    int16Rule<0, 31>(),                         // 65  PAR_IEC_ADDRESS
    int16Rule<0, 2>(),                          // 66  PAR_IEC_MODE
    int16Rule<0, 254>(),                        // 67  PAR_LAN_ADDRESS, PAR_UDP_TRACE_ADDRESS
    int16Rule<5000, 9999>(),                    // 68  PAR_LAN_PORT, PAR_UDP_TRACE_PORT
    int16Rule<0, 255>(),                        // 69  PAR_LAN_SUBNET_MASK
    int16Rule<0, 254>(),                        // 70  PAR_LAN_GATEWAY
    int16Rule<0, 10>(),                         // 71  as 56
    int16Rule<0, 1>(),                          // 72  as 57
    int16Rule<0, 1>(),                          // 73  as 58
    int16Rule<0, 2>(),                          // 74  as 59
    int16Rule<0, 2>(),                          // 75  as 60
    kAddressRule,                               // 76  as 62
    int16Rule<5000, 9999>(),                    // 77  as 63
    int16Rule<0, 31>(),                         // 78  as 65
    int16Rule<0, 2>(),                          // 79  as 66
    int16Rule<0, 254>(),                        // 80  as 67
    int16Rule<5000, 9999>(),                    // 81  as 68
    int16Rule<0, 255>(),                        // 82  as 69
    int16Rule<0, 254>(),                        // 83  as 70
}};

}  // namespace paramdb
