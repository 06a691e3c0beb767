#pragma once
// The firmware's file store on the host: the RAM below the top of the
// first megabyte, where the RAM volume lies, is kept in a host file
// (mapped, so every change is saved as it is made), and the built-in
// volume is the firmware's own image. While this object exists the store
// mounts these, and the receiver object marks file commands in the RAM
// volume. The board's start-up mounts the store: whether the RAM volume's
// files are kept is the board's decision (a warm start keeps them).
//
// A new file is made blank. A file of the earlier layout (512 KiB, data at
// byte 8196) is converted, its files kept, when they fit; otherwise it is
// refused, as is a file of any other size, naming the file.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/board/memory/host_file_memory.h"

namespace programs {

class FirmwareFiles {
public:
    // The RAM that the larger RAM volume fills; the smaller one is its end.
    static constexpr std::size_t kRamBytes = 187'152;
    static constexpr std::size_t kEarlierLayoutBytes = 512 * 1024;

    // Throws std::runtime_error when the host file cannot be used. What a
    // conversion did is said in `note`.
    explicit FirmwareFiles(const std::filesystem::path& path);
    ~FirmwareFiles();
    FirmwareFiles(const FirmwareFiles&) = delete;
    FirmwareFiles& operator=(const FirmwareFiles&) = delete;

    // What became of a file of the earlier layout; empty otherwise.
    const std::string& Note() const { return note_; }

private:
    std::string note_;
    board::HostFileMemory ram_;
};

// Converts the file at `path` when it holds a volume of the earlier
// layout, and answers what was done (empty when there was nothing to
// convert). Throws std::runtime_error, leaving the file as it was, when
// its files do not fit the RAM volume.
std::string ConvertEarlierFilesLayout(const std::filesystem::path& path);

}  // namespace programs
