#include "links/file_store/file_volume.h"

#include <algorithm>
#include <cstring>

#include "platform/byteorder/byte_order.h"

namespace links {

namespace {

constexpr std::size_t kSizeField = 0;
constexpr std::size_t kOffsetField = 4;
constexpr std::size_t kNameField = 8;

using Guard = std::lock_guard<std::recursive_mutex>;

std::uint16_t directoryChecksum(const std::uint8_t* directory) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < kDirectoryBytes; i += 2) {
        sum = static_cast<std::uint16_t>(sum + byteorder::load_be16(directory + i));
    }
    return sum;
}

}  // namespace

bool IsValidFileName(std::string_view name) {
    if (name.empty() || name.size() > kLongestFileName) return false;
    if (name.find("..") != std::string_view::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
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

void FileDirectoryEntry::Write(std::uint8_t* bytes) const {
    byteorder::store_be32(bytes + kSizeField, size);
    byteorder::store_be32(bytes + kOffsetField, offset);
    std::memset(bytes + kNameField, 0, kFileNameBytes);
    std::memcpy(bytes + kNameField, name, strnlen(name, kLongestFileName));
}

CFileVolume::CFileVolume(std::span<std::uint8_t> image, bool readOnly) : image_(image), readOnly_(readOnly) {
    if (!readOnly_ && !IsConsistent()) FormatVolumeImage(image_);
}

std::uint16_t CFileVolume::ComputeChecksum() const { return directoryChecksum(image_.data()); }

// The checksum must match and the files must lie where the layout puts
// them: one after the other from the data start, inside the image, with
// names a file may have.
bool CFileVolume::IsConsistent() const {
    Guard guard(lock_);
    if (image_.size() < kMinimumImageBytes) return false;
    if (byteorder::load_be16(image_.data() + kChecksumOffset) != ComputeChecksum()) return false;
    std::uint64_t expected = kDataOffset;
    bool ended = false;
    for (std::size_t i = 0; i < kDirectoryEntries; ++i) {
        const FileDirectoryEntry entry = FileDirectoryEntry::Read(entryBytes(i));
        if (!entry.IsUsed()) {
            ended = true;
            continue;
        }
        if (ended || i >= kUsableEntries || entry.offset != expected || !IsValidFileName(entry.name)) return false;
        expected += entry.size;
        if (expected > image_.size()) return false;
    }
    return true;
}

void FormatVolumeImage(std::span<std::uint8_t> image) {
    if (image.size() < CFileVolume::kMinimumImageBytes) return;
    const FileDirectoryEntry free;
    for (std::size_t i = 0; i < kDirectoryEntries; ++i) free.Write(image.data() + i * kDirectoryEntryBytes);
    image[kBusyOffset] = 0;
    byteorder::store_be16(image.data() + kChecksumOffset, directoryChecksum(image.data()));
}

void CFileVolume::writeChecksum() { byteorder::store_be16(image_.data() + kChecksumOffset, ComputeChecksum()); }

std::optional<FileDirectoryEntry> CFileVolume::GetEntry(std::size_t index) const {
    Guard guard(lock_);
    if (index >= kUsableEntries || image_.size() < kMinimumImageBytes) return std::nullopt;
    const FileDirectoryEntry entry = FileDirectoryEntry::Read(entryBytes(index));
    if (!entry.IsUsed()) return std::nullopt;
    return entry;
}

std::optional<std::size_t> CFileVolume::Find(std::string_view name) const {
    Guard guard(lock_);
    if (!IsValidFileName(name)) return std::nullopt;
    for (std::size_t i = 0; i < kUsableEntries; ++i) {
        const std::optional<FileDirectoryEntry> entry = GetEntry(i);
        if (entry && name == entry->name) return i;
    }
    return std::nullopt;
}

std::size_t CFileVolume::fileCount() const {
    std::size_t count = 0;
    while (count < kUsableEntries && GetEntry(count)) ++count;
    return count;
}

std::uint32_t CFileVolume::dataEnd() const {
    const std::size_t count = fileCount();
    if (count == 0) return kDataOffset;
    const FileDirectoryEntry last = *GetEntry(count - 1);
    return last.offset + last.size;
}

std::int32_t CFileVolume::Create(std::string_view name, const std::uint8_t* data, std::uint32_t length) {
    Guard guard(lock_);
    if (readOnly_ || image_.size() < kMinimumImageBytes) return CreateResult::noVolume;
    if (!IsValidFileName(name) || Find(name)) return CreateResult::nameExists;
    const std::size_t index = fileCount();
    if (index >= kUsableEntries) return CreateResult::directoryFull;
    const std::uint32_t start = dataEnd();
    if (length > image_.size() - start) return CreateResult::noSpace;
    FileDirectoryEntry entry;
    entry.size = length;
    entry.offset = start;
    name.copy(entry.name, name.size());
    if (length > 0) std::memcpy(image_.data() + start, data, length);
    entry.Write(entryBytes(index));
    writeChecksum();
    CountChange();
    return CreateResult::created;
}

std::int32_t CFileVolume::Append(std::string_view name, const std::uint8_t* data, std::uint32_t length) {
    Guard guard(lock_);
    if (readOnly_ || image_.size() < kMinimumImageBytes) return AppendResult::noVolume;
    const std::optional<std::size_t> index = Find(name);
    if (!index) return AppendResult::notFound;
    if (*index + 1 != fileCount()) return AppendResult::notLast;
    FileDirectoryEntry entry = *GetEntry(*index);
    const std::uint32_t end = entry.offset + entry.size;
    if (length > image_.size() - end) return AppendResult::noSpace;
    if (length > 0) std::memcpy(image_.data() + end, data, length);
    entry.size += length;
    entry.Write(entryBytes(*index));
    writeChecksum();
    CountChange();
    return AppendResult::appended;
}

// The files behind the deleted one move down over its bytes, and their
// entries with them, so that files stay packed in directory order.
std::int32_t CFileVolume::Delete(std::string_view name) {
    Guard guard(lock_);
    const std::optional<std::size_t> index = Find(name);
    if (!index) return 1;
    if (readOnly_) return 2;
    const std::size_t count = fileCount();
    const FileDirectoryEntry gone = *GetEntry(*index);
    const std::uint32_t end = dataEnd();
    std::memmove(image_.data() + gone.offset, image_.data() + gone.offset + gone.size,
                 end - gone.offset - gone.size);
    for (std::size_t i = *index; i + 1 < count; ++i) {
        FileDirectoryEntry moved = *GetEntry(i + 1);
        moved.offset -= gone.size;
        moved.Write(entryBytes(i));
    }
    FileDirectoryEntry().Write(entryBytes(count - 1));
    writeChecksum();
    CountChange();
    return 0;
}

bool CFileVolume::WriteAt(const std::uint8_t* data, std::size_t offset, std::size_t length) {
    Guard guard(lock_);
    if (readOnly_ || offset > image_.size() || length > image_.size() - offset) return false;
    if (length > 0) std::memcpy(image_.data() + offset, data, length);
    CountChange();
    return true;
}

// An image loaded from outside may hold anything: an entry whose name is
// not one a file may have, or whose bytes would end outside the image,
// ends the directory there.
void CFileVolume::Repack() {
    Guard guard(lock_);
    if (readOnly_ || image_.size() < kMinimumImageBytes) return;
    std::uint64_t offset = kDataOffset;
    bool ended = false;
    for (std::size_t i = 0; i < kDirectoryEntries; ++i) {
        FileDirectoryEntry entry = FileDirectoryEntry::Read(entryBytes(i));
        ended = ended || i >= kUsableEntries || entry.name[0] == '\0' || entry.offset == kFreeEntryOffset ||
                !IsValidFileName(entry.name) || offset + entry.size > image_.size();
        if (ended) {
            entry = FileDirectoryEntry();
        } else {
            entry.offset = static_cast<std::uint32_t>(offset);
            offset += entry.size;
        }
        entry.Write(entryBytes(i));
    }
    writeChecksum();
    CountChange();
}

void CFileVolume::Erase() {
    Guard guard(lock_);
    if (readOnly_ || image_.size() < kMinimumImageBytes) return;
    const bool busy = IsBusy();
    FormatVolumeImage(image_);
    SetBusy(busy);
}

std::uint32_t CFileVolume::GetUsedBytes() const {
    Guard guard(lock_);
    if (image_.size() < kMinimumImageBytes) return 0;
    return dataEnd() - static_cast<std::uint32_t>(kDataOffset);
}

std::uint32_t CFileVolume::GetFreeBytes() const {
    Guard guard(lock_);
    if (readOnly_ || image_.size() < kMinimumImageBytes) return 0;
    return static_cast<std::uint32_t>(image_.size()) - dataEnd();
}

bool CFileVolume::IsBusy() const { return image_.size() >= kMinimumImageBytes && image_[kBusyOffset] != 0; }

void CFileVolume::SetBusy(bool busy) {
    if (readOnly_ || image_.size() < kMinimumImageBytes) return;
    image_[kBusyOffset] = busy ? 1 : 0;
    CountChange();
}

}  // namespace links
