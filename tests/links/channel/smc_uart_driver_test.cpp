// The console driver on SMC1 of a processor of the test's own, with the
// front-panel controller at the far end of the line: the frame's requests,
// the software termination characters in both reading modes, the transmit
// descriptor, the aborts, and the link to the controller at the line's
// speed and framing with the controller's side of the link.

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "links/channel/smc_uart_driver.h"
#include "platform/board/front_panel/front_panel_controller.h"
#include "platform/board/front_panel/front_panel_link.h"
#include "platform/board/processor/channels/smc_uart_channel.h"

#include "tests/links/channel/channel_fixture.h"

namespace links::channel::testing {
namespace smc_uart_driver_test {

namespace Request = ose::bios::Request;
namespace Tag = ose::bios::UartTag;
using Bytes = std::vector<std::uint8_t>;

// A start bit, eight data bits and a stop bit: 10 / 9600 s is 1041.7 microseconds, rounded up.
constexpr std::uint64_t kByteTimeUs = 1042;  // 10 bits at 9600 baud

// Words that are not given stay 0, and the list must not be longer than BiosArguments.
BiosWord invokeSmc(BiosWord request, std::initializer_list<BiosWord> words = {}) {
    ose::BiosArguments arguments{};
    std::copy(words.begin(), words.end(), arguments.begin());
    return SmcUartBiosEntry(request, arguments);
}

class SmcConsoleTest : public ose::testing::KernelTest {
protected:
    // The line is joined in both directions, channel to controller and controller to channel,
    // before the driver is initialised.
    SmcConsoleTest() {
        modules::AttachBoard(registers, core);
        smc.connect(&controller);
        controller.connect(smc);
        SmcUartInit();
    }
    // The controller is declared after the channel and so is destroyed first. Disconnecting it
    // here keeps the channel from holding a pointer to an object that is gone.
    ~SmcConsoleTest() override {
        smc.connect(nullptr);
        modules::DetachBoard();
    }

    const DriverFunctionTable& table() const { return *SmcUartGetDriverTable(); }
    void inKernel(const std::function<void()>& body) {
        spawn("client", 6, body);
        const auto result = run();
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::all_ended) << result.report;
    }
    // A successful open always creates a new interrupt process and replaces the handle, so a test
    // opens the unit successfully once. The descriptor is kept for tests that check its fields.
    BiosWord open(BiosWord mode = ose::bios::kContinuousMode) {
        ose::bios::InterruptProcessDescriptor described{};
        const BiosWord answer =
            table().open(1, mode, reinterpret_cast<BiosWord>(&client), &kRecordingCallbacks, &described);
        if (answer == 0) {
            descriptor = described;
            const auto& each = described.processes[0];
            interruptProcess = ose::create_process(ose::ProcessType::interrupt, "SMCUART", each.entry, each.stackSize,
                                                   static_cast<ose::OSPRIORITY>(each.priority), 0, 0, nullptr,
                                                   static_cast<ose::OSVECTOR>(each.vector));
            ose::start(interruptProcess);
        }
        return answer;
    }
    BiosWord configure(std::vector<AttributeEntry> list) {
        list.push_back({kEndOfList, 0});
        return table().setConfiguration(1, list.data());
    }
    // Takes the string by reference because the driver gets the address of its characters. The
    // string must stay alive and unchanged until its \"sent\" report.
    BiosWord write(std::string& text) {
        std::uint32_t length = static_cast<std::uint32_t>(text.size());
        return table().write(1, reinterpret_cast<std::uint8_t*>(text.data()), &length);
    }
    // Reads always go into the one 64-byte readBuffer, so the length must not be more than 64 and
    // a new read writes over the bytes of the last.
    BiosWord read(std::uint32_t length) {
        return table().read(1, readBuffer.data(), &length);
    }
    // Waits for the bytes themselves plus three byte times, which covers the two idle character
    // times that close a receive buffer. Five characters give 8 * 1042 / 1000 + 1 = 9 ms.
    void fromController(const std::string& text) {
        controller.sendBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        ose::delay(static_cast<int>((text.size() + 3) * kByteTimeUs / 1000 + 1));
    }
    // Opens the unit as the framework's serial channel does (continuous
    // reads of one byte) and starts it.
    void openAsTheConsole() {
        // A failing ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_EQ(open(), 0u);
        ASSERT_EQ(configure({{Tag::maximumReadLength, 1}}), 0u);
        ASSERT_EQ(table().start(1), 0u);
    }
    // Writes the bytes one at a time, each after the previous one is done.
    void writeEach(const Bytes& bytes) {
        for (std::uint8_t byte : bytes) {
            // Kept as an index, since reports can be added during the delay and would invalidate
            // an iterator. Counting from here leaves out the \"sent\" reports of earlier bytes.
            const std::size_t before = client.reports.size();
            std::string one(1, static_cast<char>(byte));
            ASSERT_EQ(write(one), 0u);
            while (std::none_of(client.reports.begin() + static_cast<std::ptrdiff_t>(before), client.reports.end(),
                                [](const std::string& r) { return r.rfind("sent ", 0) == 0; })) {
                ose::delay(1);
            }
        }
    }
    // Joins the bytes of the received reports in order; 9 is the length of \"received \". How the
    // bytes were split into deliveries is lost, so tests that care about it compare the reports
    // themselves.
    Bytes receivedBytes() const {
        Bytes bytes;
        for (const std::string& report : client.reports) {
            if (report.rfind("received ", 0) == 0) bytes.insert(bytes.end(), report.begin() + 9, report.end());
        }
        return bytes;
    }
    // The unit is closed while its interrupt process still exists, and the process is then removed
    // so that the run can end.
    void closeUnit() {
        table().close(1);
        if (interruptProcess != ose::no_process) ose::kill_proc(interruptProcess);
    }

