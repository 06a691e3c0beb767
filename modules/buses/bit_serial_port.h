#pragma once
// Bus port 3: a slow serial link driven by software, for the clock chip of
// the EXPANSION RAM. Data on port B pin 0x8000 (open drain), the device's
// reset on port B pin 0x4000, clock (0x01) and select (0x02) on the board
// logic's latch. A transfer sends an 8-bit command as two 4-bit groups and
// then moves one 4-bit group per buffer byte, least significant bit first.

#include "modules/buses/bus_port.h"

namespace modules {

class CBitSerialPort final : public CBusPort {
public:
    CBitSerialPort();
    ~CBitSerialPort() override;

    std::uint32_t Read(std::int32_t command, std::uint8_t* buffer, std::int32_t count) override;
    std::uint32_t Write(std::int32_t command, const std::uint8_t* buffer, std::int32_t count) override;
    std::uint32_t WriteRead(std::int32_t device, const std::uint8_t* writeBuffer, std::int32_t writeCount,
                            std::uint8_t* readBuffer, std::int32_t readCount) override;
    std::uint32_t Open() override;
    std::uint32_t Close() override;
    std::uint32_t ReadByte(std::int32_t command, std::uint8_t* value) override;
    std::uint32_t WriteByte(std::int32_t command, std::uint8_t value) override;
    std::uint32_t Reset() override;

    void SendNibble(std::uint32_t value);
    void ReceiveNibble(std::uint8_t* value);

private:
    void sendCommand(std::int32_t command);

    std::uint8_t open_ = 0;
};

extern std::uint8_t BitSerialOpenFlag;

}  // namespace modules
