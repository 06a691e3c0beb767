// The serial channel over the console driver on SMC1, with the front-panel controller at
// the far end of the line.

#include <vector>

#include "kernel/drivers/serial_channel.h"
#include "links/channel/smc_uart_driver.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/board/processor/standalone_processor.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace kernel::testing {
namespace serial_channel_test {

namespace Code = SerialChannelCode;
namespace Operation = SerialOperation;

// Carries events from the channel's callback to the test bodies. It outlives a single test, so the
// fixture's constructor empties it; otherwise the size checks would count events of an earlier
// test.
std::vector<SerialEvent> channelEvents;

// Called by the channel for each event it reports. The 7 is the instance given in kOpenBlock, so
// the check shows that the channel calls back with what it was opened with. The record is copied
// into the list, so the tests don't depend on how long the argument stays valid.
Result recordEvent(Instance instance, Argument argument) {
    EXPECT_EQ(instance, 7);
    channelEvents.push_back(recordAt<const SerialEvent>(argument));
    return kDone;
}

// The client picks these three numbers: they go in through kOpenBlock and come back as the `kind`
// of an event. They differ from one another so that a test can tell a received byte from a
// finished transmission.
constexpr std::uint32_t kError = 0;
constexpr std::uint32_t kReceived = 3;
constexpr std::uint32_t kTransmitted = 6;
constexpr SerialChannelOpen kOpenBlock{recordEvent, 7, kError, kReceived, kTransmitted};

// Calls go through the driver's client operation table, as a client's would, with `operation` as a
// plain number. That lets a test also try numbers such as 7 or 21 that the table does not serve.
Result channel(std::size_t operation, Argument argument = kNoArgument, Instance number = 0) {
    return callChannel(smcuartChannelTable.clientOperations, operation, number, argument);
}

Result open() { return channel(Operation::open, argumentOf(&kOpenBlock)); }

class SerialChannelTest : public ose::testing::KernelTest {
protected:
    SerialChannelTest() { channelEvents.clear(); }

    // The registry is settled before the client process starts. The process then initialises the
    // whole module, runs `body` and asks for the exit that ends run(). A failed ASSERT inside
    // `body` leaves only `body`, so the exit is still requested. Capturing by reference works
    // because run() is called before this method returns.
    void runClient(bool withDevice, const std::function<void()>& body) {
        if (withDevice) {
            links::channel::SmcUartInstall();
        } else {
            // The fixture never takes the driver out after a test, so the case without a device
            // removes the name itself instead of relying on test order.
            ose::host::bios_uninstall(links::channel::kSmcUartRegistrationName);
        }
        spawn("client", 4, [&] {
            ASSERT_EQ(channel(Operation::init, kNoArgument, kWholeModule), kDone);
            body();
            ose::host::request_exit(0);
        });
        run();
    }

