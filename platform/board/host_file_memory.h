#pragma once
// Memory of a simulated device kept in a host file, so that what a program
// stored survives until its next run. A new (or empty) file is made the
// right size and filled with the device's blank value; an existing file of
// another size is refused rather than cut or grown.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace board {

class HostFileMemory {
public:
    // Throws std::runtime_error when the file cannot be opened or mapped,
    // or holds a different number of bytes.
    HostFileMemory(const std::filesystem::path& path, std::size_t size, std::uint8_t blank);
    ~HostFileMemory();
    HostFileMemory(const HostFileMemory&) = delete;
    HostFileMemory& operator=(const HostFileMemory&) = delete;

    std::span<std::uint8_t> bytes() const { return {data_, size_}; }

private:
    int fd_ = -1;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace board
