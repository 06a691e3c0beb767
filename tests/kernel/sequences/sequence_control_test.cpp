// The control elements of stored sequences, reading screen parameters from
// a fake behind the screen-parameter seam.

#include <bit>
#include <cstring>

#include "kernel/calculation/calculation.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "tests/kernel/sequence_fixture.h"

namespace kernel::testing {
namespace {

using Calls = std::vector<RecordedCall>;
using Element = SequenceImage<1024>;
namespace Method = SequenceElementMethod;

// The control elements under test are methods of the Code module itself, so the recorder does not
// see them.
constexpr CallIdentifier builtIn(std::uint8_t method) { return {kCodeModule, method}; }
// Module 16 is a recording fake, so a mark leaves its number in the list of calls and shows which
// elements ran.
constexpr CallIdentifier mark(std::uint8_t n) { return {16, n}; }
// SetUp makes this method answer kAnswerFollows, which leaves the sequence waiting until the test
// delivers the answer.
constexpr CallIdentifier kLater{15, 1};

// --- The fake screen parameters ---

struct FakeParameter {
    // Values are held as double whatever type is read, and writeNative converts them on each read.
    // Both vectors are indexed by the same element number, but only the length of values is
    // checked, so attributes must be at least as long.
    std::uint8_t receiverType;
    std::vector<double> values;
    std::vector<std::uint8_t> attributes;
};
// Global because the reader consists of plain functions. SetUp assigns it anew, so a test may
// change values without affecting the next one.
std::map<std::int16_t, FakeParameter> fakeParameters;

// Bytes per value, indexed by value type. Types 1 and 2 are both eight bytes long and differ in
// format; type 4 has no size, which the test of refused descriptors relies on.
constexpr std::array<std::uint8_t, 13> kSizes{4, 8, 8, 2, 0, 0, 4, 1, 1, 2, 1, 2, 4};

// Writes in the byte order of the host, as a reader of native values would; turning them
// big-endian is left to the code under test. The type must be below 13, and `out` must have room
// for its size.
void writeNative(std::uint8_t type, double value, std::uint8_t* out) {
    switch (kSizes[type]) {
    case 1: *out = static_cast<std::uint8_t>(value); return;
    case 2: {
        const auto number = static_cast<std::int16_t>(value);
        std::memcpy(out, &number, sizeof number);
        return;
    }
    case 4: {
        const auto number = static_cast<std::int32_t>(value);
        std::memcpy(out, &number, sizeof number);
        return;
    }
    default:
        // Size alone does not tell the two eight-byte types apart: type 2 is fixed point, the
        // other is written as a plain double.
        if (type == 2) {
            FixedPoint fixed{};
            std::uint8_t status = 1;
            calculation_doubleToFixpoint(&value, &fixed, &status);
            std::memcpy(out, &fixed, sizeof fixed);
        } else {
            std::memcpy(out, &value, sizeof value);
        }
    }
}

// A missing parameter and an element past the end give the same error, 1108, which the tests see
// as readFailed from the elements that read a single value.
Result fakeGetValue(Instance parameter, Argument argument) {
    auto& access = recordAt<ParameterReadAccess>(argument);
    const auto found = fakeParameters.find(parameter);
    if (found == fakeParameters.end() || access.element >= found->second.values.size()) {
        return 1108;
    }
    writeNative(access.valueType, found->second.values[access.element], static_cast<std::uint8_t*>(access.buffer));
    access.attribute = found->second.attributes[access.element];
    return kHandedBack;
}

Result fakeGetReferences(Instance parameter, Argument argument) {
    const auto found = fakeParameters.find(parameter);
    if (found == fakeParameters.end()) {
        return 1108;
    }
    // Only the receiver type is filled in; TestParameter is expected to refuse parameter 41
    // because of it.
    recordAt<ParameterReferences>(argument).receiverType = found->second.receiverType;
    return kHandedBack;
}

Result fakeGetArray(Instance parameter, Argument argument) {
    auto& read = recordAt<ParameterArrayRead>(argument);
    const auto found = fakeParameters.find(parameter);
    // The whole range is checked before anything is written: reading six elements from element 2
    // of a four-element parameter gives 8 > 4 and fails.
    if (found == fakeParameters.end() || read.first + read.count > found->second.values.size()) {
        return 1158;
    }
    // Set before the loop, which uses it as the distance between values in the buffer.
    read.elementSize = kSizes[read.valueType];
    for (std::uint16_t index = 0; index < read.count; ++index) {
        writeNative(read.valueType, found->second.values[read.first + index],
                    static_cast<std::uint8_t*>(read.valueBuffer) + index * read.elementSize);
    }
    return kHandedBack;
}

const ScreenParameterReader fakeReader{fakeGetValue, fakeGetReferences, fakeGetArray};

// --- Element arguments ---

ArgumentBytes testResult(std::int16_t value, std::uint8_t comparison, std::uint8_t combination) {
    return be16(value) + ArgumentBytes{comparison, combination};
}

// The bytes after the element number are the attribute mask, a zero and the combination. Elements
// count from 0, so element 2 is the third value.
ArgumentBytes testEnable(std::int16_t parameter, std::uint16_t element, std::uint8_t mask, std::uint8_t combination) {
    return be16(parameter) + be16(kNone) + be16(element) + ArgumentBytes{mask, 0, combination};
}

ArgumentBytes testParameter(std::int16_t parameter, std::uint8_t mask, std::uint8_t kind, ArgumentBytes constant,
                            std::uint8_t comparison) {
    // The constant takes eight bytes whatever its kind, so the comparison always sits at byte 16:
    // 2 + 2 + 2 for the numbers, 2 for mask and kind, 8 for the constant.
    constant.size = 8;
    return be16(parameter) + be16(kNone) + be16(0) + ArgumentBytes{mask, kind} + constant +
           ArgumentBytes{comparison, 0};
}

ArgumentBytes readsElement(std::int16_t parameter, std::uint16_t element) { return be16(parameter) + be16(element); }

// Each Compile element starts with its kind as four bytes; the layout of what follows depends on
// that kind.
ArgumentBytes compileKind(std::uint32_t kind, const ArgumentBytes& fields) { return be32(kind) + fields; }

// Kind 0 opens a compiled call. `length` counts the five bytes after it (a zero, module, method
// and two for the instance) plus the call's argument bytes, so a call with two argument bytes has
// length 7.
ArgumentBytes callHeader(std::uint16_t length, CallIdentifier call, std::int16_t instance) {
    return compileKind(0, be16(length) + ArgumentBytes{0, call.module, call.method} + be16(instance));
}

// Kind 2 adds one value of a parameter to the call, in the given type. An attribute bit of the
// element that lies under `mask` makes the element fail.
ArgumentBytes valueOf(std::int16_t parameter, std::uint8_t type, std::uint16_t element, std::uint8_t mask = 0) {
    return compileKind(2, be16(parameter) + be16(kNone) + ArgumentBytes{mask, type} + be16(element));
}

// The upper 32 bits come first: 2.5 has the bit pattern 0x4004000000000000 and gives the bytes 40
// 04 followed by six zeros.
ArgumentBytes bigEndianDouble(double value) {
    return be32(static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(value) >> 32)) +
           be32(static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(value) & 0xFFFFFFFF));
}

