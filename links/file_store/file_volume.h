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
//   8194  busy byte, set while a transfer or an erase holds the volume
//   8196  file data
//
// A volume is shared by the remote sessions and the web server: every
// operation takes the volume's lock. The generation counter grows with
// every change, so that an open file can tell that its bytes moved.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

namespace links {

inline constexpr std::size_t kDirectoryEntries = 128;
// The last directory entry is never used, so that entries 0..126 hold files.
inline constexpr std::size_t kUsableEntries = kDirectoryEntries - 1;
inline constexpr std::size_t kDirectoryEntryBytes = 64;
inline constexpr std::size_t kFileNameBytes = 56;
// A name keeps a terminating zero in its 56 bytes.
inline constexpr std::size_t kLongestFileName = kFileNameBytes - 1;
inline constexpr std::size_t kDirectoryBytes = kDirectoryEntries * kDirectoryEntryBytes;
inline constexpr std::size_t kChecksumOffset = kDirectoryBytes;
inline constexpr std::size_t kBusyOffset = kChecksumOffset + 2;
inline constexpr std::size_t kDataOffset = kBusyOffset + 2;
inline constexpr std::uint32_t kFreeEntryOffset = 0x55555555;

// A name a file may have: 1 to 55 printable characters, no '/' or '\',
// no "..", no control character. Names come from the network and from
// the web server's forms.
bool IsValidFileName(std::string_view name);

// Writes an empty directory, its checksum and a clear busy byte into an
// image of at least the directory's size.
void FormatVolumeImage(std::span<std::uint8_t> image);

// A directory entry as read from an image.
struct FileDirectoryEntry {
    std::uint32_t size = 0;
    std::uint32_t offset = kFreeEntryOffset;
    char name[kFileNameBytes + 1] = {};

    static FileDirectoryEntry Read(const std::uint8_t* bytes);
    void Write(std::uint8_t* bytes) const;
    bool IsUsed() const { return name[0] != '\0' && offset != kFreeEntryOffset; }
};

namespace CreateResult {
inline constexpr std::int32_t created = 0;
inline constexpr std::int32_t nameExists = 1;  // also a name that is not valid
inline constexpr std::int32_t directoryFull = 2;
inline constexpr std::int32_t noSpace = 3;
inline constexpr std::int32_t noVolume = 4;
}  // namespace CreateResult

namespace AppendResult {
inline constexpr std::int32_t appended = 0;
inline constexpr std::int32_t notFound = 2;
inline constexpr std::int32_t noSpace = 3;
inline constexpr std::int32_t noVolume = 4;
inline constexpr std::int32_t notLast = 5;
}  // namespace AppendResult

class CFileVolume {
public:
    // The smallest image: the directory, its checksum, the busy byte and
    // no room for data.
    static constexpr std::size_t kMinimumImageBytes = kDataOffset;

    // A volume over `image`, which lives as long as the volume. A writable
    // volume whose directory does not check (a new or damaged image) is
    // formatted empty; a read-only one is taken as it is.
    CFileVolume(std::span<std::uint8_t> image, bool readOnly);

    bool IsReadOnly() const { return readOnly_; }
    std::span<std::uint8_t> Image() const { return image_; }
    // True when the image's directory checks.
    bool IsConsistent() const;

    // The entry at `index`, or none for an index outside 0..126 or a free
    // entry.
    std::optional<FileDirectoryEntry> GetEntry(std::size_t index) const;
    // The index of the named file, or none.
    std::optional<std::size_t> Find(std::string_view name) const;

    std::int32_t Create(std::string_view name, const std::uint8_t* data, std::uint32_t length);
    // Adds bytes to the named file, which must be the last one.
    std::int32_t Append(std::string_view name, const std::uint8_t* data, std::uint32_t length);
    // 0 deleted, 1 not found, 2 read-only volume.
    std::int32_t Delete(std::string_view name);
    // Writes raw bytes into the image without a directory change; false,
    // writing nothing, for bytes outside the image or a read-only volume.
    bool WriteAt(const std::uint8_t* data, std::size_t offset, std::size_t length);
    // Recomputes the data offsets of the files in directory order, marks
    // the entries behind a free one free, and rewrites the checksum.
    void Repack();
    // Removes every file (the busy byte stays as it is).
    void Erase();

    std::uint32_t GetUsedBytes() const;
    std::uint32_t GetFreeBytes() const;

    // The busy byte.
    bool IsBusy() const;
    void SetBusy(bool busy);

    std::uint32_t Generation() const { return generation_.load(); }
    void CountChange() { ++generation_; }
    // The 16-bit sum of the directory's 4096 big-endian words.
    std::uint16_t ComputeChecksum() const;

    // The lock every operation takes; callers that must keep the volume
    // still over several operations (reading a file) hold it themselves.
    std::recursive_mutex& Lock() const { return lock_; }

private:
    std::uint8_t* entryBytes(std::size_t index) const { return image_.data() + index * kDirectoryEntryBytes; }
    // The number of used entries, which always lie at the start.
    std::size_t fileCount() const;
    std::uint32_t dataEnd() const;
    void writeChecksum();

    std::span<std::uint8_t> image_;
    bool readOnly_;
    std::atomic<std::uint32_t> generation_{0};
    mutable std::recursive_mutex lock_;
};

}  // namespace links
