/*
 * Places two file volumes in memory and directs each request to the right one. Mounting fixes
 * where each image lies and publishes its address; from then on the operations go through Volume,
 * which answers null for a volume without an image. Memory given with SetMemory is only referred
 * to, so it must outlive the mount, and it has to be set before mounting to take effect.
 */
#include "links/file_store/file_store.h"

#include "data/files/built_in_volume.h"

namespace links {

void CFileStore::SetMemory(std::span<const std::uint8_t> builtInImage, std::span<std::uint8_t> ramBelowTop) {
    builtInImage_ = builtInImage;
    ram_ = ramBelowTop;
    memorySet_ = true;
}

void CFileStore::Mount(std::uint8_t keep) { mount(kLargeRamVolumeBytes, keep); }

void CFileStore::MountSmall(std::uint8_t keep) { mount(kSmallRamVolumeBytes, keep); }

// The built-in image lies in constant data: the volume is read-only and
// never writes it.
void CFileStore::mount(std::uint32_t ramVolumeBytes, std::uint8_t keep) {
    // Without SetMemory the RAM span is empty as well, so the writable volume gets a null image
    // and stays unavailable.
    if (!memorySet_) builtInImage_ = romdata::BuiltInVolumeImage();
    auto* builtIn = const_cast<std::uint8_t*>(builtInImage_.data());
    volumes_[kBuiltInVolume].Mount(builtIn, static_cast<std::uint32_t>(builtInImage_.size()), true, true);
    addresses_[kBuiltInVolume] = &volumes_[kBuiltInVolume];
    // The volume sits at the end of the span: in 200,000 bytes the large one starts at 12,848. A
    // span that is too short gives no volume rather than a smaller one.
    std::uint8_t* ramImage = ram_.size() >= ramVolumeBytes ? ram_.data() + (ram_.size() - ramVolumeBytes) : nullptr;
    volumes_[kWritableVolume].Mount(ramImage, ramVolumeBytes, false, keep != 0);
    addresses_[kWritableVolume] = &volumes_[kWritableVolume];
}

void CFileStore::Unmount() {
    for (CFileVolume& volume : volumes_) volume.Unmount();
    addresses_[kBuiltInVolume] = nullptr;
    addresses_[kWritableVolume] = nullptr;
    builtInImage_ = {};
    ram_ = {};
    memorySet_ = false;
}

CFileVolume* CFileStore::Volume(std::int32_t volume) const {
    if (volume != kBuiltInVolume && volume != kWritableVolume) return nullptr;
    CFileVolume* mounted = addresses_[volume];
    return mounted != nullptr && mounted->HasImage() ? mounted : nullptr;
}

std::unique_ptr<CFileHandle> CFileStore::Open(std::string_view name) {
    // Opening in the writable volume waits for its lock even if the file turns out to be built in.
    // A task must therefore close its handle on a RAM file before it opens another file.
    for (const std::int32_t volume : {kWritableVolume, kBuiltInVolume}) {
        if (CFileVolume* found = Volume(volume)) {
            if (std::unique_ptr<CFileHandle> handle = found->Open(name)) return handle;
        }
    }
    return nullptr;
}

std::optional<FileDirectoryEntry> CFileStore::GetEntry(std::int32_t volume, std::int32_t index) const {
    const CFileVolume* found = Volume(volume);
    return found != nullptr ? found->GetEntry(index) : std::nullopt;
}

std::int32_t CFileStore::DeleteByIndex(std::int32_t volume, std::int32_t index) {
    CFileVolume* found = Volume(volume);
    // The index that clears a whole volume passes through here too.
    return found != nullptr && found->DeleteByIndex(index) == 0 ? 0 : 1;
}

std::int32_t CFileStore::Delete(std::int32_t volume, std::string_view name) {
    CFileVolume* found = Volume(volume);
    return found != nullptr ? found->Delete(name) : 1;
}

std::int32_t CFileStore::GetUsedBytes() const {
    std::uint32_t used = 0;
    for (const std::int32_t volume : {kBuiltInVolume, kWritableVolume}) {
        if (const CFileVolume* found = Volume(volume)) used += found->GetUsedBytes();
    }
    return static_cast<std::int32_t>(used);
}

std::int32_t CFileStore::GetFreeBytes() const {
    std::uint32_t free = 0;
    for (const std::int32_t volume : {kBuiltInVolume, kWritableVolume}) {
        // A read-only volume reports 0 free bytes, so the sum is the writable volume's space.
        if (const CFileVolume* found = Volume(volume)) free += found->GetFreeBytes();
    }
    return static_cast<std::int32_t>(free);
}

CFileStore& TheFileStore() {
    static CFileStore store;
    return store;
}

}  // namespace links
