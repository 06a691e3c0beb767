/*
 * Lets a test drive both serial units through the driver's function table and observe the two
 * sides of it. open() passes the client record as the callbacks' context and starts the interrupt
 * process that the driver describes; fromLine() then feeds bytes into a channel and gives that
 * process time to serve them. What the driver reports collects in the client record, and what it
 * transmits collects in the recording line. Test bodies run through inKernel(), since opening and
 * feeding a unit use kernel calls.
 */
#pragma once
// The serial channel driver on a processor of the test's own: its register
// block with the CPM interrupt controller and both SCCs, whose lines end in
// recorders instead of pseudo-terminals; a client's callbacks that record
// what the driver reports, in order.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "links/channel/scc_uart_driver.h"
#include "modules/board/board_access.h"
#include "platform/board/processor/channels/scc_uart_channel.h"
#include "tests/platform/ose/kernel_fixture.h"

namespace links::channel::testing {

using ose::BiosWord;
using ose::bios::AttributeEntry;
using ose::bios::kEndOfList;

// What the channel sent, and room for bytes held back.
class RecordingLine final : public board::SerialLineEnd {
public:
    std::size_t send(std::span<const std::uint8_t> bytes) override {
        // Zero tells the channel that none of the bytes were taken, and nothing is recorded.
        if (blocked) return 0;
        sent.append(bytes.begin(), bytes.end());
        return bytes.size();
    }
    void dropUnread() override {}
    void roomForInput() override {}
    void listen(bool on) override { listening = on; }
    std::string name() const override { return "recorder"; }

    std::string sent;
    bool blocked = false;
    bool listening = false;
};

struct ClientRecord {
    std::vector<std::string> reports;  // "event 10005", "received ab", "sent 3"
    // Each buffer has its own allocation, so the addresses handed to the driver stay valid when
    // the vector grows. A release is only counted; the memory lasts as long as the record.
    std::vector<std::unique_ptr<std::array<std::uint8_t, 256>>> buffers;
    std::size_t releases = 0;
    bool noBuffers = false;
};

// The context is the address of the record, converted in open(), so a callback must not run after
// the record is gone.
inline ClientRecord& clientOf(BiosWord context) { return *reinterpret_cast<ClientRecord*>(context); }

// The callbacks capture nothing and find their client through the context alone.
inline const ose::bios::DriverCallbacks kRecordingCallbacks{
    [](BiosWord context, BiosWord) -> std::uint8_t* {
        ClientRecord& client = clientOf(context);
        // With noBuffers set, a test plays a client that has run out of memory.
        if (client.noBuffers) return nullptr;
        client.buffers.push_back(std::make_unique<std::array<std::uint8_t, 256>>());
        return client.buffers.back()->data();
    },
    [](BiosWord context, std::uint8_t*) { ++clientOf(context).releases; },
    [](BiosWord context, BiosWord code) {
        char text[32];
        // The code is written in hexadecimal without a prefix, so 0x10005 appears as "event
        // 10005".
        std::snprintf(text, sizeof text, "event %lx", static_cast<unsigned long>(code));
        clientOf(context).reports.push_back(text);
    },
    [](BiosWord context, std::uint8_t* buffer, BiosWord length, BiosWord) {
        clientOf(context).reports.push_back("received " + std::string(reinterpret_cast<char*>(buffer), length));
    },
    [](BiosWord context, std::uint8_t* buffer, BiosWord length, BiosWord refused) {
        // The refusal is added only when it is not zero: three bytes "abc" give "sent abc", and
        // with a refusal of 2 "sent abc refused 2".
        clientOf(context).reports.push_back("sent " + std::string(reinterpret_cast<char*>(buffer), length) +
                                            (refused != 0 ? " refused " + std::to_string(refused) : ""));
    },
};

class ChannelTest : public ose::testing::KernelTest {
protected:
    ChannelTest() {
        // The registers are attached first and both lines connected next, so the driver finds a
        // complete board when it is reset at the end.
        modules::AttachBoard(registers, core);
        for (int number : {1, 2}) {
            auto line = std::make_unique<RecordingLine>();
            // The plain pointer is taken before ownership moves to the channel, and is what the
            // tests read the line through.
            lines[static_cast<std::size_t>(number - 1)] = line.get();
            channels[static_cast<std::size_t>(number - 1)]->connect(std::move(line));
        }
        SccUartReset();
    }
    ~ChannelTest() override { modules::DetachBoard(); }

    const DriverFunctionTable& table() const { return *SccUartGetDriverTable(); }
    // Runs `body` in a process of the kernel.
    void inKernel(const std::function<void()>& body) {
        spawn("client", 6, body);
        const auto result = run();
        // The run has to end because all processes ended; any other outcome fails the test and
        // shows the kernel's report.
        EXPECT_EQ(result.outcome, ose::host::RunOutcome::all_ended) << result.report;
    }
    // Opens `unit` in `mode` with the interrupt process the driver
    // describes (or polled, without one).
    BiosWord open(BiosWord unit, BiosWord mode = ose::bios::kContinuousMode, bool withInterrupts = true) {
        ose::bios::InterruptProcessDescriptor descriptor{};
        const BiosWord answer = table().open(unit, mode, reinterpret_cast<BiosWord>(&client), &kRecordingCallbacks,
                                             withInterrupts ? &descriptor : nullptr);
        // The descriptor is used only after a successful open that asked for interrupts. A failed
        // or polled open starts no process.
        if (answer == 0 && withInterrupts) {
            const auto& each = descriptor.processes[0];
            interruptProcess = ose::create_process(ose::ProcessType::interrupt, "SCCUART", each.entry, each.stackSize,
                                                   static_cast<ose::OSPRIORITY>(each.priority), 0, 0, nullptr,
                                                   static_cast<ose::OSVECTOR>(each.vector));
            ose::start(interruptProcess);
        }
        return answer;
    }
    BiosWord configure(BiosWord unit, std::vector<AttributeEntry> list) {
        // The list is taken by value, so the end mark the driver needs is added to a copy and
        // callers leave it out.
        list.push_back({kEndOfList, 0});
        return table().setConfiguration(unit, list.data());
    }
    // Bytes from the line, then the interrupts they raise are served.
    void fromLine(BiosWord unit, const std::string& text) {
        channels[unit - 1]->receive({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        // The delay lets the interrupt process run, so the reports are there when the call
        // returns.
        ose::delay(1);
    }
    // The text is a reference because the driver gets a pointer to the caller's own bytes, which
    // have to stay in place while it may still use them.
    BiosWord write(BiosWord unit, std::string& text) {
        std::uint32_t length = static_cast<std::uint32_t>(text.size());
        return table().write(unit, reinterpret_cast<std::uint8_t*>(text.data()), &length);
    }
    void closeAll() {
        for (BiosWord unit : {1u, 2u}) table().close(unit);
        // After polled opens there is no process to end.
        if (interruptProcess != ose::no_process) ose::kill_proc(interruptProcess);
    }

    // The order of these members matters: the interrupt controller is built on the registers and
    // the channels on both, so those come first and are destroyed last.
    board::InternalRegisterBlock registers;
    board::CpmInterruptController cpmInterrupts{registers};
    board::SccUartChannel scc1{registers, cpmInterrupts, 1};
    board::SccUartChannel scc2{registers, cpmInterrupts, 2};
    std::array<board::SccUartChannel*, 2> channels{&scc1, &scc2};
    std::array<RecordingLine*, 2> lines{};
    board::ProcessorCore core;
    ClientRecord client;
    ose::PROCESS interruptProcess = ose::no_process;
};

}  // namespace links::channel::testing
