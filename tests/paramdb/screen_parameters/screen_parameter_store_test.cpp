// The screen parameters against the real parameter store.

#include "tests/paramdb/screen_parameter_store_fixture.h"

namespace paramdb::testing {
namespace {

TEST_F(ScreenParameterThroughStore, StartUpFetchesEveryReceiverParameterAndATransferReachesTheValueDrain) {
    const std::int16_t value = 3;
    ParameterPlaceAccess place{3, -6, 0, 7, &value, 2, 0};
    ParameterTransferOrder transfer{answerAddress, 7, 1, 2};
    std::vector<DrainEvent> drained;
    std::vector<std::int16_t> stored;
    StoreAnswers::next = [&](const kernel::AnswerRecord& installed) {
        if (installed.result != 0 || parameter_moduleState() != -7) {
            endLoop();
            return;
        }
        // Element 7 of the memory states is changed on the screen and sent.
        FakePrcsim::events.clear();
        EXPECT_EQ(parameter_place(PAR_MEMORY_STATE, kernel::argumentOf(&place)), 0);
        StoreAnswers::next = [&](const kernel::AnswerRecord&) {
            drained = FakePrcsim::events;
            stored = get<std::int16_t>(PAR_MEMORY_STATE, 7);
            endLoop();
        };
        EXPECT_EQ(parameter_transfer(PAR_MEMORY_STATE, kernel::argumentOf(&transfer)), kernel::kAnswerFollows);
    };
    runFrameworkProcess([&] {
        ASSERT_EQ(parameter_install(kernel::kWholeModule, kernel::argumentOf(&installOrder)),
                  kernel::kAnswerFollows);
    });
    ASSERT_EQ(StoreAnswers::records.size(), 2u);
    EXPECT_EQ(StoreAnswers::records[0].result, 0) << "the install walk ended";
    EXPECT_EQ(parameter_status(192), -1);
    EXPECT_EQ(StoreAnswers::records[1].result, 0) << "the transfer was taken";
    EXPECT_EQ(stored, std::vector<std::int16_t>{3}) << "stored by the store";
    ASSERT_FALSE(drained.empty()) << "the receiver side's drain heard the change";
    EXPECT_EQ(drained.back().first, 7);
    EXPECT_EQ(parameter_stateFlags(PAR_MEMORY_STATE) & 0x0D, 0x01) << "idle, neither placed nor refused";
}

}  // namespace
}  // namespace paramdb::testing
