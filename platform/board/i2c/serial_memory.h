#pragma once
// A serial memory (EEPROM) on a module I2C bus, of one of the six memory
// types the firmware knows:
//
//   type  size    page  addressing
//   0     256     4     one offset byte
//   1     2,048   16    offset bits 8-10 in address bits 1-3, one offset byte
//   2     8,192   32    offset bits 8-12 in address bits 1-5, one offset byte
//   3     2,048   16    as type 1
//   4     256     8     command byte 0x17, then one offset byte
//   5     16,384  32    command-driven: 0x03 read, 0x02 write, 0x06 write
//                       enable, 0x05 status (bit 0x01 busy), each followed
//                       by what it needs; a start at address 0 of the bus
//                       deselects the memory
//
// Reads run on from the address pointer across the whole memory. Written
// bytes wrap within their page and are stored at the stop condition (types
// 0 to 4) or at the deselect (type 5); then the memory is busy for its
// write cycle: types 0 to 4 do not acknowledge their address meanwhile,
// type 5 shows the busy bit. Types 2 and 3 keep a write-protect byte in
// their last byte: when protection is switched on, data is stored only
// while that byte holds 0x02.

#include <cstdint>
#include <vector>

#include "platform/board/i2c/i2c_target.h"

namespace board {

class SerialMemory final : public I2cTarget {
public:
    static constexpr std::uint64_t kDefaultWriteCycleUs = 5'000;

    // addressByte: the device's address byte on its bus (write form, with
    // the offset bits of the address clear).
    SerialMemory(int type, std::uint8_t addressByte, std::vector<std::uint8_t> content = {});

    static std::uint32_t sizeOf(int type);
    static std::uint32_t pageOf(int type);

    std::vector<std::uint8_t>& content() { return content_; }
    const std::vector<std::uint8_t>& content() const { return content_; }
    int type() const { return type_; }
    void setWriteCycleUs(std::uint64_t us) { writeCycleUs_ = us; }
    void setWriteProtection(bool on) { writeProtection_ = on; }
    // A memory that stays busy does not finish any write cycle.
    void stayBusy(bool busy) { stuckBusy_ = busy; }
    bool busy() const;

    bool start(std::uint8_t addressByte) override;
    bool writeByte(std::uint8_t byte) override;
    std::uint8_t readByte() override;
    void stop() override;

private:
    enum class Phase { idle, command, offsetHigh, offsetLow, data, status };

    std::uint8_t addressMask() const;
    bool takesAddress(std::uint8_t addressByte) const;
    void beginWord(std::uint8_t addressByte);
    bool writeCommandByte(std::uint8_t byte);
    void latchWrite(std::uint8_t byte);
    void commitWrite();
    bool writeAllowed(std::uint32_t offset) const;

    int type_;
    std::uint8_t addressByte_;
    std::vector<std::uint8_t> content_;
    std::uint64_t writeCycleUs_ = kDefaultWriteCycleUs;
    bool writeProtection_ = false;
    bool stuckBusy_ = false;
    std::uint64_t busyUntilUs_ = 0;

    bool addressed_ = false;
    bool reading_ = false;
    Phase phase_ = Phase::idle;
    std::uint32_t pointer_ = 0;
    std::uint8_t command_ = 0;
    bool writeEnabled_ = false;  // type 5's write-enable latch
    std::vector<std::pair<std::uint32_t, std::uint8_t>> pending_;
};

}  // namespace board
