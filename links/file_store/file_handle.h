#pragma once
// An open file: reads the file's bytes in place in its volume's image.
// The handle remembers the volume's generation when it was opened; once
// the volume has changed, the file's bytes may have moved, and the handle
// answers -1 rather than read bytes of another file. A handle of a
// writable volume holds the volume's lock until it is closed.

#include <cstdint>

namespace links {

class CFileVolume;

class CFileHandle {
public:
    CFileHandle(CFileVolume& volume, std::int32_t index);
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // Copies up to `count` bytes from the handle's position, which
    // advances; 0 at the end, -1 for a closed or stale handle.
    std::int32_t Read(std::uint8_t* destination, std::uint32_t count);
    // The file's size; -1 for a closed or stale handle.
    std::int32_t GetSize() const;
    // The file's first byte in the volume image, valid until the volume
    // changes; null for a closed or stale handle.
    const std::uint8_t* GetData() const;
    // Releases the volume's lock; the handle reads nothing more.
    void Close();

private:
    bool isCurrent() const;

    CFileVolume* volume_;
    std::int32_t index_;
    std::uint32_t position_ = 0;
    std::uint32_t generation_;
};

}  // namespace links
