#pragma once
// One volume of the file store: a memory image that holds a directory of
// 128 entries of 64 bytes, the directory's checksum, a busy byte and the
// files' data behind them. Files lie one after the other in directory
// order with no gaps, so that only the last file can grow, and deleting a
// file moves the files behind it down. Every number in the image is
// big-endian.
//
// Image layout:
//   0     directory: 128 entries {u32 size, u32 data offset, char name[56]}
//   8192  u16 directory checksum (16-bit sum of the directory's words)
//   8194  busy byte, set while a remote file command holds the volume
//   8195  file data; a data offset counts from here
//
// A free entry is size 0, data offset 0x55555555 and 56 zero bytes of
// name. The used entries form one run from entry 0.
//
// Changes take no lock: they advance the volume's generation, and an open
// file whose generation is no longer the volume's reads nothing more.
// Opening a file of a writable volume takes the volume's lock, a kernel
// semaphore, until the file is closed, so that at most one such file is
// open at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/ose/ose.h"

namespace links {

class CFileHandle;

inline constexpr std::size_t kDirectoryEntries = 128;
inline constexpr std::size_t kDirectoryEntryBytes = 64;
inline constexpr std::size_t kFileNameBytes = 56;
// A name keeps its terminating zero in its 56 bytes.
inline constexpr std::size_t kLongestFileName = kFileNameBytes - 1;
inline constexpr std::size_t kDirectoryBytes = kDirectoryEntries * kDirectoryEntryBytes;
inline constexpr std::size_t kChecksumOffset = kDirectoryBytes;
inline constexpr std::size_t kBusyOffset = kChecksumOffset + 2;
inline constexpr std::size_t kDataOffset = kBusyOffset + 1;
inline constexpr std::uint32_t kFreeEntryOffset = 0x55555555;
// The checksum of a directory of free entries only.
inline constexpr std::uint16_t kEmptyDirectoryChecksum = 0x5500;
// DeleteByIndex's index that clears the whole volume.
inline constexpr std::int32_t kClearWholeVolume = 18457;

// A name a file may be created with: 1 to 55 printable characters, no '/'
// or '\', no "..", no control character. Names come from the network.
bool IsValidFileName(std::string_view name);

// A directory entry as read from an image.
struct FileDirectoryEntry {
    std::uint32_t size = 0;
    std::uint32_t offset = kFreeEntryOffset;
    char name[kFileNameBytes + 1] = {};

    static FileDirectoryEntry Read(const std::uint8_t* bytes);
};

namespace CreateResult {
inline constexpr std::int32_t created = 0;
inline constexpr std::int32_t nameExists = 1;  // also a name a file may not have
inline constexpr std::int32_t directoryFull = 2;
inline constexpr std::int32_t noSpace = 3;
inline constexpr std::int32_t noImage = 4;     // also a read-only volume
}  // namespace CreateResult

namespace AppendResult {
inline constexpr std::int32_t appended = 0;
inline constexpr std::int32_t notFound = 2;
inline constexpr std::int32_t noSpace = 3;     // the file is deleted
inline constexpr std::int32_t noImage = 4;     // also a read-only volume
inline constexpr std::int32_t notLast = 5;
}  // namespace AppendResult

class CFileVolume {
public:
    CFileVolume() = default;
    ~CFileVolume();
    CFileVolume(const CFileVolume&) = delete;
    CFileVolume& operator=(const CFileVolume&) = delete;

    // Takes `image` as the volume. A read-only image is used as it stands;
    // nothing of a read-only volume is ever written;
    // a writable one is formatted unless `keep` is set and its directory
    // holds (its checksum and its layout), and its busy byte is cleared.
    // An image of the head's size or less is not mounted.
    void Mount(std::uint8_t* image, std::uint32_t imageSize, bool readOnly, bool keep);
    // Forgets the image; the host's, when a run ends.
    void Unmount();