    board::FrontPanelPort port{board::standaloneProcessor().smc1};
};

TEST_F(SerialChannelTest, OpensTheDeviceAt9600Baud8N1AndHandsOnEachReceivedByte) {
    runClient(true, [&] {
        ASSERT_EQ(open(), kDone);
        EXPECT_EQ(port.channel.settings(), board::k9600Baud8N1);
        port.controller.pressKey(5);
        port.controller.sendEvent(0xE1);
        // A byte in 8N1 takes ten bit times, about 1.04 ms at 9600 baud, so 5 ms is ample for both
        // bytes.
        ose::delay(5);
        ASSERT_EQ(channelEvents.size(), 2u);
        EXPECT_EQ(channelEvents[0].kind, kReceived);
        EXPECT_EQ(channelEvents[0].byte, 5);
        EXPECT_EQ(channelEvents[1].byte, 0xE1);
        // setAttributes answers kDone but changes nothing: after a request for 4800 baud, both
        // getAttributes and the line itself still show 9600 baud 8N1.
        SerialAttributes other{4800, 7, 2, 2, 0};
        EXPECT_EQ(channel(Operation::setAttributes, argumentOf(&other)), kDone);
        SerialAttributes current{};
        EXPECT_EQ(channel(Operation::getAttributes, argumentOf(&current)), kDone);
        EXPECT_EQ(current.baudRate, 9600u);
        EXPECT_EQ(current.dataBits, 8);
        EXPECT_EQ(current.parity, 0u);
        EXPECT_EQ(current.stopBits, 1);
        EXPECT_EQ(port.channel.settings(), board::k9600Baud8N1);
    });
}

TEST_F(SerialChannelTest, AChannelOpensOnceCloseOnlySilencesIt) {
    runClient(true, [&] {
        ASSERT_EQ(open(), kDone);
        EXPECT_EQ(open(), Code::alreadyOpen);
        EXPECT_EQ(channel(Operation::close), kDone);
        // Close does not make the channel free to open again. It stops the events, so the key
        // pressed next leaves the list empty.
        EXPECT_EQ(open(), Code::alreadyOpen);
        port.controller.pressKey(5);
        ose::delay(5);
        EXPECT_TRUE(channelEvents.empty());
    });
}

TEST_F(SerialChannelTest, AWriteWaitsForItsTransmissionAndARefusedWriteGivesItsBufferBack) {
    runClient(true, [&] {
        ASSERT_EQ(open(), kDone);
        EXPECT_EQ(channel(Operation::writeByte, 0x41), kDone);
        // First the channel's own busy flag refuses, and is cleared by that;
        // then the device refuses, and each of its refusals gives the
        // transfer buffer back: there are only ten.
        EXPECT_EQ(channel(Operation::writeByte, 0x42), Code::writeBusy);
        // Twenty refusals are twice the number of buffers, so losing one per refusal would use
        // them up partway and change the answer. There is no delay in the loop, as 0x41 has to be
        // still on its way out.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(channel(Operation::writeByte, 0x43), Code::transmitterBusy);
        ose::delay(2);
        EXPECT_EQ(port.controller.bytesHeard(), std::vector<std::uint8_t>{0x41});
        ASSERT_EQ(channelEvents.size(), 1u);
        EXPECT_EQ(channelEvents[0].kind, kTransmitted);
        // Once the transmission has been reported, the channel takes a write again. The final
        // check also shows that the refused 0x42 and 0x43 never reached the line.
        EXPECT_EQ(channel(Operation::writeByte, 0x44), kDone);
        ose::delay(2);
        EXPECT_EQ(port.controller.bytesHeard(), (std::vector<std::uint8_t>{0x41, 0x44}));
    });
}

// Requesting transmit events is not enough after they were disabled; enableEvents is needed as
// well. Writes succeed throughout, and the single event at the end belongs to 0x43, so the earlier
// completions are not reported late.
TEST_F(SerialChannelTest, TransmitCompleteEventsFollowRequestAndEnable) {
    runClient(true, [&] {
        ASSERT_EQ(open(), kDone);
        EXPECT_EQ(channel(Operation::disableTransmitEvents), kDone);
        EXPECT_EQ(channel(Operation::writeByte, 0x41), kDone);
        ose::delay(2);
        EXPECT_TRUE(channelEvents.empty());
        EXPECT_EQ(channel(Operation::requestTransmitEvents), kDone);
        EXPECT_EQ(channel(Operation::writeByte, 0x42), kDone);
        ose::delay(2);
        EXPECT_TRUE(channelEvents.empty());
        EXPECT_EQ(channel(Operation::enableEvents), kDone);
        EXPECT_EQ(channel(Operation::writeByte, 0x43), kDone);
        ose::delay(2);
        ASSERT_EQ(channelEvents.size(), 1u);
        EXPECT_EQ(channelEvents[0].kind, kTransmitted);
    });
}

TEST_F(SerialChannelTest, BytesReceivedWithReceiveEventsOffAreDroppedAndTheirBuffersFreed) {
    runClient(true, [&] {
        ASSERT_EQ(open(), kDone);
        EXPECT_EQ(channel(Operation::disableReceiveEvents), kDone);
        for (std::uint8_t key = 0; key < 15; ++key) port.controller.pressKey(key);
        // Fifteen bytes need about 15.6 ms at 9600 baud, so all of them have come in before events
        // are enabled again. Key 33 arriving as the only event shows that the dropped bytes
        // neither blocked reception nor were kept for later.
        ose::delay(20);
        EXPECT_TRUE(channelEvents.empty());
        EXPECT_EQ(channel(Operation::enableEvents), kDone);
        port.controller.pressKey(33);
        ose::delay(5);
        ASSERT_EQ(channelEvents.size(), 1u);
        EXPECT_EQ(channelEvents[0].byte, 33);
    });
}

TEST_F(SerialChannelTest, OperationsCheckTheChannelAndTheTableRefusesWhatItDoesNotServe) {
    runClient(true, [&] {
        EXPECT_EQ(channel(Operation::enableEvents), Code::notOpen);
        // Each refused open leaves the channel closed, which is why the valid open after these
        // three still succeeds.
        EXPECT_EQ(channel(Operation::open, argumentOf(&kOpenBlock), kWholeModule), Code::wholeModuleChannel);
        EXPECT_EQ(channel(Operation::open, argumentOf(&kOpenBlock), 1), Code::badChannel);
        EXPECT_EQ(channel(Operation::open, kNoArgument), Code::noParameterBlock);
        ASSERT_EQ(open(), kDone);
        EXPECT_EQ(channel(7), Code::notSupported);
        EXPECT_EQ(channel(21), Code::notSupported);
        EXPECT_EQ(channel(13), kDone);
        // The operation sets bits in the caller's byte and keeps those already there: 0x80 with
        // 0x03 added gives 0x83.
        std::uint8_t lines = 0x80;
        EXPECT_EQ(channel(Operation::getLineState, argumentOf(&lines)), kDone);
        EXPECT_EQ(lines, 0x83);
        // Starts at a value other than 0, so that reading 0 proves the operation wrote it.
        std::uint16_t waiting = 9;
        EXPECT_EQ(channel(Operation::getReceiveCount, argumentOf(&waiting)), kDone);
        EXPECT_EQ(waiting, 0);
    });
}

// A missing device does not stop the module's init, which runClient requires to succeed; it shows
// only when the channel is opened.
TEST_F(SerialChannelTest, OpenWithoutTheDeviceInTheRegistryFails) {
    runClient(false, [&] { EXPECT_EQ(open(), Code::noDevice); });
}

}  // namespace serial_channel_test
}  // namespace kernel::testing
