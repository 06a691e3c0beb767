#pragma once
// An open file: reads the file's bytes in place in its volume's image.
// The handle remembers the volume's generation when it was opened; once
// the volume has changed, the file's bytes may have moved, and the handle
// answers -1 rather than read bytes of another file.

#include <cstdint>

#include "links/file_store/file_volume.h"

namespace links {

class CFileHandle {
public:
    CFileHandle(CFileVolume& volume, const FileDirectoryEntry& entry);
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // The file's bytes in the image, or null for a stale or closed handle.
    const std::uint8_t* GetData() const;
    // The file's size, or -1 for a stale or closed handle.
    std::int64_t GetSize() const;
    // Copies up to `count` bytes from the handle's position, which
    // advances; 0 at the end, -1 when the volume changed since the open.
    std::int32_t Read(std::uint8_t* buffer, std::uint32_t count);
    // Lets go of the volume; the handle reads nothing more.
    void Close() { volume_ = nullptr; }

private:
    bool isCurrent() const { return volume_ != nullptr && volume_->Generation() == generation_; }

    CFileVolume* volume_;
    std::uint32_t generation_;
    std::uint32_t offset_;
    std::uint32_t size_;
    std::uint32_t position_ = 0;
};

}  // namespace links
