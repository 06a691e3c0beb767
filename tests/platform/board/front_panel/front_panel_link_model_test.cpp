// The SMC UART model and the front-panel controller model, joined by their
// serial line and driven by a small device client in a process.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/board/front_panel/front_panel_controller.h"
#include "platform/board/front_panel/front_panel_link.h"
#include "platform/board/front_panel/smc_uart.h"
#include "platform/ose/bios_device_protocol.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace board {
namespace {

using ose::BiosWord;
namespace Request = ose::bios::Request;
namespace Result = ose::bios::DriverResult;
using Bytes = std::vector<std::uint8_t>;

// 10 / 9600 s is 1041.67 us, rounded up to whole microseconds.
constexpr std::uint64_t kByteTimeUs = 1042;  // 10 bits at 9600 baud

// Opens the device the way a client does and records what it reports.
class UartClient {
public:
    struct Arrival {
        std::uint64_t atUs;
        std::uint8_t byte;
    };

    // The order matters: the identity is checked first, open then fills in descriptor_, the
    // interrupt process is created from that descriptor, and only then is the unit started. A
    // failed open returns before the descriptor is read.
    BiosWord open() {
        handle_ = ose::biosOpen(SmcUart::kRegistrationName);
        if (ose::biosInvoke(handle_, Request::identify) != ose::bios::kDriverIdentity) return ose::bios_unknown_request;
        // The client's own address goes along as the context that the callbacks get back, so the
        // client must stay in place while the device is open.
        const BiosWord opened =
            ose::biosInvoke(handle_, Request::open,
                            {SmcUart::kUnit, ose::bios::kContinuousMode, reinterpret_cast<BiosWord>(this),
                             reinterpret_cast<BiosWord>(&kCallbacks), reinterpret_cast<BiosWord>(&descriptor_)});
        if (opened != Result::done) return opened;
        const auto& process = descriptor_.processes[0];
        ose::start(ose::create_process(ose::ProcessType::interrupt, SmcUart::kRegistrationName, process.entry,
                                       process.stackSize, static_cast<ose::OSPRIORITY>(process.priority)));
        return ose::biosInvoke(handle_, Request::start, {SmcUart::kUnit});
    }

    // Takes the list by value so that it can append the end marker; callers pass only the
    // attributes they want to set.
    BiosWord configure(std::vector<ose::bios::AttributeEntry> list) {
        list.push_back({ose::bios::kEndOfList, 0});
        return ose::biosInvoke(handle_, Request::setConfiguration,
                               {SmcUart::kUnit, reinterpret_cast<BiosWord>(list.data())});
    }

    // Returns when the driver has accepted the write, not when the bytes are out; transmitDone
    // reports that later. Data and length therefore live in members, which outlast this call.
    // Callers must stay within the 300 bytes of sendBuffer_.
    BiosWord write(const Bytes& bytes) {
        std::copy(bytes.begin(), bytes.end(), sendBuffer_.begin());
        length_ = static_cast<std::uint32_t>(bytes.size());
        return ose::biosInvoke(handle_, Request::write,
                               {SmcUart::kUnit, reinterpret_cast<BiosWord>(sendBuffer_.data()),
                                reinterpret_cast<BiosWord>(&length_)});
    }

    BiosWord invoke(BiosWord request) { return ose::biosInvoke(handle_, request, {SmcUart::kUnit}); }

    Bytes receivedBytes() const {
        Bytes bytes;
        for (const Arrival& arrival : received) bytes.push_back(arrival.byte);
        return bytes;
    }

    const ose::bios::InterruptProcessDescriptor& descriptor() const { return descriptor_; }

    std::vector<Arrival> received;
    std::vector<std::uint64_t> transmissionsDoneAtUs;
    std::vector<BiosWord> events;
    bool refuseBuffers = false;

private:
    static UartClient& of(BiosWord context) { return *reinterpret_cast<UartClient*>(context); }

