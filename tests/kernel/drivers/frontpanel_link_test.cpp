// The front-panel driver over the serial channel and the SMC UART, byte for
// byte against the simulated front-panel controller, in fast virtual time.

#include <algorithm>
#include <vector>

#include "kernel/core/interrupt_lock.h"
#include "kernel/drivers/frontpanel_instance.h"
#include "platform/ose/ose_host.h"
#include "tests/kernel/frontpanel_fixture.h"

namespace kernel::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace Code = FrontpanelCode;

// Answers asked for with this target arrive as calls to {129, 46}, instance 0, with 7 as their
// answer word.
constexpr FrontpanelAnswerTarget kExtensionAnswer{129, 0, 46, 7};
constexpr CallIdentifier kCharacterInput{25, 17};
constexpr CallIdentifier kExtensionEvent{129, 45};
// A frame is a code, a length and that many payload bytes: here 0x80, then 8, then eight bytes.
const Bytes kConfiguration{0x80, 8, 0x05, 0x02, 0x08, 0x20, 0x10, 0x01, 0x0F, 0x02};

// Parentheses give twenty bytes of 0xFF; braces would give the two bytes 20 and 0xFF.
Bytes syncBytes() { return Bytes(20, 0xFF); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class FrontpanelLinkTest : public FrontpanelTest {
protected:
    // Copies a full-size record whatever the call's real length, so tests should compare no more
    // bytes than the answer carried.
    static FrontpanelAnswerCall answer(const TakenCall& call) { return call.argument<FrontpanelAnswerCall>(); }
    // The values of the input calls waiting in the key queue.
    static std::vector<std::uint16_t> keysTaken() {
        // Reading empties the queue and frees the blocks, so a second call returns just the keys
        // that came in between.
        std::vector<std::uint16_t> keys;
        while (const auto key = takeCall(3)) keys.push_back(key->argument<FrontpanelInputCall>().value);
        return keys;
    }
};

TEST_F(FrontpanelLinkTest, SynchronisesConfiguresAndThenPollsTheController) {
    runFramework([&] {
        startFrontpanelDriver(port);
        // Two ticks are enough for the synchronisation and the configuration. The first poll, code
        // 0x25 with length 0, comes within the twenty ticks after that.
        frontpanelTicks(2);
        EXPECT_EQ(controller().syncAnswerCount(), 1);
        EXPECT_EQ(heardSince(0), concat({syncBytes(), kConfiguration}));
        frontpanelTicks(20);
        EXPECT_EQ(heardSince(0), concat({syncBytes(), kConfiguration, {0x25, 0x00}}));
        EXPECT_EQ(frontpanel_test(0, kNoArgument), kDone);
        // The answer to the driver's own poll is consumed by the driver and posts no call in the
        // answer queue.
        EXPECT_EQ(waiting(5), 0u);
    });
    // At 9600 baud with ten bits to a byte, one byte takes about 1.04 ms. The delays in these
    // tests are long enough for the frames and answers they wait for.
    EXPECT_EQ(port.channel.settings(), board::k9600Baud8N1);
}

TEST_F(FrontpanelLinkTest, KeysAndKnobStepsBecomeInputCallsInTheKeyQueue) {
    runFramework([&] {
        startConfigured();
        controller().pressKey(1);
        controller().pressKey(1);
        controller().releaseKey(1);
        controller().pressKey(57);
        controller().releaseKey(57);
        controller().turnKnob(1, 5);
        controller().turnKnob(1, 5);
        controller().turnKnob(2, -3);
        ose::delay(20);
        // Eight actions give seven calls. The two presses and the release of key 1 yield 0x010 and
        // 0x210, while key 57 yields 0x017 when pressed and 0x117 when released. Knob calls carry
        // the value 0, as the steps are fetched separately.
        const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected{
            {0x010, kKeyInput}, {0x210, kKeyInput}, {0x017, kKeyInput}, {0x117, kKeyInput},
            {0, kKnob1Input},   {0, kKnob1Input},   {0, kKnob2Input}};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const auto call = takeCall(3);
            ASSERT_TRUE(call.has_value());
            // Input calls are tagged in the order of the events, counting from 0 across keys and
            // knobs alike.
            EXPECT_EQ(call->tag, i);
            EXPECT_EQ(call->callIdentifier, kCharacterInput);
            EXPECT_EQ(call->instance, 1);
            const auto input = call->argument<FrontpanelInputCall>();
            EXPECT_EQ(input.value, expected[i].first);
            EXPECT_EQ(input.kind, expected[i].second);
        }
        EXPECT_EQ(waiting(3), 0u);
        // The driver numbers the knobs from 0, so 0 reads knob 1. Its two turns of 5 count 20 each
        // after acceleration, giving 40, and reading clears the counter, so the second read gives
        // 0. Knob 2's turn of -3 is too slow to be accelerated.
        KnobReading knob1{0, 0};
        EXPECT_EQ(frontpanel_inputDriver(0, argumentOf(&knob1)), kHandedBack);
        EXPECT_EQ(knob1.steps, 40);
        EXPECT_EQ(frontpanel_inputDriver(0, argumentOf(&knob1)), kHandedBack);
        EXPECT_EQ(knob1.steps, 0);
        KnobReading knob2{1, 0};
        EXPECT_EQ(frontpanel_inputDriver(0, argumentOf(&knob2)), kHandedBack);
        EXPECT_EQ(knob2.steps, -3);
    });
}

