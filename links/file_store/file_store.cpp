#include "links/file_store/file_store.h"

#include <atomic>
#include <mutex>

namespace links {

namespace {

std::atomic<CFileStore*> installed{nullptr};

}  // namespace

CFileVolume* CFileStore::Volume(std::int32_t volume) const {
    if (volume != kBuiltInVolume && volume != kWritableVolume) return nullptr;
    return volumes_[volume];
}

// The entry is read and the handle made under the volume's lock, so that
// the handle's generation is that of the entry it was made from.
std::unique_ptr<CFileHandle> CFileStore::Open(std::string_view name) const {
    for (const std::int32_t volume : {kWritableVolume, kBuiltInVolume}) {
        CFileVolume* found = Volume(volume);
        if (found == nullptr) continue;
        std::lock_guard guard(found->Lock());
        if (const std::optional<std::size_t> index = found->Find(name)) {
            return std::make_unique<CFileHandle>(*found, *found->GetEntry(*index));
        }
    }
    return nullptr;
}

std::optional<FileDirectoryEntry> CFileStore::GetEntry(std::int32_t volume, std::size_t index) const {
    const CFileVolume* found = Volume(volume);
    return found != nullptr ? found->GetEntry(index) : std::nullopt;
}

std::int32_t CFileStore::Delete(std::int32_t volume, std::string_view name) const {
    CFileVolume* found = Volume(volume);
    return found != nullptr ? found->Delete(name) : 1;
}

std::uint32_t CFileStore::GetUsedBytes() const {
    std::uint32_t used = 0;
    for (const CFileVolume* volume : volumes_) used += volume != nullptr ? volume->GetUsedBytes() : 0;
    return used;
}

std::uint32_t CFileStore::GetFreeBytes() const {
    std::uint32_t free = 0;
    for (const CFileVolume* volume : volumes_) free += volume != nullptr ? volume->GetFreeBytes() : 0;
    return free;
}

CFileStore* TheFileStore() { return installed.load(); }

void InstallFileStore(CFileStore* store) { installed.store(store); }

}  // namespace links
