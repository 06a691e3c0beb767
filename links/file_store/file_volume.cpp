/*
 * Keeps a small file system in one block of memory: a directory of fixed-size entries with
 * big-endian fields, a checksum over it, a busy byte and then the file data. Used entries stand at
 * the front of the directory and their data lies packed in the same order, so the sum of the sizes
 * is also where the next file starts. Creating, appending and deleting put data and sizes in place
 * first and then call Repack, which derives the offsets and the checksum. Opening a file in a
 * writable volume takes a lock that the handle gives back when it closes.
 */
#include "links/file_store/file_volume.h"

#include <algorithm>
#include <cstring>

#include "links/file_store/file_handle.h"
#include "platform/byteorder/byte_order.h"

namespace links {

namespace {

constexpr std::size_t kSizeField = 0;
constexpr std::size_t kOffsetField = 4;
constexpr std::size_t kNameField = 8;

// The name bytes of an entry up to its zero; all 56 when it has none.
std::string_view storedName(const std::uint8_t* entry) {
    const auto* name = reinterpret_cast<const char*>(entry + kNameField);
    return {name, strnlen(name, kFileNameBytes)};
}

// IsSoundImage accepts a free entry only in exactly this form, so entries have to be freed through
// here.
void writeFreeEntry(std::uint8_t* entry) {
    byteorder::store_be32(entry + kSizeField, 0);
    byteorder::store_be32(entry + kOffsetField, kFreeEntryOffset);
    std::memset(entry + kNameField, 0, kFileNameBytes);
}

}  // namespace

bool IsValidFileName(std::string_view name) {
    if (name.empty() || name.size() > kLongestFileName) return false;
    if (name.find("..") != std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // The unsigned cast lets bytes above 0x7F pass; as a signed char they would be negative
        // and count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\';
    });
}

FileDirectoryEntry FileDirectoryEntry::Read(const std::uint8_t* bytes) {
    FileDirectoryEntry entry;
    entry.size = byteorder::load_be32(bytes + kSizeField);
    entry.offset = byteorder::load_be32(bytes + kOffsetField);
    std::memcpy(entry.name, bytes + kNameField, kFileNameBytes);
    entry.name[kFileNameBytes] = '\0';
    return entry;
}

CFileVolume::~CFileVolume() = default;

// ---- Mounting ----

void CFileVolume::Mount(std::uint8_t* image, std::uint32_t imageSize, bool readOnly, bool keep) {
    readOnly_ = readOnly;
    CountChange();
    if (image == nullptr || imageSize <= kDataOffset) {
        Unmount();
        return;
    }
    // A read-only image is neither checked nor formatted, since it must not be written. A writable
    // one keeps its files only if that was asked for and the directory is sound. This happens
    // before image_ is set, which is why the format and checksum functions take the image as a
    // parameter.
    if (!readOnly && (!keep || !IsSoundImage(image, imageSize))) FormatImage(image);
    image_ = image;
    imageSize_ = imageSize;
    capacity_ = imageSize - static_cast<std::uint32_t>(kDataOffset);
    lock_ = nullptr;
    if (!readOnly) {
        CountChange();
        image_[kBusyOffset] = 0;
    }
}

void CFileVolume::Unmount() {
    image_ = nullptr;
    imageSize_ = 0;
    capacity_ = 0;
    lock_ = nullptr;
    CountChange();
}

void CFileVolume::FormatImage(std::uint8_t* image) {
    // Only the directory is reset; the old file data stays in memory but no entry refers to it.
    // The checksum must follow, as it covers these entries.
    for (std::size_t i = 0; i < kDirectoryEntries; ++i) writeFreeEntry(image + i * kDirectoryEntryBytes);
    byteorder::store_be16(image + kChecksumOffset, ComputeChecksum(image));
    image[kBusyOffset] = 0;
}

std::uint16_t CFileVolume::ComputeChecksum(const std::uint8_t* image) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < kDirectoryBytes; i += 2) {
        // The sum wraps at 16 bits: 0xFFFF plus 2 gives 1.
        sum = static_cast<std::uint16_t>(sum + byteorder::load_be16(image + i));
    }
    return sum;
}

bool CFileVolume::ChecksumInvalid(const std::uint8_t* image) {
    return byteorder::load_be16(image + kChecksumOffset) != ComputeChecksum(image);
}

