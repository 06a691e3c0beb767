// Reading one element from the store (Get), checks and limits through the
// protection rules or the store, defaults, and unit conversion of screen
// parameters.

#include <gtest/gtest.h>

#include <bit>

#include "paramdb/protection/protection.h"
#include "platform/byteorder/byte_order.h"
#include "tests/paramdb/protection_start.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace paramdb::testing {
namespace screen_parameter_checks_test {

// Follows single values of screen parameters through get, check, limit, default and unit
// conversion. A check or limit that a protection rule settles, or a default the interface holds
// itself, is answered in the caller's order at once. Otherwise a request reaches the recording
// port, and the test plays the store: it takes the machine's number from that request and calls
// the matching result method with a reply. Installing everything leaves requests and answers
// behind, so tests that count them clear both lists first.
constexpr std::int16_t kDbuV = 37;
// A level in this unit is the one in unit 37 less 60: 88 becomes 28.
constexpr std::int16_t kDbmV = 38;

// Adds the protection rules to the started Parameter module, because check and limit consult them
// before they turn to the store.
class ScreenParameterChecks : public ScreenParameterTest {
protected:
    void SetUp() override {
        ScreenParameterTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startProtection());
    }

    // Fills an order for one proposed value. Only the pointer is kept, so the value has to outlive
    // the call that uses the order. The length follows from T: 2 for an i16, and 40 for a pointer
    // to a char[40], which is how the text without an end passes its full size.
    template <typename T>
    ParameterCheckOrder checkOrder(std::uint8_t type, std::int16_t unit, const T* value, std::uint16_t element = 0) {
        ParameterCheckOrder order{};
        order.answerAddress = answerAddress;
        order.valueType = type;
        order.unit = unit;
        order.element = element;
        order.value = value;
        order.length = sizeof(T);
        return order;
    }

    // Unlike a check, a limit order carries no value; it only names the type and unit in which the
    // limits are wanted.
    ParameterLimitOrder limitOrder(std::uint8_t type, std::int16_t unit, std::uint16_t element = 0) {
        ParameterLimitOrder order{};
        order.answerAddress = answerAddress;
        order.valueType = type;
        order.unit = unit;
        order.element = element;
        return order;
    }

    // The request the port received last, for the machine that sent it.
    static Request lastRequest() { return RecordingPort::requests.back(); }
};

TEST_F(ScreenParameterChecks, GetAsksTheStoreAndHandsTheAnswerConvertedToTheRequester) {
    inFrameworkProcess([&] {
        ParameterGetOrder order{answerAddress, kDouble, -6, 0};
        EXPECT_EQ(parameter_get(3, kernel::argumentOf(&order)), 1114) << "not before the module runs";
        installAll();
        // Parameter 230 is an interface variable, so there is nothing to ask the store for.
        EXPECT_EQ(parameter_get(230, kernel::argumentOf(&order)), 1125);
        order.unit = kDbuV;
        EXPECT_EQ(parameter_get(3, kernel::argumentOf(&order)), 1130) << "no unit";
        order.unit = -6;
        RecordingPort::requests.clear();
        Answers::records.clear();
        ASSERT_EQ(parameter_get(3, kernel::argumentOf(&order)), kernel::kAnswerFollows);
        Request request = lastRequest();
        // Get sends the same request code as Install. What sets them apart is the method named in
        // the head, which brings the reply to getResult.
        EXPECT_EQ(request.code, RequestCode::install);
        EXPECT_EQ(request.head.call.method, ParameterMethod::getResult);

        const std::vector<std::uint8_t> seven{0x00, 0x07};
        // The reply is written by hand here because the answer helper frees its block before it
        // returns, and this test still has to read the block afterwards.
        const std::intptr_t block = answerBlock();
        writeMessage(block, AnswerHead{0, {kParameterModule, ParameterMethod::getResult}, request.head.instance},
                     ResultReply{0, 3, kInt16, -6, 0, 0, 1, seven});
        const Argument answer = kernel::callArgument(block);
        EXPECT_EQ(parameter_getResult(request.head.instance, answer), 0);
        // The conversion happens inside the reply block: the two bytes 00 07 have become an
        // eight-byte big-endian double, and the requester's answer record points at this same
        // block.
        ResultReply converted{};
        ASSERT_TRUE(readMessage(block, converted));
        EXPECT_EQ(converted.valueType, kDouble);
        ASSERT_EQ(converted.elements.size(), 8u);
        EXPECT_EQ(std::bit_cast<double>(byteorder::load_big<std::uint64_t>(converted.elements.data())), 7.0);
        kernel::ram_free(kernel::kWholeModule, block);
        ASSERT_EQ(Answers::records.size(), 1u);
        EXPECT_EQ(Answers::records[0].result, 1);
        EXPECT_EQ(Answers::records[0].data, answer);
    });
}

