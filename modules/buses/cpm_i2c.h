#pragma once
// The I2C master of the processor's communication processor: one receive
// and three transmit buffer descriptors in dual-port RAM, busy polling of
// their ready bits against the time base (1 s time-out), and the one-time
// microcode set-up that moves the I2C parameter area. The device address
// is the I2C address byte (bit 0 clear).

#include <cstdint>

#include "modules/buses/bus_port.h"

namespace modules {

inline constexpr std::uint32_t kI2cTimeoutUs = 1'000'000;

class CCpmI2c : public CBusPort {
public:
    CCpmI2c();
    ~CCpmI2c() override;

    std::uint32_t Read(std::int32_t device, std::uint8_t* buffer, std::int32_t count) override;
    std::uint32_t Write(std::int32_t device, const std::uint8_t* buffer, std::int32_t count) override;
    std::uint32_t WriteRead(std::int32_t device, const std::uint8_t* writeBuffer, std::int32_t writeCount,
                            std::uint8_t* readBuffer, std::int32_t readCount) override;
    std::uint32_t Open() override;
    std::uint32_t Close() override;
    std::uint32_t ReadByte(std::int32_t device, std::uint8_t* value) override;
    std::uint32_t WriteByte(std::int32_t device, std::uint8_t value) override;
    std::uint32_t Reset() override;
    std::uint32_t SetClock(std::uint32_t frequency) override;

    bool isOpen() const { return open_ != 0; }
    std::uint32_t clock() const { return clock_; }
    std::uint32_t parameterArea() const { return parameterArea_; }

    friend std::uint32_t SetUpCpm(CCpmI2c& port);

private:
    struct Descriptor;
    void addressing(std::int32_t device);
    static std::uint32_t transmitResult(std::uint32_t descriptor);
    std::uint32_t receiveResult(std::int32_t count) const;

    std::uint8_t open_ = 0;
    std::uint32_t receiveDescriptor_ = 0;
    std::uint32_t transmitDescriptors_[3] = {};
    std::uint8_t addressBytes_[2] = {};
    std::uint32_t parameterArea_;
    std::uint32_t clock_ = 0;
};

// 1 while an I2C port is open.
extern std::uint8_t I2cOpenFlag;

// Loads the microcode patch and moves the I2C parameter area to 0x2820;
// 0, or 0x20003 while the I2C controller is open.
std::uint32_t SetUpCpm(CCpmI2c& port);

}  // namespace modules