class ControlElementTest : public SequenceTest {
protected:
    void SetUp() override {
        SequenceTest::SetUp();
        code_useScreenParameters(fakeReader);
        // Parameter 10 has attribute 0x04 on element 2, and 20 is the value that switches and
        // jumps read. Parameter 40 has attribute 0x80 on its last element only, 41 has a receiver
        // type that is refused, and 42 holds small numbers for ranges and indexes. The numbers 11,
        // 43 and 99 must stay unused, as tests read them as missing.
        fakeParameters = {
            {10, {0, {0, 0, 5}, {0, 0, 0x04}}},
            {20, {0, {0}, {0}}},
            {40, {0, {0x01020304, 2.5, 1.5, -3}, {0, 0, 0, 0x80}}},
            {41, {4, {1}, {0}}},
            {42, {3, {1, 2, 3, 4}, {0, 0, 0, 0}}},
        };
        calls.answersLater(kLater, 0);
    }

    // Installs `sequence` as instance 3 and runs it.
    Result run(const Element& sequence) {
        // Kept in the fixture rather than in a local, because a sequence that waits for an answer
        // goes on after run has returned.
        image = sequence;
        table[3] = image.definition(3);
        EXPECT_EQ(install(), kDone);
        // Drops whatever was recorded during installation, so that the tests see only calls made
        // by the sequence.
        calls.calls.clear();
        return start(3);
    }

