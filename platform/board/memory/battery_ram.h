#pragma once
// The battery-backed RAM that keeps the parameter values over power-off,
// kept in a host file so that what the firmware stored survives until its
// next run. The processor reaches it directly at the board addresses
// 0x4000 to 0xAFFF, byte by byte or in big-endian 16- and 32-bit words.
//
// A missing or empty file is made blank memory; the firmware's own checks
// then rebuild the values from their defaults, as they do for a file whose
// content does not check. A file of another size is refused: it is not
// this memory's (a mistyped path), and nothing of it is changed. While the
// memory exists its file is locked against a second program.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/board/memory/host_file_memory.h"
#include "platform/board/bus/register_space.h"

namespace board {

class BatteryRam final : public RegisterSpace {
public:
    static constexpr Address base = 0x4000;
    static constexpr std::size_t size = 0x7000;

    enum class FileState {
        kept,     // the file held the memory of an earlier run
        created,  // there was no file, or it was empty
    };

    // Throws std::runtime_error, naming the file and the reason, when the
    // file cannot be opened, locked, reserved or mapped, or holds another
    // number of bytes.
    explicit BatteryRam(const std::filesystem::path& path);

    FileState file_state() const { return file_state_; }

    // The memory's bytes, from the byte at `base` on.
    std::span<std::uint8_t> bytes() const { return memory_->bytes(); }

    std::uint8_t read8(Address address) override;
    std::uint16_t read16(Address address) override;
    std::uint32_t read32(Address address) override;
    void write8(Address address, std::uint8_t value) override;
    void write16(Address address, std::uint16_t value) override;
    void write32(Address address, std::uint32_t value) override;

private:
    std::uint8_t* at(Address address, unsigned width);

    std::unique_ptr<HostFileMemory> memory_;
    FileState file_state_;
};

}  // namespace board
