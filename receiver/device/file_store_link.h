#pragma once
// What the receiver object uses of the file store, which lies above it:
// the writable volume, while it is mounted. A file command in progress is
// marked in the busy byte at offset 8194 of the volume's image; the
// receiver object sets and clears it for the remote control's file
// commands and refuses a request with a file command while it is set.
// Every change of the mark counts as a change of the volume. The file
// store hands its volume over when it mounts it.

#include <cstddef>
#include <cstdint>

namespace receiver {

inline constexpr std::size_t kFileCommandBusyOffset = 8194;

struct FileStoreLink {
    // The writable volume's image while it is mounted, else null.
    std::uint8_t* (*writableImage)();
    // Adds 1 to the writable volume's change counter.
    void (*countChange)();
};

void SetFileStoreLink(const FileStoreLink& link);

// The writable volume's image, or null when none is mounted.
std::uint8_t* MountedWritableImage();
// Marks or clears a file command in progress on a mounted writable volume
// and counts the change; answers false, changing nothing, without one.
bool MarkFileCommand(bool busy);
bool IsFileCommandBusy();

}  // namespace receiver