    board::InternalRegisterBlock registers;
    board::CpmInterruptController cpmInterrupts{registers};
    board::SmcUartChannel smc{registers, cpmInterrupts};
    board::ProcessorCore core;
    board::FrontPanelController controller;
    ClientRecord client;
    ose::bios::InterruptProcessDescriptor descriptor{};
    ose::PROCESS interruptProcess = ose::no_process;
    std::array<std::uint8_t, 64> readBuffer{};
};

TEST_F(SmcConsoleTest, RequestsRefusalsAndTheProgrammedChannel) {
    inKernel([&] {
        EXPECT_EQ(invokeSmc(Request::identify), 0x2A86F264u);
        EXPECT_EQ(invokeSmc(0x72957218), ose::bios_unknown_request);
        EXPECT_EQ(table().open(2, ose::bios::kContinuousMode, 0, &kRecordingCallbacks, nullptr), 2u);
        EXPECT_EQ(open(0x4000), 3u);
        EXPECT_EQ(configure({{Tag::handshake, 0}}), 10u) << "no handshake tag";
        EXPECT_EQ(configure({{Tag::speed, 0}}), 11u);
        // The unit is not open yet, so the answers are the values set at initialisation: 9600 baud
        // and no parity.
        AttributeEntry asked[] = {{Tag::speed, 0}, {Tag::parity, 0}, {kEndOfList, 0}};
        EXPECT_EQ(table().getConfiguration(1, asked), 0u) << "answered before open";
        EXPECT_EQ(asked[0].value, 9600u);
        EXPECT_EQ(asked[1].value, static_cast<BiosWord>('N'));
        EXPECT_EQ(registers.peek(board::SmcUartChannel::kParameterRam + board::SmcUartChannel::kMrblr, 16), 16u);

        ASSERT_EQ(open(), 0u);
        EXPECT_EQ(open(), 4u);
        EXPECT_EQ(descriptor.count, 1u);
        EXPECT_EQ(descriptor.processes[0].priority, 3u);
        EXPECT_EQ(descriptor.processes[0].stackSize, 1000u);
        EXPECT_EQ(descriptor.processes[0].vector, 100u);
        // The character length field, from bit 11 up, holds the bits per character less one:
        // start, eight data and stop make 10, so 9 << 11 = 0x4800. 0x0020 selects UART mode, and
        // the two lowest bits, the enables, are clear.
        EXPECT_EQ(registers.peek(board::SmcUartChannel::kSmcmr, 16), 0x4820u) << "8N1, receiver and transmitter off";
        EXPECT_EQ(table().read(1, readBuffer.data(), nullptr), 9u) << "no reads in continuous mode";
        std::string text = "x";
        EXPECT_EQ(write(text), 7u);
        ASSERT_EQ(configure({{Tag::speed, 4800}, {Tag::stopBits, 2}, {Tag::parity, 'E'}}), 0u);
        // Start, eight data, parity and two stop bits make 12, hence 11 in the length field.
        // 0x0400 is the second stop bit and 0x0300 turns on even parity.
        EXPECT_EQ(registers.peek(board::SmcUartChannel::kSmcmr, 16), 0x0020u | 0x0400 | 0x0300 | (11 << 11));
        EXPECT_EQ(smc.settings(), (board::LineSettings{4800, 8, 'E', 2}));
        closeUnit();
    });
}

// Client-paced reads: a termination character completes the read; the
// rest of that descriptor's bytes find no read and are dropped.
TEST_F(SmcConsoleTest, ATerminationCharacterCompletesAReadAndTheRestIsDropped) {
    inKernel([&] {
        ASSERT_EQ(open(ose::bios::kClientPacedMode), 0u);
        ASSERT_EQ(configure({{Tag::terminationCharacter, '\r'}}), 0u);
        ASSERT_EQ(table().start(1), 0u);
        ASSERT_EQ(read(64), 0u);
        // The first read is still pending, and the driver holds one at a time.
        EXPECT_EQ(read(64), 12u);
        // The five bytes come in one go and fit in one 16-byte receive buffer, so \"cd\" is
        // already in the driver when the '\\r' completes the read.
        fromController("ab\rcd");
        ASSERT_EQ(client.reports, (std::vector<std::string>{"received ab\r"}));
        // Clearing the buffer makes sure that \"efgh\" cannot be mistaken for bytes of the earlier
        // read.
        readBuffer.fill(0);
        // None of the four bytes is a termination character; this read completes by its length.
        ASSERT_EQ(read(4), 0u);
        fromController("efgh");
        EXPECT_EQ(client.reports.back(), "received efgh") << "the next read starts empty, a full read completes";
        closeUnit();
    });
}

// Continuous mode with reads of one byte, as the framework's serial channel
// opens the console: every byte is delivered and the read re-armed; a read
// that finds no buffer is reported once.
TEST_F(SmcConsoleTest, ContinuousReadsAreRearmedAfterEachDelivery) {
    inKernel([&] {
        ASSERT_EQ(open(), 0u);
        ASSERT_EQ(configure({{Tag::maximumReadLength, 1}}), 0u);
        ASSERT_EQ(table().start(1), 0u);
        // The three bytes arrive close together, yet the read length of 1 splits them into three
        // deliveries.
        fromController("xyz");
        EXPECT_EQ(client.reports, (std::vector<std::string>{"received x", "received y", "received z"}));
        // One read is armed already, so 'u' still gets through. Arming the next one fails and is
        // reported as event d; 'v' then finds no read and adds no second event, which makes 3 + 2
        // = 5 reports.
        client.noBuffers = true;
        fromController("uv");
        EXPECT_EQ(client.reports.size(), 5u);
        EXPECT_EQ(client.reports[3], "received u");
        EXPECT_EQ(client.reports[4], "event d");
        closeUnit();
    });
}

TEST_F(SmcConsoleTest, WritesReachTheControllerAtTheLineSpeedAndOtherFramingDoesNot) {
    inKernel([&] {
        ASSERT_EQ(open(), 0u);
        ASSERT_EQ(configure({{Tag::maximumReadLength, 1}}), 0u);
        ASSERT_EQ(table().start(1), 0u);
        // The length is given explicitly because the frame contains a zero byte, where a plain C
        // string would end. The expected report below needs its 7 for the same reason: five
        // characters of \"sent \" plus the two bytes.
        std::string frame{"\x25\x00", 2};
        const std::uint64_t start = ose::host::now_us();
        ASSERT_EQ(write(frame), 0u);
        std::string second = "z";
        EXPECT_EQ(write(second), 12u) << "one transmit descriptor";
        // Two bytes take 2084 microseconds, so 3 ms is enough for the frame to leave and be
        // reported. The lower bound further down shows that the write did not complete at once.
        ose::delay(3);
        EXPECT_EQ(client.reports.front(), std::string("sent \x25\x00", 7) + " refused 1");
        EXPECT_GE(ose::host::now_us() - start, 2 * kByteTimeUs);
        ASSERT_EQ(controller.acceptedFrames().size(), 1u);
        EXPECT_EQ(controller.acceptedFrames()[0].code, 0x25);
        // Time for the acknowledgement byte itself and for the idle time after which the channel
        // hands it over.
        ose::delay(10);
        EXPECT_EQ(client.reports.back(), "received \xFD") << "the controller's acknowledgement";

        // Unlike the SCC driver, this one accepts a new configuration while started. The
        // controller still listens at 9600, so both bytes of the frame count as framing errors and
        // no second frame is accepted.
        ASSERT_EQ(configure({{Tag::speed, 4800}}), 0u);
        ASSERT_EQ(write(frame), 0u) << "the started unit still sends after a new configuration";
        ose::delay(10);
        EXPECT_EQ(controller.framingErrorCount(), 2);
        EXPECT_EQ(controller.acceptedFrames().size(), 1u);
        closeUnit();
    });
}

TEST_F(SmcConsoleTest, AbortsHandBackTheWriteAndTheBytesGathered) {
    inKernel([&] {
        ASSERT_EQ(open(ose::bios::kClientPacedMode), 0u);
        ASSERT_EQ(table().start(1), 0u);
        // 40 characters need about 42 ms on the line, so an abort straight after the write catches
        // nearly all of them unsent. The 60 ms wait below is longer than the whole text would have
        // taken.
        std::string long_text(40, 'q');
        ASSERT_EQ(write(long_text), 0u);
        EXPECT_EQ(table().abortWrite(1), 0u);
        ASSERT_EQ(client.reports.size(), 1u);
        // The whole text is handed back, without a sign of how much of it went out.
        EXPECT_EQ(client.reports[0], "sent " + long_text);
        ose::delay(60);
        EXPECT_LT(controller.bytesHeard().size(), 3u) << "the rest never went out";
        // The abort has freed the single transmit descriptor, so a new write is accepted at once.
        std::string after = "k";
        EXPECT_EQ(write(after), 0u);

        ASSERT_EQ(read(64), 0u);
        // Two bytes do not fill a read of 64 and no termination character is set, so the read
        // stays pending until the abort delivers what it has.
        fromController("ab");
        EXPECT_EQ(table().abortRead(1), 0u);
        EXPECT_EQ(client.reports.back(), "received ab");
        ASSERT_EQ(read(2), 0u);
        fromController("cd");
        EXPECT_EQ(client.reports.back(), "received cd") << "the line receives again after the abort";
        closeUnit();
    });
}


// The front-panel controller at the far end, as the console driver meets
// it: its synchronisation, acknowledgements, answers and refusals, and its
// input bytes.
TEST_F(SmcConsoleTest, ASyncRunIsAnsweredOnceWhenTheLineGoesQuiet) {
    inKernel([&] {
        openAsTheConsole();
        // Twenty sync bytes in a row count as one run and get one answer; the 20 ms that follow
        // give the line time to go quiet and the answer time to arrive.
        writeEach(Bytes(20, board::frontpanel_link::kSync));
        ose::delay(20);
        closeUnit();
    });
    // Checked after the run has ended; the client and the controller belong to the fixture and
    // outlive the kernel processes.
    EXPECT_EQ(receivedBytes(), Bytes{board::frontpanel_link::kSync});
    EXPECT_EQ(controller.syncAnswerCount(), 1);
}

TEST_F(SmcConsoleTest, FramesAreAcknowledgedAnsweredOrRefused) {
    struct Case {
        const char* what;
        Bytes frame;
        Bytes reply;
    };
    // A frame is a code, a payload length and the payload. An accepted one is acknowledged with
    // 0xFD; an answer follows as its length, its bytes and a closing 0xFD. In the fourth case the
    // last payload byte, 2, sets the answer's length. A refused frame gets the single byte 0xFE.
    const std::vector<Case> cases{
        {"command", {0xA2, 0x00}, {0xFD}},
        {"message 255 after a sync byte", {0xFF, 0x00}, {0xFD}},
        {"request with a fixed answer", {0x22, 0x00}, {0xFD, 3, 0, 0, 0, 0xFD}},
        {"request whose answer length is a payload byte", {0x11, 0x02, 0x07, 0x02}, {0xFD, 2, 0, 0, 0xFD}},
        {"length that does not fit the code", {0xA2, 0x01, 0x00}, {0xFE}},
        {"code outside the table", {0x03, 0x00}, {0xFE}},
    };
    inKernel([&] {
        openAsTheConsole();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Earlier replies are cleared, so each case is compared with its own reply alone. The
            // 30 ms below are ample for the longest one, six bytes or about 6.3 ms.
            client.reports.clear();
            writeEach(c.frame);
            ose::delay(30);
            EXPECT_EQ(receivedBytes(), c.reply);
        }
        closeUnit();
    });
}

