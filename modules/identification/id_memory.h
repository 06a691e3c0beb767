#pragma once
// The identification-memory reader: a module's memory holds a 44-byte
// identity record and a chain of typed, checksummed records (little-endian
// throughout), ended by a record of type 0xFFFF. The reader copies identity
// and chain into its 8,192-byte image and finds records there. The same
// reader, built without an access layer, parses antenna-factor files of
// the same format.
//
// A memory's content is not trusted: nothing it holds makes the reader
// read or write outside its image.

#include <cstdint>

#include "modules/buses/i2c_access.h"

namespace modules {

inline constexpr std::uint32_t kIdMemoryInvalid = 0x70000;
inline constexpr std::int32_t kIdImageBytes = 8192;
inline constexpr std::int32_t kIdentityBytes = 44;
inline constexpr std::uint16_t kEndMarkType = 0xFFFF;

// The identity record; numbers little-endian in the image.
struct ModuleIdentity {
    std::uint8_t bytes[kIdentityBytes];

    std::uint16_t type() const;
    std::uint32_t totalLength() const;
    std::uint32_t orderNumber() const;
    // The module's serial number; 0 when not recorded.
    std::uint32_t serialNumber() const;
    std::uint8_t variant() const { return bytes[17]; }
    char* name() { return reinterpret_cast<char*>(bytes + 30); }
    const char* name() const { return reinterpret_cast<const char*>(bytes + 30); }
    static constexpr std::size_t kNameBytes = 14;
    // An identity made up for a module without a valid memory: zeros, type
    // 2, the order number and the variant's low byte.
    static ModuleIdentity madeUp(std::uint32_t orderNumber, std::uint32_t variant);
};

// A record as a caller hands it to WriteRecord: the header's type and
// length, then the data; checksum and reserved are filled in.
struct IdRecord {
    std::uint16_t type;
    std::uint16_t length;
    std::uint16_t checksum;
    std::uint16_t reserved;
    const std::uint8_t* data;  // length - 8 bytes
};

class CIdMemory {
public:
    explicit CIdMemory(CI2cAccess* access) : access_(access) {}
    CIdMemory() = default;
    virtual ~CIdMemory() = default;
    CIdMemory(const CIdMemory&) = delete;
    CIdMemory& operator=(const CIdMemory&) = delete;

    virtual std::uint32_t ReadIdentity(std::int32_t address);
    virtual std::uint32_t Open(std::int32_t address);
    virtual std::uint32_t WriteRecord(std::int32_t address, const IdRecord& record);
    virtual std::int32_t FindRecord(std::uint16_t type, std::int32_t start, const std::uint8_t** record);
    virtual std::int32_t ScanRecords(std::uint16_t type, const std::uint8_t* image, std::int32_t totalLength,
                                     std::int32_t start, const std::uint8_t** record);
    virtual std::uint32_t VerifyRecord(std::int32_t offset);
    virtual std::uint16_t Checksum(const std::uint8_t* data, std::int32_t length);

    const std::uint8_t* image() const { return image_; }
    // Puts bytes into the image, for a reader that parses a file.
    void loadImage(const std::uint8_t* bytes, std::int32_t count);
    const ModuleIdentity& identity() const;
    std::int32_t totalLength() const { return totalLength_; }

private:
    std::uint32_t readInto(std::int32_t address, std::int32_t offset, std::int32_t count);

    CI2cAccess* access_ = nullptr;
    // One byte beyond the image: the checksum of an odd-length record at
    // its very end sums the byte after it.
    alignas(2) std::uint8_t image_[kIdImageBytes + 1] = {};
    std::int32_t totalLength_ = 0;
    std::int32_t deviceType_ = 2;
};

// The record's type and length fields.
std::uint16_t RecordType(const std::uint8_t* record);
std::uint16_t RecordLength(const std::uint8_t* record);

}  // namespace modules
