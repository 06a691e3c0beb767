// The condition interpreter: evaluation of conditions and values, the
// syntax check that guards installation, and the comparison routines.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "paramdb/protection/protection_comparisons.h"
#include "paramdb/protection/protection_interpreter.h"
#include "paramdb/units/unit_level_routines.h"
#include "tests/paramdb/term_builder.h"
#include "tests/paramdb/unit_fixture.h"

namespace paramdb::testing {
namespace {

// Builds terms in postfix order and runs them through interpreter_evaluate, which works on the
// result stack, operand slots and input words kept here. A test fills operands and words first,
// evaluates, and then reads results from index 0, the bottom of the stack. kHandedBack stands for
// success; other codes name the failure. The later suites need none of this state: they pass terms
// to interpreter_checkSyntax, which judges a term without producing its values, or to
// interpreter_skipTerm, which only moves a position.
class InterpreterTest : public UnitFixture {
protected:
    void SetUp() override {
        UnitFixture::SetUp();
        // The counter is static and would otherwise carry calls over from an earlier test.
        evaluated = 0;
    }

    Result evaluate(ConditionTerm term) { return interpreter_evaluate(term, results, operands, words); }

    // For terms that leave one Int16. The value is at index 0, and the kind is checked before the
    // bytes are read as that type.
    std::int16_t top16(const Program& program) {
        EXPECT_EQ(evaluate(program.term()), kernel::kHandedBack);
        EXPECT_EQ(results[0].kind, TermKind::Int16);
        return valueIn<std::int16_t>(results[0]);
    }

    // A routine without arguments that notes its call and pushes 1.
    static Result noteCall(TermValue* first) {
        ++evaluated;
        *first = slotOf<std::int16_t>(TermKind::Int16, 1);
        return kernel::kHandedBack;
    }

