/*
 * Gives sequential reads and direct access to one file of a volume, checking before each access
 * that the volume has not changed since the handle was made. The volume must outlive its handles,
 * because closing one signals the volume's lock.
 */
#include "links/file_store/file_handle.h"

#include <algorithm>
#include <cstring>

#include "links/file_store/file_volume.h"

namespace links {

CFileHandle::CFileHandle(CFileVolume& volume, std::int32_t index)
    : volume_(&volume), index_(index), generation_(volume.Generation()) {}

bool CFileHandle::isCurrent() const {
    return volume_ != nullptr && index_ >= 0 && volume_->HasImage() && volume_->Generation() == generation_;
}

std::int32_t CFileHandle::Read(std::uint8_t* destination, std::uint32_t count) {
    if (!isCurrent()) return -1;
    const std::uint32_t size = volume_->sizeOf(static_cast<std::size_t>(index_));
    // Clamping the position first keeps the subtraction from wrapping. With size 100 and position
    // 90, a request for 20 takes 10.
    const std::uint32_t taken = std::min(count, size - std::min(position_, size));
    if (taken > 0) volume_->ReadAt(index_, position_, destination, taken);
    position_ += taken;
    return static_cast<std::int32_t>(taken);
}

std::int32_t CFileHandle::GetSize() const {
    return isCurrent() ? static_cast<std::int32_t>(volume_->sizeOf(static_cast<std::size_t>(index_))) : -1;
}

const std::uint8_t* CFileHandle::GetData() const {
    if (!isCurrent()) return nullptr;
    return volume_->image_ + kDataOffset + volume_->offsetOf(static_cast<std::size_t>(index_));
}

void CFileHandle::Close() {
    if (volume_ == nullptr) return;
    CFileVolume* volume = volume_;
    // Cleared before the lock is released, so a second Close, or the destructor after Close, does
    // not signal twice.
    volume_ = nullptr;
    index_ = -1;
    volume->releaseLock();
}

}  // namespace links