// A request that waits for its answer block (memory is short) does not
// hold the line silent: the polls go ahead of it, and the request goes once
// its block is had.
TEST_F(FrontpanelLinkTest, PollsGoAheadOfARequestThatWaitsForItsAnswerBlock) {
    runFramework([&] {
        startConfigured();
        // Makes every request for an answer block come back as "later", which holds the request in
        // the driver without failing it.
        frontpanel::instance.config.answerPool.allocate = [](Instance, Argument) -> Result { return kGoesOnLater; };
        const std::size_t before = controller().bytesHeard().size();
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        // Polls are due every twenty ticks, so 41 ticks bring two of them. The 0x22 request was
        // queued earlier and still must not appear.
        frontpanelTicks(41);
        EXPECT_EQ(heardSince(before), (Bytes{0x25, 0x00, 0x25, 0x00}));
        // The working pool has to be back before the driver is told that memory is ready, because
        // that call sets the waiting request going.
        frontpanel::instance.config.answerPool = frontpanelConfig.answerPool;
        EXPECT_FALSE(isFailure(frontpanel_answerMemoryReady(0, kNoArgument)));
        ose::delay(30);
        EXPECT_EQ(heardSince(before), (Bytes{0x25, 0x00, 0x25, 0x00, 0x22, 0x00}));
        EXPECT_TRUE(takeCall(5).has_value());
    });
}

TEST_F(FrontpanelLinkTest, KnobAccelerationMultipliesFastTurnsAndTheCounterStopsShortOfItsLimit) {
    runFramework([&] {
        startConfigured();
        // A turn of 4 counts as it is, 5 is multiplied by 4 to 20, 10 by 13.5 to 135, and 31 by
        // 121 to 3751. Turning backwards gives the same amount with a minus sign.
        const std::vector<std::pair<int, int>> steps{{4, 4}, {5, 20}, {10, 135}, {31, 3751}, {-31, -3751}};
        KnobReading reading{0, 0};
        for (const auto& [step, accelerated] : steps) {
            SCOPED_TRACE(step);
            controller().turnKnob(1, step);
            ose::delay(5);
            ASSERT_EQ(frontpanel_inputDriver(0, argumentOf(&reading)), kHandedBack);
            EXPECT_EQ(reading.steps, accelerated);
        }
        // Ten fast turns come without a read in between. Eight add up to 30008; a ninth would make
        // 33759, so the last two are not added and the counter neither wraps nor loses what it
        // has.
        for (int i = 0; i < 9; ++i) controller().turnKnob(1, 31);
        controller().turnKnob(1, 31);
        ose::delay(20);
        ASSERT_EQ(frontpanel_inputDriver(0, argumentOf(&reading)), kHandedBack);
        EXPECT_EQ(reading.steps, 8 * 3751);
    });
}