    // Hands out the same buffer each time, or null to play a client that has run out. One buffer
    // is enough because receiveDone copies the bytes out before it returns, and for the same
    // reason release has nothing to do.
    static std::uint8_t* allocate(BiosWord context, BiosWord) {
        UartClient& client = of(context);
        return client.refuseBuffers ? nullptr : client.receiveBuffer_.data();
    }
    static void release(BiosWord, std::uint8_t*) {}
    static void event(BiosWord context, BiosWord code) { of(context).events.push_back(code); }
    static void receiveDone(BiosWord context, std::uint8_t* buffer, BiosWord length, BiosWord) {
        // Bytes of one block share a time stamp. With the read length of one that runClient sets,
        // each byte gets its own arrival time.
        for (BiosWord i = 0; i < length; ++i) of(context).received.push_back({ose::host::now_us(), buffer[i]});
    }
    static void transmitDone(BiosWord context, std::uint8_t*, BiosWord, BiosWord) {
        of(context).transmissionsDoneAtUs.push_back(ose::host::now_us());
    }
    // The entries are positional and must keep the order of the members of DriverCallbacks.
    static constexpr ose::bios::DriverCallbacks kCallbacks{allocate, release, event, receiveDone, transmitDone};

    ose::BiosHandle handle_ = nullptr;
    ose::bios::InterruptProcessDescriptor descriptor_{};
    std::array<std::uint8_t, 64> receiveBuffer_{};
    std::array<std::uint8_t, 300> sendBuffer_{};
    std::uint32_t length_ = 0;
};

class FrontPanelLinkModelTest : public ose::testing::KernelTest {
protected:
    // The model must be registered before a client can open it by name. The serial line is joined
    // in both directions, one connect for each.
    FrontPanelLinkModelTest() {
        uart.install();
        uart.connect(controller);
        controller.connect(uart);
    }

    // Runs `script` in a client process that has opened the device with a
    // read length of one byte, as the framework's serial channel does.
    void runClient(const std::function<void()>& script) {
        // A failed ASSERT leaves only this process body. request_exit is what ends run(), so
        // checks placed after runClient see the final state of both models.
        spawn("client", 5, [&] {
            ASSERT_EQ(client.open(), Result::done);
            ASSERT_EQ(client.configure({{ose::bios::UartTag::maximumReadLength, 1}}), Result::done);
            script();
            ose::host::request_exit(0);
        });
        run();
    }

    // Writes the bytes one at a time, each after the previous one is done.
    void writeEach(const Bytes& bytes) {
        for (std::uint8_t byte : bytes) {
            // The count is taken before the write, so a completion cannot slip by unnoticed; the
            // loop then sleeps a tick at a time to let the other processes run.
            const std::size_t done = client.transmissionsDoneAtUs.size();
            ASSERT_EQ(client.write({byte}), Result::done);
            while (client.transmissionsDoneAtUs.size() == done) ose::delay(1);
        }
    }