    // The numbers of the marks that ran, in order.
    std::vector<int> marks() const {
        std::vector<int> found;
        for (const RecordedCall& recorded : calls.calls) {
            if (recorded.call.module == 16) {
                found.push_back(recorded.call.method);
            }
        }
        return found;
    }

    // A sequence that ends with marks 1 (if true) and 2 (if false) after
    // `elements`.
    static Element ending(Element elements) {
        // The flags make the two marks depend on the condition register, so exactly one of them
        // shows what the elements before left there. A sequence that fails earlier leaves neither
        // mark.
        return elements.element(90, mark(1), 0, {}, SEQ_IF_TRUE)
            .element(91, mark(2), 0, {}, SEQ_IF_FALSE)
            .element(92, kCodeNop, kWholeModule, {}, SEQ_LAST);
    }

    Element image{};
};

using Marks = std::vector<int>;

TEST_F(ControlElementTest, TestResultAfterAnElementThatAnsweredLaterComparesWithSix) {
    EXPECT_EQ(run(ending(Element{}.element(0, kLater, 3, storedAnswerAddress(kCodeGetAnswer, 3, 0))
                             .element(1, builtIn(Method::TestResult), kWholeModule, testResult(6, 2, 0)))),
              kDone);
    // run already returned kDone while the sequence was waiting. The delivered answer carries
    // kDone, yet the test element still compares with the 6 that the call gave at first, so mark 1
    // runs.
    answerNext();
    EXPECT_EQ(marks(), (Marks{1}));
}

TEST_F(ControlElementTest, CombinationsOfTheConditionRegister) {
    struct Case {
        std::uint8_t firstValue, firstCombination, value, combination;
        Result result;
        Marks marks;
    };
    // Combination 0 replaces the register: 1 then 0 leaves false, mark 2. With combination 1 the
    // same values leave true, as in an OR, and with 2 they leave false, as in an AND. In the last
    // row combination 2 comes first, with no earlier condition to combine with, and is refused,
    // while combination 1 is accepted in that place.
    const Case cases[] = {
        {1, 0, 0, 0, kDone, {2}},  {1, 0, 0, 1, kDone, {1}},  {1, 0, 0, 2, kDone, {2}},
        {1, 0, 1, 2, kDone, {1}},  {0, 0, 1, 3, kDone, {1}},  {1, 0, 1, 4, kDone, {2}},
        {0, 1, 0, 4, kDone, {1}},  {1, 0, 0, 5, CodeCode::badCombination, {}},
        {1, 2, 0, 0, CodeCode::undefinedCombination, {}},
    };
    for (const Case& c : cases) {
        const Result result =
            run(ending(Element{}
                           .element(0, builtIn(Method::SetCondition), kWholeModule, {c.firstValue, c.firstCombination})
                           .element(1, builtIn(Method::SetCondition), kWholeModule, {c.value, c.combination})));
        EXPECT_EQ(result, c.result) << int{c.combination};
        EXPECT_EQ(marks(), c.marks) << int{c.combination};
    }
}

TEST_F(ControlElementTest, TestEnableLooksAtTheAttributeUnderItsMask) {
    const auto enabled = [this](std::int16_t parameter, std::uint8_t mask) {
        const ArgumentBytes test = testEnable(parameter, 2, mask, 0);
        const Result result = run(ending(Element{}.element(0, builtIn(Method::TestEnable), kWholeModule, test)));
        // Puts a failure code where the marks would be, so that one comparison covers both
        // outcomes.
        return result == kDone ? marks() : Marks{result};
    };
    // Element 2 has attribute 0x04: mask 0x04 finds the bit and gives true, mask 0x01 misses it
    // and gives false. Parameter 11 does not exist, so the failed read ends the sequence.
    EXPECT_EQ(enabled(10, 0x04), (Marks{1}));
    EXPECT_EQ(enabled(10, 0x01), (Marks{2}));
    EXPECT_EQ(enabled(11, 0x04), (Marks{CodeCode::readFailed}));
}

