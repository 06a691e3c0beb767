#pragma once
// The file store: the built-in read-only volume (0) and the writable RAM
// volume (1), which may be absent. Names are looked up in the writable
// volume first, so that a file there hides a built-in one of that name.
//
// The firmware has one file store, installed at start-up (see
// InstallFileStore); the remote control, the web server and the antenna
// loader reach it through TheFileStore().

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "links/file_store/file_handle.h"
#include "links/file_store/file_volume.h"

namespace links {

inline constexpr std::int32_t kBuiltInVolume = 0;
inline constexpr std::int32_t kWritableVolume = 1;

class CFileStore {
public:
    // Either volume may be null: a store without a writable volume only
    // reads.
    CFileStore(CFileVolume* builtIn, CFileVolume* writable) : volumes_{builtIn, writable} {}

    // The volume 0 or 1, or null.
    CFileVolume* Volume(std::int32_t volume) const;
    CFileVolume* Writable() const { return volumes_[kWritableVolume]; }

    // The named file, from the writable volume first; null when absent.
    std::unique_ptr<CFileHandle> Open(std::string_view name) const;
    // The entry of a volume, or none (no such volume, an index outside
    // 0..126, a free entry).
    std::optional<FileDirectoryEntry> GetEntry(std::int32_t volume, std::size_t index) const;
    // 0 deleted, 1 not found (also: no such volume), 2 read-only volume.
    std::int32_t Delete(std::int32_t volume, std::string_view name) const;
    // Summed over both volumes.
    std::uint32_t GetUsedBytes() const;
    std::uint32_t GetFreeBytes() const;

private:
    CFileVolume* volumes_[2];
};

// The firmware's file store, or null before it is installed.
CFileStore* TheFileStore();
void InstallFileStore(CFileStore* store);

}  // namespace links
