#pragma once
// The controller board's programmable logic at 0x10000000 (512 KB window):
//
//   0x10000000  control register (32-bit store of 16 bits); a load answers
//               the board's status word
//   0x10002000  strobe          0x10004000  application register
//   0x1000E000  latch of the bit-serial port's clock (0x01) and select (0x02)
//   0x10010000 + 4n  host register n of the signal processors (n < 64), the
//               byte in bits 31 to 24
//   0x10010300  byte-bus data; 0x10010301 control; 0x10010304 and
//               0x10010308 read data
//   0x10010311  host-port control
//   0x10010321, 0x10010331  the PROCESSOR's registers A and B
//   0x10010341  interrupt enable; 0x10010350 status
//
// The registers other than the status, read data, host registers and the
// status word cannot be read back; the model keeps every value written to
// them for inspection. Interrupt sources 0 to 2 latch a request (status
// bits 0x01, 0x02, 0x04) until the status register is read; while an
// enabled request is latched the logic drives the processor's IRQ1, which
// raises the interrupt process of vector 1. Status bit 0x20 is the byte
// bus's ready flag.
//
// A signal processor's host interface plugs into a window of eight host
// registers; the logic hands it every access there. The processors' reset
// line (host-port control bit 0x01) reaches the processor whose window
// was accessed last, which is why the firmware reads a register of the
// window before it pulses the line. The other host registers keep what
// was last written to them.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/board/logic/byte_bus.h"
#include "platform/board/logic/host_window_device.h"
#include "platform/board/bus/register_space.h"

namespace board {

class BoardLogic final : public RegisterSpace {
public:
    static constexpr Address kBase = 0x10000000;
    static constexpr std::uint32_t kSize = 0x80000;
    static constexpr std::uint32_t kInterruptVector = 1;

    static constexpr Address kControl = 0x10000000;
    static constexpr Address kStrobe = 0x10002000;
    static constexpr Address kApplicationRegister = 0x10004000;
    static constexpr Address kLatch = 0x1000E000;
    static constexpr Address kHostRegisters = 0x10010000;
    static constexpr int kHostRegisterCount = 64;
    static constexpr Address kByteBusData = 0x10010300;
    static constexpr Address kByteBusControl = 0x10010301;
    static constexpr Address kByteBusRead = 0x10010304;
    static constexpr Address kByteBusReadSecond = 0x10010308;
    static constexpr Address kHostControl = 0x10010311;
    static constexpr Address kProcessorRegisterA = 0x10010321;
    static constexpr Address kProcessorRegisterB = 0x10010331;
    static constexpr Address kInterruptEnable = 0x10010341;
    static constexpr Address kStatus = 0x10010350;

    explicit BoardLogic(ByteBus& byteBus) : byteBus_(byteBus) {}

    // Told of every value written to the control register, the latch and
    // processor register B.
    std::function<void(std::uint16_t)> onControl;
    std::function<void(std::uint8_t)> onLatch;
    std::function<void(std::uint8_t)> onProcessorRegisterB;

    // A request of interrupt source 0, 1 or 2.
    void raiseSource(int source);
    std::uint8_t pendingSources() const { return pending_; }
    // The status word a load of 0x10000000 answers (the PROCESSOR reads the
    // backup battery's state in bits 0x0400 and 0x0200).
    void setStatusWord(std::uint32_t word) { statusWord_ = word; }

    // Every value written to a register, in order; empty for none.
    const std::vector<std::uint32_t>& writes(Address address) const;
    std::uint32_t lastWrite(Address address) const;
    // Plugs a device into host registers first to first + 7 (first a
    // multiple of 8); the device must outlive the logic.
    void plugHostDevice(int first, HostWindowDevice& device);
    std::uint8_t hostRegister(int n) const { return host_[static_cast<std::size_t>(n)]; }
    void setHostRegister(int n, std::uint8_t value) { host_[static_cast<std::size_t>(n)] = value; }
    unsigned statusReads() const { return statusReads_; }

    std::uint8_t read8(Address address) override;
    std::uint16_t read16(Address address) override;
    std::uint32_t read32(Address address) override;
    void write8(Address address, std::uint8_t value) override;
    void write16(Address address, std::uint16_t value) override;
    void write32(Address address, std::uint32_t value) override;

private:
    static bool isHostRegister(Address address);
    void write(Address address, unsigned width, std::uint32_t value);
    void driveInterruptLine();
    HostWindowDevice* hostDeviceAt(int n);
    void hostControlWritten(std::uint8_t control);

    ByteBus& byteBus_;
    std::map<Address, std::vector<std::uint32_t>> writes_;
    std::array<std::uint8_t, kHostRegisterCount> host_{};
    std::array<HostWindowDevice*, kHostRegisterCount / HostWindowDevice::kRegisters> hostDevices_{};
    std::uint8_t hostControl_ = 0;
    int lastHostWindow_ = 0;
    std::uint8_t enable_ = 0;
    std::uint8_t pending_ = 0;
    std::uint32_t statusWord_ = 0x0400;
    unsigned statusReads_ = 0;
};

}  // namespace board