// Knob parameters set through Inctl 0x100 take effect at the next step. A
// threshold of 0 takes the largest factor without dividing by it, except
// with a gain of 0, which never accelerates.
TEST_F(FrontpanelLinkTest, KnobParametersSetTheAccelerationAndAThresholdOf0DividesNothing) {
    struct Case {
        std::uint8_t knob;  // 1 or 2, as the controller numbers them
        std::uint16_t threshold;
        std::uint16_t gain;
        int step;
        int accelerated;
    };
    // With threshold 0 and a gain above 0 the factor is 512: 3 becomes 1536 and -1 becomes -512.
    // With gain 0 the steps stay as they are, whatever the threshold. Threshold 4 with gain 1
    // turns 3 into 9, and a threshold of 100 leaves a turn of 10 alone.
    const Case cases[] = {
        {1, 0, 0, 3, 3},     {1, 0, 2, 3, 1536},   {1, 0, 2, -1, -512}, {1, 4, 1, 3, 9},
        {1, 16, 0, 31, 31},  {2, 0, 0, -15, -15},  {2, 0, 1, 2, 1024},  {2, 100, 3, 10, 10},
    };
    runFramework([&] {
        startConfigured();
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "knob " << int{c.knob} << " threshold " << c.threshold << " gain "
                                              << c.gain << " step " << c.step);
            // The controller counts knobs from 1, while the parameter request and the reading
            // count from 0.
            const auto knob = static_cast<std::uint8_t>(c.knob - 1);
            // The payload is 0, the knob, then threshold and gain with the high byte first.
            // Threshold 100 goes out as 0, 100.
            ASSERT_EQ(inctl(FrontpanelRequestCode::knobParameters, kNoFrontpanelAnswer,
                            {0, knob, static_cast<std::uint8_t>(c.threshold >> 8), static_cast<std::uint8_t>(c.threshold),
                             static_cast<std::uint8_t>(c.gain >> 8), static_cast<std::uint8_t>(c.gain)}),
                      kDone);
            controller().turnKnob(c.knob, c.step);
            ose::delay(5);
            KnobReading reading{knob, 0};
            // The read also clears the counter, so the next case on the same knob starts from 0.
            ASSERT_EQ(frontpanel_inputDriver(0, argumentOf(&reading)), kHandedBack);
            EXPECT_EQ(reading.steps, c.accelerated);
        }
    });
}

TEST_F(FrontpanelLinkTest, ControllerEventsGoToTheEventQueueAndInputBeforeTheConfigurationIsDropped) {
    runFramework([&] {
        startFrontpanelDriver(port);
        // Pressed before the first tick, and so before the controller is configured. The key must
        // leave nothing in the key queue, even after the configuration has gone out.
        controller().pressKey(5);
        frontpanelTicks(2);
        EXPECT_EQ(waiting(3), 0u);
        controller().sendEvent(0xE3);
        ose::delay(5);
        // Events travel through queue 4, apart from keys in queue 3 and answers in queue 5.
        const auto call = takeCall(4);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(call->callIdentifier, kExtensionEvent);
        EXPECT_EQ(call->instance, 0);
        EXPECT_EQ(call->argument<FrontpanelEventCall>().value, 0xE3);
    });
}

TEST_F(FrontpanelLinkTest, ARequestIsFramedAndItsAnswerArrivesAsACallInQueue5) {
    runFramework([&] {
        startConfigured();
        controller().setAnswer(0x22, {1, 2, 3});
        const std::size_t before = controller().bytesHeard().size();
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        ose::delay(30);
        // A request without payload is two bytes on the line: its code and the length 0.
        EXPECT_EQ(heardSince(before), (Bytes{0x22, 0x00}));
        const auto call = takeCall(5);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(call->callIdentifier, (CallIdentifier{129, 46}));
        EXPECT_EQ(call->instance, 0);
        const FrontpanelAnswerCall result = answer(*call);
        EXPECT_EQ(result.header.status, 1);
        EXPECT_EQ(result.header.answerWord, 7);
        EXPECT_EQ(result.header.resultKind, kAnswerCarried);
        EXPECT_NE(result.header.answerBytes, kNoAnswerData);
        EXPECT_EQ(Bytes(result.bytes.begin(), result.bytes.begin() + 3), (Bytes{1, 2, 3}));
        // The call's length covers the header and the three bytes received, not the whole array of
        // the answer record. A receiver can rely on it to know how much came.
        EXPECT_EQ(call->length, kCallArgumentOffset + sizeof(FrontpanelAnswerHeader) + 3);
    });
}