TEST_F(ControlElementTest, TestParameterComparesInItsKind) {
    struct Case {
        std::int16_t parameter;
        std::uint8_t mask;
        std::uint8_t kind;
        ArgumentBytes constant;
        std::uint8_t comparison;
        Marks outcome;  // the marks, or the failure
    };
    const std::int16_t p = 40;
    // Parameter 42 has receiver type 3 but is compared in kinds 3, 1 and 2, so the kind of the
    // element decides the format and not the receiver type. Comparison 2 holds for equal values,
    // and 4 holds here because 0x01020304 is greater than 0x01020303. Mask 0x80 does no harm on
    // element 0 of parameter 40, since only the last element has that attribute. Missing parameter
    // 43 fails on its references, before a value is read.
    const Case cases[] = {
        {p, 0, 0, be32(0x01020303), 4, {1}},
        {p, 0, 0, be32(0x01020304), 3, {2}},
        {42, 0, 3, be16(1), 6, {1}},
        {42, 0, 1, bigEndianDouble(1.0), 2, {1}},
        {42, 0, 2, be32(1) + be32(0), 5, {1}},
        {42, 0, 2, be32(0) + be32(0x40000000), 5, {2}},
        {p, 0x80, 0, be32(0x01020304), 2, {1}},
        {41, 0, 0, be32(0), 2, {CodeCode::badReceiverType}},
        {p, 0, 4, be32(0), 2, {CodeCode::badKind}},
        {p, 0, 0, be32(0), 7, {CodeCode::badComparison}},
        {43, 0, 0, be32(0), 2, {CodeCode::referencesFailed}},
    };
    for (const Case& c : cases) {
        const ArgumentBytes test = testParameter(c.parameter, c.mask, c.kind, c.constant, c.comparison);
        const Result result = run(ending(Element{}.element(0, builtIn(Method::TestParameter), kWholeModule, test)));
        EXPECT_EQ(result == kDone ? marks() : Marks{result}, c.outcome)
            << c.parameter << " kind " << int{c.kind} << " comparison " << int{c.comparison};
    }
}

TEST_F(ControlElementTest, TestParameterRefusesAValueWhoseAttributeIsUnderTheMask) {
    // Sets the attribute on element 0, the one testParameter reads, so the same mask that passed
    // in the table above now stops the sequence.
    fakeParameters[40].attributes[0] = 0x80;
    EXPECT_EQ(run(ending(Element{}.element(0, builtIn(Method::TestParameter), kWholeModule,
                                           testParameter(40, 0x80, 0, be32(0), 2)))),
              CodeCode::attributeSet);
}

// SwitchBegin on parameter 20; cases 1 (mark 11, break), 2 and 3 (mark 12),
// default (mark 13), then mark 14 after the switch.
Element switchOn() {
    return Element{}
        .element(0, builtIn(Method::SwitchBegin), kWholeModule, readsElement(20, 0))
        .element(1, builtIn(Method::SwitchCase), kWholeModule, be32(1))
        .element(2, mark(11), 0)
        .element(3, builtIn(Method::SwitchBreak), kWholeModule)
        .element(4, builtIn(Method::SwitchCase), kWholeModule, be32(2))
        .element(5, builtIn(Method::SwitchCase), kWholeModule, be32(3))
        .element(6, mark(12), 0)
        .element(7, builtIn(Method::SwitchDefault), kWholeModule)
        .element(8, mark(13), 0)
        .element(9, builtIn(Method::SwitchEnd), kWholeModule)
        .element(10, mark(14), 0)
        .element(11, kCodeNop, kWholeModule, {}, SEQ_LAST);
}

TEST_F(ControlElementTest, SwitchRunsFromTheMatchingCaseOrTheDefault) {
    // Value 1 runs mark 11, and the break leads behind the switch to mark 14. Value 2 starts at
    // its case, passes the label of case 3, runs mark 12 and, with no break there, falls through
    // the default into mark 13. Value 9 matches no case and starts at the default.
    const std::pair<double, Marks> cases[] = {
        {1, {11, 14}}, {2, {12, 13, 14}}, {3, {12, 13, 14}}, {9, {13, 14}},
    };
    for (const auto& [value, expected] : cases) {
        fakeParameters[20].values[0] = value;
        EXPECT_EQ(run(switchOn()), kDone);
        EXPECT_EQ(marks(), expected) << value;
    }
}