TEST_F(ScreenParameterChecks, ARuleThatDecidesAnswersAtOnceWithItsVerdict) {
    inFrameworkProcess([&] {
        installAll();
        const std::int16_t tooHigh = 120;
        ParameterCheckOrder order = checkOrder(kInt16, kDbuV, &tooHigh);
        EXPECT_EQ(parameter_check(12, kernel::argumentOf(&order)), 1);
        // The value 120 lies above the upper limit of 110. The order then carries the verdict
        // together with the limit as the value to use, in the requester's own type and unit.
        EXPECT_EQ(order.verdict, kVerdictAboveUpper);
        std::int16_t used = 0;
        std::memcpy(&used, order.resultValue.data(), sizeof used);
        EXPECT_EQ(used, 110);
        EXPECT_EQ(order.screenParameter, 12);
        EXPECT_EQ(order.element, 0) << "the caller's element";
        EXPECT_EQ(order.length, 2);
        EXPECT_EQ(order.capacity, 0);

        ParameterLimitOrder limits = limitOrder(kInt16, kDbuV);
        EXPECT_EQ(parameter_limit(12, kernel::argumentOf(&limits)), 1);
        std::int16_t low = 0;
        std::int16_t high = 0;
        // Both limits lie packed one after the other in the requested type, so with a two-byte
        // type the upper one starts at byte 2.
        std::memcpy(&low, limits.limits.data(), 2);
        std::memcpy(&high, limits.limits.data() + 2, 2);
        EXPECT_EQ(low, -30);
        EXPECT_EQ(high, 110);
        EXPECT_TRUE(RecordingPort::requests.size() > 0);
    });
}

TEST_F(ScreenParameterChecks, ChecksRefuseWhatTheParameterCannotTake) {
    inFrameworkProcess([&] {
        installAll();
        const std::int16_t value = 1;
        const kernel::FixedPoint mixedSigns{1, -1};
        const std::uint8_t boolean = 2;
        // Forty characters fill the array with no zero byte among them, so no end can be found
        // within the length given.
        const char noEnd[40] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n',
                                'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 'a', 'b',
                                'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'};
        struct Case {
            const char* what;
            std::int16_t parameter;
            ParameterCheckOrder order;
            Result code;
        };
        // Parameter 12 has units and 3 has none, and both mistakes give 1130. Unit 10 against
        // parameter 12 gives 1165 instead: a unit is there, but it cannot be converted into the
        // parameter's own.
        const std::vector<Case> cases{
            {"element beyond the parameter", 12, checkOrder(kInt16, kDbuV, &value, 1), 1158},
            {"a constant", 270, checkOrder(kInt16, kDbuV, &value), 1124},
            {"no unit for a parameter with units", 12, checkOrder(kInt16, -6, &value), 1130},
            {"a unit for a parameter without", 3, checkOrder(kInt16, kDbuV, &value), 1130},
            {"fixed point of mixed signs", 33, checkOrder(std::uint8_t{2}, 10, &mixedSigns), 1138},
            {"boolean byte 2", 3, checkOrder(std::uint8_t{7}, -6, &boolean), 1138},
            {"text without its end", 4, checkOrder(std::uint8_t{4}, -6, &noEnd), 1138},
            {"interface variable the rule leaves open", 230, checkOrder(kInt16, kDbuV, &value), 1125},
            {"units that do not convert", 12, checkOrder(kInt16, 10, &value), 1165},
        };
        // Each case is copied because a check writes into its order, and the table is const.
        for (Case c : cases) {
            EXPECT_EQ(parameter_check(c.parameter, kernel::argumentOf(&c.order)), c.code) << c.what;
        }
        // The order also carries a unit. Code 1131 instead of 1130 shows that the text type is
        // refused first.
        ParameterLimitOrder text = limitOrder(4, kDbuV);
        EXPECT_EQ(parameter_limit(4, kernel::argumentOf(&text)), 1131) << "before any unit test";
    });
}