// A checksum that holds is not enough for an image that may come from
// anywhere (an edited host file): the directory must also be one that
// every operation can trust.
bool CFileVolume::IsSoundImage(const std::uint8_t* image, std::uint32_t imageSize) {
    // The size comes first, so that the checksum is not computed over an image too short to hold a
    // directory.
    if (imageSize <= kDataOffset || ChecksumInvalid(image)) return false;
    std::uint64_t end = 0;
    bool ended = false;
    for (std::size_t i = 0; i < kDirectoryEntries; ++i) {
        const std::uint8_t* entry = image + i * kDirectoryEntryBytes;
        const std::string_view name = storedName(entry);
        if (name.empty()) {
            const std::uint8_t* nameBytes = entry + kNameField;
            const bool allZero = std::all_of(nameBytes, nameBytes + kFileNameBytes, [](std::uint8_t b) { return b == 0; });
            if (byteorder::load_be32(entry + kSizeField) != 0 ||
                byteorder::load_be32(entry + kOffsetField) != kFreeEntryOffset || !allZero) {
                return false;
            }
            // From the first free entry on, the rest must be free too; a later name fails the test
            // below.
            ended = true;
            continue;
        }
        // Each file must start where the one before it ends: sizes 100 and 50 need offsets 0 and
        // 100. The 64-bit sum cannot wrap, even with sizes near the 32-bit limit.
        if (ended || name.size() == kFileNameBytes || byteorder::load_be32(entry + kOffsetField) != end) return false;
        end += byteorder::load_be32(entry + kSizeField);
        if (end > imageSize - kDataOffset) return false;
    }
    return true;
}

// ---- Entries ----

std::uint32_t CFileVolume::sizeOf(std::size_t index) const {
    return byteorder::load_be32(entryBytes(index) + kSizeField);
}

std::uint32_t CFileVolume::offsetOf(std::size_t index) const {
    return byteorder::load_be32(entryBytes(index) + kOffsetField);
}

bool CFileVolume::nameIs(std::size_t index, std::string_view name) const {
    return storedName(entryBytes(index)) == name;
}

std::size_t CFileVolume::usedEntries() const {
    std::size_t count = 0;
    while (count < kDirectoryEntries && isUsed(count)) ++count;
    return count;
}

// Because files are packed, Create and Append use this sum as the data offset at which new bytes
// go. It has 64 bits so that adding a length to it cannot wrap.
std::uint64_t CFileVolume::usedBytes() const {
    std::uint64_t sum = 0;
    for (std::size_t i = 0, used = usedEntries(); i < used; ++i) sum += sizeOf(i);
    return sum;
}

void CFileVolume::freeEntry(std::size_t index) { writeFreeEntry(entryBytes(index)); }

// Needed after a directory change; with an outdated checksum, the next mount that should keep the
// files formats the volume instead.
void CFileVolume::writeChecksum() { byteorder::store_be16(image_ + kChecksumOffset, ComputeChecksum(image_)); }

