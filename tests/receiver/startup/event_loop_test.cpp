// The receiver's event-loop module: its unit and its failures, the process
// it creates, the drains it points at the receiver side, and the loop that
// serves the interface's requests and the receiver's messages in the order
// they come. The store runs as the start-up list brings it up, with the
// event-loop module's steps in between.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "paramdb/store/ui_event.h"
#include "platform/ose/ose_host.h"
#include "receiver/startup/application_start.h"
#include "tests/receiver/startup/announcing_application.h"
#include "receiver/device/device.h"
#include "receiver/runtime/generic.h"
#include "receiver/startup/event_loop.h"
#include "tests/paramdb/userbase_fixture.h"

namespace receiver {
namespace {

using kernel::argumentOf;
using kernel::kNoArgument;
using kernel::kWholeModule;
using namespace paramdb;
using namespace paramdb::testing;

constexpr std::array<std::int16_t, 26> kCheckedByReceiver{15, 13, 10, 33, 28, 11, 18, 20, 102, 16, 63, 75, 81,
                                                          82, 83, 84, 90, 27, 35, 36, 76, 47, 49, 52, 191, 95};

ose::PROCESS loopProcess() {
    ose::PROCESS process = ose::no_process;
    EXPECT_EQ(GetLoopProcess(kWholeModule, argumentOf(&process)), kernel::kHandedBack);
    return process;
}

// A proposal of a 16-bit value for element 0, as the interface sends it.
CheckRequest proposal(std::int16_t parameter, std::vector<std::uint8_t>& value) {
    return CheckRequest{parameter, 3, -6, 0, 0, 1, value};
}

class EventLoopTest : public StoreTest {
protected:
    testing::AnnouncingApplication application;

    // Runs `body` in the framework process once the store and the
    // event-loop module have run their start-up steps in the list's order
    // (the drains are set between the store's Init and its Install).
    void runReceiver(const std::function<void()>& body) {
        inStartedFrameworkProcess([this] { startReceiver(); }, body);
    }

