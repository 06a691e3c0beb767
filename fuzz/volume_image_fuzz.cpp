// Fuzz target: arbitrary bytes as a RAM volume that survived a restart and
// as an image loaded over the remote control. Whatever they hold, the
// volume reads nothing outside its image and every change leaves a volume
// whose directory holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "links/file_store/file_volume.h"

namespace {

using links::CFileVolume;

constexpr std::uint32_t kImageBytes = static_cast<std::uint32_t>(links::kDataOffset) + 600;

void requireSound(const CFileVolume& volume) {
    if (!CFileVolume::IsSoundImage(volume.Image().data(), volume.ImageSize())) std::abort();
}

// Every listed file is found by its name and read whole, as its handles
// read it.
void readEveryFile(const CFileVolume& volume) {
    std::vector<std::uint8_t> buffer(volume.Capacity());
    for (std::int32_t index = 0; index < 127; ++index) {
        const std::optional<links::FileDirectoryEntry> entry = volume.GetEntry(index);
        if (!entry) break;
        if (volume.FindIndex(entry->name) > index) std::abort();
        if (!volume.ReadAt(index, 0, buffer.data(), entry->size)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(kImageBytes, 0);
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    CFileVolume volume;
    volume.Mount(image.data(), kImageBytes, false, true);
    requireSound(volume);
    readEveryFile(volume);

    volume.WriteFile(data, static_cast<std::uint32_t>(size));
    requireSound(volume);
    readEveryFile(volume);
    const std::uint32_t piece = size > 64 ? 64 : static_cast<std::uint32_t>(size);
    volume.Create("fuzz.bin", data, piece);
    volume.Append("fuzz.bin", data, piece);
    volume.DeleteByIndex(size > 0 ? data[0] % 130 : 0);
    requireSound(volume);
    readEveryFile(volume);
    if (volume.GetUsedBytes() + volume.GetFreeBytes() != volume.Capacity()) std::abort();
    return 0;
}
