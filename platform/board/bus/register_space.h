#pragma once
// The processor's view of the board: 8-, 16- and 32-bit loads and stores at
// bus addresses. Drivers are written against this interface; device models
// and recorders implement it, so a driver cannot tell them from hardware.
// The bus is big-endian: the byte at the lowest address is the most
// significant byte of a wider access.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace board {

using Address = std::uint32_t;

// An access that no device answers, or that the addressed device cannot
// take (a width it does not decode, a misaligned address). On the board it
// ends in a machine check; here it ends the program, since a driver that
// makes one is wrong.
class BusError : public std::runtime_error {
public:
    BusError(const char* device, Address address, unsigned width);
};

class RegisterSpace {
public:
    virtual ~RegisterSpace() = default;

    virtual std::uint8_t read8(Address address) = 0;
    virtual std::uint16_t read16(Address address) = 0;
    virtual std::uint32_t read32(Address address) = 0;
    virtual void write8(Address address, std::uint8_t value) = 0;
    virtual void write16(Address address, std::uint16_t value) = 0;
    virtual void write32(Address address, std::uint32_t value) = 0;

    // 16-bit words at consecutive addresses, as that many single accesses
    // one after the other would move them; a device that is plain memory
    // there moves them at once, as a processor's string copy into it would.
    virtual void readBlock16(Address address, std::uint16_t* words, std::size_t count);
    virtual void writeBlock16(Address address, const std::uint16_t* words, std::size_t count);
};

}  // namespace board