TEST_F(ControlElementTest, SwitchWithoutMatchOrDefaultGoesOnAtItsEndAndNeverMatchesCasesBehindIt) {
    const Element sequence = Element{}
                                 .element(0, builtIn(Method::SwitchBegin), kWholeModule, readsElement(20, 0))
                                 .element(1, builtIn(Method::SwitchCase), kWholeModule, be32(1))
                                 .element(2, mark(11), 0)
                                 .element(3, builtIn(Method::SwitchEnd), kWholeModule)
                                 .element(4, builtIn(Method::SwitchCase), kWholeModule, be32(9))
                                 .element(5, mark(14), 0)
                                 .element(6, kCodeNop, kWholeModule, {}, SEQ_LAST);
    // The only case for 9 stands behind the end of the switch. The search must stop at that end,
    // so mark 11 is skipped, and the stray case is then passed over as the sequence runs on to
    // mark 14.
    fakeParameters[20].values[0] = 9;
    EXPECT_EQ(run(sequence), kDone);
    EXPECT_EQ(marks(), (Marks{14}));
}

TEST_F(ControlElementTest, SwitchesRefuseNestingStrayBreaksAndMissingEnds) {
    const Element nested = Element{}
                               .element(0, builtIn(Method::SwitchBegin), kWholeModule, readsElement(20, 0))
                               .element(1, builtIn(Method::SwitchBegin), kWholeModule, readsElement(20, 0))
                               .element(2, builtIn(Method::SwitchEnd), kWholeModule, {}, SEQ_LAST);
    const Element strayBreak = Element{}.element(0, builtIn(Method::SwitchBreak), kWholeModule, {}, SEQ_LAST);
    // Parameter 20 holds 0 here, so case 5 does not match and the search reaches the last element
    // without finding a default or an end.
    const Element noEnd = Element{}
                              .element(0, builtIn(Method::SwitchBegin), kWholeModule, readsElement(20, 0))
                              .element(1, builtIn(Method::SwitchCase), kWholeModule, be32(5))
                              .element(2, kCodeNop, kWholeModule, {}, SEQ_LAST);
    EXPECT_EQ(run(nested), CodeCode::nestedSwitch);
    EXPECT_EQ(run(strayBreak), CodeCode::breakOutsideSwitch);
    EXPECT_EQ(run(noEnd), CodeCode::noSwitchLabel);
    EXPECT_EQ(storedLabels().front(), "Code - SwitchBegin");
}

TEST_F(ControlElementTest, ComputedJumpSkipsTheValueReadInElements) {
    // `maximum` is inclusive: value 2 with maximum 2 jumps, value 3 is refused before any jump is
    // tried.
    const auto jumped = [this](double value, std::int16_t maximum) {
        fakeParameters[20].values[0] = value;
        const Result result = run(Element{}
                                      .element(0, builtIn(Method::ComputedJump), kWholeModule,
                                               readsElement(20, 0) + be16(maximum))
                                      .element(1, mark(1), 0)
                                      .element(2, mark(2), 0)
                                      .element(3, mark(3), 0)
                                      .element(4, kCodeNop, kWholeModule, {}, SEQ_LAST));
        return result == kDone ? marks() : Marks{result};
    };
    EXPECT_EQ(jumped(0, 2), (Marks{1, 2, 3}));
    EXPECT_EQ(jumped(2, 2), (Marks{3}));
    EXPECT_EQ(jumped(3, 2), (Marks{CodeCode::jumpValueOutOfRange}));
    // Four elements follow the jump, the closing one included. Skipping all four lands exactly on
    // the end, which finishes the sequence normally; a fifth would leave it.
    EXPECT_EQ(jumped(4, 9), (Marks{})) << "four elements skipped up to the end";
    EXPECT_EQ(jumped(5, 9), (Marks{CodeCode::jumpOutside}));
}