// A key the controller starts at the moment the host starts a request ends
// one byte time before the request; the answer's first byte follows it
// after one byte time of idle line, too short to close the receive buffer,
// so no byte is lost: the answer arrives whole and no answer byte passes
// for a key.
TEST_F(FrontpanelLinkTest, AKeyStartedWithARequestCostsTheAnswerNoByte) {
    runFramework([&] {
        startConfigured();
        controller().setAnswer(0x26, {0x42});
        // No delay stands between the key and the request, so both directions of the line start
        // together. A delay here would take away the overlap the test is about.
        controller().pressKey(5);
        EXPECT_EQ(inctl(0x26, kExtensionAnswer), kAnswerFollows);
        ose::delay(30);
        controller().pressKey(6);
        ose::delay(30);
        EXPECT_EQ(port.channel.overruns(), 0);
        EXPECT_EQ(frontpanel_test(0, kNoArgument), kDone);
        const auto call = takeCall(5);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(answer(*call).header.status, 1);
        EXPECT_EQ(answer(*call).bytes[0], 0x42);
        // Exactly the two keys: had the answer byte 0x42 been taken for input, a third value would
        // stand here.
        EXPECT_EQ(keysTaken(), (std::vector<std::uint16_t>{0x050, 0x060}));
    });
}

// The firmware is held up (here in a locked region) from before the receive
// buffer closes for idle line until after the next byte is in: the byte
// waits for the channel's interrupt, whose handler gives the buffer back, and
// is not lost.
TEST_F(FrontpanelLinkTest, AByteThatComesWhileTheFirmwareIsHeldUpIsNotLost) {
    runFramework([&] {
        startConfigured();
        controller().pressKey(5);
        ose::delay(2);
        {
            // Held to the end of the inner block. Until then the channel's interrupt handler
            // cannot run, so whatever arrives has to wait in the hardware.
            InterruptLockHold hold;
            ose::host::spend_us(1500);
            controller().pressKey(6);
            // A byte takes about 1042 us, so 1500 us is enough for key 6 to arrive completely
            // while the lock is still held.
            ose::host::spend_us(1500);
        }
        ose::delay(10);
        EXPECT_EQ(port.channel.overruns(), 0);
        EXPECT_EQ(keysTaken(), (std::vector<std::uint16_t>{0x050, 0x060}));
    });
}

TEST_F(FrontpanelLinkTest, ARefusedAnswerIsReportedWithStatus2AndTheLineIsResynchronised) {
    runFramework([&] {
        startConfigured();
        // One answer is refused. The exchange then ends with status 2 and no data, which sets it
        // apart from status 0, where no answer came at all.
        controller().refuseAnswers(1);
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        ose::delay(60);
        const auto call = takeCall(5);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(answer(*call).header.status, 2);
        EXPECT_EQ(answer(*call).header.resultKind, kNoAnswerCarried);
        EXPECT_EQ(answer(*call).header.answerBytes, kNoAnswerData);
        // The first synchronisation belongs to the start-up, so a count of 2 means one
        // resynchronisation.
        EXPECT_EQ(controller().syncAnswerCount(), 2);
        // The last accepted frame is the configuration, so the refused request was not sent again
        // after the line recovered.
        EXPECT_EQ(controller().acceptedFrames().back().code, 0x80);
    });
}

TEST_F(FrontpanelLinkTest, ARefusedFrameIsAnsweredWhenTheAnswerTimeOutEndsTheExchange) {
    runFramework([&] {
        startConfigured();
        controller().refuseFrames(1);
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        // The time-out falls between the ninth and the eleventh tick: after nine ticks there is no
        // answer call yet, after two more both the lost-link event and the failed answer are
        // waiting.
        frontpanelTicks(9);
        EXPECT_EQ(waiting(5), 0u);
        frontpanelTicks(2);
        const auto lost = takeCall(4);
        ASSERT_TRUE(lost.has_value());
        EXPECT_EQ(lost->argument<FrontpanelEventCall>().value, kLinkLost);
        const auto call = takeCall(5);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(answer(*call).header.status, 0);
        EXPECT_EQ(answer(*call).header.resultKind, kNoAnswerCarried);
        // The controller still speaks, so the driver's next attempt to synchronise, within these
        // ticks, succeeds.
        frontpanelTicks(21);
        EXPECT_EQ(controller().syncAnswerCount(), 2);
    });
}

