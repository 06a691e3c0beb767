// The host side of the signal processors' host interface against a
// scripted host interface: poll limits counted in status reads, host
// commands, the bootstrap download and its check, the interface test,
// the version query and the shared interrupt.

#include <functional>
#include <map>
#include <vector>

#include "dsp_fixture.h"
#include "platform/board/logic/host_window_device.h"
#include "receiver/runtime/timer_service.h"

namespace modules::testing {
namespace {

// The tests put a scripted device in place of a signal processor and drive the host-side code
// against it register by register. The device counts reads and records writes, so a test can check
// how long a call polled and exactly what it sent. Scripts are functions of the read count, which
// lets a status bit appear at a chosen read. Most tests call the host object directly; the
// bootstrap test runs in a kernel process because it needs the timer service.
constexpr std::int32_t kWindow = 0x38;

// Answers each register read from a script (the number of reads of that
// register so far in, the value out) or from what was last written to it;
// with a floating data bus, from the last value written anywhere on the
// host bus.
class ScriptedInterface final : public board::HostWindowDevice {
public:
    // Both devices of the fixture share one bus value by reference, so a write to either of them
    // changes what a floating device reads back.
    explicit ScriptedInterface(std::uint8_t& busValue) : bus(busValue) {}

    std::uint8_t readRegister(int offset) override {
        // The count goes up before the script is asked, so the first read of a register is number
        // 1.
        const unsigned n = ++reads[offset];
        // A script has priority over the latch and over the floating bus; writing to a scripted
        // register is recorded but does not change what is read.
        if (const auto found = script.find(offset); found != script.end()) return found->second(n);
        return floating ? bus : latch[offset];
    }
    void writeRegister(int offset, std::uint8_t value) override {
        latch[offset] = value;
        bus = value;
        writes.push_back({offset, value});
    }

    // The word the processor offers in its receive registers.
    void offer(std::uint32_t word) {
        for (int offset : {5, 6, 7}) {
            // Register 5 takes the high byte and 7 the low one: for 0x123456 the shifts of 16, 8
            // and 0 give 0x12, 0x34 and 0x56.
            const auto byte = static_cast<std::uint8_t>(word >> (8 * (7 - offset)));
            script[offset] = [byte](unsigned) { return byte; };
        }
    }
    void reset() override { ++resets; }

    std::map<int, std::function<std::uint8_t(unsigned)>> script;
    std::map<int, unsigned> reads;
    std::uint8_t& bus;
    std::uint8_t latch[kRegisters] = {};
    bool floating = false;
    std::vector<std::pair<int, std::uint8_t>> writes;
    unsigned resets = 0;

    std::vector<std::uint8_t> written(int offset) const {
        std::vector<std::uint8_t> values;
        for (const auto& [at, value] : writes) {
            if (at == offset) values.push_back(value);
        }
        return values;
    }
};

// A host with nothing of its own to do on an interrupt but count it.
class TestHost final : public CDspModule {
public:
    receiver::StatusRecord GetStatus() override { return {}; }
    std::int32_t Tune(std::uint64_t) override { return 0; }
    std::int32_t GetLevelCorrection(std::int32_t* out) override { return *out = 0; }
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t) override { return *out = 0; }
    std::int32_t CheckTestResults(CTestResults*) override { return 0; }
    // The pointer is used without a check, so `order` must be set before an interrupt can reach
    // this host.
    void OnHostInterrupt() override { order->push_back(this); }

    std::vector<TestHost*>* order = nullptr;
};

class DspHostTest : public BoardTest {
protected:
    DspHostTest() {
        board_.logic().plugHostDevice(kWindow, device);
        board_.logic().plugHostDevice(0x28, neighbour);
        // By default no host command is pending, so commands go through unless a test replaces
        // this script.
        device.script[HostRegister::cvr] = [](unsigned) { return std::uint8_t{0}; };
        publishShadow();
        port.Open();
        host.hostPort = &port;
        host.base = kWindow;
        // The list is global and would otherwise still hold modules of an earlier test.
        DspModuleList = {};
    }

    // Runs `body` in a process with the internal timer service running.
    void inKernel(std::function<void()> body) {
        const ose::PROCESS process = ose::create_process(
            ose::ProcessType::prioritized, "receiver",
            [this, body] {
                timers.InitTimeServer();
                receiver::PublishTimerDriver(&timers);
                body();
                ose::host::request_exit(0);
            },
            65536, 4);
        ose::start(process);
        EXPECT_EQ(kernel_.run().outcome, ose::host::RunOutcome::exit_requested);
    }

