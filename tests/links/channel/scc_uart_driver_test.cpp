// The SCC UART driver through its entry and table, on the simulated
// communication processor: the frame's requests and attribute lists, the
// configuration tables, reception and transmission through the rings, the
// control characters and flow control, and the aborts and close handing
// every buffer back once.

#include <cstring>

#include "platform/board/processor/cpm/dma_memory.h"

#include "tests/links/channel/channel_fixture.h"

namespace links::channel::testing {
namespace scc_uart_driver_test {

namespace Request = ose::bios::Request;
namespace Tag = ose::bios::UartTag;
// An entry with this tag at the head of a list carries the address of a word; the driver stores
// there the address of the entry it refuses.
constexpr BiosWord kRefusedWord = ose::bios::kRefusedEntryAddress;

// Argument words that are not given stay 0. The copy has no bound of its own, so the list must not
// be longer than BiosArguments.
BiosWord invoke(BiosWord request, std::initializer_list<BiosWord> words = {}) {
    ose::BiosArguments arguments{};
    std::copy(words.begin(), words.end(), arguments.begin());
    return SccUartBiosEntry(request, arguments);
}

using SccUartFrameTest = ChannelTest;

TEST_F(SccUartFrameTest, RequestsAttributeListsAndOpenRefusals) {
    inKernel([&] {
        EXPECT_EQ(invoke(Request::identify), 0x2A86F264u);
        EXPECT_EQ(invoke(0x72957219), kEndOfList);
        const auto* served = reinterpret_cast<const DriverFunctionTable*>(invoke(Request::functionTable));
        EXPECT_STREQ(served->deviceName, "QUICC/SCC/UART");

        char name[32] = {};
        BiosWord refused = 0;
        // Entry 5, tag 999, is the one refused. The entries ahead of it are still answered, so the
        // list is worked through in order and a refusal does not undo the earlier answers.
        AttributeEntry device[] = {{kRefusedWord, reinterpret_cast<BiosWord>(&refused)},
                                   {256, 0}, {257, 0}, {259, reinterpret_cast<BiosWord>(name)}, {260, 0},
                                   {999, 0}, {kEndOfList, 0}};
        EXPECT_EQ(invoke(Request::deviceAttributes, {reinterpret_cast<BiosWord>(device)}), 10u);
        EXPECT_EQ(refused, reinterpret_cast<BiosWord>(&device[5]));
        EXPECT_EQ(device[1].value, 1u);
        EXPECT_EQ(device[2].value, 2u);
        EXPECT_STREQ(name, "QUICC/SCC/UART");
        EXPECT_EQ(device[4].value, 2u);
        // The unknown tag 999 stands behind the terminator, so an answer of 0 shows that reading
        // stops there.
        AttributeEntry empty[] = {{kEndOfList, 0}, {999, 0}};
        EXPECT_EQ(table().deviceAttributes(empty), 0u);

        // Tag 513 reads 0 here and 1 once the unit is open; the same array is used for both
        // readings, so its value must be written anew.
        AttributeEntry unit[] = {{512, 0}, {513, 0}, {kEndOfList, 0}};
        EXPECT_EQ(table().unitAttributes(3, unit), 2u);
        EXPECT_EQ(table().unitAttributes(1, unit), 0u);
        EXPECT_EQ(unit[0].value, 0x2000u);
        EXPECT_EQ(unit[1].value, 0u);
        for (BiosWord outside : {0u, 3u}) EXPECT_EQ(open(outside), 2u) << outside;
        EXPECT_EQ(open(1, 0x4000), 3u);
        ASSERT_EQ(open(1), 0u);
        EXPECT_EQ(open(1), 4u);
        EXPECT_EQ(SccUartUnitRecord(1).continuous, 1u) << "a second open leaves the unit as it was";
        EXPECT_EQ(table().unitAttributes(1, unit), 0u);
        EXPECT_EQ(unit[1].value, 1u);
        closeAll();
    });
}

// BRGC1 from the speed: CD = (1611776 - speed/2) / speed, or with DIV16
// below 600 baud.
TEST_F(SccUartFrameTest, SpeedsAreCheckedAndProgrammedIntoTheBaudRateGenerator) {
    // A brgc of 0 means that the register is not compared for that speed, just the answer.
    struct Case {
        BiosWord speed;
        BiosWord answer;
        std::uint32_t brgc;
    };
    inKernel([&] {
        ASSERT_EQ(open(1), 0u);
        // The values are 0x10000 plus the divider shifted left by one. For 9600: (1611776 - 4800)
        // / 9600 = 167. For 115200: (1611776 - 57600) / 115200 = 13. For 300 the clock is first
        // divided by 16, to 100736, and (100736 - 150) / 300 = 335, with bit 0 set for DIV16.
        for (const Case& c : {Case{300, 0, 0x10000 | (335 << 1) | 1}, Case{9600, 0, 0x10000 | (167 << 1)},
                              Case{115200, 0, 0x10000 | (13 << 1)}, Case{19200, 0, 0}, Case{38400, 0, 0},
                              Case{57600, 0, 0}, Case{1, 0, 0}, Case{14400, 11, 0}, Case{230400, 11, 0},
                              Case{0, 11, 0}}) {
            EXPECT_EQ(configure(1, {{Tag::speed, c.speed}}), c.answer) << c.speed;
            if (c.brgc != 0) {
                EXPECT_EQ(registers.peek(0x9F0, 32), c.brgc) << c.speed;
            }
        }
        closeAll();
    });
}

// Reads the eight 16-bit entries from 0x3C50 to 0x3C5E. The next word, 0x3C60, is no longer part
// of the table and is checked on its own.
std::vector<std::uint16_t> controlTable(board::InternalRegisterBlock& registers) {
    std::vector<std::uint16_t> entries;
    for (std::uint32_t i = 0; i < 8; ++i) entries.push_back(static_cast<std::uint16_t>(registers.peek(0x3C50 + 2 * i, 16)));
    return entries;
}

TEST_F(SccUartFrameTest, TerminationCharactersAndTheControlCharacterTable) {
    inKernel([&] {
        ASSERT_EQ(open(1), 0u);
        // Eight characters, 'a' to 'h', are as many as a list may carry; the ninth below is
        // refused.
        std::vector<AttributeEntry> eight;
        for (BiosWord c = 'a'; c < 'a' + 8; ++c) eight.push_back({Tag::terminationCharacter, c});
        ASSERT_EQ(configure(1, eight), 0u);
        BiosWord refused = 0;
        std::vector<AttributeEntry> nine = eight;
        // The refused-entry word goes to the front, which moves 'a' to index 1 and puts 'z' at
        // index 9. The list is passed straight to the table so that the reported address can be
        // compared with this vector's own entries.
        nine.insert(nine.begin(), {kRefusedWord, reinterpret_cast<BiosWord>(&refused)});
        nine.push_back({Tag::terminationCharacter, 'z'});
        nine.push_back({kEndOfList, 0});
        EXPECT_EQ(table().setConfiguration(1, nine.data()), 10u);
        EXPECT_EQ(refused, reinterpret_cast<BiosWord>(&nine[9]));
        EXPECT_EQ(SccUartUnitRecord(1).configuration.terminationCount, 8u) << "a refused list changes nothing";
        ASSERT_EQ(configure(1, {{Tag::handshake, 1}}), 0u);
        EXPECT_EQ(SccUartUnitRecord(1).configuration.terminationCount, 8u) << "a list without 0x1006 keeps the set";
        // With the handshake on, XOFF (0x13) and XON (0x11) take the first two entries, marked
        // with 0x4000. That leaves six places, so 'g' and 'h' stay in the configuration but do not
        // reach the channel's table.
        EXPECT_EQ(controlTable(registers),
                  (std::vector<std::uint16_t>{0x4013, 0x4011, 'a', 'b', 'c', 'd', 'e', 'f'}));
        EXPECT_EQ(registers.peek(0x3C60, 16), 0xC0FFu) << "nothing beyond CHARACTER8 but RCCM";
        // Repeating the tag reads the set in order: the first entry gets the first character, the
        // second entry the next.
        AttributeEntry read[] = {{Tag::terminationCharacter, 0}, {Tag::terminationCharacter, 0}, {kEndOfList, 0}};
        ASSERT_EQ(table().getConfiguration(1, read), 0u);
        EXPECT_EQ(read[0].value, BiosWord{'a'});
        EXPECT_EQ(read[1].value, BiosWord{'b'});
        // kEndOfList as the value of the tag empties the set. That differs from leaving the tag
        // out, which keeps it.
        ASSERT_EQ(configure(1, {{Tag::handshake, 0}, {Tag::terminationCharacter, kEndOfList}}), 0u);
        EXPECT_EQ(SccUartUnitRecord(1).configuration.terminationCount, 0u);
        // With neither handshake nor termination characters, the first entry already holds the
        // end-of-table mark.
        EXPECT_EQ(controlTable(registers)[0], 0x8000u);
        closeAll();
    });
}

TEST_F(SccUartFrameTest, RefusalsByModeAndState) {
    inKernel([&] {
        ASSERT_EQ(open(1), 0u);
        ASSERT_EQ(open(2, ose::bios::kContinuousMode, false), 0u);
        std::uint8_t buffer[8];
        std::uint32_t length = sizeof buffer;
        EXPECT_EQ(table().read(1, buffer, &length), 9u) << "read in continuous mode";
        // The length is valid, so the 7 comes from the unit's state; after the start the same
        // buffer with length 0 gets 15 instead.
        EXPECT_EQ(table().write(1, buffer, &length), 7u) << "not started";
        ASSERT_EQ(table().start(1), 0u);
        ASSERT_EQ(table().start(2), 0u);
        EXPECT_EQ(table().start(1), 6u);
        // A started unit refuses a new speed with 6, the same answer as for a second start. To
        // change the configuration, set it before start.
        EXPECT_EQ(configure(1, {{Tag::speed, 19200}}), 6u);
        EXPECT_EQ(SccUartUnitRecord(1).configuration.speed, 9600u) << "a started unit keeps its configuration";
        EXPECT_EQ(table().abortRead(2), 9u) << "abort read on a polled unit";
        length = 0;
        EXPECT_EQ(table().write(1, buffer, &length), 15u);
        closeAll();
        // closeAll has closed the unit already, so this further close finds it not open and
        // answers 5.
        EXPECT_EQ(table().close(1), 5u);
    });
}

// Parity error and overrun: one event 0x10005 ahead of the data, which is
// delivered all the same; the termination character closes the buffer.
TEST_F(SccUartFrameTest, LineErrorsComeAsOneEventBeforeTheirBuffer) {
    inKernel([&] {
        ASSERT_EQ(open(1), 0u);
        ASSERT_EQ(configure(1, {{Tag::terminationCharacter, '\r'}, {Tag::maximumReadLength, 100}}), 0u);
        ASSERT_EQ(table().start(1), 0u);
        // Two errors are injected together and must come out as the single event 10005.
        scc1.injectErrors(board::SccUartChannel::kParityError | board::SccUartChannel::kOverrun);
        // The '\r' closes the first buffer after three bytes. \"cd\" then waits in the next buffer
        // until the break closes it, which is why its report comes before event 10008.
        fromLine(1, "ab\rcd");
        scc1.injectBreak();
        ose::delay(1);
        EXPECT_EQ(client.reports,
                  (std::vector<std::string>{"event 10005", "received ab\r", "received cd", "event 10008"}));
        closeAll();
    });
}

// The idle timeout is off (MAX_IDL 0): a buffer stays open however the
// bytes come and however long the line rests between them, and closes at
// its termination character or when full.
TEST_F(SccUartFrameTest, ABufferClosesAtItsTerminationCharacterOrWhenFullNeverForARestingLine) {
    inKernel([&] {
        ASSERT_EQ(open(2), 0u);
        ASSERT_EQ(configure(2, {{Tag::terminationCharacter, 0x7E}, {Tag::maximumReadLength, 40}}), 0u);
        ASSERT_EQ(table().start(2), 0u);
        // The frame begins with the termination character, so that first '~' closes a buffer by
        // itself. Each pass therefore yields two reports: \"~\" alone, then the other 29
        // characters.
        const std::string frame = "~a frame that comes in pieces~";
        for (const std::size_t pieces : {2u, 3u, 30u}) {
            for (const ose::OSTIME pauseMs : {0u, 1u, 5u, 50u}) {
                client.reports.clear();
                for (std::size_t i = 0; i < pieces; ++i) {
                    // Multiplying before dividing makes each piece start where the one before it
                    // ended. For the 30 characters, 3 pieces run 0-10, 10-20 and 20-30, and 30
                    // pieces are one byte each.
                    const std::size_t from = frame.size() * i / pieces, to = frame.size() * (i + 1) / pieces;
                    scc2.receive({reinterpret_cast<const std::uint8_t*>(frame.data()) + from, to - from});
                    if (pauseMs > 0) ose::delay(pauseMs);
                }
                ose::delay(1);
                EXPECT_EQ(client.reports, (std::vector<std::string>{"received ~", "received " + frame.substr(1)}))
                    << pieces << " pieces, " << pauseMs << " ms apart";
            }
        }
        client.reports.clear();
        // Of the 45 characters, 40 fill the first buffer to the maximum read length. The other
        // five stay in an open buffer through the 100 ms pause and leave with the '~'.
        fromLine(2, std::string(45, 'x'));
        ose::delay(100);
        fromLine(2, "~");
        EXPECT_EQ(client.reports, (std::vector<std::string>{"received " + std::string(40, 'x'), "received xxxxx~"}));
        closeAll();
    });
}

// An XOFF from the far end freezes the transmitter until XON; a stop
// request goes out of sequence, and a second one that differs while the
// first waits is busy.
TEST_F(SccUartFrameTest, XonXoffFlowControlBothWays) {
    inKernel([&] {
        ASSERT_EQ(open(1), 0u);
        ASSERT_EQ(configure(1, {{Tag::handshake, 1}}), 0u);
        ASSERT_EQ(table().start(1), 0u);
        // 0x13 is XOFF and 0x11, sent further down, is XON. The write in between is accepted as
        // usual; its bytes just wait in the ring.
        fromLine(1, "\x13");
        std::string text = "held";
        ASSERT_EQ(write(1, text), 0u);
        ose::delay(5);
        EXPECT_EQ(lines[0]->sent, "");
        fromLine(1, "\x11");
        ose::delay(5);
        EXPECT_EQ(lines[0]->sent, "held");
        EXPECT_EQ(client.reports, (std::vector<std::string>{"sent held"})) << "control characters are not data";

        lines[0]->sent.clear();
        // Blocking the line keeps the out-of-sequence character from leaving, so the next request
        // meets it still waiting.
        lines[0]->blocked = true;
        AttributeEntry stop[] = {{Tag::handshake, 1}, {kEndOfList, 0}};
        AttributeEntry go[] = {{Tag::handshake, 0}, {kEndOfList, 0}};
        EXPECT_EQ(invoke(Request::flowControl, {1, reinterpret_cast<BiosWord>(go)}), 0u);
        EXPECT_EQ(invoke(Request::flowControl, {1, reinterpret_cast<BiosWord>(stop)}), 12u) << "XON still waits";
        lines[0]->blocked = false;
        ose::delay(5);
        // XON has gone by now, so XOFF is accepted. This request and the two that repeat it put a
        // single XOFF on the line, as the final check of the sent bytes shows.
        EXPECT_EQ(invoke(Request::flowControl, {1, reinterpret_cast<BiosWord>(stop)}), 0u);
        lines[0]->blocked = true;
        EXPECT_EQ(invoke(Request::flowControl, {1, reinterpret_cast<BiosWord>(stop)}), 0u);
        EXPECT_EQ(invoke(Request::flowControl, {1, reinterpret_cast<BiosWord>(stop)}), 0u) << "the same XOFF waits";
        lines[0]->blocked = false;
        ose::delay(5);
        EXPECT_EQ(lines[0]->sent, "\x11\x13");
        closeAll();
    });
}

// A frozen transmitter holds four buffers and the ring refuses a fifth;
// close hands every one back, once, and the refused write is counted.
TEST_F(SccUartFrameTest, CloseHandsEveryQueuedBufferBackOnce) {
    inKernel([&] {
        ASSERT_EQ(open(1), 0u);
        ASSERT_EQ(configure(1, {{Tag::handshake, 1}}), 0u);
        ASSERT_EQ(table().start(1), 0u);
        // The XOFF stops transmission before the first write, so none of the buffers can complete
        // before the close.
        fromLine(1, "\x13");
        std::array<std::string, 5> texts{"one", "two", "three", "four", "five"};
        for (std::size_t i = 0; i < 4; ++i) ASSERT_EQ(write(1, texts[i]), 0u) << i;
        EXPECT_EQ(write(1, texts[4]), 12u);
        // Counted before the close, while the receive buffers handed out so far are still with the
        // driver.
        const std::size_t armed = client.buffers.size();
        closeAll();
        // The transmit buffers come back in the order they were written, and the first report
        // carries the count of refused writes. \"five\" has no report, because the driver never
        // took it.
        EXPECT_EQ(client.reports, (std::vector<std::string>{"sent one refused 1", "sent two", "sent three",
                                                             "sent four", "received "}))
            << "the aborted read hands back the spare buffer, empty";
        // One armed buffer came back through the empty \"received \" report instead of a release,
        // hence the 1.
        EXPECT_EQ(client.releases + 1, armed) << "every other receive buffer is released";
        EXPECT_EQ(lines[0]->sent, "");
    });
}

// Start finds no receive buffer: 13, and close gives back nothing that was
// never armed.
TEST_F(SccUartFrameTest, CloseAfterAFailedStartReleasesNothing) {
    inKernel([&] {
        ASSERT_EQ(open(1, ose::bios::kContinuousMode, false), 0u);
        ASSERT_EQ(table().start(1), 0u);
        table().close(1);
        // This first round starts and closes normally and fixes the count to compare with: as many
        // releases as buffers handed out.
        const std::size_t first = client.releases;
        EXPECT_EQ(first, client.buffers.size());
        client.noBuffers = true;
        ASSERT_EQ(open(1, ose::bios::kContinuousMode, false), 0u);
        EXPECT_EQ(table().start(1), 13u);
        closeAll();
        // The count has not moved, so the close after the failed start did not release the first
        // round's buffers a second time.
        EXPECT_EQ(client.releases, first);
    });
}

// Abort read hands over the bytes the current buffer holds, in that buffer.
TEST_F(SccUartFrameTest, AbortReadDeliversTheBytesGathered) {
    inKernel([&] {
        ASSERT_EQ(open(1), 0u);
        ASSERT_EQ(configure(1, {{Tag::maximumReadLength, 100}}), 0u);
        ASSERT_EQ(table().start(1), 0u);
        // Bytes the channel has stored in the current descriptor, the line
        // not idle yet.
        const std::string part = "partial";
        // Plays the channel's part: 0x2644 holds the buffer pointer of the current receive
        // descriptor and 0x2642 its byte count. The pointer is a bus address and has to be
        // translated before the host can write there. The maximum read length of 100 leaves room
        // for the seven bytes.
        std::memcpy(board::BytesAtBusAddress(registers.peek(0x2644, 32), part.size()), part.data(), part.size());
        registers.poke(0x2642, 16, static_cast<std::uint32_t>(part.size()));
        // The report is checked with no delay in between, so abortRead must deliver the bytes
        // before it returns.
        EXPECT_EQ(table().abortRead(1), 0u);
        EXPECT_EQ(client.reports, (std::vector<std::string>{"received partial"}));
        closeAll();
    });
}

}  // namespace scc_uart_driver_test
}  // namespace links::channel::testing
