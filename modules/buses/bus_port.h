#pragma once
// The common interface of the board's four bus ports: byte transfers with
// an addressed device, opening and closing, and optional operations that a
// port implements only where its hardware has them (the others answer
// kNotSupported). What the device address means is the port's own.

#include <cstdint>

namespace modules {

namespace PortResult {
enum : std::uint32_t {
    ok = 0,
    notSupported = 0x10001,
    i2cTimeout = 0x10000,
    i2cNoAcknowledge = 0x20000,
    i2cCollision = 0x20001,
    i2cOverrun = 0x20002,
    i2cAlreadyOpen = 0x20003,
    i2cNotOpen = 0x20004,
    i2cClockNotAchievable = 0x20005,
    i2cShortReception = 0x20006,
    memoryBusy = 0x30000,
    byteBusAlreadyOpen = 0x1A0000,
    byteBusNotOpen = 0x1A0001,
    byteBusClockNotAchievable = 0x1A0002,
    hostPortAlreadyOpen = 0x1B0000,
    hostPortNotOpen = 0x1B0001,
    hostPortClockNotAchievable = 0x1B0002,
    bitSerialAlreadyOpen = 0x2E0000,
    bitSerialNotOpen = 0x2E0001,
};
}

using InterruptCallback = void (*)();

class CBusPort {
public:
    static constexpr std::uint8_t kNoPort = 4;

    CBusPort() = default;
    virtual ~CBusPort() = default;
    CBusPort(const CBusPort&) = delete;
    CBusPort& operator=(const CBusPort&) = delete;

    std::uint8_t id() const { return id_; }

    virtual std::uint32_t Read(std::int32_t device, std::uint8_t* buffer, std::int32_t count) = 0;
    virtual std::uint32_t Write(std::int32_t device, const std::uint8_t* buffer, std::int32_t count) = 0;
    virtual std::uint32_t WriteRead(std::int32_t device, const std::uint8_t* writeBuffer, std::int32_t writeCount,
                                    std::uint8_t* readBuffer, std::int32_t readCount) = 0;
    virtual std::uint32_t Open() = 0;
    virtual std::uint32_t Close() = 0;
    virtual std::uint32_t ReadByte(std::int32_t device, std::uint8_t* value) = 0;
    virtual std::uint32_t WriteByte(std::int32_t device, std::uint8_t value) = 0;
    virtual std::uint32_t EnableInterrupt(std::int32_t on);
    virtual std::uint32_t GetInterruptEnable(std::uint32_t* state);
    virtual std::uint32_t Spare1();
    virtual std::uint32_t SetInterruptCallback(InterruptCallback callback);
    virtual std::uint32_t Reset();
    virtual std::uint32_t Spare2();
    virtual std::uint32_t ResetDevice(std::int32_t index);
    virtual std::uint32_t SetClock(std::uint32_t frequency);

protected:
    explicit CBusPort(std::uint8_t id) : id_(id) {}

private:
    std::uint8_t id_ = kNoPort;
};

}  // namespace modules