TEST_F(FrontpanelLinkTest, ASilentControllerIsReportedLostAndTheLinkResynchronisesWhenItSpeaksAgain) {
    runFramework([&] {
        startConfigured();
        controller().setSilent(true);
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        // Queued behind the request that gets no answer. It returns kDone at once, but the check
        // on the line below shows that it does not go out while the link is lost.
        EXPECT_EQ(inctl(0xA2), kDone);
        frontpanelTicks(11);
        ASSERT_TRUE(takeCall(4).has_value());
        const auto call = takeCall(5);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(answer(*call).header.status, 0);
        EXPECT_EQ(answer(*call).header.resultKind, kNoAnswerCarried);
        const std::size_t before = controller().bytesHeard().size();
        frontpanelTicks(21);
        // While the controller is silent the driver goes on trying: these 21 ticks carry one run
        // of sync bytes and nothing else, as the configuration waits for the sync answer.
        EXPECT_EQ(heardSince(before), syncBytes());
        controller().setSilent(false);
        frontpanelTicks(32);
        EXPECT_EQ(controller().syncAnswerCount(), 2);
        EXPECT_EQ(controller().acceptedFrames().back().code, 0x80);
        controller().setAnswer(0x22, {9, 9, 9});
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        ose::delay(30);
        // Empties queue 5 and judges the last call alone, since the answer to the newest request
        // comes last.
        std::optional<TakenCall> answered;
        while (auto next = takeCall(5)) answered = next;
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(answer(*answered).header.status, 1);
    });
}

TEST_F(FrontpanelLinkTest, StopSendingPausesAFrameAndClearToSendLetsItFinish) {
    runFramework([&] {
        startConfigured();
        // The fourth byte tells how many bytes follow it, so the payload is 4 + 20 = 24 bytes and
        // the frame 26.
        Bytes payload{0, 0, 0, 20};
        for (std::uint8_t i = 0; i < 20; ++i) payload.push_back(i);
        const std::size_t before = controller().bytesHeard().size();
        EXPECT_EQ(inctl(129, kNoFrontpanelAnswer, payload), kDone);
        // The whole frame needs about 27 ms, so after 8 ms the stop arrives in the middle of it.
        ose::delay(8);
        controller().stopHost();
        ose::delay(200);
        const std::size_t paused = heardSince(before).size();
        EXPECT_LT(paused, 2 + payload.size());
        // The second wait would be long enough for the rest of the frame. An unchanged count shows
        // that the sender is really halted and not just slow.
        ose::delay(200);
        EXPECT_EQ(heardSince(before).size(), paused);
        controller().resumeHost();
        ose::delay(60);
        ASSERT_EQ(controller().acceptedFrames().back().code, 129);
        // The payload arrives complete and in order, so the frame went on from where it stopped
        // instead of starting again.
        EXPECT_EQ(controller().acceptedFrames().back().payload, payload);
        EXPECT_EQ(frontpanel_test(0, kNoArgument), kDone);
    });
}

TEST_F(FrontpanelLinkTest, AFrameOrAResynchronisationWaitingForClearToSendGoesOutWhenItComes) {
    runFramework([&] {
        startConfigured();
        controller().stopHost();
        ose::delay(5);
        const std::size_t before = controller().bytesHeard().size();
        // The request is accepted although the line is stopped; it waits in the driver until the
        // controller allows sending again.
        EXPECT_EQ(inctl(0xA2), kDone);
        ose::delay(100);
        EXPECT_TRUE(heardSince(before).empty());
        controller().resumeHost();
        ose::delay(10);
        EXPECT_EQ(heardSince(before), (Bytes{0xA2, 0x00}));

        controller().stopHost();
        ose::delay(5);
        // Starts a resynchronisation while the line is stopped. Even the sync bytes must wait, so
        // the count stays at the two bytes of the beep.
        EXPECT_EQ(frontpanel_inemptyDriver(0, kNoArgument), kDone);
        ose::delay(100);
        EXPECT_EQ(heardSince(before).size(), 2u);
        controller().resumeHost();
        // Twenty sync bytes and ten of configuration take about 31 ms, well within this delay.
        ose::delay(60);
        EXPECT_EQ(heardSince(before), concat({{0xA2, 0x00}, syncBytes(), kConfiguration}));
        EXPECT_EQ(frontpanel_test(0, kNoArgument), kDone);
    });
}