TEST_F(ScreenParameterChecks, ACheckTheRuleLeavesOpenGoesToTheStoreAndItsAnswerFollows) {
    inFrameworkProcess([&] {
        installAll();
        RecordingPort::requests.clear();
        Answers::records.clear();
        const std::int16_t proposed = 4;
        ParameterCheckOrder order = checkOrder(kInt16, -6, &proposed);
        // No rule decides for parameter 3, so a machine sends the question on and stays taken
        // until checkResult is called for it.
        ASSERT_EQ(parameter_check(3, kernel::argumentOf(&order)), kernel::kAnswerFollows);
        Request request = lastRequest();
        EXPECT_EQ(request.code, RequestCode::check);
        CheckRequest sent{};
        ASSERT_TRUE(readRequest(request.data(), sent));
        EXPECT_EQ(sent.screenParameter, 3);
        EXPECT_EQ(sent.valueType, kInt16);
        EXPECT_EQ(sent.element, 0);
        // Element values travel in big-endian order, so 4 is sent as 00 04 whatever the byte order
        // of the host.
        EXPECT_EQ(std::vector<std::uint8_t>(sent.value.begin(), sent.value.end()),
                  (std::vector<std::uint8_t>{0x00, 0x04}));
        const std::vector<std::uint8_t> accepted{0x00, 0x04};
        EXPECT_EQ(answer(parameter_checkResult, ParameterMethod::checkResult, request.head.instance,
                         CheckReply{0, 3, kInt16, -6, 0, 0, 1, accepted}),
                  0);
        ASSERT_EQ(Answers::records.size(), 1u);
        EXPECT_EQ(Answers::records[0].result, 1);

        // The limits come back in the type the requester wants.
        Answers::records.clear();
        // Doubles are wanted, but the store is still asked in the parameter's own i16, so any
        // change of type is left to the moment the reply arrives.
        ParameterLimitOrder limits = limitOrder(kDouble, -6);
        ASSERT_EQ(parameter_limit(3, kernel::argumentOf(&limits)), kernel::kAnswerFollows);
        request = lastRequest();
        LimitRequest asked{};
        ASSERT_TRUE(readRequest(request.data(), asked));
        EXPECT_EQ(asked.valueType, kInt16) << "the receiver type is fixed";
        const std::vector<std::uint8_t> low{0x00, 0x01};
        const std::vector<std::uint8_t> high{0x00, 0x09};
        EXPECT_EQ(answer(parameter_limitResult, ParameterMethod::limitResult, request.head.instance,
                         LimitReply{0, 3, kInt16, -6, 0, 0, low, high}),
                  0);
        ASSERT_EQ(Answers::records.size(), 1u);
        EXPECT_EQ(Answers::records[0].result, 1);
    });
}

TEST_F(ScreenParameterChecks, AllMachinesBusyRefusesChecksOfStoreParameters) {
    inFrameworkProcess([&] {
        installAll();
        const std::int16_t proposed = 4;
        ParameterCheckOrder order = checkOrder(kInt16, -6, &proposed);
        // The store never replies here, so each check keeps its machine. After 60 none is left and
        // the next is refused instead of waiting.
        for (int i = 0; i < 60; ++i) {
            ASSERT_EQ(parameter_check(3, kernel::argumentOf(&order)), kernel::kAnswerFollows) << i;
        }
        EXPECT_EQ(parameter_check(3, kernel::argumentOf(&order)), 1137);
        ParameterDefaultOrder defaults{};
        defaults.answerAddress = answerAddress;
        defaults.valueType = kInt16;
        defaults.unit = -6;
        // Defaults draw on the same machines as checks, so they are refused with the same code.
        EXPECT_EQ(parameter_getDefault(3, kernel::argumentOf(&defaults)), 1137);
    });
}

