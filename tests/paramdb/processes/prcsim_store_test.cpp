// The parameter processes behind the real store: the drains of the ROM
// parameter table reach their processes, and what the processes answer
// reaches the front-panel interface.

#include "paramdb/processes/prcsim.h"
#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {
namespace {

// Runs requests against a started store and checks both sides of the result: the values the store
// then holds and the messages that went out. SetUp fixes the order: base fixture, module
// registration, prcsim_init, prcsim_install, and only then startStore. Each test sends or changes
// something and collects the messages with takeSent; answers() also checks that exactly one method
// was addressed.
class ProcessesBehindTheStoreTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        kernel::registerModule(kPrcsimModule, &prcsimDescriptor);
        ASSERT_EQ(prcsim_init(kernel::kWholeModule, kernel::kNoArgument), 0);
        ASSERT_EQ(prcsim_install(kernel::kWholeModule, kernel::kNoArgument), 0);
        startStore();
        // Drops what the start itself sent, so that the tests see only messages they caused.
        takeSent();
    }

    // The answers to a request, which reach the method its head names.
    static std::vector<Sent> answers() {
        std::vector<Sent> sent = takeSent();
        EXPECT_EQ(methodsOf(sent), (std::vector<std::uint8_t>{kRequester.call.method}));
        return sent;
    }
};

TEST_F(ProcessesBehindTheStoreTest, ElementOneOfTheMenuSelectionFollowsAndIsReported) {
    ASSERT_EQ(change<std::int16_t>(PAR_MENU_SELECTION, 0, {40}), 0);
    // Element 0 keeps the written 40, while element 1 follows it only up to 36.
    EXPECT_EQ(get<std::int16_t>(PAR_MENU_SELECTION, 0, 2), (std::vector<std::int16_t>{40, 36}));
    std::vector<Sent> sent = takeSent();
    // An assertion, because back() on an empty vector is undefined.
    ASSERT_FALSE(sent.empty());
    const ValueReport report = sent.back().read<ValueReport>();
    EXPECT_EQ(sent.back().method(), ParameterMethod::writeAndShow);
    EXPECT_EQ(report.first, 1);
    EXPECT_EQ(numbersOf<std::int16_t>(report.elements), (std::vector<std::int16_t>{36}));
}

TEST_F(ProcessesBehindTheStoreTest, TheInterfaceGetsTheFrequencyLimitsOfItsProcess) {
    ASSERT_EQ(send(LimitRequest{PAR_FREQUENCY, codeOf(ValueType::UInt32), 10, 0}), 0);
    std::vector<Sent> sent = answers();
    ASSERT_EQ(sent.size(), 1u);
    const LimitReply reply = sent[0].read<LimitReply>();
    EXPECT_EQ(reply.status, statusWord(0, 0));
    EXPECT_EQ(numbersOf<std::uint32_t>(reply.low), (std::vector<std::uint32_t>{10000}));
    EXPECT_EQ(numbersOf<std::uint32_t>(reply.high), (std::vector<std::uint32_t>{3000000000u}));
}

TEST_F(ProcessesBehindTheStoreTest, TheInterfaceLearnsThatASquelchThresholdIsTooHigh) {
    std::array<std::uint8_t, 2> proposed{};
    // The proposed element travels in big-endian order, whatever the host's own order is.
    byteorder::store_big<std::int16_t>(proposed.data(), 120);
    ASSERT_EQ(send(CheckRequest{PAR_SQUELCH_THRESHOLD, codeOf(ValueType::Int16), 37, 0, 0, 1, proposed}), 0);
    std::vector<Sent> sent = answers();
    ASSERT_EQ(sent.size(), 1u);
    const CheckReply reply = sent[0].read<CheckReply>();
    // 120 lies above the upper limit of 110, which gives class 5 with code 0; the reply still
    // carries the proposed 120, not a value cut to the limit.
    EXPECT_EQ(reply.status, statusWord(5, 0));
    EXPECT_EQ(numbersOf<std::int16_t>(reply.value), (std::vector<std::int16_t>{120}));
}

}  // namespace
}  // namespace paramdb::testing