    SmcUart uart;
    FrontPanelController controller;
    UartClient client;
};

TEST_F(FrontPanelLinkModelTest, OpenDescribesOneInterruptProcessAndRefusesWhatIsNotModelled) {
    runClient([&] {
        const auto& description = client.descriptor();
        EXPECT_EQ(description.count, 1u);
        EXPECT_EQ(description.processes[0].priority, 3u);
        EXPECT_EQ(description.processes[0].stackSize, 1000u);
        EXPECT_EQ(description.processes[0].vector, 100u);
        // open() has already started the unit, so a second start is refused.
        EXPECT_EQ(client.invoke(Request::start), Result::unitStarted);
        EXPECT_EQ(client.invoke(Request::read), Result::notOffered);
        EXPECT_EQ(client.invoke(0x72957218), ose::bios_unknown_request);
        EXPECT_EQ(client.write({}), Result::badLength);
        EXPECT_EQ(client.configure({{0x1100, 0}}), Result::unrecognisedTag);
        EXPECT_EQ(client.configure({{ose::bios::UartTag::parity, 'X'}}), Result::valueOutOfRange);
        // The refused tag and the refused parity value leave the line settings as they were.
        EXPECT_EQ(uart.settings(), k9600Baud8N1);
    });
}

TEST_F(FrontPanelLinkModelTest, AWriteTakesOneByteTimePerByteAndASecondWriteMeanwhileIsBusy) {
    runClient([&] {
        const std::uint64_t start = ose::host::now_us();
        ASSERT_EQ(client.write({0x25, 0x00}), Result::done);
        // The first write has only been accepted and its two bytes are still on the line.
        EXPECT_EQ(client.write({0x01}), Result::busy);
        ose::delay(10);
        ASSERT_EQ(client.transmissionsDoneAtUs.size(), 1u);
        // Two bytes take 2 x 1042 = 2084 us, well within the delay above.
        EXPECT_EQ(client.transmissionsDoneAtUs[0] - start, 2 * kByteTimeUs);
    });
    // The two bytes form one complete frame, code 0x25 with payload length 0; the byte of the busy
    // write never reached the controller.
    ASSERT_EQ(controller.acceptedFrames().size(), 1u);
    EXPECT_EQ(controller.acceptedFrames()[0].code, 0x25);
}

TEST_F(FrontPanelLinkModelTest, ASyncRunIsAnsweredOnceWhenTheLineGoesQuiet) {
    runClient([&] {
        writeEach(Bytes(20, frontpanel_link::kSync));
        // The answer comes only after the line has been quiet for a while, so the client has to
        // wait for it after the last byte.
        ose::delay(20);
    });
    EXPECT_EQ(client.receivedBytes(), Bytes{frontpanel_link::kSync});
    EXPECT_EQ(controller.syncAnswerCount(), 1);
}

TEST_F(FrontPanelLinkModelTest, FramesAreAcknowledgedAnsweredOrRefused) {
    struct Case {
        const char* what;
        Bytes frame;
        Bytes reply;
    };
    // A frame is code, payload length and payload. 0xFD accepts it and 0xFE refuses it. A
    // request's answer follows the 0xFD as length, data and a closing 0xFD, so 0x22 yields 3,
    // three zero bytes and 0xFD. For 0x11 the second payload byte, 0x02, sets the answer length.
    const std::vector<Case> cases{
        {"command", {0xA2, 0x00}, {0xFD}},
        {"message 255 after a sync byte", {0xFF, 0x00}, {0xFD}},
        {"request with a fixed answer", {0x22, 0x00}, {0xFD, 3, 0, 0, 0, 0xFD}},
        {"request whose answer length is a payload byte", {0x11, 0x02, 0x07, 0x02}, {0xFD, 2, 0, 0, 0xFD}},
        {"length that does not fit the code", {0xA2, 0x01, 0x00}, {0xFE}},
        {"code outside the table", {0x03, 0x00}, {0xFE}},
    };
    runClient([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The client collects bytes over the whole run, so each case starts from an empty
            // list.
            client.received.clear();
            writeEach(c.frame);
            // The longest reply is six bytes, about 6.3 ms on the line, so it is complete when the
            // delay ends.
            ose::delay(30);
            EXPECT_EQ(client.receivedBytes(), c.reply);
        }
    });
}

TEST_F(FrontPanelLinkModelTest, ScriptedRefusalAnswerAndSilence) {
    runClient([&] {
        // The refusal holds for one frame only, so the same frame is accepted the next time.
        controller.refuseFrames(1);
        writeEach({0x25, 0x00});
        ose::delay(10);
        controller.setAnswer(0x25, {0x42});
        writeEach({0x25, 0x00});
        ose::delay(10);
        controller.setSilent(true);
        writeEach({0x25, 0x00});
        ose::delay(10);
    });
    // 0xFE answers the first frame; 0xFD, 1, 0x42, 0xFD answer the second. The third gets nothing
    // and counts neither as refused nor as accepted.
    EXPECT_EQ(client.receivedBytes(), (Bytes{0xFE, 0xFD, 1, 0x42, 0xFD}));
    EXPECT_EQ(controller.refusedFrameCount(), 1);
    EXPECT_EQ(controller.acceptedFrames().size(), 1u);
}