    // ISR shows `bits` from read `from` on (bits clear before it).
    void statusFrom(unsigned from, std::uint8_t bits) {
        // The values are captured by copy because the script is called long after this function
        // has returned. With `from` at 1 the bits are there at once.
        device.script[HostRegister::isr] = [from, bits](unsigned n) { return n >= from ? bits : std::uint8_t{0}; };
    }

    std::uint8_t busValue = 0;
    ScriptedInterface device{busValue};
    ScriptedInterface neighbour{busValue};  // its window holds register 0x2B
    CDspHostPort port;
    TestHost host;
    receiver::TimerDriver timers{board_.bus()};
};

TEST_F(DspHostTest, AStatusSeenOnTheLastAllowedReadPassesAndOneReadLaterFails) {
    struct Case {
        unsigned from;
        std::int32_t read;
        std::int32_t write;
    };
    // With the bit appearing at read 20,000 the last allowed poll still sees it; at 20,001 the
    // poll has ended, and the read count stays at 20,000.
    for (const Case& c : {Case{20'000, 0, 0}, Case{20'001, DspStatus::noWordReceived, DspStatus::transmitterBusy}}) {
        statusFrom(c.from, HostBits::wordWaiting);
        // The script works from this count, so it has to be cleared before each call or the bit
        // would appear too early.
        device.reads.clear();
        std::uint32_t word = 0;
        EXPECT_EQ(host.ReadWord(&word), c.read) << c.from;
        EXPECT_EQ(device.reads[HostRegister::isr], std::min(c.from, 20'000u));
        statusFrom(c.from, HostBits::transmitEmpty);
        device.reads.clear();
        EXPECT_EQ(host.WriteWord(0x123456), c.write) << c.from;
        EXPECT_EQ(device.reads[HostRegister::isr], std::min(c.from, 20'000u));
    }
    host.readPollLimit = 0;
    std::uint32_t word = 0;
    EXPECT_EQ(host.ReadWord(&word), DspStatus::noWordReceived) << "a limit of 0 always fails";
}

TEST_F(DspHostTest, WordsMoveHighByteFirstAndAreAssembledFromTheThreeDataRegisters) {
    statusFrom(1, HostBits::wordWaiting | HostBits::transmitEmpty);
    device.offer(0x123456);
    std::uint32_t word = 0;
    ASSERT_EQ(host.ReadWord(&word), 0);
    EXPECT_EQ(word, 0x123456u);
    device.writes.clear();
    ASSERT_EQ(host.WriteWord(0xABCDEF), 0);
    EXPECT_EQ(device.writes, (std::vector<std::pair<int, std::uint8_t>>{{5, 0xAB}, {6, 0xCD}, {7, 0xEF}}));
}

TEST_F(DspHostTest, AWriteThatNeverFindsTheTransmitterEmptyStopsTheProgramDownload) {
    statusFrom(1, 0);
    const std::uint32_t cells[] = {1, 2, 3};
    EXPECT_EQ(host.LoadProgram(cells, 3), DspStatus::programWordFailed);
    EXPECT_EQ(device.reads[HostRegister::isr], 20'000u) << "one word tried, no further cells";
    EXPECT_TRUE(device.written(HostRegister::low).empty());
    // An empty program succeeds although the transmitter is still never empty, so no status is
    // needed when there is nothing to send.
    EXPECT_EQ(host.LoadProgram(cells, 0), 0);
}

TEST_F(DspHostTest, HostCommandsRunVectorPlus0x32AndCheckThePendingFlagFirst) {
    statusFrom(1, HostBits::bothEmpty);
    EXPECT_EQ(host.HostCommand(14, true), 0);
    EXPECT_EQ(host.HostCommand(0, false), 0);
    // The vector is offset by 0x32 and sent with bit 7 set: 14 + 0x32 = 0x40 gives 0xC0, and 0
    // gives 0xB2.
    EXPECT_EQ(device.written(HostRegister::cvr), (std::vector<std::uint8_t>{0xC0, 0xB2}));
    EXPECT_EQ(host.HostCommand(0x80, false), DspStatus::badVector);
    device.script[HostRegister::cvr] = [](unsigned) { return HostBits::commandPending; };
    EXPECT_EQ(host.HostCommand(0x80, false), DspStatus::commandNotTaken) << "a stuck command wins over the vector";
    EXPECT_EQ(host.HostCommand(3, false), DspStatus::commandNotTaken);
    // The count is still that of the two good commands, so neither the bad vector nor the stuck
    // flag led to a write.
    EXPECT_EQ(device.written(HostRegister::cvr).size(), 2u);
}

TEST_F(DspHostTest, ACommandWordNeedsBothSidesEmptyBeforeItsWord) {
    // The transmitter alone is empty here, which would be enough for WriteWord but not for a
    // command word.
    statusFrom(1, HostBits::transmitEmpty);
    EXPECT_EQ(host.SendCommandWord(2, 0x40), DspStatus::notReady);
    EXPECT_TRUE(device.written(HostRegister::low).empty());
}

TEST_F(DspHostTest, TheBootstrapAlwaysWaitsAndEndsWithHostFlag0SetAndTheLoadingLineClear) {
    inKernel([&] {
        statusFrom(1, 0);  // the first word already fails
        const std::uint32_t cells[] = {206, 0xF00};
        const std::uint64_t start = ose::host::now_us();
        EXPECT_EQ(host.LoadBoot(cells, 2), DspStatus::transmitterBusy);
        // Even a download that fails on its first word takes the full wait, so callers must allow
        // for this time in every case.
        EXPECT_GE(ose::host::now_us() - start, 9'900u) << "the boot wait, to the timer's resolution";
        EXPECT_EQ(device.latch[HostRegister::icr] & HostBits::hostFlag0, HostBits::hostFlag0);
        EXPECT_EQ(shadow_.hostPortControl & 0x10, 0u) << "loading line cleared";

        // A reply passes when its low 12 bits are the check word's, and is kept in any case.
        statusFrom(1, HostBits::transmitEmpty | HostBits::wordWaiting);
        device.offer(0xABC403);
        EXPECT_EQ(host.LoadBoot(cells, 2), 0);
        EXPECT_EQ(host.lastReply, 0xABC403u);
        // The low 12 bits change from 0x403 to 0x503, so this reply must fail, while the upper
        // bits are the same as in the reply that passed.
        device.offer(0xABC503);
        EXPECT_EQ(host.LoadBoot(cells, 2), DspStatus::bootReplyWrong);
        EXPECT_EQ(host.lastReply, 0xABC503u);
    });
}

TEST_F(DspHostTest, AFloatingDataBusFailsTheInterfaceTest) {
    // Each read now returns whatever was last written on the bus, so a value seems to be stored
    // until another write follows it. The interface test has to tell this from a real register.
    device.floating = true;
    EXPECT_EQ(host.TestHostInterface(), DspStatus::windowSilent);
    device.floating = false;
    // A value is placed in the vector register beforehand, so that the check below can see whether
    // the test's own patterns were left behind.
    device.latch[HostRegister::ivr] = 0x0F;
    EXPECT_EQ(host.TestHostInterface(), 0);
    EXPECT_EQ(device.latch[HostRegister::ivr], 0x0F) << "the vector register is restored";
}

TEST_F(DspHostTest, AStuckBusyFlagReportsVersionZeroAfterTheBusyPollLimit) {
    statusFrom(1, HostBits::hostFlag3);
    // Both start at 1, so the zeros below show that the call wrote them. It returns 0 even though
    // the processor never became free.
    std::uint32_t version = 1;
    std::uint32_t date = 1;
    EXPECT_EQ(host.ReadStatusWords(&version, &date), 0);
    EXPECT_EQ(device.reads[HostRegister::isr], 100'000u);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(date, 0u);
}

TEST_F(DspHostTest, InterruptsReachEveryAttachedModuleInAttachOrderAndTheListHasABound) {
    std::vector<TestHost*> order;
    // The vector gets its full size at once and does not grow, so the addresses taken while
    // attaching stay valid for the comparison.
    std::vector<TestHost> hosts(kDspModuleListCapacity + 1);
    for (TestHost& each : hosts) {
        each.hostPort = &port;
        each.order = &order;
        each.Attach(kWindow);
    }
    EXPECT_EQ(DspModuleList.count, kDspModuleListCapacity) << "a module beyond the list is not entered";
    EXPECT_EQ(HostPortCallback, DspHostInterruptFanOut);
    DspHostInterruptFanOut();
    // The one host beyond the capacity was attached like the others but receives no call, and the
    // rest are served in the order in which they were attached.
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kDspModuleListCapacity));
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], &hosts[i]);
}

}  // namespace
}  // namespace modules::testing
