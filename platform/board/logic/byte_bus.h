#pragma once
// The board logic's byte bus to the module devices. A write of the data
// register with the address-phase bit (0x04) of the control register set
// selects a device by number; every other write of the data register moves
// one byte to and from the selected device (a read cycle writes 0 and then
// reads the byte the device gave back). The ready flag of the logic's
// status register shows that the next access may follow; tests can hold it
// off. The control register's clock code (0x18) and the reset bit (0x01)
// are kept for inspection.
//
// Whoever watches the bus (a test, the firmware's trace) is told of every
// transfer: the bytes written to one device up to the byte with the end mark
// (0x02), or a run of bytes read from it. Which cycles are reads, and where
// a run of them ends, the device tells.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace board {

class ByteBusDevice {
public:
    virtual ~ByteBusDevice() = default;
    // The device was selected by its number.
    virtual void select() {}
    // One byte cycle: `out` is what the controller wrote; answers the byte
    // the device drives back. `endMark` is the control register's 0x02.
    virtual std::uint8_t transfer(std::uint8_t out, bool endMark) = 0;
    // Whether the last cycle read a byte from the device (its `out` was the
    // controller's dummy), and whether the device has given all it had.
    virtual bool lastCycleRead() const { return false; }
    virtual bool readComplete() const { return true; }
    // The bus's reset line was pulsed.
    virtual void reset() {}
};

struct ByteBusTransfer {
    std::uint8_t device;
    bool read;
    std::vector<std::uint8_t> bytes;
};

class ByteBus {
public:
    static constexpr std::uint8_t kAddressPhase = 0x04;
    static constexpr std::uint8_t kEndMark = 0x02;
    static constexpr std::uint8_t kReset = 0x01;
    static constexpr std::uint8_t kClockCode = 0x18;

    // The device must outlive the bus.
    void plug(std::uint8_t number, ByteBusDevice& device) { devices_[number] = &device; }

    std::function<void(const ByteBusTransfer&)> onTransfer;

    void writeControl(std::uint8_t value);
    void writeData(std::uint8_t value);
    std::uint8_t readData() const { return readLatch_; }
    bool ready() const { return !held_; }
    void holdReady(bool held) { held_ = held; }

    std::uint8_t control() const { return control_; }
    int selected() const { return selected_; }
    unsigned selections() const { return selections_; }
    unsigned resets() const { return resets_; }

private:
    void append(bool read, std::uint8_t byte);
    void finishTransfer();

    std::array<ByteBusDevice*, 256> devices_{};
    ByteBusTransfer transfer_{0, false, {}};
    std::uint8_t control_ = 0;
    std::uint8_t readLatch_ = 0xFF;
    int selected_ = -1;
    unsigned selections_ = 0;
    unsigned resets_ = 0;
    bool held_ = false;
};

// A module's serial monitor ADC on the byte bus: a control byte with the
// start bit 0x80 and the channel code in bits 4 to 6 starts a conversion of
// channels 0 to 7 (codes 0, 4, 1, 5, 2, 6, 3, 7 in channel order); the next
// two read cycles give the 16-bit result, high byte first.
class MonitorAdc final : public ByteBusDevice {
public:
    void setChannel(int channel, std::uint16_t value) { values_[static_cast<std::size_t>(channel & 7)] = value; }
    // The control bytes received, in order of arrival; the last one.
    std::uint8_t lastControl() const { return lastControl_; }
    unsigned conversions() const { return conversions_; }

    std::uint8_t transfer(std::uint8_t out, bool endMark) override;
    bool lastCycleRead() const override { return lastCycleRead_; }
    bool readComplete() const override { return resultBytesLeft_ == 0; }

private:
    std::array<std::uint16_t, 8> values_{};
    std::uint16_t result_ = 0;
    int resultBytesLeft_ = 0;
    bool lastCycleRead_ = false;
    std::uint8_t lastControl_ = 0;
    unsigned conversions_ = 0;
};

}  // namespace board
