#pragma once
// Memory of a simulated device kept in a host file, so that what a program
// stored survives until its next run. A new (or empty) file is made the
// right size and filled with the device's blank value; an existing file of
// another size is refused rather than cut or grown.
//
// The file is locked (an advisory lock) for as long as the memory exists:
// one board's memory serves one program, and a second program that names
// the same file is refused while the first runs. The file's space is
// reserved before it is mapped, so that a full filesystem is reported at
// the start instead of ending the program when a write reaches a hole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace board {

class HostFileMemory {
public:
    // Throws std::runtime_error, naming the file and the reason, when the
    // file cannot be opened, locked, reserved or mapped, or holds a
    // different number of bytes. A file that it made and could not reserve
    // is left empty, as a new file.
    HostFileMemory(const std::filesystem::path& path, std::size_t size, std::uint8_t blank);
    ~HostFileMemory();
    HostFileMemory(const HostFileMemory&) = delete;
    HostFileMemory& operator=(const HostFileMemory&) = delete;

    std::span<std::uint8_t> bytes() const { return {data_, size_}; }
    // True when the file was missing or empty and now holds blank memory.
    bool made_blank() const { return made_blank_; }

private:
    int fd_ = -1;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool made_blank_ = false;
};

}  // namespace board