TEST_F(ControlElementTest, JumpStaysWithinItsSequence) {
    const auto jumpingTo = [](std::uint32_t target) {
        return Element{}
            .element(0, builtIn(Method::Jump), kWholeModule, be32(target))
            .element(1, mark(1), 0)
            .element(2, mark(2), 0)
            .element(3, kCodeNop, kWholeModule, {}, SEQ_LAST);
    };
    // Offset of element 2, measured by building the elements before it. The jump target takes four
    // bytes whatever its value, so the offset also holds for the sequences built with other
    // targets.
    const std::uint32_t second =
        Element{}.element(0, builtIn(Method::Jump), kWholeModule, be32(0)).element(1, mark(1), 0).here();
    const std::uint32_t end = static_cast<std::uint32_t>(jumpingTo(0).size);
    EXPECT_EQ(run(jumpingTo(second)), kDone);
    EXPECT_EQ(marks(), (Marks{2}));
    // The end of the image is a valid target and finishes the sequence without a mark; one byte
    // further is outside.
    EXPECT_EQ(run(jumpingTo(end)), kDone);
    EXPECT_EQ(marks(), (Marks{}));
    EXPECT_EQ(run(jumpingTo(end + 1)), CodeCode::jumpOutside);
    // This target lies within the image, so a check against its size alone would let it pass.
    EXPECT_EQ(run(jumpingTo(second + 1)), CodeCode::jumpOutside) << "not the start of an element";
    EXPECT_EQ(storedLabels().front(), "Code - Jump");
}

TEST_F(ControlElementTest, CompileChainEndsAtTheCompileEndFlag) {
    // Tells the recorder how many argument bytes of mark 7 to keep; mark 8 has no entry and is
    // recorded without any.
    calls.argumentBytes[{16, 7}] = 2;
    const Element sequence =
        Element{}
            .element(0, builtIn(Method::Compile), kWholeModule, callHeader(7, mark(7), 0x0102))
            .element(1, builtIn(Method::Compile), kWholeModule, compileKind(9, {0xAB, 0xCD}), SEQ_COMPILE_END)
            .element(2, builtIn(Method::Compile), kWholeModule, callHeader(5, mark(8), 3))
            .element(3, kCodeNop, kWholeModule, {}, SEQ_LAST);
    EXPECT_EQ(run(sequence), kDone);
    EXPECT_EQ(calls.calls, (Calls{{mark(7), 0x0102, {0xAB, 0xCD}}, {mark(8), 3, {}}}));
}

TEST_F(ControlElementTest, CompiledCallCarriesScreenParameterValuesBigEndian) {
    // One term per value in the order of the elements: a four-byte number, a double, two two-byte
    // numbers and a single constant byte, 17 in all. The header's length adds its own five to
    // that.
    calls.argumentBytes[{16, 7}] = 4 + 8 + 2 + 2 + 1;
    const Element sequence =
        Element{}
            .element(0, builtIn(Method::Compile), kWholeModule, callHeader(5 + 17, mark(7), 0))
            .element(1, builtIn(Method::Compile), kWholeModule, valueOf(40, 0, 0))
            .element(2, builtIn(Method::Compile), kWholeModule, valueOf(40, 1, 1))
            .element(3, builtIn(Method::Compile), kWholeModule,
                     compileKind(4, be16(42) + be16(kNone) + ArgumentBytes{0, 3} + be16(1) + be16(2)))
            .element(4, builtIn(Method::Compile), kWholeModule, compileKind(10, {0x5A}), SEQ_COMPILE_END)
            .element(5, kCodeNop, kWholeModule, {}, SEQ_LAST);
    EXPECT_EQ(run(sequence), kDone);
    const ArgumentBytes expected = be32(0x01020304) + bigEndianDouble(2.5) + be16(2) + be16(3) + ArgumentBytes{0x5A};
    // Stops the test here if the call was not made, as the next line reads the first recorded
    // call.
    ASSERT_EQ(calls.calls.size(), 1u);
    EXPECT_EQ(calls.calls[0].arguments, std::vector<std::uint8_t>(expected.bytes.begin(),
                                                                  expected.bytes.begin() + expected.size));
}

