#include "links/file_store/file_handle.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace links {

CFileHandle::CFileHandle(CFileVolume& volume, const FileDirectoryEntry& entry)
    : volume_(&volume), generation_(volume.Generation()), offset_(entry.offset), size_(entry.size) {}

const std::uint8_t* CFileHandle::GetData() const {
    return isCurrent() ? volume_->Image().data() + offset_ : nullptr;
}

std::int64_t CFileHandle::GetSize() const { return isCurrent() ? std::int64_t{size_} : -1; }

std::int32_t CFileHandle::Read(std::uint8_t* buffer, std::uint32_t count) {
    if (volume_ == nullptr) return -1;
    std::lock_guard guard(volume_->Lock());
    if (!isCurrent()) return -1;
    const std::uint32_t taken = std::min(count, size_ - position_);
    if (taken > 0) std::memcpy(buffer, volume_->Image().data() + offset_ + position_, taken);
    position_ += taken;
    return static_cast<std::int32_t>(taken);
}

}  // namespace links
