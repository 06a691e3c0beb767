#pragma once
// The file store: the built-in read-only volume (0), in the firmware's
// constant data, and the writable RAM volume (1) at the top of the first
// megabyte of RAM, which survives a warm start. Names are looked up in the
// RAM volume first, so that a file there hides a built-in one of that
// name.
//
// The firmware has one file store (TheFileStore); the board's start-up
// mounts it once, with the large RAM region when the EXPANSION RAM is
// fitted and the small one otherwise. Until then both volume addresses
// are null. The web file server, the remote control's file commands and
// the antenna-factor loader use it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "links/file_store/file_handle.h"
#include "links/file_store/file_volume.h"

namespace links {

inline constexpr std::int32_t kBuiltInVolume = 0;
inline constexpr std::int32_t kWritableVolume = 1;

inline constexpr std::uint32_t kBuiltInImageBytes = 368'492;
inline constexpr std::uint32_t kLargeRamVolumeBytes = 187'152;
inline constexpr std::uint32_t kSmallRamVolumeBytes = 49'152;

class CFileStore {
public:
    // Where the volumes lie, the host's stand-in for the board's memory:
    // the built-in image (by default the firmware's own) and the RAM that
    // ends at the top of the first megabyte. The RAM volume's image ends
    // where this RAM ends.
    void SetMemory(std::span<const std::uint8_t> builtInImage, std::span<std::uint8_t> ramBelowTop);
    // The RAM volume in the large region, or in the small one. `keep` is
    // set on a warm start: the RAM volume's files are then kept when its
    // directory holds.
    void Mount(std::uint8_t keep);
    void MountSmall(std::uint8_t keep);
    // Forgets both volumes and the memory; the host's, when a run ends.
    void Unmount();

    // Volume 0 or 1 once mounted, else null.
    CFileVolume* Volume(std::int32_t volume) const;
    CFileVolume* Writable() const { return Volume(kWritableVolume); }

    // The named file, from the RAM volume first; null when absent.
    std::unique_ptr<CFileHandle> Open(std::string_view name);
    // The entry of a volume, or none (no such volume, an index outside
    // 0..126, a free entry).
    std::optional<FileDirectoryEntry> GetEntry(std::int32_t volume, std::int32_t index) const;
    // 0 deleted, 1 failed (no such volume, the volume refused the index).
    std::int32_t DeleteByIndex(std::int32_t volume, std::int32_t index);
    // 0 deleted, 1 not found (also: no such volume), 2 read-only volume.
    std::int32_t Delete(std::int32_t volume, std::string_view name);
    // Summed over both volumes.
    std::int32_t GetUsedBytes() const;
    std::int32_t GetFreeBytes() const;

private:
    void mount(std::uint32_t ramVolumeBytes, std::uint8_t keep);

    CFileVolume* addresses_[2] = {nullptr, nullptr};
    CFileVolume volumes_[2];
    std::span<const std::uint8_t> builtInImage_;
    std::span<std::uint8_t> ram_;
    bool memorySet_ = false;
};

// The firmware's file store.
CFileStore& TheFileStore();

}  // namespace links
