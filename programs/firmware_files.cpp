#include "programs/firmware_files.h"

#include "receiver/device/file_store_link.h"

namespace programs {

namespace {

constexpr std::uint8_t kErasedByte = 0xFF;

std::vector<std::uint8_t> emptyVolumeImage() {
    std::vector<std::uint8_t> image(links::CFileVolume::kMinimumImageBytes);
    links::FormatVolumeImage(image);
    return image;
}

// The receiver object's link takes plain functions: they reach the
// installed store.
std::uint8_t* writableImage() {
    links::CFileStore* store = links::TheFileStore();
    return store != nullptr && store->Writable() != nullptr ? store->Writable()->Image().data() : nullptr;
}

void countChange() {
    links::CFileStore* store = links::TheFileStore();
    if (store != nullptr && store->Writable() != nullptr) store->Writable()->CountChange();
}

}  // namespace

static_assert(links::kBusyOffset == receiver::kFileCommandBusyOffset);

FirmwareFiles::FirmwareFiles(const std::filesystem::path& path)
    : writableImage_(path, kWritableVolumeBytes, kErasedByte),
      builtInImage_(emptyVolumeImage()),
      builtIn_(builtInImage_, true),
      writable_(writableImage_.bytes(), false),
      store_(&builtIn_, &writable_) {
    links::InstallFileStore(&store_);
    receiver::SetFileStoreLink({writableImage, countChange});
}

FirmwareFiles::~FirmwareFiles() {
    receiver::SetFileStoreLink({});
    links::InstallFileStore(nullptr);
}

}  // namespace programs
