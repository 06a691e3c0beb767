#pragma once
// Bus port 1: the board logic's byte bus. Every transfer selects its device
// (0 to 255; only the low 8 bits of the device argument count, and a device
// already selected is not selected again), then moves its bytes through the
// data register, each after the logic's ready flag. The control register
// carries the end mark, the address phase, the clock code and the reset.

#include "modules/buses/bus_port.h"

namespace modules {

class CCpldBusPort final : public CBusPort {
public:
    CCpldBusPort();
    ~CCpldBusPort() override;

    std::uint32_t Read(std::int32_t device, std::uint8_t* buffer, std::int32_t count) override;
    std::uint32_t Write(std::int32_t device, const std::uint8_t* buffer, std::int32_t count) override;
    std::uint32_t WriteRead(std::int32_t device, const std::uint8_t* writeBuffer, std::int32_t writeCount,
                            std::uint8_t* readBuffer, std::int32_t readCount) override;
    std::uint32_t Open() override;
    std::uint32_t Close() override;
    std::uint32_t ReadByte(std::int32_t device, std::uint8_t* value) override;
    std::uint32_t WriteByte(std::int32_t device, std::uint8_t value) override;
    std::uint32_t Reset() override;
    // 0 or 0x1A0002; a refused frequency is not taken as the port's clock.
    std::uint32_t SetClock(std::uint32_t frequency) override;
    virtual std::uint32_t ReadSecond(std::int32_t device, std::uint8_t* buffer, std::int32_t count);

    std::int32_t currentDevice() const { return currentDevice_; }

private:
    void select(std::int32_t device);
    void readInto(std::uint32_t dataRegister, std::uint8_t* buffer, std::int32_t count);

    std::uint8_t open_ = 0;
    std::int32_t currentDevice_ = -1;
    std::uint32_t clock_ = 0xFFFFFFFF;
};

// How many status reads a wait for the byte bus's ready flag takes at most
// before the transfer goes on without it.
inline constexpr unsigned kByteBusReadyPolls = 100'000;

extern std::uint8_t ByteBusOpenFlag;

}  // namespace modules
