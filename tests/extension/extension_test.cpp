// The Extension: Init starts the beeper, the event target hands messages to
// the receiver's event-loop process (or drops them soundly while there is
// none), and the front-panel driver's unknown events and answers are
// refused.

#include "extension/core/state.h"
#include "extension/extension.h"

#include "paramdb/store/ui_event.h"
#include "kernel/drivers/beep_driver.h"
#include "kernel/drivers/frontpanel_driver.h"
#include "tests/kernel/framework_fixture.h"

namespace extension {
namespace {

using namespace kernel;
using kernel::testing::FrameworkTest;
using paramdb::SIG_UI_EVENT;
using paramdb::UiEventSignal;

// Runs on the kernel's framework fixture, whose free-block count and stored codes and labels show
// what the Extension did with a message.
class ExtensionTest : public FrameworkTest {
protected:
    // The recorded event process is kept outside the test object, so it has to be cleared here, or
    // the next test would send to a process that belongs to this one.
    ~ExtensionTest() override { extension_recordEventProcess(ose::no_process); }

    std::intptr_t messageBlock() { return callMessage(1, 0, 0); }
};

// Two processes take part: BswProcess sends, and the recorded process copies out what it received
// and frees the message, which the test then compares with the block that was sent.
TEST_F(ExtensionTest, AnEventGoesToTheRecordedProcessAsSigUiEvent) {
    std::intptr_t message = 0;
    UiEventSignal received{};
    std::size_t size = 0;
    const ose::PROCESS eventLoop = spawn("enterusb_loopReceive", 4, [&] {
        ose::Signal* signal = ose::receive(ose::any_signal);
        // The contents and the size are taken before free_buf, because the signal may not be
        // touched once its buffer is given back.
        received = *reinterpret_cast<UiEventSignal*>(signal);
        size = ose::sigsize(&signal);
        ose::free_buf(&signal);
        // Delivery hands the message block over to the receiver. If it did not free the block, the
        // count of free blocks at the end would come out lower than before.
        ram_free(kWholeModule, received.value);
        ose::host::request_exit(0);
    });
    // The target must be known before run() lets BswProcess send, otherwise the message would be
    // dropped as in the next test.
    extension_recordEventProcess(eventLoop);
    spawn("BswProcess", 4, [&] {
        message = messageBlock();
        EXPECT_EQ(extension_sendEventSignal(11, argumentOf(&message)), kDone);
    });
    const std::int16_t before = freeBlocks();
    run();
    EXPECT_EQ(received.sigNo, SIG_UI_EVENT);
    EXPECT_EQ(received.instance, -4);
    EXPECT_EQ(received.value, message);
    EXPECT_EQ(size, sizeof(UiEventSignal));
    EXPECT_EQ(freeBlocks(), before);
    EXPECT_TRUE(storedCodes().empty());
}

// The sender still gets kDone although nobody receives the event. The loss shows only in the
// stored code and label, and the unchanged block count proves that the message was released.
TEST_F(ExtensionTest, WithoutAnEventProcessTheMessageIsFreedAndTheLossReported) {
    const std::int16_t before = freeBlocks();
    std::intptr_t message = messageBlock();
    EXPECT_EQ(extension_sendEventSignal(11, argumentOf(&message)), kDone);
    EXPECT_EQ(freeBlocks(), before);
    EXPECT_EQ(storedCodes(), std::vector<Result>{ExtensionCode::noEventProcess});
    EXPECT_EQ(storedLabels(), std::vector<std::string>{"Extension - sendEventSignal"});
}

// The Translator frees an event copy whose delivery fails; the Extension
// takes the copy even when it can only drop it, so it is freed once.
TEST_F(ExtensionTest, ATranslatorEventWithoutEventProcessIsFreedExactlyOnce) {
    registerModule(kExtensionModule, &extensionDescriptor);
    const std::array<std::uint8_t, 12> request{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Starts at a value other than kDone, so that a method that never ran cannot pass for a
    // delivery.
    Result delivered = -1;
    // The event is raised from inside a running method, since it is sent for kCurrentInstance.
    // With kCopyIntoBlock the twelve request bytes travel as a copy in a block, and that copy is
    // what the block count follows.
    method(1) = [&](Instance, Argument) {
        EventRequest event{argumentOf(request.data()), static_cast<std::uint16_t>(request.size()), kCopyIntoBlock, {}};
        delivered = translator_event(kCurrentInstance, argumentOf(&event));
        return kDone;
    };
    const std::int16_t before = freeBlocks();
    EXPECT_EQ(translator_call(2, callMessage(kMessagePool, 1, 0)), kDone);
    EXPECT_EQ(delivered, kDone);
    EXPECT_EQ(freeBlocks(), before);
    EXPECT_EQ(storedCodes(), std::vector<Result>{ExtensionCode::noEventProcess});
}

// Both kNoArgument and a zero argument are refused, and each refusal is stored. The literal 13907
// also pins the number behind missingArgument.
TEST_F(ExtensionTest, AnEventWithoutMessageIsRefused) {
    EXPECT_EQ(extension_sendEventSignal(11, kNoArgument), ExtensionCode::missingArgument);
    EXPECT_EQ(extension_sendEventSignal(11, 0), ExtensionCode::missingArgument);
    EXPECT_EQ(storedCodes(), (std::vector<Result>{13907, 13907}));
}

TEST_F(ExtensionTest, InitStartsTheMessageBeeper) {
    // A refused InitDriver leaves the beeper as it is before any start.
    EXPECT_EQ(beep_initDriver(0, kNoArgument), BeepCode::initInstance);
    // The same call serves as a probe before and after Init: outctlNotInitialised here, kDone once
    // extension_init has started the beeper.
    EXPECT_EQ(beep_outctlDriver(0, kNoArgument), BeepCode::outctlNotInitialised);
    // These words are given values that Init has to overwrite: 4 must become 0 and 150 must become
    // 100. Left untouched, they could match by chance.
    extensionState().testStartCount = 4;
    extensionState().userErrorCursor = 150;
    EXPECT_EQ(extension_init(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(beep_outctlDriver(0, kNoArgument), kDone);
    EXPECT_EQ(extensionState().testStartCount, 0) << "the state words start afresh";
    EXPECT_EQ(extensionState().userErrorCursor, 100);
    EXPECT_EQ(extensionState().numberEditorSlot, 13);
}

TEST_F(ExtensionTest, UnknownControllerEventsAndAnswersAreRefused) {
    FrontpanelEventCall noAction{248};
    EXPECT_EQ(extension_receiveFplEvent(0, argumentOf(&noAction)), kDone);
    FrontpanelEventCall unknown{0xE0};
    EXPECT_EQ(extension_receiveFplEvent(0, argumentOf(&unknown)), ExtensionCode::unknownEvent);
    FrontpanelAnswerCall answer{{1, 0, kAnswerCarried, kNoAnswerData}, {}};
    EXPECT_EQ(extension_receiveFplAnswer(7, argumentOf(&answer)), ExtensionCode::unknownTarget);
    EXPECT_EQ(extension_receiveFplEvent(0, kNoArgument), ExtensionCode::missingArgument);
    EXPECT_EQ(extension_receiveFplAnswer(1, kNoArgument), ExtensionCode::missingArgument);
    // Four labels for five calls, in call order: event 248 is accepted and stores nothing, while
    // the unknown event, the unknown target and the two missing arguments each leave an entry.
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Extension - receiveFplEvent", "Extension - receiveFplAnswer",
                                                        "Extension - receiveFplEvent",
                                                        "Extension - receiveFplAnswer"}));
    EXPECT_EQ(extensionDescriptor.highestMethod, 69);
    // A method number within the range up to 69 can still have nothing to do; slot 47 is filled
    // and answers noOperation.
    EXPECT_EQ(extensionDescriptor.slots[47](kWholeModule, kNoArgument), ExtensionCode::noOperation);
}

// Answers of the start-up requests that are neither a reply nor a failure
// of the link.
TEST_F(ExtensionTest, StartupAnswersThatFitNoCaseAreRefused) {
    struct AnswerCase {
        Instance request;
        std::uint16_t status;
        Result expected;
    };
    // A status that fits no case, 2 for request 1 or 99 for request 106, becomes badAnswer,
    // whereas 4400 is handed back under its own number.
    for (const AnswerCase& c : {AnswerCase{1, 2, ExtensionCode::badAnswer},
                                AnswerCase{106, 99, ExtensionCode::badAnswer}, AnswerCase{1, 4400, 4400}}) {
        FrontpanelAnswerCall answer{{c.status, 0, kAnswerCarried, kNoAnswerData}, {}};
        EXPECT_EQ(extension_receiveFplAnswer(c.request, argumentOf(&answer)), c.expected) << c.status;
    }
    // Each refusal is stored with the same number that was returned, so badAnswer appears as 13908
    // and 4400 stays 4400.
    EXPECT_EQ(storedCodes(), (std::vector<Result>{13908, 13908, 4400}));
}

}  // namespace
}  // namespace extension
