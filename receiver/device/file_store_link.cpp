/*
 * Reaches the writable volume through two callbacks and keeps the busy mark in the volume's own
 * image, not in a variable here.
 */
#include "receiver/device/file_store_link.h"

namespace receiver {

namespace {

// Both callbacks start null, so until a link is set no volume counts as mounted.
FileStoreLink fileStore{};

}  // namespace

void SetFileStoreLink(const FileStoreLink& link) { fileStore = link; }

std::uint8_t* MountedWritableImage() { return fileStore.writableImage != nullptr ? fileStore.writableImage() : nullptr; }

bool MarkFileCommand(bool busy) {
    std::uint8_t* image = MountedWritableImage();
    if (image == nullptr) return false;
    image[kFileCommandBusyOffset] = busy ? 1 : 0;
    if (fileStore.countChange != nullptr) fileStore.countChange();
    return true;
}

bool IsFileCommandBusy() {
    const std::uint8_t* image = MountedWritableImage();
    return image != nullptr && image[kFileCommandBusyOffset] != 0;
}

}  // namespace receiver
