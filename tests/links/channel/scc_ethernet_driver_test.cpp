// The Ethernet driver on SCC1 of a processor of the test's own, at frame
// level: frames the channel puts on the wire and frames handed to it from
// the wire, the station address, frame types and group addresses, and the
// refusals.

#include <cstring>

#include "links/channel/scc_ethernet_driver.h"
#include "platform/board/processor/channels/scc_ethernet_channel.h"

#include "tests/links/channel/channel_fixture.h"

namespace links::channel::testing {
namespace scc_ethernet_driver_test {

namespace Request = ose::bios::Request;
using Frame = std::vector<std::uint8_t>;

// The low bit of the first byte is clear, so this is an individual address and not a group one.
// Six different byte values would be easier to tell apart, but 0x02 occurs twice; the register
// check below still sees any swap of words or bytes.
constexpr std::array<std::uint8_t, 6> kStation{0x02, 0x52, 0x10, 0x01, 0x02, 0x03};

// The frame records the client's callbacks see: received frames with their
// length, frames handed back, buffers released.
struct EthernetClient {
    std::vector<Frame> received;
    int transmitted = 0;
    int released = 0;
    // Each buffer is a heap block of its own, so the address handed to the driver stays valid when
    // the vector grows. The vector owns the blocks until the fixture goes, whatever the driver
    // reports about them.
    std::vector<std::unique_ptr<std::array<std::uint8_t, 1520>>> buffers;
};
// The context word is the client's own address, given at open and cast back here. Opens that pass
// 0 as context must therefore be refused before a callback could run.
EthernetClient& ethernetClientOf(BiosWord context) { return *reinterpret_cast<EthernetClient*>(context); }

// The initialisers are positional: get a buffer, release a buffer, event, frame received, frame
// transmitted. Release just counts and frees nothing, so the test can compare the count with the
// buffers the driver held. Events are ignored here.
const ose::bios::DriverCallbacks kEthernetCallbacks{
    [](BiosWord context, BiosWord) -> std::uint8_t* {
        auto& buffers = ethernetClientOf(context).buffers;
        buffers.push_back(std::make_unique<std::array<std::uint8_t, 1520>>());
        return buffers.back()->data();
    },
    [](BiosWord context, std::uint8_t*) { ++ethernetClientOf(context).released; },
    [](BiosWord, BiosWord) {},
    [](BiosWord context, std::uint8_t* frame, BiosWord length, BiosWord) {
        // The bytes are copied out, so the recorded frame does not change if the receive buffer is
        // used again.
        ethernetClientOf(context).received.emplace_back(frame, frame + length);
    },
    [](BiosWord context, std::uint8_t*, BiosWord, BiosWord) { ++ethernetClientOf(context).transmitted; },
};

// Builds destination (six times firstByte), source left at the 0x5A filler, and the type at offset
// 12 with its high byte first: 0x0806 becomes 0x08, 0x06. The default 0xFF makes a broadcast. The
// length must be at least 14, or the writes to the header run past the frame.
Frame frameOfType(std::uint16_t type, std::size_t length, std::uint8_t firstByte = 0xFF) {
    Frame frame(length, 0x5A);
    std::fill_n(frame.begin(), 6, firstByte);
    frame[12] = static_cast<std::uint8_t>(type >> 8);
    frame[13] = static_cast<std::uint8_t>(type);
    return frame;
}

class SccEthernetTest : public ose::testing::KernelTest {
protected:
    // The board is attached and the sink is in place before SccEthernetInit runs, so the driver
    // starts on this test's registers and no sent frame goes unrecorded.
    SccEthernetTest() {
        modules::AttachBoard(registers, core);
        ethernet.setFrameSink([this](const Frame& frame) { wire.push_back(frame); });
        SccEthernetInit();
    }
    // The destructor body runs before the members are destroyed, so the board is detached while
    // registers and core still exist.
    ~SccEthernetTest() override { modules::DetachBoard(); }