TEST_F(ControlElementTest, CompileRefusesBadDescriptorsAndMessages) {
    // Places one descriptor behind a valid header, so that a failure comes from the descriptor and
    // not from the start of the chain.
    const auto compiled = [this](const ArgumentBytes& descriptor) {
        return run(Element{}
                       .element(0, builtIn(Method::Compile), kWholeModule, callHeader(9, mark(7), 0))
                       .element(1, builtIn(Method::Compile), kWholeModule, descriptor)
                       .element(2, kCodeNop, kWholeModule, {}, SEQ_LAST));
    };
    EXPECT_EQ(compiled(compileKind(16, {})), CodeCode::badCompileKind);
    EXPECT_EQ(compiled(valueOf(40, 4, 0)), CodeCode::typeWithoutSize);
    // Element 3 of parameter 40 is the one with attribute 0x80, which the mask covers.
    EXPECT_EQ(compiled(valueOf(40, 0, 3, 0x80)), CodeCode::attributeSet);
    EXPECT_EQ(compiled(valueOf(99, 0, 0)), CodeCode::readFailed);
    // The first range runs backwards, from 2 to 1, and is refused as such. The second is in order
    // but passes the four values of parameter 42, so there it is the reader that fails.
    EXPECT_EQ(compiled(compileKind(4, be16(42) + be16(kNone) + ArgumentBytes{0, 3} + be16(2) + be16(1))),
              CodeCode::badElementRange);
    EXPECT_EQ(compiled(compileKind(4, be16(42) + be16(kNone) + ArgumentBytes{0, 3} + be16(2) + be16(7))),
              CodeCode::arrayReadFailed);
    // Length 4 is less than the five bytes that follow the length in every header.
    EXPECT_EQ(run(Element{}.element(0, builtIn(Method::Compile), kWholeModule, callHeader(4, mark(7), 0), SEQ_LAST)),
              CodeCode::badCompiledLength);

    Element tooLong = Element{}.element(0, builtIn(Method::Compile), kWholeModule, callHeader(252, mark(7), 0));
    // Adds 32 * 8 = 256 argument bytes, while a length of 252 leaves room for only 252 - 5 = 247.
    for (std::uint8_t part = 1; part <= 32; ++part) {
        tooLong = tooLong.element(part, builtIn(Method::Compile), kWholeModule,
                                  compileKind(14, {1, 2, 3, 4, 5, 6, 7, 8}));
    }
    EXPECT_EQ(run(tooLong.element(33, kCodeNop, kWholeModule, {}, SEQ_LAST)), CodeCode::compiledTooLong);
}

TEST_F(ControlElementTest, IndexedDescriptorsReadTheirElementNumbersFromTheParameter) {
    calls.argumentBytes[{16, 7}] = 2 + 6;
    // The parameter serves as both index and data: its elements 0 and 1 hold the element numbers 2
    // and 0.
    fakeParameters[42].values = {2, 0, 30, 40};
    const ArgumentBytes indexed = compileKind(3, be16(42) + be16(kNone) + ArgumentBytes{0, 3} + be16(0xFFFF) +
                                                      ArgumentBytes{0} + be16(0));
    const ArgumentBytes indexedRun = compileKind(
        5, be16(42) + be16(kNone) + ArgumentBytes{0, 3, 0, 0, 0} + be16(1) + ArgumentBytes{0, 0, 0} + be16(0));
    EXPECT_EQ(run(Element{}
                      .element(0, builtIn(Method::Compile), kWholeModule, callHeader(13, mark(7), 0))
                      .element(1, builtIn(Method::Compile), kWholeModule, indexed)
                      .element(2, builtIn(Method::Compile), kWholeModule, indexedRun, SEQ_COMPILE_END)
                      .element(3, kCodeNop, kWholeModule, {}, SEQ_LAST)),
              kDone);
    // The single value takes its number from element 0, which holds 2, and element 2 is 30. The
    // run takes its first number from element 1, which holds 0, and its last from element 0, which
    // holds 2, so it copies elements 0 to 2: 2, 0 and 30.
    const ArgumentBytes expected = be16(30) + be16(2) + be16(0) + be16(30);
    ASSERT_EQ(calls.calls.size(), 1u);
    EXPECT_EQ(calls.calls[0].arguments, std::vector<std::uint8_t>(expected.bytes.begin(),
                                                                  expected.bytes.begin() + expected.size));
}

TEST_F(ControlElementTest, ReadsFailWhileNoScreenParameterModuleIsThere) {
    // Replaces the reader set by SetUp with one whose three functions all answer an error.
    // Parameter 10 with mask 4 gives mark 1 through the fake, so the failure here comes from the
    // reader alone.
    const ScreenParameterReader absent{translator_error, translator_error, translator_error};
    code_useScreenParameters(absent);
    EXPECT_EQ(run(ending(Element{}.element(0, builtIn(Method::TestEnable), kWholeModule, testEnable(10, 2, 4, 0)))),
              CodeCode::readFailed);
}

}  // namespace
}  // namespace kernel::testing