TEST_F(SmcConsoleTest, ScriptedRefusalAnswerAndSilence) {
    inKernel([&] {
        openAsTheConsole();
        // The three identical frames meet three different behaviours: the first is refused, the
        // second gets the scripted one-byte answer, and the third gets nothing.
        controller.refuseFrames(1);
        writeEach({0x25, 0x00});
        ose::delay(10);
        controller.setAnswer(0x25, {0x42});
        writeEach({0x25, 0x00});
        ose::delay(10);
        controller.setSilent(true);
        writeEach({0x25, 0x00});
        ose::delay(10);
        closeUnit();
    });
    EXPECT_EQ(receivedBytes(), (Bytes{0xFE, 0xFD, 1, 0x42, 0xFD}));
    EXPECT_EQ(controller.refusedFrameCount(), 1);
    // Just the answered frame counts as accepted; the refused one is counted separately, and the
    // one sent during silence is in neither count.
    EXPECT_EQ(controller.acceptedFrames().size(), 1u);
}

// The controller sends its bytes one byte time apart; the console channel
// hands them over when the line has gone quiet for two character times.
TEST_F(SmcConsoleTest, KeysKnobsEventsAndFlowControlBytesArriveInOrder) {
    std::uint64_t tookUs = 0;
    inKernel([&] {
        openAsTheConsole();
        const std::uint64_t start = ose::host::now_us();
        // The expected bytes follow from the calls: a release adds 0x40 to the key, so 57 (0x39)
        // becomes 0x79. Knob 1 by 5 is 0x85 and by -5 is 0xA5, with the amount in the low four
        // bits; knob 2 by -15 ends in 0xF for the same reason.
        controller.pressKey(1);
        controller.releaseKey(57);
        controller.turnKnob(1, 5);
        controller.turnKnob(1, -5);
        controller.turnKnob(2, -15);
        controller.sendEvent(0xE3);
        controller.stopHost();
        controller.resumeHost();
        while (receivedBytes().size() < 8 && ose::host::now_us() - start < 50'000) ose::delay(1);
        tookUs = ose::host::now_us() - start;
        closeUnit();
    });
    EXPECT_EQ(receivedBytes(), (Bytes{0x01, 0x79, 0x85, 0xA5, 0xDF, 0xE3, 0xF6, 0xF5}));
    // Eight bytes, one byte time apart, need at least 8336 microseconds. The upper bound of twelve
    // byte times leaves room for the two idle character times before the last delivery and for the
    // 1 ms polling steps.
    EXPECT_GE(tookUs, 8 * kByteTimeUs);
    EXPECT_LT(tookUs, 12 * kByteTimeUs);
    // Values that the one-byte codes cannot carry are rejected: 16 does not fit in four bits, 0xF5
    // is already the byte that resumes the host, and key 64 is 0x40, the bit that marks a release.
    EXPECT_THROW(controller.turnKnob(2, 16), std::invalid_argument);
    EXPECT_THROW(controller.sendEvent(0xF5), std::invalid_argument);
    EXPECT_THROW(controller.pressKey(64), std::invalid_argument);
}

// A buffer closes when the line has been idle for two character times after
// its last byte: a character whose start bit comes sooner keeps it open,
// also while that character is still on the line at the two character times.
TEST_F(SmcConsoleTest, ABufferStaysOpenForACharacterThatStartsBeforeTheLineHasBeenIdleLongEnough) {
    inKernel([&] {
        openAsTheConsole();
        controller.sendBytes(Bytes{'a'});
        // 'a' ends at 1.04 ms, so its buffer would close at about 3.13 ms. 'b' starts at 3 ms,
        // just before that.
        ose::delay(3);
        controller.sendBytes(Bytes{'b'});
        // Now at 4 ms: the two character times are over, but 'b' is on the line until about 4.04
        // ms, so nothing may have been delivered yet.
        ose::delay(1);
        EXPECT_EQ(receivedBytes(), Bytes{}) << "both characters in one buffer, still open";
        // The buffer closes two character times after 'b', at about 6.1 ms, well inside this wait.
        ose::delay(5);
        EXPECT_EQ(receivedBytes(), (Bytes{'a', 'b'}));
        closeUnit();
    });
}

}  // namespace smc_uart_driver_test
}  // namespace links::channel::testing