TEST_F(FrontpanelLinkTest, RequestsTheLinkCannotCarryAreRefusedAndQueueNothing) {
    struct Case {
        const char* what;
        FrontpanelRequest request;
        Result result;
    };
    // A frame carries at most 255 payload bytes. A fourth byte of 252 would make 4 + 252 = 256 and
    // is refused, while 251 just fits. Code 37 is the poll 0x25, which needs no answer target,
    // unlike 0x22.
    const std::vector<Case> cases{
        {"code outside the table", frontpanelRequest(3), Code::badMessage},
        {"code above 257", frontpanelRequest(300, kExtensionAnswer), Code::badMessage},
        {"payload beyond the transfer buffer", frontpanelRequest(129, kNoFrontpanelAnswer, {0, 0, 0, 252}),
         Code::badMessage},
        {"answer beyond an answer call", frontpanelRequest(1, kExtensionAnswer, {0, 0, 0, 249}), Code::badMessage},
        {"request without answer target", frontpanelRequest(0x22), Code::noAnswerTarget},
        {"poll without answer target", frontpanelRequest(37), kDone},
    };
    runFramework([&] {
        startConfigured();
        // With the line stopped nothing leaves the request queue, so the number of requests it
        // holds depends on this test alone.
        controller().stopHost();
        ose::delay(5);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(inctl(c.request), c.result);
        }
        const FrontpanelRequest longest = frontpanelRequest(129, kNoFrontpanelAnswer, {0, 0, 0, 251});
        EXPECT_EQ(inctl(longest), kDone);
        EXPECT_EQ(inctl(longest), kDone);
        EXPECT_EQ(inctl(longest), kDone);
        // The accepted poll and three of the longest requests are already waiting; the fourth long
        // one finds no room and, unlike a beep, is reported.
        EXPECT_EQ(inctl(longest), Code::requestQueueFull);
        EXPECT_EQ(reports(Code::requestQueueFull, "Frontpanel - InctlDriver"), 1);
        controller().resumeHost();
        // Three frames of 257 bytes need about 800 ms at this speed.
        ose::delay(2000);
        const auto& frames = controller().acceptedFrames();
        // The configuration from the start-up, the poll, and three long requests. The refused ones
        // left no frame behind.
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(frames[1].code, 37);
        EXPECT_EQ(frames[4].payload.size(), 255u);
    });
}

// Beeps come as fast as the keys that raise them: those that find the
// request queue full are dropped, with no failure and no report, and the
// requests queued before them go out.
TEST_F(FrontpanelLinkTest, ABeepThatFindsTheRequestQueueFullIsDropped) {
    runFramework([&] {
        startConfigured();
        controller().stopHost();
        ose::delay(5);
        const FrontpanelRequest longest = frontpanelRequest(129, kNoFrontpanelAnswer, {0, 0, 0, 251});
        for (int request = 0; request < 3; ++request) EXPECT_EQ(inctl(longest), kDone);
        // Each beep returns kDone whether it was queued or dropped, so the caller cannot tell the
        // two apart.
        for (int beep = 0; beep < 8; ++beep) EXPECT_EQ(inctl(frontpanelRequest(FrontpanelRequestCode::beep)), kDone);
        EXPECT_EQ(reports(Code::requestQueueFull, "Frontpanel - InctlDriver"), 0);
        controller().resumeHost();
        ose::delay(2000);
        const auto& frames = controller().acceptedFrames();
        // Counts the long requests alone, as the number of beeps that found room is left open. All
        // three must have survived the crowding.
        EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](const auto& frame) { return frame.code == 129; }), 3);
    });
}