TEST_F(ScreenParameterChecks, DefaultsOfInterfaceVariablesComeFromTheirRecords) {
    inFrameworkProcess([&] {
        installAll();
        ParameterDefaultOrder order{};
        order.answerAddress = answerAddress;
        order.valueType = kInt16;
        order.unit = kDbmV;
        order.element = 1;
        order.length = 2;
        // No request is needed, so the result is 1 and the value is already in the order. The
        // length went in as 2 and comes back as 1.
        ASSERT_EQ(parameter_getDefault(230, kernel::argumentOf(&order)), 1);
        std::int16_t value = 0;
        std::memcpy(&value, order.value.data(), sizeof value);
        EXPECT_EQ(value, 28) << "88 dBuV in dBmV";
        EXPECT_EQ(order.length, 1);
        EXPECT_EQ(order.screenParameter, 230);

        ParameterDefaultOrder none{};
        none.valueType = 0;
        none.unit = -6;
        none.element = 3;
        // The bytes are filled with 0x55 beforehand so that a zero read back must have been
        // written by the call and is not left over from the cleared order.
        std::memset(none.value.data(), 0x55, 4);
        ASSERT_EQ(parameter_getDefault(227, kernel::argumentOf(&none)), 1);
        std::int32_t zero = -1;
        std::memcpy(&zero, none.value.data(), sizeof zero);
        EXPECT_EQ(zero, 0);
        EXPECT_EQ(none.attribute, 0);
    });
}

TEST_F(ScreenParameterChecks, ADefaultOfTheStoreFillsTheOrderWhenItArrives) {
    inFrameworkProcess([&] {
        installAll();
        RecordingPort::requests.clear();
        ParameterDefaultOrder order{};
        order.answerAddress = {kernel::kNobodyAnswered, kernel::kNotAModule, 0, 0};
        order.valueType = kDouble;
        order.unit = -6;
        // With nobody to call back, the result is 0 and not kAnswerFollows, although a request is
        // on its way. The order must stay alive until the reply comes, because defaultResult
        // writes the value straight into it.
        ASSERT_EQ(parameter_getDefault(3, kernel::argumentOf(&order)), 0) << "nobody wants an answer call";
        Request request = lastRequest();
        EXPECT_EQ(request.code, RequestCode::defaults);
        const std::vector<std::uint8_t> five{0x00, 0x05};
        EXPECT_EQ(answer(parameter_defaultResult, ParameterMethod::defaultResult, request.head.instance,
                         ResultReply{0, 3, kInt16, -6, 0, 0, 1, five}),
                  0);
        double value = 0;
        std::memcpy(&value, order.value.data(), sizeof value);
        // The reply held 5 as an i16; the order receives it as the double it asked for.
        EXPECT_EQ(value, 5.0);
        EXPECT_EQ(order.valueType, kDouble);
    });
}

TEST_F(ScreenParameterChecks, ConvertParameterConvertsTheStoredValuesIntoTheNewUnit) {
    inFrameworkProcess([&] {
        installAll();
        ParameterUnitOrder order{{}, kDbmV, kAllScreenElements, 0};
        ASSERT_EQ(parameter_convertParameter(230, kernel::argumentOf(&order)), 0);
        // The mark for all elements has been replaced by the real range, elements 0 to 2. The
        // second conversion below reuses the order in this form.
        EXPECT_EQ(order.first, 0);
        EXPECT_EQ(order.count, 3);
        std::int16_t value = 0;
        kernel::ParameterReadAccess read{kInt16, kDbmV, 1, 2, 0, 0, 0, &value};
        ASSERT_EQ(parameter_getValue(230, kernel::argumentOf(&read)), 1);
        EXPECT_EQ(value, 28);
        EXPECT_EQ(parameter_convertParameter(230, kernel::argumentOf(&order)), 0) << "already in that unit";
        // Only two of the three elements are named. A parameter has a single unit, so converting a
        // part of it is refused.
        ParameterUnitOrder part{{}, kDbuV, 0, 2};
        EXPECT_EQ(parameter_convertParameter(230, kernel::argumentOf(&part)), 1159);

        const std::int16_t source = 88;
        std::int16_t converted = 0;
        // Convert works on the caller's value and writes to the caller's target. With equal units
        // 88 comes through unchanged; into unit 38 it becomes 28.
        ParameterConvertOrder same{{}, 0, kInt16, kInt16, kDbuV, kDbuV, &source, &converted};
        EXPECT_EQ(parameter_convert(230, kernel::argumentOf(&same)), 1);
        EXPECT_EQ(converted, 88);
        ParameterConvertOrder other{{}, 0, kInt16, kInt16, kDbuV, kDbmV, &source, &converted};
        EXPECT_EQ(parameter_convert(230, kernel::argumentOf(&other)), 1);
        EXPECT_EQ(converted, 28);
    });
}

}  // namespace screen_parameter_checks_test
}  // namespace paramdb::testing