    void startReceiver() {
        ASSERT_EQ(userbase_init(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(EventLoopInit(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(EventLoopInstall(kWholeModule, kNoArgument), 0);
        installAndLoad();
    }

    // The event-loop process, of the framework's priority, runs while the
    // framework process waits.
    static void letLoopServe() { ose::delay(1); }

    static bool storeReportedAFailure() {
        const std::vector<std::string> labels = storedLabels();
        return std::any_of(labels.begin(), labels.end(),
                           [](const std::string& label) { return label.starts_with("Userbase"); });
    }
};

TEST_F(EventLoopTest, MethodsRefuseWhatTheirUnitCannotTakeWithoutReporting) {
    ose::PROCESS process = ose::no_process;
    EXPECT_EQ(EventLoopInit(0, kNoArgument), EventLoopCode::initInstance);
    EXPECT_EQ(GetLoopProcess(kWholeModule, argumentOf(&process)), EventLoopCode::notInitialised);
    EXPECT_EQ(EventLoopInstall(kWholeModule, kNoArgument), EventLoopCode::notInitialised);
    EXPECT_EQ(EventLoopRemove(kWholeModule, kNoArgument), EventLoopCode::notInitialised);

    ASSERT_EQ(EventLoopInit(kWholeModule, 1234), 0);
    EXPECT_EQ(GetLoopProcess(kWholeModule, kNoArgument), EventLoopCode::noResultPointer);
    EXPECT_EQ(GetLoopProcess(1, argumentOf(&process)), EventLoopCode::badUnit);
    EXPECT_EQ(EventLoopInstall(-1, kNoArgument), EventLoopCode::badUnit);
    EXPECT_EQ(EventLoopInstall(0, 0), EventLoopCode::argumentNotNone);
    EXPECT_EQ(EventLoopRemove(kWholeModule, kNoArgument), EventLoopCode::badUnit) << "nothing installed";
    process = 77;
    EXPECT_EQ(GetLoopProcess(0, argumentOf(&process)), kernel::kHandedBack);
    EXPECT_EQ(process, ose::no_process);
    EXPECT_TRUE(storedCodes().empty());

    EXPECT_EQ(eventLoopDescriptor.highestMethod, 3);
    EXPECT_EQ(eventLoopDescriptor.kindByte, 0xFF);
    EXPECT_EQ(eventLoopDescriptor.lockMask, 0xFFFFFFFFu);
}

TEST_F(EventLoopTest, InstallCreatesTheLoopProcessOnce) {
    runReceiver([&] {
        const ose::PROCESS loop = loopProcess();
        ose::PROCESS found = ose::no_process;
        ASSERT_TRUE(ose::hunt(kEventLoopName, 0, &found, nullptr));
        EXPECT_EQ(found, loop);
        EXPECT_EQ(ose::get_pri(loop), 4);
        EXPECT_EQ(EventLoopInstall(0, kNoArgument), EventLoopCode::badUnit);
        EXPECT_EQ(loopProcess(), loop);
        EXPECT_EQ(EventLoopRemove(0, kNoArgument), 0);
        EXPECT_EQ(loopProcess(), ose::no_process);
    });
}

// The store's Install keeps drains set before it but clears their flags;
// set after it, the receiver's drains show in the flags.
TEST_F(EventLoopTest, InstallPointsEveryValueDrainAndTwentySixCheckDrainsAtTheReceiver) {
    spawn("BswProcess", 4, [&] {
        startStore();
        ASSERT_EQ(EventLoopInit(kWholeModule, kNoArgument), 0);
        ASSERT_EQ(EventLoopInstall(kWholeModule, kNoArgument), 0);
        for (std::int16_t p = 0; p < kReceiverParameterCount; ++p) {
            OverloadWords words{};
            ASSERT_EQ(userbase_testOverload(p, argumentOf(&words)), kernel::kHandedBack);
            const bool checked = std::find(kCheckedByReceiver.begin(), kCheckedByReceiver.end(), p) !=
                                 kCheckedByReceiver.end();
            EXPECT_EQ(words.replaced, Replaced::valueDrain | (checked ? Replaced::checkDrain : 0)) << p;
            EXPECT_EQ(words.replacedSystemDrains, SystemEventBit::startupComplete);
        }
        ose::host::request_exit(0);
    });
    run();
    EXPECT_FALSE(storeReportedAFailure()) << "a drain was refused";
}

TEST_F(EventLoopTest, ChangesReachTheReceiverInsteadOfTheParameterProcesses) {
    runReceiver([&] {
        EXPECT_EQ(change<std::int16_t>(PAR_DEMODULATION, 0, {3}), 0);
        EXPECT_EQ(change<std::int16_t>(PAR_MODULE_STATUS, 4, {1, 2, 3}), 0);
        for (std::uint32_t p = 0; p < kReceiverParameterCount; ++p) {
            EXPECT_EQ(userbase_enterIrqEvent(kWholeModule, argumentOf(&p)), 0) << p;
        }
        EXPECT_TRUE(FakePrcsim::events.empty());

        const auto event = [](std::uint16_t first, std::uint16_t last) {
            return DrainEvent{PAR_MODULE_STATUS, first, last, 2, 0, nullptr, EventKind::valueChanged, 0, nullptr,
                              kUserbaseModule, PAR_MODULE_STATUS, AnswerTag::programChange};
        };
        const DrainEvent whole = event(0, 19);
        EXPECT_EQ(CDevice::OnParameterChanged(PAR_MODULE_STATUS, &whole), kernel::kHandedBack);
        const DrainEvent beyond = event(19, 20);
        EXPECT_EQ(CDevice::OnParameterChanged(PAR_MODULE_STATUS, &beyond), UserbaseCode::rangeOutside);
    });
}

TEST_F(EventLoopTest, AProposedValueOfACheckedParameterIsAcceptedAsItStands) {
    runReceiver([&] {
        std::vector<std::uint8_t> value{0x00, 0x03};
        sendUiEvent(loopProcess(), request(proposal(PAR_DEMODULATION, value)));
        letLoopServe();
        std::vector<Sent> sent = takeSent();
        ASSERT_EQ(sent.size(), 1u);
        const CheckReply reply = sent[0].read<CheckReply>();
        EXPECT_EQ(reply.status, statusWord(0, 0));
        EXPECT_EQ(reply.screenParameter, PAR_DEMODULATION);
        EXPECT_EQ(numbersOf<std::int16_t>(reply.value), std::vector<std::int16_t>{3});
        EXPECT_TRUE(FakePrcsim::events.empty());
    });
    EXPECT_FALSE(storeReportedAFailure());
}

TEST_F(EventLoopTest, TheStoreCompletesItsStartupThroughTheReceiversDrain) {
    runReceiver([&] {
        EXPECT_EQ(send(InstallRequest{0, kReceiverParameterCount, kAllElementsOfParameter, 0}), 0);
        EXPECT_EQ(userbase_systemState(), SystemState::running);
    });
    EXPECT_TRUE(FakePrcsim::systemEvents.empty());
}

// The interface's request is checked by a drain that writes a line; the
// application writes its own when it starts. A message for an object
// that does not exist lies between them and is dropped.
std::int16_t checkAndSay(std::int16_t parameter, const DrainEvent* event) {
    std::printf("checked\n");
    std::fflush(stdout);
    return CDevice::CheckParameter(parameter, event);
}

TEST_F(EventLoopTest, InterfaceRequestsAndReceiverMessagesAreServedInTheirOrder) {
    ::testing::internal::CaptureStdout();
    runReceiver([&] {
        Drain saying{DrainClass::Callback, checkAndSay, PAR_MGC_LEVEL, 0};
        ASSERT_EQ(userbase_setCheckDrain(PAR_MGC_LEVEL, argumentOf(&saying)), 0);
        std::vector<std::uint8_t> value{0x00, 0x28};
        sendUiEvent(loopProcess(), request(proposal(PAR_MGC_LEVEL, value)));
        ose::Signal* signal = signalOf(NewMessage<CGenericMessage>(stampedWith(SIG_APP_START, 57)));
        ose::send(&signal, loopProcess());
        EXPECT_TRUE(SendAppStart());
        letLoopServe();
        EXPECT_EQ(takeSent().size(), 1u);
    });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "checked\nfirmware: receiver application started\n");
}

}  // namespace
}  // namespace receiver

namespace receiver {
namespace {

// A request the store refuses (and reports itself) leaves the loop serving
// the next signal.
TEST_F(EventLoopTest, AfterARefusedInterfaceRequestTheLoopGoesOn) {
    ::testing::internal::CaptureStdout();
    runReceiver([&] {
        sendUiEvent(loopProcess(), kNoArgument);
        EXPECT_TRUE(SendAppStart());
        letLoopServe();
    });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "firmware: receiver application started\n");
}

}  // namespace
}  // namespace receiver

namespace receiver {
namespace {

// With the signal pool exhausted the start message cannot be made: nothing
// is posted, and the caller hears so.
TEST_F(EventLoopTest, WithoutAFreeBufferNoStartMessageIsPosted) {
    ::testing::internal::CaptureStdout();
    runReceiver([&] {
        ose::host::exhaust_signal_pool(1);
        EXPECT_FALSE(SendAppStart());
        letLoopServe();
        EXPECT_TRUE(SendAppStart());
        letLoopServe();
    });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "firmware: receiver application started\n");
}

}  // namespace
}  // namespace receiver