TEST_F(FrontpanelLinkTest, MalformedAnswersFailTheExchangeWithoutOverrunningAnyBuffer) {
    runFramework([&] {
        startConfigured();
        // The answer to 0x22 is three bytes long. With seven, the fault shows where the end mark
        // should stand; with two, as in the second half, it already shows at the length. Hence the
        // two different statuses.
        controller().setAnswer(0x22, {1, 2, 3, 4, 5, 6, 7}, 3);
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        ose::delay(60);
        auto call = takeCall(5);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(answer(*call).header.status, Code::unexpectedAwaitingEndMark);
        EXPECT_EQ(answer(*call).header.resultKind, kNoAnswerCarried);
        // Each malformed answer costs one resynchronisation, which takes the count from 1 to 2
        // here and to 3 at the end.
        EXPECT_EQ(controller().syncAnswerCount(), 2);

        controller().setAnswer(0x22, {1, 2});
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        ose::delay(60);
        // The driver's own test names the fault, a wrong length, while the status in the answer
        // call names the state in which the exchange broke off.
        EXPECT_EQ(frontpanel_test(0, kNoArgument), Code::wrongAnswerLength);
        call = takeCall(5);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(answer(*call).header.status, Code::unexpectedAwaitingLength);
        EXPECT_EQ(answer(*call).header.resultKind, kNoAnswerCarried);
        EXPECT_EQ(controller().syncAnswerCount(), 3);
    });
}

TEST_F(FrontpanelLinkTest, AnAnswerOfNoBytesEndsAtItsEndMark) {
    runFramework([&] {
        startConfigured();
        // The payload asks for zero bytes. Such an answer still counts as carried, with status 1,
        // although there is no data; resultKind and answerBytes must be looked at separately.
        EXPECT_EQ(inctl(17, kExtensionAnswer, {0, 0}), kAnswerFollows);
        ose::delay(30);
        const auto call = takeCall(5);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(answer(*call).header.status, 1);
        EXPECT_EQ(answer(*call).header.resultKind, kAnswerCarried);
        EXPECT_EQ(answer(*call).header.answerBytes, kNoAnswerData);
        EXPECT_EQ(frontpanel_test(0, kNoArgument), kDone);
    });
}

TEST_F(FrontpanelLinkTest, AFullAnswerQueueDelaysTheAnswerUntilTheNextTick) {
    runFramework([&] {
        startConfigured();
        // Fills queue 5 until it refuses an entry, so the answer finds no room when it arrives.
        // The driver has to keep it, and the count stays at the number of fillers.
        kernel::QueueEntry filler = 0;
        int fillers = 0;
        while (queue_post(5, argumentOf(&filler)) == kDone) ++fillers;
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        ose::delay(30);
        EXPECT_EQ(waiting(5), static_cast<std::size_t>(fillers));
        // The fillers are plain zeros and not message blocks, so they are taken out with
        // queue_accept; takeCall would try to read and free them as calls.
        while (queue_accept(5, argumentOf(&filler)) == kHandedBack) {
        }
        frontpanelTicks(1);
        const auto call = takeCall(5);
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(answer(*call).header.status, 1);
        EXPECT_EQ(frontpanel_test(0, kNoArgument), kDone);
    });
}

TEST_F(FrontpanelLinkTest, APollAnsweredWith0xFFResynchronisesTheLine) {
    runFramework([&] {
        startConfigured();
        // 37 is the poll code 0x25. The 21 ticks bring one poll, and its answer 0xFF makes the
        // driver synchronise and configure the line anew.
        controller().setAnswer(37, {0xFF});
        frontpanelTicks(21);
        EXPECT_EQ(controller().syncAnswerCount(), 2);
        EXPECT_EQ(controller().acceptedFrames().back().code, 0x80);
    });
}

TEST_F(FrontpanelLinkTest, WithoutTheControllerRequestsAreAnsweredLocally) {
    // Stands outside the framework process, so the record outlives the driver's use of the pointer
    // during the run.
    FrontpanelEmulation emulation{1, {}};
    for (std::uint8_t i = 0; i < 16; ++i) emulation.answer[i] = static_cast<std::uint8_t>(0x40 + i);
    runFramework([&] {
        startFrontpanelDriver(port, &emulation);
        // The last payload byte asks for four bytes, which are the first four of the emulation's
        // table: 0x40 to 0x43. The 0x22 request gets three zeros instead.
        EXPECT_EQ(inctl(257, kExtensionAnswer, {0, 0, 4}), kAnswerFollows);
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        ose::delay(10);
        const auto emulated = takeCall(5);
        ASSERT_TRUE(emulated.has_value());
        const FrontpanelAnswerCall fromEmulation = answer(*emulated);
        // Status 0 comes with data here, whereas after a time-out it comes without. resultKind is
        // what tells whether an answer was carried.
        EXPECT_EQ(fromEmulation.header.status, 0);
        EXPECT_EQ(fromEmulation.header.resultKind, kAnswerCarried);
        EXPECT_EQ(Bytes(fromEmulation.bytes.begin(), fromEmulation.bytes.begin() + 4), (Bytes{0x40, 0x41, 0x42, 0x43}));
        const auto zeros = takeCall(5);
        ASSERT_TRUE(zeros.has_value());
        const FrontpanelAnswerCall zeroAnswer = answer(*zeros);
        EXPECT_EQ(Bytes(zeroAnswer.bytes.begin(), zeroAnswer.bytes.begin() + 3), (Bytes{0, 0, 0}));
    });
    // With emulation on, the line stays unused from the start: not even sync bytes go out.
    EXPECT_TRUE(controller().bytesHeard().empty());
}

