// The small modules' starts and operations against the simulated board:
// PROCESSOR, LED BOARD, DC CONVERTER, remote interfaces, EXPANSION RAM, and
// the monitor ADC of the signal-module base.

#include <cstring>

#include "modules/base/module_registry.h"
#include "modules/base/signal_module.h"
#include "modules/buses/i2c_bus.h"
#include "modules/identification/module_probe.h"
#include "modules/small/dc_converter_module.h"
#include "modules/small/expansion_ram_module.h"
#include "modules/small/front_panel_module.h"
#include "modules/small/processor_module.h"
#include "modules/small/remote_interface_module.h"
#include "module_fixture.h"
#include "platform/board/rack/id_image.h"

namespace modules::testing {
namespace {

// A signal module with nothing of its own: the common start, the monitor
// ADC and the calibration.
class CPlainSignalModule final : public CSignalModule {
public:
    explicit CPlainSignalModule(std::uint8_t failureText) : failureText_(failureText) {}
    receiver::StatusRecord GetStatus() override { return StatusWithText(failureText_); }
    std::int32_t Tune(std::uint64_t) override { return 0; }
    // The assignment's own value is returned, so one expression clears the output and reports 0.
    std::int32_t GetLevelCorrection(std::int32_t* out) override { return *out = 0; }
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t) override { return *out = 0; }
    std::int32_t CheckTestResults(CTestResults*) override { return 0; }

private:
    std::uint8_t failureText_;
};

// The tests dereference the LED port and the converter controller, so both have to be in the rack.
// A default report is enough, as the tests set their own readings.
board::RackDescription rackWithPanelDevices() {
    board::RackDescription rack;
    rack.ledPort = true;
    rack.dcConverter = board::DcConverterReport{};
    return rack;
}

class SmallModuleTest : public ModuleTest {
protected:
    SmallModuleTest() : ModuleTest(rackWithPanelDevices()) {}
};

TEST_F(SmallModuleTest, ProcessorStartSetsItsLinesAndBuildsTheBatteryTestPoint) {
    CProcessorModule processor;
    give(processor, "PROCESSOR", 0x0D0);
    inProcess([&] { processor.Start(); });
    EXPECT_EQ(CpldControlShadow & 0x0400, 0x0400u);
    // The bits come on one at a time, 0x01, 0x03, 0x07, 0x0F, and four more writes repeat the last
    // value. Comparing the whole list pins the order and the number of writes.
    EXPECT_EQ(board_.logic().writes(board::BoardLogic::kProcessorRegisterA),
              (std::vector<std::uint32_t>{0x01, 0x03, 0x07, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}));
    // Fatal, because the lines after it index the first test point.
    ASSERT_EQ(processor.testPointCount, 1);
    EXPECT_STREQ(processor.testPoints[0]->name, "LI-BATTERY ");
    struct Case {
        std::uint32_t status;
        std::int32_t level;
        std::uint8_t failed;
    };
    // Two bits of the status word choose the level: both set give 3000, 0x0200 alone 2500, neither
    // 2000. The failing case must stay last, since GetStatus below expects the failure still to
    // stand.
    for (const Case c : {Case{0x0600, 3000, 0}, Case{0x0200, 2500, 0}, Case{0x0000, 2000, 1}}) {
        board_.logic().setStatusWord(c.status);
        CTestPoint* culprit = nullptr;
        processor.CheckNextTestPoint(0x800, &culprit);
        EXPECT_EQ(processor.testPoints[0]->value, c.level);
        EXPECT_EQ(processor.failed, c.failed);
    }
    EXPECT_EQ(processor.GetStatus(), (receiver::StatusRecord{59, 29, 0}));
}

TEST_F(SmallModuleTest, TriggerTimerReferencesAreLimited) {
    CProcessorModule processor;
    struct Case {
        std::uint32_t frequency;
        std::uint32_t count;
        std::uint32_t reference;
        std::uint32_t cascaded;
    };
    // The reference falls as the frequency rises: 1000 Hz gives 12894. 100 Hz would need ten times
    // that and is held at 50000, 10 MHz would need about 1 and is raised to 3, and 0 Hz gets the
    // upper limit. The cascaded reference is twice the count less one, 5 giving 9, but at least 1,
    // so a count of 0 does not wrap.
    for (const Case c : {Case{100, 0, 50'000, 1}, Case{10'000'000, 5, 3, 9}, Case{1000, 3, 12'894, 5},
                         Case{0, 1, 50'000, 1}}) {
        processor.StartTriggerTimer(c.frequency, c.count);
        EXPECT_EQ(board_.internalRegisters().peek(0x994, 16), c.reference) << c.frequency;
        EXPECT_EQ(board_.internalRegisters().peek(0x9A4, 32), c.cascaded) << c.count;
        EXPECT_EQ(board_.internalRegisters().peek(0x980, 16) & 0x9101, 0x9101u);
    }
    processor.StopTriggerTimer();
    // The mask leaves out 0x8000, which was checked while running; stopping is expected to clear
    // the other three bits.
    EXPECT_EQ(board_.internalRegisters().peek(0x980, 16) & 0x1101, 0u);
    EXPECT_FALSE(board_.triggerTimers().running());
}

// At namespace scope, so that the callback below can count without a capture.
unsigned triggers = 0;

TEST_F(SmallModuleTest, TheHardwareTriggerFiresAtTheProgrammedRateAndCount) {
    CProcessorModule processor;
    give(processor, "PROCESSOR", 0x0D0);
    // The counter outlives a test, so it is cleared before the callback is installed.
    triggers = 0;
    TriggerCallback = [] { ++triggers; };
    std::uint64_t took = 0;
    inProcess([&] {
        processor.Start();
        // The source is enabled before the timer starts, so that the first pulse is not missed.
        processor.EnableInterruptSource1(1);
        const std::uint64_t start = ose::host::now_us();
        processor.StartTriggerTimer(1000, 20);
        while (triggers < 20) ose::delay(1);
        // Twenty pulses at 1000 Hz span 19 ms from first to last. The limits of 19 and 22 ms leave
        // room for the first period and for polling in 1 ms steps.
        took = ose::host::now_us() - start;
        // A timer that ignored its count would add about 50 more triggers in this time and fail
        // the checks for exactly 20.
        ose::delay(50);
    });
    // The callback is global and would otherwise stay installed for later tests.
    TriggerCallback = nullptr;
    EXPECT_EQ(triggers, 20u);
    EXPECT_EQ(board_.triggerTimers().pulses(), 20u);
    EXPECT_GE(took, 19'000u);
    EXPECT_LE(took, 22'000u);
    EXPECT_EQ(CpldIrqEnableShadow & 0x02, 0x02u) << "the source is enabled again after each trigger";
}

// With a sink, each trigger reaches the receiver side's active object as a
// posted message, served in the object's process.
TEST_F(SmallModuleTest, TheHardwareTriggerIsPostedToItsSink) {
    struct Sink : receiver::CGeneric {
        std::int32_t HandleSignal(receiver::CGenericMessage* message) override {
            // Just the hardware trigger is counted; the message goes on to the base class whether
            // it was counted or not.
            if (receiver::messageNumberOf(message->signalNumber) == SIG_HW_TRIGGER) ++served;
            return receiver::CGeneric::HandleSignal(message);
        }
        int served = 0;
    } sink;
    CProcessorModule processor;
    give(processor, "PROCESSOR", 0x0D0);
    inProcess([&] {
        // The sink belongs to this process before it is published, so that posted triggers arrive
        // in the queue which the loop below receives from.
        sink.Attach(ose::current_process());
        TriggerSink = &sink;
        processor.Start();
        processor.EnableInterruptSource1(1);
        processor.StartTriggerTimer(1000, 3);
        while (sink.served < 3) receiver::DispatchSignal(ose::receive(ose::any_signal));
        // Withdrawn before the detach, so that no trigger is posted to an object which has left
        // its process.
        TriggerSink = nullptr;
        receiver::CGeneric::Detach(&sink);
    });
    EXPECT_EQ(sink.served, 3);
}

TEST_F(SmallModuleTest, SpareRamAndExpansionRamAreHandedOverOnce) {
    CProcessorModule processor;
    EXPECT_EQ(processor.AddMemoryToPool(3), 138'000u);
    // The second call returns 0: memory handed over twice would be given out to two users.
    EXPECT_EQ(processor.AddMemoryToPool(3), 0u);
    CExpansionRam ram;
    EXPECT_EQ(ram.AddMemoryToPool(4), 3'145'728u);
    EXPECT_EQ(ram.AddMemoryToPool(4), 0u);
    const auto given = ose::host::memory_extensions();
    // The processor hands over one block and the expansion RAM two, of 2097152 and 1048576 bytes,
    // together the 3145728 reported above. They are listed in the order of the calls.
    ASSERT_EQ(given.size(), 3u);
    EXPECT_EQ(given[0].base, 0xD24F0u);
    EXPECT_EQ(given[1].size, 2'097'152u);
    EXPECT_EQ(given[2].kind, ose::host::MemoryExtension::Kind::heap);
    EXPECT_EQ(given[2].base, 0x300000u);
    EXPECT_EQ(given[2].size, 1'048'576u);
    EXPECT_EQ(ram.GetStatus(), receiver::StatusRecord{});
}

TEST_F(SmallModuleTest, ExpansionRamTakesTheBitSerialPortAndKeepsIt) {
    CExpansionRam ram;
    give(ram, "EXPANSION RAM", 0x0C0);
    inProcess([&] { ram.Start(); });
    EXPECT_EQ(ram.clockPort, &bitSerial_);
    // Port 3 is the bit-serial port, the fourth one the fixture adds. An owner after Start has
    // returned shows that the lock was not given back.
    EXPECT_NE(registry_.portOwner(3), 0u);
}

TEST_F(SmallModuleTest, LedBoardStartTestsTheLampsAndKeepsLed2) {
    CLedBoard panel;
    give(panel, "LED BOARD", 0x3F0);
    std::uint64_t took = 0;
    inProcess([&] {
        const std::uint64_t start = ose::host::now_us();
        panel.Start();
        took = ose::host::now_us() - start;
        panel.SetLed8(1);
        panel.SetLeds(0xFF, 0xFF);
    });
    // The list holds the bytes written by Start and by the two calls after it, so a missing or an
    // extra write fails as well.
    EXPECT_EQ(board_.ledPort()->written(), (std::vector<std::uint8_t>{0x00, 0x1C, 0x14, 0x1E}));
    // Start takes at least half a second, as the lamps must stay lit long enough to be seen.
    EXPECT_GE(took, 500'000u);
    // A plain panel that was neither given a registry nor started must still accept the call, and
    // reports that it is no panel.
    CFrontPanelModule plain;
    plain.SetLed8(1);
    EXPECT_EQ(plain.GetPanelKind(), PanelKind::none);
}

TEST_F(SmallModuleTest, ASilentLedPortIsNotWrittenAgain) {
    CLedBoard panel;
    give(panel, "LED BOARD", 0x3F0);
    // The port is silent before Start, so that the module's first write already fails.
    board_.ledPort()->acknowledge(false);
    inProcess([&] {
        panel.Start();
        board_.ledPort()->acknowledge(true);
        // The port would answer again by now. The error shows that the module remembers the
        // failure and does not try the bus.
        EXPECT_EQ(panel.SetLeds(0x02, 0), PortResult::i2cNoAcknowledge);
    });
    EXPECT_TRUE(board_.ledPort()->written().empty());
    // The state keeps the value last intended for the lamps, though nothing reached the port.
    EXPECT_EQ(panel.ledState, 0x1C);
}

class DcConverterTest : public SmallModuleTest {
protected:
    // Given without a reader, so the converter has no identification memory to read at its start.
    DcConverterTest() { give(converter_, "DC CONVERTER", 0x3E0); }
    board::DcConverterController& controller() { return *board_.dcConverter(); }
    CDcConverter converter_;
};

TEST_F(DcConverterTest, BatteryFramesGiveSourceStatesChargeAndTime) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t fitted;
        std::int32_t source;
        std::int32_t battery0;
        std::int32_t battery1;
        std::uint32_t time;
    };
    // The first byte decides the source: 0x21 and 0x01 give 2, 0x24 gives 0 and 0x23 gives 1. A
    // time of 65535, the largest 16-bit value, is what the frames without a remaining time return.
    const Case cases[] = {Case{0x21, 0x30, 2, 0, 3, 215}, Case{0x24, 0x12, 0, 3, 1, 65'535},
                          Case{0x01, 0x00, 2, 0, 2, 65'535}, Case{0x23, 0x10, 1, 3, 2, 65'535}};
    inProcess([&] {
        for (const Case c : cases) {
            // The cases differ in the first two bytes alone, so the different results come from
            // those. The same converter is used throughout, so each frame must replace what the
            // last one left.
            controller().readings().battery = {c.mode, c.fitted, 0, 0, 95, 0, 0, 0, 80, 120, 0, 0, 0, 101};
            EXPECT_EQ(converter_.ReadBatteryFrame(), 0u);
            EXPECT_EQ(converter_.GetPowerSource(), c.source) << int{c.mode};
            EXPECT_EQ(converter_.GetBatteryState(0), c.battery0) << int{c.mode};
            EXPECT_EQ(converter_.GetBatteryState(1), c.battery1) << int{c.mode};
            EXPECT_EQ(converter_.GetBatteryTime(), c.time) << int{c.mode};
            // Bit 0x20 of the first byte makes the charges valid. Without it, as in 0x01, even the
            // plausible 80 is reported as 255.
            const bool present = (c.mode & 0x20) != 0;
            EXPECT_EQ(converter_.GetBatteryCharge(0), present ? 80u : 255u);
            EXPECT_EQ(converter_.GetBatteryCharge(1), 255u) << "a charge above 100 is none";
        }
    });
}

TEST_F(DcConverterTest, AWrongCheckByteKeepsTheLastGoodFrame) {
    controller().readings().battery = {0x21, 0x30};
    controller().readings().majorVersion = 2;
    controller().readings().minorVersion = 5;
    inProcess([&] {
        // A good frame goes first, so that there is something to keep when the next one is spoilt.
        converter_.ReadBatteryFrame();
        EXPECT_EQ(converter_.ReadVersion(), 0u);
        controller().readings().battery = {0x24, 0x12};
        // The mask has one bit for each query number; these two are the queries repeated below.
        controller().spoilCheckBytes(1u << 4 | 1u << 0);
        EXPECT_EQ(converter_.ReadBatteryFrame(), kDcConverterReplyWrong);
        EXPECT_EQ(converter_.ReadVersion(), kDcConverterReplyWrong);
    });
    // Source 2 belongs to the old first byte 0x21. Had the spoilt frame been taken over, 0x24
    // would give 0.
    EXPECT_EQ(converter_.GetPowerSource(), 2);
    // Starting from 9 proves that GetVersion really writes the zeros. Unlike the battery frame,
    // the version is not kept after a failure.
    std::uint32_t major = 9, minor = 9;
    converter_.GetVersion(&major, &minor);
    EXPECT_EQ(major, 0u) << "a failed version query leaves no version";
    EXPECT_EQ(minor, 0u);
}

TEST_F(DcConverterTest, StartReadsEverythingAndTestPointsUseTheCachedFrame) {
    controller().readings().channels = {5010, 12030, -11980, 15040, 6010, 28100, 1, 2, 3, 4};
    controller().readings().majorVersion = 2;
    controller().readings().minorVersion = 5;
    inProcess([&] {
        converter_.Start();
        // Served from the frame that Start read, sign included.
        EXPECT_EQ(converter_.ReadTestPoint(2), -11980);
        EXPECT_EQ(converter_.ReadTestPoint(0), 5010);
        EXPECT_EQ(controller().exchanges(3), 1u) << "within 100 ms channel 0 reads no new frame";
        // Just past the 100 ms for which a frame counts as fresh.
        ose::delay(110);
        controller().readings().channels[1] = 11000;
        EXPECT_EQ(converter_.ReadTestPoint(1), 12030) << "channel 1 never reads the bus";
        // Reading channel 0 is what fetches a new frame, so a round over the channels has to begin
        // with it to see one consistent set.
        converter_.ReadTestPoint(0);
        EXPECT_EQ(converter_.ReadTestPoint(1), 11000);
        // There are ten channels, 0 to 9, so 10 is the first index out of range.
        EXPECT_EQ(converter_.ReadTestPoint(10), 0) << "no channel 10";
        EXPECT_EQ(converter_.ReadTestPoint(4000), 0);
    });
    std::uint32_t major = 0, minor = 0;
    converter_.GetVersion(&major, &minor);
    EXPECT_EQ(major, 2u);
    EXPECT_EQ(minor, 5u);
    EXPECT_EQ(converter_.fittedState, FittedState::notProbed) << "no reader: the state stays";
}

// Stands in for the Ethernet driver and logs its calls. The members are static because the driver
// table holds plain functions, so the log is shared and must be cleared for each test.
struct FakeEthernet {
    static inline std::vector<std::string> calls;
    static inline std::uint8_t address[6] = {};
    static std::int32_t open(std::int32_t unit, std::uint32_t, std::uint32_t, const ose::bios::DriverCallbacks*,
                             ose::bios::InterruptProcessDescriptor*) {
        calls.push_back("open " + std::to_string(unit));
        // Unit 1 alone can be opened; another unit gets the error 2.
        return unit == 1 ? 0 : 2;
    }
    static std::int32_t close(std::int32_t unit) {
        calls.push_back("close " + std::to_string(unit));
        return 0;
    }
    static std::int32_t configure(std::int32_t unit, const std::intptr_t* options) {
        calls.push_back("configure " + std::to_string(unit));
        // For option 0x4000 the second entry is a pointer to the six address bytes, carried as an
        // integer. They are copied so that the test can look at them after the call.
        if (options[0] == 0x4000) std::memcpy(address, reinterpret_cast<const std::uint8_t*>(options[1]), 6);
        return 0;
    }
};

const EthernetDriverTable fakeTable{FakeEthernet::open, FakeEthernet::close, FakeEthernet::configure};

class RemoteTest : public SmallModuleTest {
protected:
    RemoteTest() {
        // Unit numbers and installed drivers outlast a module, so each test begins from a reset
        // state and an empty log.
        ResetRemoteInterfaces();
        FakeEthernet::calls.clear();
        services_ = {[] {
                         FakeEthernet::calls.push_back("uart reset");
                         return 0;
                     },
                     [](ose::BiosWord, const ose::BiosArguments&) -> ose::BiosWord { return 0; },
                     [] {
                         FakeEthernet::calls.push_back("ethernet init");
                         return 0;
                     },
                     [](ose::BiosWord, const ose::BiosArguments&) -> ose::BiosWord { return 0; },
                     [] { return &fakeTable; }};
        // The services are passed by address, so they are a member that lives as long as the test;
        // the destructor withdraws them.
        SetRemoteDriverServices(&services_);
    }
    ~RemoteTest() override {
        SetRemoteDriverServices(nullptr);
        // Removes what a test may have installed, since other tests expect biosOpen to find no
        // driver.
        ose::host::bios_uninstall("SCCUART");
        ose::host::bios_uninstall("SCCETH");
    }

    RemoteDriverServices services_{};
};

TEST_F(RemoteTest, ALanModuleLoadsItsStationAddressLastByteFirst) {
    board_.fitMemory(0x0E0, 1,
                     board::idimage::readImage("identity record 18030 bytes 0xA0 0xA1 0xA2 0xA3 0xA4 0xA5 end", 2048));
    CRemoteLan lan;
    give(lan, "REMOTE LAN", 0x0E0, &reader_);
    // Set by hand, because there is no scan here to mark the module as found.
    lan.fittedState = FittedState::identified;
    inProcess([&] { lan.Start(); });
    EXPECT_EQ(std::vector<std::uint8_t>(FakeEthernet::address, FakeEthernet::address + 6),
              (std::vector<std::uint8_t>{0xA5, 0xA4, 0xA3, 0xA2, 0xA1, 0xA0}));
    // The driver is opened just to load the address and is closed again; it stays installed for
    // later users.
    EXPECT_EQ(FakeEthernet::calls, (std::vector<std::string>{"ethernet init", "open 1", "configure 1", "close 1"}));
    EXPECT_EQ(lan.GetKind(), RemoteKind::ethernet);
    EXPECT_EQ(lan.fittedState, FittedState::identified);
    EXPECT_NE(ose::biosOpen("SCCETH"), nullptr);
}

// A firmware built without the remote layer's drivers still starts its
// remote interface modules: they take their units and addresses and
// install no driver.
TEST_F(RemoteTest, WithoutDriverServicesTheModulesStartAndInstallNothing) {
    // Takes back the services which the fixture has just set.
    SetRemoteDriverServices(nullptr);
    board_.fitMemory(0x0E0, 1,
                     board::idimage::readImage("identity record 18030 bytes 0xA0 0xA1 0xA2 0xA3 0xA4 0xA5 end", 2048));
    CRemoteLan lan;
    give(lan, "REMOTE LAN", 0x0E0, &reader_);
    CRemoteSerial serial;
    inProcess([&] {
        lan.Start();
        serial.Start();
    });
    EXPECT_EQ(std::vector<std::uint8_t>(lan.GetMacAddress(), lan.GetMacAddress() + 6),
              (std::vector<std::uint8_t>{0xA5, 0xA4, 0xA3, 0xA2, 0xA1, 0xA0}));
    // The LAN module started first and took unit 1, so both kinds of interface count from the same
    // numbers.
    EXPECT_EQ(serial.unit, 2u);
    EXPECT_TRUE(FakeEthernet::calls.empty());
    EXPECT_EQ(ose::biosOpen("SCCETH"), nullptr);
    EXPECT_EQ(ose::biosOpen("SCCUART"), nullptr);
}

TEST_F(RemoteTest, WithoutTheRecordOrAReadableMemoryTheDefaultAddressStays) {
    board_.fitMemory(0x0E0, 1, board::idimage::readImage("identity", 2048));
    CRemoteLan readable;
    give(readable, "REMOTE LAN", 0x0E0, &reader_);
    readable.fittedState = FittedState::identified;
    CRemoteLan unreadable;
    // Nothing is fitted at 0x0A0, so this module's memory does not answer, while the other's
    // answers but lacks record 18030.
    give(unreadable, "REMOTE LAN", 0x0A0, &reader_);
    unreadable.fittedState = FittedState::identified;
    inProcess([&] {
        readable.Start();
        // Clears what the interfaces share, so the second module starts as if it were the first.
        ResetRemoteInterfaces();
        unreadable.Start();
    });
    EXPECT_EQ(std::memcmp(readable.GetMacAddress(), kDefaultStationAddress, 6), 0);
    EXPECT_EQ(readable.fittedState, FittedState::identified);
    EXPECT_EQ(std::memcmp(unreadable.GetMacAddress(), kDefaultStationAddress, 6), 0);
    // A missing record leaves the identification standing; a memory that cannot be read withdraws
    // it.
    EXPECT_EQ(unreadable.fittedState, FittedState::withoutIdentification);
    EXPECT_EQ(kDefaultStationAddress[0] & 0x03, 0x02) << "locally administered, not a group address";
}

TEST_F(RemoteTest, SerialModulesCountUnitsAndInstallTheDriverOnce) {
    ModuleIdentity five = ModuleIdentity::madeUp(40410800, 0);
    ModuleIdentity seventeen = ModuleIdentity::madeUp(99999999, 0);
    auto* first = static_cast<CRemoteSerial*>(CreateRemoteSerialModule(&registry_, nullptr, 0x0E0, &five));
    auto* second = static_cast<CRemoteSerial*>(CreateRemoteSerialModule(&registry_, nullptr, 0x0E0, &seventeen));
    EXPECT_NE(first, second);
    inProcess([&] {
        first->Start();
        second->Start();
    });
    EXPECT_EQ(first->GetUnit(), 1u);
    EXPECT_EQ(second->GetUnit(), 2u);
    // The second start finds the driver installed, so the UART is reset once and the first unit is
    // not disturbed.
    EXPECT_EQ(FakeEthernet::calls, (std::vector<std::string>{"uart reset"}));
    EXPECT_STREQ(first->GetDeviceName(), "SCCUART");
    EXPECT_EQ(first->GetKind(), RemoteKind::serial);
}

TEST_F(SmallModuleTest, TheMonitorAdcConvertsWithItsCalibration) {
    board::MonitorAdc adc;
    // The ADC is plugged in at the address that ReadAdcChannel is given below.
    board_.byteBus().plug(0x41, adc);
    adc.setChannel(1, 400);
    board_.fitMemory(0x1C0, 1, board::idimage::readImage("identity record 18010 i16 1000 i16 800 i16 0 i16 0 end", 2048));
    CPlainSignalModule module(43);
    give(module, "FRONTEND 1", 0x1C0, &reader_);
    std::uint16_t reading = 0;
    inProcess([&] {
        module.Start();
        reading = module.ReadAdcChannel(0x41, 1);
    });
    EXPECT_EQ(adc.lastControl(), 0xCE);
    EXPECT_EQ(reading, 400);
    // The slope is fixed point with 16 fraction bits: 1000 / 800 is 1.25, or 0x14000. The reading
    // of 400 therefore becomes 500.
    EXPECT_EQ(module.slope, 0x00014000);
    EXPECT_EQ(module.offset, 0);
    EXPECT_EQ(module.Calibrated(reading), 500);
    EXPECT_EQ(module.byteBusPort, &byteBus_);
    EXPECT_EQ(module.hostPort, &hostPort_);
}

TEST_F(SmallModuleTest, CalibrationEdges) {
    struct Case {
        const char* record;
        std::int32_t slope;
        std::int32_t offset;
    };
    // The slope is (500 - 100) / (600 - 100), 0.8, cut off to 0xCCCC. That makes 100 times the
    // slope 79 rather than 80, so the offset is 100 - 79 = 21. In the second record both readings
    // are 600; the difference is zero, and slope 1 with offset 0 is used instead of dividing by
    // it.
    for (const Case c : {Case{"i16 500 i16 600 i16 100 i16 100", 0x0000CCCC, 21},
                         Case{"i16 500 i16 600 i16 100 i16 600", 0x00010000, 0}}) {
        const std::vector<std::uint8_t> image =
            board::idimage::readImage(std::string("identity record 18010 ") + c.record + " end", 2048);
        CIdMemory reader;
        // The image is loaded directly, so this test needs no bus, no process and no Start.
        reader.loadImage(image.data(), static_cast<std::int32_t>(image.size()));
        CPlainSignalModule module(43);
        module.reader = &reader;
        module.ReadCalibration();
        EXPECT_EQ(module.slope, c.slope) << c.record;
        EXPECT_EQ(module.offset, c.offset) << c.record;
    }
}

TEST_F(SmallModuleTest, AModuleWhoseMemoryDoesNotAnswerStartsUncalibratedWithoutIdentification) {
    CPlainSignalModule module(44);
    give(module, "FRONTEND2", 0x190, &reader_);
    module.fittedState = FittedState::identified;
    inProcess([&] { module.Start(); });
    // The reader was given but nothing answers at 0x190, so Start drops it and later code has no
    // dead memory to turn to.
    EXPECT_EQ(module.reader, nullptr);
    EXPECT_EQ(module.fittedState, FittedState::withoutIdentification);
    // This is 1.0 in the 16-bit fraction format, so readings are not scaled.
    EXPECT_EQ(module.slope, 0x00010000);
    EXPECT_EQ(module.testPointCount, 0);
}

}  // namespace
}  // namespace modules::testing