    // Static because noteCall is passed as a plain function pointer and has no object to count in.
    static inline int evaluated = 0;
    ResultStack results{};
    OperandSlots operands{};
    InputWords words{};
};

TEST_F(InterpreterTest, ConditionChoosesItsBranch) {
    // The condition comes before IF, THEN ends the then-part and ELSE closes the whole construct
    // after the else-part. With 1 on the stack 5 is pushed and 6 skipped; with 0 it is the other
    // way round.
    const Program yes{int16(1), op(Token::IF), int16(5), op(Token::THEN), int16(6), op(Token::ELSE), end()};
    const Program no{int16(0), op(Token::IF), int16(5), op(Token::THEN), int16(6), op(Token::ELSE), end()};
    EXPECT_EQ(top16(yes), 5);
    EXPECT_EQ(top16(no), 6);
}

TEST_F(InterpreterTest, ConstructInASkippedThenPartDoesNotEndTheSkip) {
    // The outer condition is 0, so the skip has to pass the inner THEN and ELSE and stop at the
    // second THEN, leaving 6. Stopping at the first THEN would go on with the 8 of the inner
    // construct.
    const Program nested{int16(0),       op(Token::IF),   int16(1), op(Token::IF),   int16(7),
                         op(Token::THEN), int16(8),        op(Token::ELSE), op(Token::THEN), int16(6),
                         op(Token::ELSE), end()};
    EXPECT_EQ(top16(nested), 6);
    // Now the outer then-part runs and its inner condition is 0, which gives 8; the outer
    // else-part with 6 is then skipped.
    const Program taken{int16(1),       op(Token::IF),   int16(0), op(Token::IF),   int16(7),
                        op(Token::THEN), int16(8),        op(Token::ELSE), op(Token::THEN), int16(6),
                        op(Token::ELSE), end()};
    EXPECT_EQ(top16(taken), 8);
}

TEST_F(InterpreterTest, ChainedConditionsStopAtTheFirstThatDecides) {
    // secondEvaluated is the number of calls expected for the second condition, which shows
    // whether it was really passed over and not merely ignored.
    struct Case {
        std::uint8_t chain;
        std::int16_t first;
        std::int16_t expected;
        int secondEvaluated;
    };
    // ANDIF is decided by a 0 and ORIF by a 1, in which case the second condition is not called.
    // Otherwise the second one decides, and noteCall always answers 1.
    const Case cases[] = {
        {Token::ANDIF, 0, 6, 0},
        {Token::ANDIF, 1, 5, 1},
        {Token::ORIF, 1, 5, 0},
        {Token::ORIF, 0, 5, 1},
    };
    for (const Case& c : cases) {
        evaluated = 0;
        // The second condition is a call with no arguments and one result, matching what noteCall
        // does.
        const Program program{int16(c.first), op(c.chain),     call(noteCall, 0, 1), op(Token::IF), int16(5),
                              op(Token::THEN), int16(6),         op(Token::ELSE),      end()};
        EXPECT_EQ(top16(program), c.expected) << int{c.chain} << " " << c.first;
        EXPECT_EQ(evaluated, c.secondEvaluated) << int{c.chain} << " " << c.first;
    }
}

TEST_F(InterpreterTest, ElsifContinuesTheChainUnderOneElse) {
    // The second condition stands in the else-part of the first and is taken up by ELSIF; the
    // single ELSE closes both. The results 1, 2 and 3 name the branch that was taken.
    const auto chain = [](std::int16_t first, std::int16_t second) {
        return std::vector<TokenRecord>{int16(first), op(Token::IF),    int16(1), op(Token::THEN), int16(second),
                                        op(Token::ELSIF), int16(2),     op(Token::THEN), int16(3),  op(Token::ELSE),
                                        end()};
    };
    for (const auto& [first, second, expected] :
         std::vector<std::array<std::int16_t, 3>>{{1, 1, 1}, {0, 1, 2}, {0, 0, 3}, {1, 0, 1}}) {
        const std::vector<TokenRecord> tokens = chain(first, second);
        // The term holds pointers into tokens, so the vector must not grow or go away while the
        // term is in use.
        std::vector<const TokenRecord*> term;
        for (const TokenRecord& token : tokens) {
            term.push_back(&token);
        }
        EXPECT_EQ(evaluate(term), kernel::kHandedBack);
        EXPECT_EQ(valueIn<std::int16_t>(results[0]), expected) << first << " " << second;
    }
}

TEST_F(InterpreterTest, ReadsOperandsWordsAndTheSaveSlot) {
    operands[1] = slotOf<std::int32_t>(TermKind::Int32, 123456);
    words = {4, 37, 0x82, 12};
    // SAVE takes the 0x82 of word 2 off the stack, so operand 1 lands at index 0 and word 3 at
    // index 1. RESTORE then puts 0x82 on top, at index 2. Operands and words are counted from 0.
    const Program program{op(Token::WORD_2), op(Token::SAVE), op(Token::OPERAND_1), op(Token::WORD_3),
                          op(Token::RESTORE), end()};
    ASSERT_EQ(evaluate(program.term()), kernel::kHandedBack);
    EXPECT_EQ(valueIn<std::int32_t>(results[0]), 123456);
    EXPECT_EQ(results[0].kind, TermKind::Int32);
    EXPECT_EQ(valueIn<std::int16_t>(results[1]), 12);
    EXPECT_EQ(valueIn<std::int16_t>(results[2]), 0x82);
}

TEST_F(InterpreterTest, TablesHandOutTheIndexedEntry) {
    static constexpr std::array<std::int32_t, 3> kNumbers{10, 20, 30};
    // The entries stand side by side without separators, each as wide as the table operand says.
    // With width 2, index 1 begins at character 2 and gives "cd".
    static constexpr char kNames[] = "ab" "cd" "ef";
    const TokenRecord numbers{Token::INT32_TABLE, TableOperand{3, kNumbers.data(), 0}};
    const TokenRecord names{Token::STRING_TABLE, TableOperand{3, kNames, 2}};
    const Program program{int16(2), numbers, int16(1), names, end()};
    ASSERT_EQ(evaluate(program.term()), kernel::kHandedBack);
    EXPECT_EQ(valueIn<std::int32_t>(results[0]), 30);
    EXPECT_EQ(results[1].kind, TermKind::Text);
    // A text value keeps its length in the first byte and its characters after it, so the string
    // is built from the length and not from a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(results[1].value.data() + 1), results[1].value[0]), "cd");

    // Indexes run from 0 to 2 for three entries, so 3 and -1 are both refused. The index must also
    // be an Int16; an Int32 of 1 is refused although its value would fit.
    const Program beyond{int16(3), numbers, end()};
    EXPECT_EQ(evaluate(beyond.term()), kTermError);
    const Program negative{int16(-1), numbers, end()};
    EXPECT_EQ(evaluate(negative.term()), kTermError);
    const Program wrongKind{int32(1), numbers, end()};
    EXPECT_EQ(evaluate(wrongKind.term()), kTermError);
}

TEST_F(InterpreterTest, ConditionsNeedATruthValue) {
    // A truth value is an Int16. The 1 given here is an Int32, so IF refuses it instead of
    // converting it.
    const Program program{int32(1), op(Token::IF), int16(5), op(Token::THEN), int16(6), op(Token::ELSE), end()};
    EXPECT_EQ(evaluate(program.term()), kTermError);
}

TEST_F(InterpreterTest, NeverReadsPastTheEndOfATerm) {
    const Program program{int16(1), op(Token::IF), int16(5), op(Token::THEN), int16(6), op(Token::ELSE), end()};
    // The then-part is evaluated and the else-part skipped correctly, but then no END_OF_TERM
    // follows; the interpreter has to notice the end of the sequence itself.
    EXPECT_EQ(evaluate(program.withoutLast()), kTermError);
    // The condition is 0, so the skip looks for a THEN and meets the end of the term first.
    const Program skipping{int16(0), op(Token::IF), int16(5), end()};
    EXPECT_EQ(evaluate(skipping.term()), kTermError) << "the end while skipping";
    const Program unknown{int16(1), op(33), end()};
    EXPECT_EQ(evaluate(unknown.term()), kTermError);
    // A null entry in the term is refused before it is read.
    const std::vector<const TokenRecord*> missing{nullptr};
    EXPECT_EQ(evaluate(missing), kTermError);
}

TEST_F(InterpreterTest, ReadsPlacesAndConvertsThroughTheOtherModules) {
    FakeParameters::values[115] = 7.0;
    const TokenRecord read{Token::GET_PARAMETER, ParameterReadOperand{kernel::kNone, TermKind::Int32, 115, 0}};
    const TokenRecord place{Token::PUT_PARAMETER, ParameterWriteOperand{229, 2, 10, 0x40}};
    // The read leaves 7 at the bottom. Then 2.5 in unit 11 becomes 2500 in unit 10 as an Int32,
    // and the place token takes that value off the stack, so 7 is still the result.
    const Program program{read, real(2.5), convert(11, 10, TermKind::Int32), place, end()};
    ASSERT_EQ(evaluate(program.term()), kernel::kHandedBack);
    EXPECT_EQ(valueIn<std::int32_t>(results[0]), 7);
    ASSERT_EQ(FakeParameters::placed.size(), 1u);
    EXPECT_EQ(FakeParameters::placed[0].parameter, 229);
    // The type handed on is that of the value on the stack after the conversion, not that of the
    // 2.5 it began as.
    EXPECT_EQ(FakeParameters::placed[0].valueType, TermKind::Int32);
    EXPECT_EQ(FakeParameters::placed[0].unit, 10);
    EXPECT_EQ(FakeParameters::placed[0].element, 2);
    EXPECT_EQ(FakeParameters::placed[0].value, 2500.0);
}

TEST_F(InterpreterTest, FailuresOfTheOtherModulesEndTheEvaluation) {
    // The code of the failed read must come out of the evaluation unchanged, not replaced by
    // kTermError.
    FakeParameters::failures[115] = 1158;
    const TokenRecord read{Token::GET_PARAMETER, ParameterReadOperand{kernel::kNone, TermKind::Int16, 115, 0}};
    const Program reading{read, end()};
    EXPECT_EQ(evaluate(reading.term()), 1158);
    // Units 10 and 25 belong to different classes, so there is no conversion between them, and the
    // unit module's own code is handed back.
    const Program converting{int16(1), convert(10, 25, TermKind::Int16), end()};
    EXPECT_EQ(evaluate(converting.term()), UnitCode::differentClasses);
}

TEST_F(InterpreterTest, ComparisonsNeedOperandsOfTheirKind) {
    // One comparison of a with b, in that order, and the truth value it must leave.
    struct Case {
        TermRoutine routine;
        TermValue a;
        TermValue b;
        std::int16_t truth;
    };
    // Equal values are neither greater nor less. -70000 needs more than 16 bits, so the Int32
    // routines must compare the full width. In the fixed-point pairs the first field outweighs the
    // second: {1, 0} is greater than {0, 9}.
    const Case cases[] = {
        {interpreter_stateGreaterFct, slotOf<std::int16_t>(3, 5), slotOf<std::int16_t>(3, 4), 1},
        {interpreter_stateLessFct, slotOf<std::int16_t>(3, 5), slotOf<std::int16_t>(3, 5), 0},
        {interpreter_intLessFct, slotOf<std::int32_t>(0, -70000), slotOf<std::int32_t>(0, 1), 1},
        {interpreter_intGreaterFct, slotOf<std::int32_t>(0, -70000), slotOf<std::int32_t>(0, 1), 0},
        {interpreter_floatGreaterFct, slotOf(1, 2.5), slotOf(1, 2.25), 1},
        {interpreter_floatLessFct, slotOf(1, 2.5), slotOf(1, 2.25), 0},
        {interpreter_fixLessFct, slotOf(2, kernel::FixedPoint{0, -5}), slotOf(2, kernel::FixedPoint{0, 0}), 1},
        {interpreter_fixGreaterFct, slotOf(2, kernel::FixedPoint{1, 0}), slotOf(2, kernel::FixedPoint{0, 9}), 1},
    };
    for (const Case& c : cases) {
        // A routine gets a pointer to its first argument and expects the second right behind it.
        // The result replaces the first slot, including its kind, which becomes Int16 whatever was
        // compared.
        std::array<TermValue, 2> slots{c.a, c.b};
        EXPECT_EQ(c.routine(slots.data()), kernel::kHandedBack);
        EXPECT_EQ(slots[0].kind, TermKind::Int16);
        EXPECT_EQ(valueIn<std::int16_t>(slots[0]), c.truth);
    }
    // One slot is an Int16 and the other an Int32, so neither routine finds two operands of its
    // kind; each refusal also stores the routine's label.
    std::array<TermValue, 2> mixed{slotOf<std::int16_t>(3, 1), slotOf<std::int32_t>(0, 1)};
    EXPECT_EQ(interpreter_intLessFct(mixed.data()), kWrongOperandKind);
    EXPECT_EQ(interpreter_stateLessFct(mixed.data()), kWrongOperandKind);
    EXPECT_EQ(storedLabels(),
              (std::vector<std::string>{"Interpreter - IntLessFct", "Interpreter - StateLessFct"}));
    // The same refusal inside a term: the routine's code ends the evaluation and is handed back as
    // it is.
    const Program program{int16(1), int32(1), call(interpreter_stateGreaterFct), end()};
    EXPECT_EQ(evaluate(program.term()), kWrongOperandKind);
}

TEST_F(InterpreterTest, DecibelsOfTheMagnitude) {
    double out = 0.0;
    // The result is 20 * log10 of the magnitude: 10 gives 20, -100 gives 40 and 0 gives minus
    // infinity, not an error. The temporary array lives until the end of the statement, long
    // enough for the call.
    EXPECT_EQ(rules_toDecibel(std::array{10.0}.data(), &out, nullptr), kernel::kHandedBack);
    EXPECT_DOUBLE_EQ(out, 20.0);
    rules_toDecibel(std::array{-100.0}.data(), &out, nullptr);
    EXPECT_DOUBLE_EQ(out, 40.0);
    rules_toDecibel(std::array{0.0}.data(), &out, nullptr);
    EXPECT_EQ(out, -std::numeric_limits<double>::infinity());
}

// --- Syntax check ---

struct Syntax {
    Result result;
    SyntaxFindings findings;
};

// expected is the number of values the term must leave, and allowed says which operands it may
// use. The findings start as 0xEE, so a field the check did not fill cannot pass for a small,
// plausible number.
Syntax checked(ConditionTerm term, std::uint8_t expected = 1, std::uint8_t allowed = kAllOperands) {
    Syntax syntax{0, {0xEE, 0xEE}};
    syntax.result = interpreter_checkSyntax(term, expected, allowed, &syntax.findings);
    return syntax;
}

Result routine(TermValue*) { return kernel::kHandedBack; }

TEST(InterpreterSyntax, AcceptsWholeTermsAndMeasuresThem) {
    // The depth never exceeds 2: SAVE and IF each take a value away, and each call turns two
    // values into one. Both the then-part and the else-part behind ELSIF leave two values, as
    // expected. Operands 0, 1 and 2 occur, which sets bits 0 to 2 and gives 0x07.
    const Program check{op(Token::OPERAND_0), op(Token::SAVE),   op(Token::RESTORE), op(Token::OPERAND_1),
                        call(routine),        op(Token::IF),     op(Token::OPERAND_1), int16(40),
                        op(Token::THEN),      op(Token::RESTORE), op(Token::OPERAND_2), call(routine),
                        op(Token::ELSIF),     op(Token::OPERAND_2), int16(8),          op(Token::THEN),
                        op(Token::OPERAND_0), int16(0),          op(Token::ELSE),      end()};
    const Syntax syntax = checked(check.term(), 2);
    EXPECT_EQ(syntax.result, kernel::kHandedBack);
    EXPECT_EQ(syntax.findings.maximumDepth, 2);
    EXPECT_EQ(syntax.findings.usedOperands, 0x07);

    const Program chain{int16(1), op(Token::ANDIF), int16(0), op(Token::ORIF), int16(1), op(Token::IF),
                        int16(2), op(Token::THEN),  int16(3), op(Token::ELSE), end()};
    EXPECT_EQ(checked(chain.term()).result, kernel::kHandedBack);
}

TEST(InterpreterSyntax, TenConstructsMayBeOpenButNotEleven) {
    // Nests the constructs in each other's then-parts: first all conditions with their IF, then
    // the innermost value, then one THEN, value and ELSE for each. Each level leaves one value, so
    // only the nesting can be the reason for a refusal.
    const auto nested = [](int constructs) {
        std::vector<TokenRecord> tokens;
        for (int i = 0; i < constructs; ++i) {
            tokens.push_back(int16(1));
            tokens.push_back(op(Token::IF));
        }
        tokens.push_back(int16(1));
        for (int i = 0; i < constructs; ++i) {
            tokens.insert(tokens.end(), {op(Token::THEN), int16(2), op(Token::ELSE)});
        }
        tokens.push_back(end());
        return tokens;
    };
    for (const int constructs : {10, 11}) {
        const std::vector<TokenRecord> tokens = nested(constructs);
        std::vector<const TokenRecord*> term;
        for (const TokenRecord& token : tokens) {
            term.push_back(&token);
        }
        EXPECT_EQ(checked(term).result, constructs == 10 ? kernel::kHandedBack : kTermError) << constructs;
    }
}

TEST(InterpreterSyntax, RefusesMalformedTerms) {
    // Each text is one character over its limit of 120 or 240.
    static const std::string kLong(121, 'x');
    static const std::string kLonger(241, 'x');
    const TokenRecord longText{Token::STRING, TextOperand{121, kLong.c_str()}};
    const TokenRecord longerText{Token::LONG_STRING, TextOperand{241, kLonger.c_str()}};
    const TokenRecord wideTable{Token::STRING_TABLE, TableOperand{1, kLong.c_str(), 121}};
    // The token announces an Int16, but the record holds a double.
    const TokenRecord wrongOperand{Token::INT16, 1.0};
    // Some cases end with the right number of values, so a final count would miss them. SAVE on an
    // empty stack followed by a value ends at depth 1, and so does RESTORE, SAVE, RESTORE, where
    // only the order is wrong. The check therefore has to follow each step.
    const struct {
        const char* name;
        Program program;
    } cases[] = {
        {"then-part one value, else-part two",
         {int16(1), op(Token::IF), int16(2), op(Token::THEN), int16(3), int16(4), op(Token::ELSE), end()}},
        {"THEN without IF", {int16(1), op(Token::THEN), end()}},
        {"ELSE right after IF", {int16(1), op(Token::IF), int16(2), op(Token::ELSE), end()}},
        {"construct still open", {int16(1), op(Token::IF), int16(2), op(Token::THEN), int16(2), end()}},
        {"ELSIF after values of the else-part",
         {int16(1), op(Token::IF), int16(2), op(Token::THEN), int16(5), int16(1), op(Token::ELSIF), int16(3),
          op(Token::THEN), int16(4), op(Token::ELSE), end()}},
        {"chain part of two values",
         {int16(1), op(Token::ANDIF), int16(1), int16(1), op(Token::IF), int16(2), op(Token::THEN), int16(3),
          op(Token::ELSE), end()}},
        {"chain without IF", {int16(1), op(Token::ANDIF), int16(1), end()}},
        {"depth below zero", {op(Token::SAVE), int16(1), end()}},
        {"call without its arguments", {int16(1), call(routine), end()}},
        {"RESTORE before SAVE", {op(Token::RESTORE), op(Token::SAVE), op(Token::RESTORE), end()}},
        {"text over 120 characters", {longText, end()}},
        {"long text over 240 characters", {longerText, end()}},
        {"table entries over 120 characters", {int16(0), wideTable, end()}},
        {"operand record of another token", {wrongOperand, end()}},
        {"unknown token", {int16(1), op(33), end()}},
        {"more results than expected", {int16(1), int16(2), end()}},
        {"operand not allowed", {op(Token::OPERAND_0), end()}},
    };
    for (const auto& c : cases) {
        // Only word operands are allowed here, which is what makes the lone OPERAND_0 at the end
        // of the list an error.
        EXPECT_EQ(checked(c.program.term(), 1, kWordOperands).result, kTermError) << c.name;
    }
    // Valid apart from the END_OF_TERM that withoutLast removes.
    const Program whole{int16(1), end()};
    EXPECT_EQ(checked(whole.withoutLast()).result, kTermError) << "no END_OF_TERM";
}

TEST(InterpreterSkip, PassesNestedConstructsUpToTheClosingElse) {
    const Program program{int16(1), op(Token::IF),   int16(1), op(Token::IF),   int16(2),
                          op(Token::THEN), int16(3), op(Token::ELSE), op(Token::THEN), int16(4),
                          op(Token::ELSE), end()};
    // Starts at the outer IF. The ELSE at 7 belongs to the inner construct opened at 3, so the
    // skip goes on to the ELSE at 10. Started at 3, it stops at 7. In both cases the position is
    // left on the ELSE, not behind it.
    std::size_t position = 1;
    interpreter_skipTerm(program.term(), &position);
    EXPECT_EQ(position, 10u);
    position = 3;
    interpreter_skipTerm(program.term(), &position);
    EXPECT_EQ(position, 7u);
    // No ELSE closes this construct, and the position stays where it was instead of moving to the
    // end.
    const Program open{int16(1), op(Token::IF), int16(2), op(Token::THEN), end()};
    position = 1;
    interpreter_skipTerm(open.term(), &position);
    EXPECT_EQ(position, 1u);
}

}  // namespace
}  // namespace paramdb::testing