// Emulation switched on and off again while the driver is installed
// removes and installs it twice; the line is synchronised and configured
// again, and keys and requests travel as before.
TEST_F(FrontpanelLinkTest, EmulationSwitchedOnAndOffAgainLeavesTheLinkWorking) {
    runFramework([&] {
        startConfigured();
        const std::size_t before = controller().bytesHeard().size();
        FrontpanelEmulation emulation{1, {}};
        ASSERT_EQ(frontpanel_emulate(0, argumentOf(&emulation)), kDone);
        emulation.emulate = 0;
        ASSERT_EQ(frontpanel_emulate(0, argumentOf(&emulation)), kDone);
        frontpanelTicks(2);
        EXPECT_EQ(controller().syncAnswerCount(), 2);
        // The driver is removed twice, but one extra 0xFF precedes the twenty sync bytes, so just
        // one of the removals put its byte on the line.
        EXPECT_EQ(heardSince(before), concat({{0xFF}, syncBytes(), kConfiguration})) << "the Remove's byte first";
        controller().pressKey(1);
        ose::delay(5);
        const auto key = takeCall(3);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->argument<FrontpanelInputCall>().value, 0x010);
        EXPECT_EQ(inctl(0x22, kExtensionAnswer), kAnswerFollows);
        frontpanelTicks(1);
        const auto answered = takeCall(5);
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(answer(*answered).header.status, 1);
        EXPECT_EQ(frontpanel_test(0, kNoArgument), kDone);
    });
}

TEST_F(FrontpanelLinkTest, DriverSlotsRefuseWrongCalls) {
    runFramework([&] {
        startConfigured();
        FrontpanelRequest beep = frontpanelRequest(0xA2);
        // The knobs are numbered 0 and 1, so 2 is the first number out of range.
        KnobReading knob{2, 0};
        // A tick is for the whole module and takes no argument, while Inctl needs a single
        // instance. Each wrong form has its own code.
        EXPECT_EQ(frontpanel_tickDriver(0, kNoArgument), Code::tickInstance);
        EXPECT_EQ(frontpanel_tickDriver(kWholeModule, 5), Code::tickArgument);
        EXPECT_EQ(frontpanel_inctlDriver(kWholeModule, argumentOf(&beep)), Code::inctlWholeModule);
        EXPECT_EQ(frontpanel_inputDriver(0, argumentOf(&knob)), Code::badKnobReading);
        // A bad reading is answered with its code but not stored, unlike the unused table slot
        // below, which is reported.
        EXPECT_EQ(reports(Code::badKnobReading, "Frontpanel - InputDriver"), 0);
        EXPECT_EQ(frontpanel_installDriver(0, kNoArgument), Code::alreadyInstalled);
        EXPECT_EQ(frontpanelDriverTable[5](0, kNoArgument), Code::noOperation);
        EXPECT_EQ(reports(Code::noOperation, "Frontpanel - Error"), 1);
        const std::size_t before = controller().bytesHeard().size();
        EXPECT_EQ(frontpanel_removeDriver(0, kNoArgument), kDone);
        ose::delay(5);
        EXPECT_EQ(heardSince(before), Bytes{0xFF});
        EXPECT_EQ(inctl(0xA2), Code::inctlNotInstalled);
        EXPECT_EQ(frontpanel_removeDriver(0, kNoArgument), Code::removeNotInstalled);
        // Removing instance 0 a second time fails, but removing the whole module succeeds even
        // with nothing installed.
        EXPECT_EQ(frontpanel_removeDriver(kWholeModule, kNoArgument), kDone);
    });
}

}  // namespace
}  // namespace kernel::testing