std::int32_t CFileVolume::FindIndex(std::string_view name) const {
    if (image_ == nullptr || name.empty()) return -1;
    for (std::size_t i = 0, used = usedEntries(); i < used; ++i) {
        if (nameIs(i, name)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::optional<FileDirectoryEntry> CFileVolume::GetEntry(std::int32_t index) const {
    if (image_ == nullptr || index < 0 || index >= static_cast<std::int32_t>(kDirectoryEntries) - 1) return std::nullopt;
    if (!isUsed(static_cast<std::size_t>(index))) return std::nullopt;
    return FileDirectoryEntry::Read(entryBytes(static_cast<std::size_t>(index)));
}

// ---- Files ----

// The lock is made at the first open of a mount: a volume is made and
// filled without a kernel (the host tool that builds the built-in image).
std::unique_ptr<CFileHandle> CFileVolume::Open(std::string_view name) {
    if (image_ == nullptr) return nullptr;
    if (!readOnly_) {
        if (lock_ == nullptr) lock_ = ose::create_sem(1);
        // Taken before the lookup. On a miss it is given back at once; on a hit it stays taken and
        // passes to the handle, whose Close signals it.
        ose::wait_sem(lock_);
    }
    const std::int32_t index = FindIndex(name);
    if (index < 0) {
        releaseLock();
        return nullptr;
    }
    return std::make_unique<CFileHandle>(*this, index);
}

void CFileVolume::releaseLock() {
    // A read-only volume has no lock, so Open and Close can call this without asking which kind it
    // is.
    if (lock_ != nullptr) ose::signal_sem(lock_);
}

std::int32_t CFileVolume::Create(std::string_view name, const std::uint8_t* data, std::uint32_t length) {
    CountChange();
    if (image_ == nullptr || readOnly_) return CreateResult::noImage;
    // An invalid name gets the same answer as one that is already there.
    if (!IsValidFileName(name) || FindIndex(name) >= 0) return CreateResult::nameExists;
    const std::size_t index = usedEntries();
    if (index == kDirectoryEntries) return CreateResult::directoryFull;
    const std::uint64_t used = usedBytes();
    if (used + length > capacity_) return CreateResult::noSpace;
    std::uint8_t* entry = entryBytes(index);
    byteorder::store_be32(entry + kSizeField, length);
    // Clearing the whole field leaves the zero that ends the name. The offset is not written here:
    // Repack sets it to the sum of the sizes before it, which is where the data is copied.
    std::memset(entry + kNameField, 0, kFileNameBytes);
    std::memcpy(entry + kNameField, name.data(), name.size());
    if (length > 0) std::memcpy(image_ + kDataOffset + used, data, length);
    Repack();
    return CreateResult::created;
}

std::int32_t CFileVolume::Append(std::string_view name, const std::uint8_t* data, std::uint32_t length) {
    if (image_ == nullptr || readOnly_) return AppendResult::noImage;
    const std::size_t used = usedEntries();
    std::size_t found = used;
    for (std::size_t i = 0; i < used; ++i) {
        if (nameIs(i, name)) found = i;
    }
    if (found == used || name.empty()) return AppendResult::notFound;
    // Only the last file can grow in place, because any other has the next file's data directly
    // behind it.
    if (found + 1 != used) return AppendResult::notLast;
    CountChange();
    const std::uint64_t end = usedBytes();
    if (end + length > capacity_) {
        // When the new bytes do not fit, the whole file is removed, not just the addition. With
        // capacity 1000 and 900 bytes used, appending 200 loses the file.
        RemoveEntry(static_cast<std::int32_t>(found));
        return AppendResult::noSpace;
    }
    byteorder::store_be32(entryBytes(found) + kSizeField, sizeOf(found) + length);
    if (length > 0) std::memcpy(image_ + kDataOffset + end, data, length);
    Repack();
    return AppendResult::appended;
}

// The files behind the deleted one move down over its bytes, and their
// entries with them, so that files stay packed in directory order.
std::int32_t CFileVolume::DeleteByIndex(std::int32_t index) {
    if (image_ == nullptr || readOnly_) return 1;
    // Tested ahead of the range check, so the special index is not refused as out of range.
    if (index == kClearWholeVolume) {
        FormatImage(image_);
        CountChange();
        return 0;
    }
    if (index < 0 || index >= static_cast<std::int32_t>(kDirectoryEntries) || !isUsed(static_cast<std::size_t>(index))) {
        return 1;
    }
    CountChange();
    const auto gone = static_cast<std::size_t>(index);
    const std::size_t used = usedEntries();
    const std::uint32_t start = offsetOf(gone);
    const std::uint32_t size = sizeOf(gone);
    const auto end = static_cast<std::uint32_t>(usedBytes());
    // With sizes 100, 50 and 30, deleting index 1 moves end - start - size = 30 bytes from offset
    // 150 to 100. The ranges may overlap, hence memmove. Start, size and end were read beforehand,
    // as the directory changes next.
    std::memmove(image_ + kDataOffset + start, image_ + kDataOffset + start + size, end - start - size);
    std::memmove(entryBytes(gone), entryBytes(gone + 1), (used - gone - 1) * kDirectoryEntryBytes);
    // After the shift the last entry is there twice; the spare copy has to go before Repack, which
    // would otherwise count it as a further file.
    freeEntry(used - 1);
    Repack();
    return 0;
}

std::int32_t CFileVolume::Delete(std::string_view name) {
    const std::int32_t index = FindIndex(name);
    if (index < 0) return 1;
    // Asked after the lookup, so a name missing from a read-only volume answers 1, not 2.
    if (readOnly_) return 2;
    return DeleteByIndex(index) == 0 ? 0 : 1;
}

void CFileVolume::RemoveEntry(std::int32_t index) {
    if (image_ == nullptr || readOnly_ || index < 0 || index >= static_cast<std::int32_t>(kDirectoryEntries)) return;
    // No data moves, and Repack ends the directory at the first free entry, so files behind this
    // one would be dropped as well. It suits the last file only.
    freeEntry(static_cast<std::size_t>(index));
    Repack();
}

// ---- Images ----

std::int32_t CFileVolume::WriteFile(const std::uint8_t* data, std::uint32_t length) {
    CountChange();
    if (image_ == nullptr || readOnly_ || length > imageSize_) return 1;
    if (length > 0) std::memcpy(image_, data, length);
    // The incoming bytes cover the directory too, so its offsets and checksum are rebuilt instead
    // of being taken over.
    Repack();
    return 0;
}

std::int32_t CFileVolume::WriteAt(const std::uint8_t* data, std::uint32_t offset, std::uint32_t length) {
    CountChange();
    // The sum is made in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits
    // and pass. Unlike WriteFile, this does not repack, so a caller writing an image in pieces
    // must call Repack after the last one.
    if (image_ == nullptr || readOnly_ || std::uint64_t{offset} + length > imageSize_) return 1;
    if (length > 0) std::memcpy(image_ + offset, data, length);
    return 0;
}

// Data is never moved here: it must already lie packed in directory
// order. An image loaded from outside may hold anything, so the directory
// also ends at a name without its zero or at a file that would reach past
// the capacity.
void CFileVolume::Repack() {
    if (image_ == nullptr || readOnly_) return;
    std::uint64_t offset = 0;
    bool ended = false;
    for (std::size_t i = 0; i < kDirectoryEntries; ++i) {
        std::uint8_t* entry = entryBytes(i);
        const std::string_view name = storedName(entry);
        // Once set, this stays set. With capacity 1000 and sizes 600, 500 and 10, the second file
        // does not fit, and the third is freed with it although it would.
        ended = ended || name.empty() || name.size() == kFileNameBytes || offset + sizeOf(i) > capacity_;
        if (ended) {
            writeFreeEntry(entry);
            continue;
        }
        byteorder::store_be32(entry + kOffsetField, static_cast<std::uint32_t>(offset));
        offset += sizeOf(i);
    }
    writeChecksum();
    CountChange();
}

bool CFileVolume::ReadAt(std::int32_t index, std::uint32_t offset, std::uint8_t* destination,
                         std::uint32_t length) const {
    if (image_ == nullptr || index < 0 || index >= static_cast<std::int32_t>(kDirectoryEntries)) return false;
    const auto at = static_cast<std::size_t>(index);
    if (!isUsed(at) || std::uint64_t{offset} + length > sizeOf(at)) return false;
    const std::uint64_t start = std::uint64_t{offsetOf(at)} + offset;
    // The offset is checked as well as the size, because a read-only image is mounted without a
    // check of its directory.
    if (start + length > capacity_) return false;
    if (length > 0) std::memcpy(destination, image_ + kDataOffset + start, length);
    return true;
}

std::uint32_t CFileVolume::GetUsedLength() const {
    // Counts from the start of the image, so it includes the directory as well as the packed data.
    return image_ == nullptr ? 0 : static_cast<std::uint32_t>(kDataOffset + usedBytes());
}

std::uint32_t CFileVolume::GetUsedBytes() const { return image_ == nullptr ? 0 : static_cast<std::uint32_t>(usedBytes()); }

std::uint32_t CFileVolume::GetFreeBytes() const {
    if (image_ == nullptr || readOnly_) return 0;
    // Limiting the used bytes to the capacity makes an overfull directory answer 0 instead of
    // wrapping to a huge number.
    return capacity_ - static_cast<std::uint32_t>(std::min<std::uint64_t>(usedBytes(), capacity_));
}

void CFileVolume::SetBusy(bool busy) {
    if (image_ == nullptr || readOnly_) return;
    // The mark lies in the image itself, so it could outlast a restart; mounting a writable volume
    // clears it.
    image_[kBusyOffset] = busy ? 1 : 0;
    CountChange();
}

}  // namespace links
