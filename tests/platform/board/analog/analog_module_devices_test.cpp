// The analog modules' devices on the byte bus, driven through the bus as
// the logic's registers drive it: transfers told to a watcher, writes
// kept, the monitor ADC's readings, FRONTEND 1's tuning voltage following
// its pre-tune and divider, and the PRESELECTOR's test generator following
// switch A.

#include <gtest/gtest.h>

#include <vector>

#include "platform/board/analog/analog_module_devices.h"
#include "platform/board/logic/byte_bus.h"

namespace board {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Moves bytes the way the port does: select with the address phase, the
// end mark before the last byte of a write, read cycles writing 0.
class BusDriver {
public:
    explicit BusDriver(ByteBus& bus) : bus_(bus) {}

    void write(std::uint8_t device, const Bytes& bytes) {
        select(device);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bus_.writeControl(i + 1 == bytes.size() ? ByteBus::kEndMark : 0);
            bus_.writeData(bytes[i]);
        }
    }
    Bytes read(std::uint8_t device, int count) {
        select(device);
        Bytes bytes;
        for (int i = 0; i < count; ++i) {
            bus_.writeData(0);
            bytes.push_back(bus_.readData());
        }
        return bytes;
    }

private:
    void select(std::uint8_t device) {
        bus_.writeControl(ByteBus::kAddressPhase | ByteBus::kEndMark);
        bus_.writeData(device);
        bus_.writeControl(ByteBus::kEndMark);
    }

    ByteBus& bus_;
};

struct Told {
    std::uint8_t device;
    bool read;
    Bytes bytes;
    bool operator==(const Told&) const = default;
};

class AnalogDevicesTest : public ::testing::Test {
protected:
    void plug(AnalogModuleDevices& devices) {
        devices.plugInto(bus_);
        bus_.onTransfer = [this](const ByteBusTransfer& transfer) {
            told_.push_back({transfer.device, transfer.read, transfer.bytes});
        };
    }

    ByteBus bus_;
    BusDriver driver_{bus_};
    std::vector<Told> told_;
};

TEST_F(AnalogDevicesTest, TransfersAreToldAsWrittenOrRead) {
    AnalogModuleDevices frontend(AnalogModuleKind::frontend1, {1, 2, 3, 4, 5, 6, 7, 0xBA40});
    plug(frontend);
    driver_.write(0xC0, {0x19, 0x6B, 0x03});
    driver_.write(0xC1, {0xFE});
    EXPECT_EQ(driver_.read(0xC1, 2), (Bytes{0xBA, 0x40}));
    driver_.write(0x55, {0x01, 0x02});
    EXPECT_EQ(told_, (std::vector<Told>{{0xC0, false, {0x19, 0x6B, 0x03}},
                                        {0xC1, false, {0xFE}},
                                        {0xC1, true, {0xBA, 0x40}},
                                        {0x55, false, {0x01, 0x02}}}));
    EXPECT_EQ(frontend.device(0xC0)->writes(), (std::vector<Bytes>{{0x19, 0x6B, 0x03}}));
    EXPECT_EQ(frontend.device(0xC1), nullptr) << "the ADC is no write-only device";
}

// The tuning voltage (channel 3) reads the pre-tune less the divider term
// of R, in the ADC's bits 15 to 7, plus the rack's reading.
TEST_F(AnalogDevicesTest, FrontendOnesTuningVoltageFollowsItsPretuneAndDivider) {
    AnalogModuleDevices frontend(AnalogModuleKind::frontend1, {0, 0, 0, 0x0100, 0, 0, 0, 0});
    plug(frontend);
    driver_.write(0xC4, {0, 100});
    driver_.write(0xC0, {0x79, 0x6B, 0x03});  // R code 3: R = 7, term -3
    driver_.write(0xC1, {0xCE | 0x10});       // channel 3
    const Bytes reading = driver_.read(0xC1, 2);
    EXPECT_EQ(reading[0] << 8 | reading[1], (103 << 7) + 0x0100);
    driver_.write(0xC4, {5, 100});
    driver_.write(0xC1, {0xCE | 0x10});
    EXPECT_EQ(driver_.read(0xC1, 2), reading) << "only DAC channel 0 is the pre-tune";
}

TEST_F(AnalogDevicesTest, ThePreselectorsTestGeneratorReadsOnlyWithSwitchAOn) {
    AnalogModuleDevices preselector(AnalogModuleKind::preselector, {1, 2, 4000, 4000, 4000, 0, 0, 0});
    plug(preselector);
    const auto channel2 = [this] {
        driver_.write(0xD0, {0x9E});
        const Bytes bytes = driver_.read(0xD0, 2);
        return bytes[0] << 8 | bytes[1];
    };
    EXPECT_EQ(channel2(), 0);
    driver_.write(0xD2, {0x02});
    EXPECT_EQ(channel2(), 4000);
    driver_.write(0xD2, {0x03});
    EXPECT_EQ(channel2(), 0);
    driver_.write(0x07, {});
    EXPECT_EQ(preselector.device(0x07)->selections(), 1u) << "the latch is pulsed by its selection";
}

TEST_F(AnalogDevicesTest, EachModuleHasItsDevices) {
    struct Case {
        AnalogModuleKind kind;
        std::uint8_t adc;
        std::vector<std::uint8_t> others;
    };
    for (const Case& c : {Case{AnalogModuleKind::frontend2, 0xC3, {0xC2}},
                          Case{AnalogModuleKind::ifSection, 0xC8, {0xC9, 0xCA}},
                          Case{AnalogModuleKind::ifPanorama, 0xD8, {0xD9, 0xDA}}}) {
        AnalogModuleDevices devices(c.kind, {});
        EXPECT_EQ(devices.adcNumber(), c.adc);
        for (const std::uint8_t number : c.others) EXPECT_NE(devices.device(number), nullptr) << int{number};
    }
    EXPECT_EQ(analogModuleKindNamed("if-section"), AnalogModuleKind::ifSection);
    EXPECT_EQ(analogModuleKindNamed("frontend"), std::nullopt);
}

}  // namespace
}  // namespace board
