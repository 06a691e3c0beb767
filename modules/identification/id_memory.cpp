#include "modules/identification/id_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/byteorder/byte_order.h"

namespace modules {
namespace {

constexpr std::int32_t kRecordHeaderBytes = 8;
constexpr std::int32_t kWriteDeviceType = 1;
constexpr std::uint16_t kLowestIdentityType = 2;
constexpr std::uint16_t kHighestIdentityType = 99;

}  // namespace

std::uint16_t ModuleIdentity::type() const { return byteorder::load_le16(bytes); }
std::uint32_t ModuleIdentity::totalLength() const { return byteorder::load_le32(bytes + 8); }
std::uint32_t ModuleIdentity::orderNumber() const { return byteorder::load_le32(bytes + 12); }
std::uint32_t ModuleIdentity::serialNumber() const { return byteorder::load_le32(bytes + 4); }

ModuleIdentity ModuleIdentity::madeUp(std::uint32_t orderNumber, std::uint32_t variant) {
    ModuleIdentity identity{};
    byteorder::store_le16(identity.bytes, 2);
    byteorder::store_le32(identity.bytes + 12, orderNumber);
    identity.bytes[17] = static_cast<std::uint8_t>(variant);
    return identity;
}

std::uint16_t RecordType(const std::uint8_t* record) { return byteorder::load_le16(record); }
std::uint16_t RecordLength(const std::uint8_t* record) { return byteorder::load_le16(record + 2); }

const ModuleIdentity& CIdMemory::identity() const { return *reinterpret_cast<const ModuleIdentity*>(image_); }

void CIdMemory::loadImage(const std::uint8_t* bytes, std::int32_t count) {
    const std::int32_t kept = std::clamp(count, 0, kIdImageBytes);
    std::memcpy(image_, bytes, static_cast<std::size_t>(kept));
    totalLength_ = static_cast<std::int32_t>(std::min<std::uint32_t>(identity().totalLength(), kIdImageBytes));
}

std::uint16_t CIdMemory::Checksum(const std::uint8_t* data, std::int32_t length) {
    return byteorder::sum_le16_words(data, static_cast<std::size_t>(std::max(length, 0)));
}

std::uint32_t CIdMemory::VerifyRecord(std::int32_t offset) {
    if (offset < 0 || offset + kRecordHeaderBytes > kIdImageBytes) return kIdMemoryInvalid;
    const std::uint16_t length = RecordLength(image_ + offset);
    if (length >= kIdImageBytes || offset + length > kIdImageBytes) return kIdMemoryInvalid;
    return Checksum(image_ + offset, length) == 0 ? 0 : kIdMemoryInvalid;
}

std::uint32_t CIdMemory::readInto(std::int32_t address, std::int32_t offset, std::int32_t count) {
    return access_->Read(deviceType_, address, offset, image_ + offset, count);
}

std::uint32_t CIdMemory::ReadIdentity(std::int32_t address) {
    if (const std::uint32_t result = readInto(address, 0, kIdentityBytes)) return result;
    const std::uint16_t type = identity().type();
    if (type < kLowestIdentityType || type > kHighestIdentityType) return kIdMemoryInvalid;
    return VerifyRecord(0);
}

// The chain is read record by record into the image, each at its own
// offset. It ends at the end mark, at a record of length 0, at the total
// length, at a bad record, and at the end of the image: a total length or a
// record that would carry it further is taken as a bad chain.
std::uint32_t CIdMemory::Open(std::int32_t address) {
    if (const std::uint32_t result = ReadIdentity(address)) return result;
    const std::uint32_t total = identity().totalLength();
    totalLength_ = static_cast<std::int32_t>(std::min<std::uint32_t>(total, kIdImageBytes));
    if (identity().type() == kEndMarkType || total <= kIdentityBytes) return 0;
    std::uint32_t result = 0;
    std::int32_t offset = kIdentityBytes;
    while (result == 0 && offset < totalLength_) {
        if (offset + kRecordHeaderBytes > kIdImageBytes) return kIdMemoryInvalid;
        result = readInto(address, offset, kRecordHeaderBytes);
        if (result != 0) break;
        const std::uint16_t type = RecordType(image_ + offset);
        const std::uint16_t length = RecordLength(image_ + offset);
        if (type == kEndMarkType || length == 0) break;
        if (offset + length > kIdImageBytes) return kIdMemoryInvalid;
        // An odd-length record's checksum takes the byte after it, so that
        // byte is read with the record rather than taken from whatever an
        // earlier memory left in the image.
        const std::int32_t withNext = length + ((length & 1) != 0 && offset + length < kIdImageBytes ? 1 : 0);
        result = readInto(address, offset, withNext);
        if (result == 0) result = VerifyRecord(offset);
        offset += length;
    }
    return result;
}

std::int32_t CIdMemory::ScanRecords(std::uint16_t type, const std::uint8_t* image, std::int32_t totalLength,
                                    std::int32_t start, const std::uint8_t** record) {
    std::int32_t offset = start;
    while (offset >= 0 && offset + kRecordHeaderBytes <= totalLength) {
        const std::uint16_t recordType = RecordType(image + offset);
        const std::uint16_t length = RecordLength(image + offset);
        if (recordType == type) {
            *record = image + offset;
            return offset;
        }
        if (recordType == kEndMarkType || length == 0) break;
        offset += length;
    }
    return -1;
}

std::int32_t CIdMemory::FindRecord(std::uint16_t type, std::int32_t start, const std::uint8_t** record) {
    const std::uint8_t* found = nullptr;
    // The memory's own total length is not trusted beyond its image; a file
    // image is walked to its own end.
    const std::int32_t offset = ScanRecords(type, image_, std::min(totalLength_, kIdImageBytes), start, &found);
    if (offset < 0 || VerifyRecord(offset) != 0) return -1;
    *record = found;
    return offset;
}

// The record goes where the end mark was, and a new end mark right after
// it; the identity's total length is left as it is. A memory without an
// end mark, or without room for the record and a new end mark, is left
// untouched and reported as not valid.
std::uint32_t CIdMemory::WriteRecord(std::int32_t address, const IdRecord& record) {
    std::uint8_t bytes[kIdImageBytes + 1] = {};
    const std::int32_t length = record.length;
    if (length < kRecordHeaderBytes || length >= kIdImageBytes) return kIdMemoryInvalid;
    byteorder::store_le16(bytes, record.type);
    byteorder::store_le16(bytes + 2, record.length);
    std::memcpy(bytes + kRecordHeaderBytes, record.data, static_cast<std::size_t>(length - kRecordHeaderBytes));
    byteorder::store_le16(bytes + 4, static_cast<std::uint16_t>(-Checksum(bytes, length)));
    if (const std::uint32_t result = Open(address)) return result;
    const std::uint8_t* endMark = nullptr;
    const std::int32_t at = FindRecord(kEndMarkType, 0, &endMark);
    if (at <= 0) return kIdMemoryInvalid;
    if (at + length + 4 > static_cast<std::int32_t>(access_->GetSize(kWriteDeviceType))) return kIdMemoryInvalid;
    std::uint32_t result = access_->Write(kWriteDeviceType, address, at, bytes, length);
    if (result == 0) {
        static constexpr std::uint8_t kEndMark[4] = {0xFF, 0xFF, 0x00, 0x00};
        result = access_->Write(kWriteDeviceType, address, at + length, kEndMark, 4);
    }
    return result;
}

}  // namespace modules
