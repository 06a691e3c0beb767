// A proposed value checked by the store itself: the answer comes back as
// the store's message, and the Extension places what the store accepted.

#include <algorithm>

#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "kernel/core/dispatcher_loop.h"
#include "kernel/sequences/stored_answer_address.h"
#include "screens/navigation/operation_argument.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/fields/parameter_value.h"
#include "tests/paramdb/screen_parameter_fixture.h"

namespace extension {
namespace {

// Adds a fresh Extension state to the parameter fixture, so that no check or hold left by another
// test counts here.
class StoreCheckTest : public paramdb::testing::ScreenParameterTest {
protected:
    void SetUp() override {
        ScreenParameterTest::SetUp();
        resetExtensionState();
    }
};

TEST_F(StoreCheckTest, TheStoresVerdictIsPlacedAndReleasesTheKeyInput) {
    using paramdb::testing::RecordingPort;
    // The proposal travels the whole way: the Extension asks the store, the recorded request is
    // answered by hand, and the corrected value is placed and transferred.
    inFrameworkProcess([&] {
        ASSERT_NO_FATAL_FAILURE(installAll());
        RecordingPort::requests.clear();
        screens::OperationArgumentBytes proposed = screens::writeOperationArgument(
            {5, kernel::kNone, 0, 0, kernel::storedAnswerAddress(kernel::kStoredNobodyAnswered, kernel::kNotAModule, 0, 0), 0});
        // The proposal is 5, and the answer below makes it 4, so the value read at the end tells
        // which of the two was placed.
        ASSERT_EQ(extension_checkAndPlace(PAR_BANDWIDTH_INDEX, kernel::argumentOf(proposed.data())), kernel::kDone);
        ASSERT_FALSE(RecordingPort::requests.empty());
        // Key input is held once while the store's answer is outstanding, and the answer has to
        // release it.
        EXPECT_EQ(kernel::dispatcher_disableCount(kernel::kSpecialInstance), 1);
        // This is a copy because the recorded requests are cleared next, which would leave a
        // reference dangling.
        const paramdb::testing::Request request = RecordingPort::requests.back();
        ASSERT_EQ(request.code, paramdb::RequestCode::check);
        // From here on the list holds just what the answer sets off, so the transfer looked for at
        // the end cannot be an earlier request.
        RecordingPort::requests.clear();
        // The store corrects the proposal to 4.
        const std::vector<std::uint8_t> corrected{0x00, 0x04};
        // The answer carries the instance of the recorded request, so it is matched to the check
        // that is waiting. The bytes 0x00 0x04 are read with the high byte first and give 4.
        EXPECT_EQ(answer(paramdb::parameter_checkResult, paramdb::ParameterMethod::checkResult, request.head.instance,
                         paramdb::CheckReply{0, PAR_BANDWIDTH_INDEX, paramdb::testing::kInt16, -6, 0, 0, 1, corrected}),
                  0);
        EXPECT_EQ(kernel::dispatcher_disableCount(kernel::kSpecialInstance), 0);
        EXPECT_EQ(screens::readScreenParameter(PAR_BANDWIDTH_INDEX, 0).value, 4);
        EXPECT_TRUE(std::any_of(RecordingPort::requests.begin(), RecordingPort::requests.end(),
                                [](const paramdb::testing::Request& r) { return r.code != paramdb::RequestCode::check; }))
            << "the accepted value is transferred";
    });
}

}  // namespace
}  // namespace extension