    bool HasImage() const { return image_ != nullptr; }
    bool IsReadOnly() const { return readOnly_; }
    std::uint32_t ImageSize() const { return imageSize_; }
    std::uint32_t Capacity() const { return capacity_; }
    std::span<std::uint8_t> Image() const { return {image_, image_ != nullptr ? imageSize_ : 0u}; }

    // The named file, or null (absent, no image). On a writable volume
    // the handle holds the volume's lock until it is closed.
    std::unique_ptr<CFileHandle> Open(std::string_view name);
    std::int32_t Create(std::string_view name, const std::uint8_t* data, std::uint32_t length);
    std::int32_t Append(std::string_view name, const std::uint8_t* data, std::uint32_t length);
    // 0 deleted, 1 an index outside 0..127, a free entry, no image or a
    // read-only volume. kClearWholeVolume empties the volume.
    std::int32_t DeleteByIndex(std::int32_t index);
    // 0 deleted, 1 not found, 2 a read-only volume.
    std::int32_t Delete(std::string_view name);
    std::int32_t FindIndex(std::string_view name) const;
    // The entry at `index`, or none for an index outside 0..126 or a free
    // entry.
    std::optional<FileDirectoryEntry> GetEntry(std::int32_t index) const;
    // Replaces the image from its first byte and repacks; 1, writing
    // nothing, when the data does not fit or there is no image.
    std::int32_t WriteFile(const std::uint8_t* data, std::uint32_t length);
    // Writes into the image without a directory change; the caller
    // repacks. 1, writing nothing, for bytes outside the image.
    std::int32_t WriteAt(const std::uint8_t* data, std::uint32_t offset, std::uint32_t length);
    // Gives the files their data offsets in directory order and rewrites
    // the checksum. The directory ends at the first entry that is free,
    // has a name without its zero or would reach past the capacity.
    void Repack();
    void RemoveEntry(std::int32_t index);
    // Copies bytes of a file's data; false, copying nothing, when they are
    // not all the file's.
    bool ReadAt(std::int32_t index, std::uint32_t offset, std::uint8_t* destination, std::uint32_t length) const;
    // The head and the used files' bytes; 0 without image.
    std::uint32_t GetUsedLength() const;
    std::uint32_t GetUsedBytes() const;
    std::uint32_t GetFreeBytes() const;

    static std::uint16_t ComputeChecksum(const std::uint8_t* image);
    static bool ChecksumInvalid(const std::uint8_t* image);
    // True when an image of `imageSize` bytes holds a sound volume: its
    // checksum, used entries in one run from entry 0, names with their
    // zero, data packed from the data area's start within the image.
    static bool IsSoundImage(const std::uint8_t* image, std::uint32_t imageSize);
    // Writes 128 free entries, the checksum 0x5500 and a clear busy byte.
    static void FormatImage(std::uint8_t* image);

    // The busy byte, which the remote control's file commands set.
    bool IsBusy() const { return image_ != nullptr && image_[kBusyOffset] != 0; }
    void SetBusy(bool busy);

    std::uint32_t Generation() const { return generation_.load(); }
    void CountChange() { generation_.fetch_add(1); }

private:
    friend class CFileHandle;

    std::uint8_t* entryBytes(std::size_t index) const { return image_ + index * kDirectoryEntryBytes; }
    bool isUsed(std::size_t index) const { return entryBytes(index)[8] != '\0'; }
    std::uint32_t sizeOf(std::size_t index) const;
    std::uint32_t offsetOf(std::size_t index) const;
    bool nameIs(std::size_t index, std::string_view name) const;
    std::size_t usedEntries() const;
    std::uint64_t usedBytes() const;
    void freeEntry(std::size_t index);
    void writeChecksum();
    void releaseLock();

    std::uint32_t imageSize_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint8_t* image_ = nullptr;
    bool readOnly_ = false;
    ose::SEMAPHORE* lock_ = nullptr;
    std::atomic<std::uint32_t> generation_{0};
};

}  // namespace links
