#pragma once
// Bus port 2: the board logic's window onto the signal processors' host
// interfaces. Register n is the byte in bits 31 to 24 of the word at
// 0x10010000 + 4n, read and written directly. The host-port control
// register carries the processors' reset line, the open mark, the clock
// selection and the loading line; the processors' interrupt arrives as the
// logic's interrupt source 2.

#include "modules/buses/bus_port.h"

namespace modules {

class CDspHostPort final : public CBusPort {
public:
    CDspHostPort();
    ~CDspHostPort() override;

    std::uint32_t Read(std::int32_t reg, std::uint8_t* value, std::int32_t count) override;
    std::uint32_t Write(std::int32_t reg, const std::uint8_t* value, std::int32_t count) override;
    std::uint32_t WriteRead(std::int32_t device, const std::uint8_t* writeBuffer, std::int32_t writeCount,
                            std::uint8_t* readBuffer, std::int32_t readCount) override;
    std::uint32_t Open() override;
    std::uint32_t Close() override;
    std::uint32_t ReadByte(std::int32_t reg, std::uint8_t* value) override;
    std::uint32_t WriteByte(std::int32_t reg, std::uint8_t value) override;
    std::uint32_t EnableInterrupt(std::int32_t on) override;
    std::uint32_t GetInterruptEnable(std::uint32_t* state) override;
    std::uint32_t SetInterruptCallback(InterruptCallback callback) override;
    std::uint32_t Reset() override;
    std::uint32_t ResetDevice(std::int32_t reg) override;
    std::uint32_t SetClock(std::uint32_t frequency) override;
    virtual std::uint32_t SetLoadingDone(std::int32_t done);

private:
    std::uint8_t open_ = 0;
};

extern std::uint8_t HostPortOpenFlag;
extern std::uint32_t HostPortInterruptEnable;
extern InterruptCallback HostPortCallback;

// The handler of the logic's interrupt source 2.
void HostPortInterrupt();

}  // namespace modules
