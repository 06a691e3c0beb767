#pragma once
// A register space that writes down every access in order. On its own it
// behaves like plain memory (a read answers what was last written or preset
// there, 0 elsewhere), which suits registers whose set-up is checked access
// by access. Put in front of a device model, it passes every access on and
// records what the device answered.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <vector>

#include "platform/board/bus/register_space.h"

namespace board {

enum class AccessKind : std::uint8_t { read, write };

struct Access {
    AccessKind kind;
    unsigned width;  // 8, 16 or 32
    Address address;
    std::uint32_t value;

    bool operator==(const Access&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Access& access);

class RecordingRegisterSpace final : public RegisterSpace {
public:
    RecordingRegisterSpace() = default;
    // Records and passes every access on to the device, which must outlive
    // the recorder.
    explicit RecordingRegisterSpace(RegisterSpace* device) : device_(device) {}
    RecordingRegisterSpace(const RecordingRegisterSpace&) = delete;
    RecordingRegisterSpace& operator=(const RecordingRegisterSpace&) = delete;

    // Sets what a later read answers, without recording an access.
    void preset(Address address, unsigned width, std::uint32_t value);

    const std::vector<Access>& accesses() const { return accesses_; }
    void forget_accesses() { accesses_.clear(); }

    std::uint8_t read8(Address address) override;
    std::uint16_t read16(Address address) override;
    std::uint32_t read32(Address address) override;
    void write8(Address address, std::uint8_t value) override;
    void write16(Address address, std::uint16_t value) override;
    void write32(Address address, std::uint32_t value) override;

private:
    std::uint32_t read(Address address, unsigned width);
    void write(Address address, unsigned width, std::uint32_t value);
    std::uint32_t load(Address address, unsigned width) const;
    void store(Address address, unsigned width, std::uint32_t value);

    RegisterSpace* device_ = nullptr;
    std::map<Address, std::uint8_t> memory_;
    std::vector<Access> accesses_;
};

}  // namespace board