    const DriverFunctionTable& table() const { return *SccEthernetGetDriverTable(); }
    // Runs the body as a process, since the driver calls and delays need a running kernel. A
    // failing ASSERT inside the body returns from the lambda alone and skips the closeUnit at its
    // end, so a second failure, from the outcome check, may follow the first.
    void inKernel(const std::function<void()>& body) {
        spawn("client", 6, body);
        const auto result = run();
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::all_ended) << result.report;
    }
    // The interrupt process is created on the first successful open and kept for later ones: a
    // test that closes and opens again goes on with the same process. A refused open leaves it
    // untouched.
    BiosWord open() {
        ose::bios::InterruptProcessDescriptor described{};
        const BiosWord answer = table().open(1, kEthernetMode, reinterpret_cast<BiosWord>(&client), &kEthernetCallbacks,
                                             &described);
        if (answer == 0 && interruptProcess == ose::no_process) {
            const auto& each = described.processes[0];
            EXPECT_EQ(each.stackSize, 512u);
            EXPECT_EQ(each.vector, 126u);
            interruptProcess = ose::create_process(ose::ProcessType::interrupt, "SCCETH", each.entry, each.stackSize,
                                                   static_cast<ose::OSPRIORITY>(each.priority), 0, 0, nullptr,
                                                   static_cast<ose::OSVECTOR>(each.vector));
            ose::start(interruptProcess);
        }
        return answer;
    }
    // Takes the list by value and adds the terminator, so callers name just the attributes they
    // want to set.
    BiosWord configure(std::vector<AttributeEntry> list) {
        list.push_back({kEndOfList, 0});
        return table().setConfiguration(1, list.data());
    }
    // The length is given apart from the frame's size, so a test can send 42 bytes out of a
    // 1520-byte buffer. The driver gets the address of a local copy; what it may store there does
    // not reach the caller.
    BiosWord write(Frame& frame, std::uint32_t length) { return table().write(1, frame.data(), &length); }
    // Returns whether the channel took the frame, which says nothing about delivery to the client.
    // The delay gives the interrupt process time to run, so the client's record is up to date when
    // the caller checks it.
    bool fromWire(const Frame& frame, std::uint16_t errorBits = 0) {
        const bool taken = ethernet.receive(frame, errorBits);
        ose::delay(1);
        return taken;
    }
    // Close comes first, while the interrupt process still exists. The handle is not reset
    // afterwards, so call this once, at the end of a body.
    void closeUnit() {
        table().close(1);
        if (interruptProcess != ose::no_process) ose::kill_proc(interruptProcess);
    }

