#pragma once
// The firmware's file store on the host: the writable volume's image is
// kept in a host file (mapped, so every change is saved as it is made)
// and the built-in volume is an empty read-only image. While it exists
// the store is the firmware's file store and the receiver object marks
// file commands in its writable volume. A file that holds no valid
// volume (a new one) is made an empty volume; one of another size is
// refused, naming the file.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "links/file_store/file_store.h"
#include "platform/board/memory/host_file_memory.h"

namespace programs {

class FirmwareFiles {
public:
    static constexpr std::size_t kWritableVolumeBytes = 512 * 1024;

    // Throws std::runtime_error when the host file cannot be used.
    explicit FirmwareFiles(const std::filesystem::path& path);
    ~FirmwareFiles();
    FirmwareFiles(const FirmwareFiles&) = delete;
    FirmwareFiles& operator=(const FirmwareFiles&) = delete;

    links::CFileStore& Store() { return store_; }

private:
    board::HostFileMemory writableImage_;
    std::vector<std::uint8_t> builtInImage_;
    links::CFileVolume builtIn_;
    links::CFileVolume writable_;
    links::CFileStore store_;
};

}  // namespace programs