TEST_F(FrontPanelLinkModelTest, KeysKnobsEventsAndFlowControlBytesArriveOneByteTimeApart) {
    runClient([&] {
        const std::uint64_t start = ose::host::now_us();
        controller.pressKey(1);
        controller.releaseKey(57);
        controller.turnKnob(1, 5);
        controller.turnKnob(1, -5);
        controller.turnKnob(2, -15);
        controller.sendEvent(0xE3);
        controller.stopHost();
        controller.resumeHost();
        ose::delay(20);
        // Stops here if bytes are missing, as the lines below index up to element 7.
        ASSERT_EQ(client.received.size(), 8u);
        EXPECT_EQ(client.received[0].atUs - start, kByteTimeUs);
        // The eight bytes are queued at the same moment and leave back to back, so the last one is
        // complete after 8 x 1042 = 8336 us.
        EXPECT_EQ(client.received[7].atUs - start, 8 * kByteTimeUs);
    });
    // A key press is the bare key number and a release adds 0x40: 57 is 0x39 and becomes 0x79.
    // Knob 1 sends 0x80 or 0xA0 plus the steps, so 5 gives 0x85 and -5 gives 0xA5; knob 2 turned
    // by -15 gives 0xD0 + 15 = 0xDF. Events go out unchanged, and 0xF6 and 0xF5 stop and resume
    // the host.
    EXPECT_EQ(client.receivedBytes(), (Bytes{0x01, 0x79, 0x85, 0xA5, 0xDF, 0xE3, 0xF6, 0xF5}));
    // Each of these would collide with another code: 16 steps do not fit knob 2's four bits, 0xF5
    // is the resume byte, and key 64 would set the release bit.
    EXPECT_THROW(controller.turnKnob(2, 16), std::invalid_argument);
    EXPECT_THROW(controller.sendEvent(0xF5), std::invalid_argument);
    EXPECT_THROW(controller.pressKey(64), std::invalid_argument);
}

TEST_F(FrontPanelLinkModelTest, OtherFramingIsAFramingErrorAtTheController) {
    runClient([&] {
        ASSERT_EQ(client.configure({{ose::bios::UartTag::speed, 4800}}), Result::done);
        writeEach({0x25, 0x00});
        ose::delay(10);
    });
    // Only the UART's speed has changed, so each of the two bytes counts as one framing error and
    // no frame comes about.
    EXPECT_EQ(controller.framingErrorCount(), 2);
    EXPECT_TRUE(controller.acceptedFrames().empty());
    EXPECT_TRUE(client.received.empty());
}

TEST_F(FrontPanelLinkModelTest, BytesThatFindNoReceiveBufferAreLostAndReported) {
    runClient([&] {
        client.refuseBuffers = true;
        controller.pressKey(2);
        controller.pressKey(3);
        ose::delay(10);
    });
    // The first byte still arrives because the driver already held a buffer from before the
    // refusal. It gets no new one for the second byte, which is lost and reported with a single
    // event.
    EXPECT_EQ(client.receivedBytes(), Bytes{0x02});
    EXPECT_EQ(client.events, std::vector<BiosWord>{ose::bios::kNoReceiveBuffer});
}

TEST(SmcUartRegistrationTest, TheEntryLeavesTheRegistryWithTheModel) {
    ose::BiosHandle handle = nullptr;
    {
        SmcUart uart;
        uart.install();
        handle = ose::biosOpen(SmcUart::kRegistrationName);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(ose::biosInvoke(handle, Request::identify), ose::bios::kDriverIdentity);
    }
    EXPECT_EQ(ose::biosOpen(SmcUart::kRegistrationName), nullptr);
    // The handle outlives the model, yet a request through it is answered as unknown, just as for
    // an entry that does not exist.
    EXPECT_EQ(ose::biosInvoke(handle, Request::identify), ose::bios_unknown_request);
    EXPECT_EQ(ose::biosOpen("NOSUCH"), nullptr);
}

}  // namespace
}  // namespace board
