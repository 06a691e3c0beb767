// The Extension's links with the receiver side: Install learns the
// event-loop process from the receiver's event-loop module, the interface's
// requests reach the parameter store through that process, and the
// application start reaches the receiver application. The store and the
// event-loop module run as the start-up list brings them up.

#include <gtest/gtest.h>

#include <vector>

#include "extension/extension.h"
#include "tests/receiver/startup/announcing_application.h"
#include "receiver/startup/event_loop.h"
#include "tests/paramdb/userbase_fixture.h"

namespace extension {
namespace {

using namespace kernel;
using namespace paramdb;
using namespace paramdb::testing;

class ReceiverLinkTest : public StoreTest {
protected:
    ~ReceiverLinkTest() override { extension_recordEventProcess(ose::no_process); }

    // The receiver application as a fresh start finds it: attached to no
    // process, whatever an earlier test of this program left.
    void SetUp() override {
        StoreTest::SetUp();
        registerModule(kExtensionModule, &extensionDescriptor);
    }

    receiver::testing::AnnouncingApplication application;

    // Runs `body` in the framework process after the start-up steps of the
    // store, the event-loop module and the Extension's Install.
    void runStarted(const std::function<void()>& body) {
        inStartedFrameworkProcess(
            [this] {
                ASSERT_EQ(userbase_init(kWholeModule, kNoArgument), 0);
                ASSERT_EQ(receiver::EventLoopInit(kWholeModule, kNoArgument), 0);
                ASSERT_EQ(receiver::EventLoopInstall(kWholeModule, kNoArgument), 0);
                installAndLoad();
                ASSERT_EQ(extension_install(kWholeModule, kNoArgument), kDone);
            },
            body);
    }

    // The event-loop process runs while the framework process waits.
    static void letLoopServe() { ose::delay(1); }
};

TEST_F(ReceiverLinkTest, TheInterfaceReachesTheStoreThroughTheLoopThatInstallLearns) {
    runStarted([&] {
        std::vector<std::uint8_t> value{0x00, 0x02};
        std::intptr_t block = request(CheckRequest{PAR_DEMODULATION, 3, -6, 0, 0, 1, value});
        EXPECT_EQ(extension_sendEventSignal(11, argumentOf(&block)), kDone);
        letLoopServe();
        std::vector<Sent> sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(numbersOf<std::int16_t>(sent[0].read<CheckReply>().value), std::vector<std::int16_t>{2});
    });
}

TEST_F(ReceiverLinkTest, InstallFailsWhileTheEventLoopModuleIsNotInitialised) {
    EXPECT_EQ(receiver::EventLoopInit(0, kNoArgument), receiver::EventLoopCode::initInstance);
    EXPECT_EQ(extension_install(kWholeModule, kNoArgument), receiver::EventLoopCode::notInitialised);
}

TEST_F(ReceiverLinkTest, NotifyApplicationStartsTheReceiverApplication) {
    ::testing::internal::CaptureStdout();
    runStarted([&] {
        EXPECT_EQ(extension_notifyApplication(kWholeModule, kNoArgument), kDone);
        letLoopServe();
    });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "firmware: receiver application started\n");
}

TEST_F(ReceiverLinkTest, WithoutTheEventLoopProcessTheApplicationStartIsReportedLost) {
    ASSERT_EQ(receiver::EventLoopInit(kWholeModule, kNoArgument), 0);
    EXPECT_EQ(extension_notifyApplication(kWholeModule, kNoArgument), ExtensionCode::noEventProcess);
    EXPECT_EQ(storedLabels(), std::vector<std::string>{"Extension - notifyApplication"});
}

}  // namespace
}  // namespace extension