    // Declaration order matters: the interrupt controller takes the register block by reference,
    // and the channel takes both, so they are built after it and destroyed before it.
    board::InternalRegisterBlock registers;
    board::CpmInterruptController cpmInterrupts{registers};
    board::SccEthernetChannel ethernet{registers, cpmInterrupts};
    board::ProcessorCore core;
    std::vector<Frame> wire;
    EthernetClient client;
    ose::PROCESS interruptProcess = ose::no_process;
};

TEST_F(SccEthernetTest, RefusalsOfTheTableAndTheWrites) {
    inKernel([&] {
        EXPECT_EQ(SccEthernetBiosEntry(0x72957218, {}), ose::bios_unknown_request);
        EXPECT_EQ(table().open(1, kEthernetMode, 0, &kEthernetCallbacks, nullptr), 9u) << "no descriptor";
        // The descriptor is null here too, yet the answers are 2 for the unit and 3 for the mode:
        // those two are judged before the missing descriptor.
        EXPECT_EQ(table().open(2, kEthernetMode, 0, &kEthernetCallbacks, nullptr), 2u);
        EXPECT_EQ(table().open(1, 0x2000, 0, &kEthernetCallbacks, nullptr), 3u);
        ASSERT_EQ(open(), 0u);
        EXPECT_EQ(open(), 4u);
        EXPECT_EQ(table().read(1, nullptr, nullptr), 9u);
        EXPECT_EQ(table().abortWrite(1), 9u);
        EXPECT_EQ(table().abortRead(1), 9u);
        // 1600 bytes are more than any length claimed below, so even the refused 1515 lies inside
        // the buffer.
        Frame frame(1600, 0);
        EXPECT_EQ(write(frame, 60), 7u) << "a write before start";
        ASSERT_EQ(table().start(1), 0u);
        EXPECT_EQ(write(frame, 1515), 15u) << "longer than the longest frame";
        // 1514 is the 14-byte header plus 1500 bytes of payload, without the check sequence.
        EXPECT_EQ(write(frame, 1514), 0u);
        // No delay follows the write, so the frame may not have left yet; if it has, it must be
        // whole.
        EXPECT_TRUE(wire.empty() || wire.back().size() == 1514u);
        closeUnit();
    });
}

// The LAN module stores the station address through open, set and close;
// the started unit programs it and puts it into every frame it sends.
TEST_F(SccEthernetTest, TheStoredStationAddressIsUsedAtStartAndInEveryFrame) {
    inKernel([&] {
        ASSERT_EQ(open(), 0u);
        ASSERT_EQ(configure({{EthernetTag::stationAddress, reinterpret_cast<BiosWord>(kStation.data())}}), 0u);
        ASSERT_EQ(table().close(1), 0u);
        // Clears the first address word after the close, so the value read back below must come
        // from the start and cannot be left over from the configuration.
        registers.poke(board::SccEthernetChannel::kParameterRam + board::SccEthernetChannel::kPaddr1, 16, 0);
        ASSERT_EQ(open(), 0u);
        ASSERT_EQ(table().start(1), 0u);
        // The address is stored from its end, in pairs with the bytes swapped: 02 03 gives 0x0302,
        // 10 01 gives 0x0110, and 02 52 gives 0x5202.
        EXPECT_EQ(registers.peek(board::SccEthernetChannel::kParameterRam + 0x72, 16), 0x0302u);
        EXPECT_EQ(registers.peek(board::SccEthernetChannel::kParameterRam + 0x74, 16), 0x0110u);
        EXPECT_EQ(registers.peek(board::SccEthernetChannel::kParameterRam + 0x76, 16), 0x5202u);
        Frame frame = frameOfType(0x0806, 1520);
        // A 42-byte write leaves as 60 bytes, the Ethernet minimum without the check sequence. The
        // source field held 0x5A filler, so finding the station address at offset 6 shows that it
        // was put in on the way out.
        ASSERT_EQ(write(frame, 42), 0u);
        ose::delay(1);
        ASSERT_EQ(wire.size(), 1u);
        EXPECT_EQ(wire[0].size(), 60u);
        EXPECT_TRUE(std::equal(kStation.begin(), kStation.end(), wire[0].begin() + 6));
        EXPECT_EQ(client.transmitted, 1);
        std::array<std::uint8_t, 6> read{};
        // For this tag the value is a pointer to six bytes, which the driver fills; for frame
        // types the value itself is the answer.
        AttributeEntry asked[] = {{EthernetTag::stationAddress, reinterpret_cast<BiosWord>(read.data())}, {kEndOfList, 0}};
        EXPECT_EQ(table().getConfiguration(1, asked), 0u);
        EXPECT_EQ(read, kStation);
        closeUnit();
    });
}

TEST_F(SccEthernetTest, OnlyRegisteredFrameTypesAreDeliveredWithoutTheirCheckSequence) {
    inKernel([&] {
        ASSERT_EQ(open(), 0u);
        ASSERT_EQ(table().start(1), 0u);
        // The channel takes the broadcast, so fromWire is true, while the driver drops it for its
        // type. The two results have to be checked separately.
        EXPECT_TRUE(fromWire(frameOfType(0x0800, 64)));
        EXPECT_TRUE(client.received.empty()) << "no type registered";
        ASSERT_EQ(configure({{EthernetTag::frameType, 0x0800}, {EthernetTag::frameType, 0x0806}}), 0u);
        ASSERT_EQ(configure({{EthernetTag::frameType, 0x86DD}}), 0u);
        // The 9s are filler: the second entry must come back as 0, so the driver has to write
        // entries for which it has no type left.
        AttributeEntry types[] = {{EthernetTag::frameType, 9}, {EthernetTag::frameType, 9}, {kEndOfList, 0}};
        EXPECT_EQ(table().getConfiguration(1, types), 0u);
        EXPECT_EQ(types[0].value, 0x86DDu);
        EXPECT_EQ(types[1].value, 0u) << "a new list empties the earlier one";
        std::vector<AttributeEntry> seven(7, AttributeEntry{EthernetTag::frameType, 0x0800});
        EXPECT_EQ(configure(seven), 10u);
        ASSERT_EQ(configure({{EthernetTag::frameType, 0x86DD}}), 0u);

        EXPECT_TRUE(fromWire(frameOfType(0x0800, 64)));
        EXPECT_TRUE(fromWire(frameOfType(0x86DD, 90), board::SccEthernetChannel::kCrcError));
        EXPECT_TRUE(client.received.empty()) << "another type, a CRC error";
        const Frame wanted = frameOfType(0x86DD, 90);
        // Nine frames outnumber the seven buffers that close releases below, so descriptors must
        // be armed again with new buffers for the last ones to arrive.
        for (int i = 0; i < 9; ++i) EXPECT_TRUE(fromWire(wanted)) << "more frames than descriptors: " << i;
        ASSERT_EQ(client.received.size(), 9u);
        EXPECT_EQ(client.received[0], wanted) << "length less the 4 check-sequence bytes";
        // An address of six 0x04 bytes has the group bit clear and is not this station's, so the
        // channel itself refuses the frame, unlike the type mismatches above.
        EXPECT_FALSE(fromWire(frameOfType(0x86DD, 90, 0x04))) << "another station's address";
        closeUnit();
        EXPECT_EQ(client.released, 7) << "close hands every receive buffer back";
        const std::size_t before = client.received.size();
        EXPECT_FALSE(fromWire(wanted));
        EXPECT_EQ(client.received.size(), before) << "nothing reaches a client after close";
    });
}

TEST_F(SccEthernetTest, GroupAddressesUpToSixteen) {
    inKernel([&] {
        std::vector<std::array<std::uint8_t, 6>> groups(17);
        // 01:00:5E is the IPv4 multicast prefix, with the group bit set in the first byte; the
        // last byte makes the 17 addresses differ. No open is needed, since group attributes are
        // accepted on a closed unit.
        for (std::size_t i = 0; i < groups.size(); ++i) groups[i] = {0x01, 0x00, 0x5E, 0x00, 0x00, static_cast<std::uint8_t>(i)};
        for (const auto& group : groups) {
            EXPECT_EQ(configure({{EthernetTag::addGroup, reinterpret_cast<BiosWord>(group.data())}}), 0u);
        }
        EXPECT_EQ(ethernet.groupAddressesSet().size(), 16u) << "the 17th changes nothing";
        EXPECT_EQ(configure({{EthernetTag::removeGroup, reinterpret_cast<BiosWord>(groups[3].data())}}), 0u);
        // The channel's list records each address set and does not shrink: 16 from the additions
        // plus 15 set again after the removal make 31.
        EXPECT_EQ(ethernet.groupAddressesSet().size(), 31u) << "the other 15 are set again";
        // The removal freed a place, so the address that had no effect as the 17th now reaches the
        // channel.
        EXPECT_EQ(configure({{EthernetTag::addGroup, reinterpret_cast<BiosWord>(groups[16].data())}}), 0u);
        EXPECT_EQ(ethernet.groupAddressesSet().back(), Frame(groups[16].begin(), groups[16].end()));
        AttributeEntry notServed[] = {{EthernetTag::addGroup, 0}, {kEndOfList, 0}};
        EXPECT_EQ(table().getConfiguration(1, notServed), 10u);
    });
}

}  // namespace scc_ethernet_driver_test
}  // namespace links::channel::testing
