/*
 * Reads and writes serial memories of six types through a bus port, hiding how each type takes its
 * offset. Read and Write check the range first, then put the offset into the device address, a
 * command or both. Write cuts the data at page boundaries and hands each piece to WritePage, which
 * sends it and waits until the memory has finished its write cycle. The page buffer belongs to the
 * object, so one object serves one write at a time.
 */
#include "modules/buses/i2c_access.h"

#include <algorithm>
#include <cstring>

#include "modules/board/time_base_scale.h"
#include "platform/board/time_base.h"

namespace modules {
namespace {

constexpr std::uint32_t kSizes[kMemoryTypes] = {256, 2048, 8192, 2048, 256, 16384};
constexpr std::int32_t kPages[kMemoryTypes] = {4, 16, 32, 16, 8, 32};
constexpr std::uint32_t kSpiClock = 1'000'000;
constexpr std::uint8_t kType4Command = 0x17;
constexpr std::uint8_t kSpiRead = 0x03;
constexpr std::uint8_t kSpiWrite = 0x02;
constexpr std::uint8_t kSpiWriteEnable = 0x06;
constexpr std::uint8_t kSpiStatus = 0x05;
constexpr std::uint8_t kSpiBusy = 0x01;
constexpr std::uint8_t kWriteProtectOpen = 0x02;
constexpr std::uint32_t kFirstCycleWaitUs = 5'000;
constexpr std::uint32_t kWriteCycleUs = 50'000;

// The device address with the offset's high bits where the type keeps them.
std::int32_t deviceFor(std::int32_t type, std::int32_t address, std::int32_t offset) {
    // Only the low offset byte is sent to these types, so the higher bits move into the device
    // address from bit 1 up. Offset 0x350 of type 1 gives 0x06 here and 0x50 as the byte sent. The
    // bits are ORed in, so the caller's address must have them clear.
    if (type == 1 || type == 3) return address | ((offset >> 7) & 0x0E);
    if (type == 2) return address | ((offset >> 7) & 0x3E);
    return address;
}

bool withinMemory(std::int32_t type, std::int32_t offset, std::int32_t count) {
    // The type is tested before it indexes kSizes, and both numbers are known to be non-negative
    // before the unsigned sum, which therefore cannot wrap. For type 0, offset 250 with count 6
    // just fits and count 7 is refused.
    return type >= 0 && type < kMemoryTypes && offset >= 0 && count >= 0 &&
           static_cast<std::uint32_t>(offset) + static_cast<std::uint32_t>(count) <= kSizes[type];
}

bool deadlinePassed(std::uint64_t start) { return board::readTimeBase() - start >= TicksIn(kWriteCycleUs); }

}  // namespace

std::uint32_t CI2cAccess::GetSize(std::int32_t type) { return type >= 0 && type < kMemoryTypes ? kSizes[type] : 0; }

// Keeps the bus number, clears the device byte and sends no data; type 5 uses it to separate one
// command from the next.
std::uint32_t CI2cAccess::deselect(std::int32_t address) { return port_->Write(address & 0xF00, nullptr, 0); }

std::uint32_t CI2cAccess::Read(std::int32_t type, std::int32_t address, std::int32_t offset, std::uint8_t* buffer,
                               std::int32_t count) {
    if (!withinMemory(type, offset, count)) return PortResult::notSupported;
    if (type == 4) {
        const std::uint8_t command[2] = {kType4Command, static_cast<std::uint8_t>(offset)};
        return port_->WriteRead(address, command, 2, buffer, count);
    }
    if (type == 5) {
        port_->SetClock(kSpiClock);
        const std::uint8_t command[3] = {kSpiRead, static_cast<std::uint8_t>(offset >> 8),
                                         static_cast<std::uint8_t>(offset)};
        std::uint32_t result = deselect(address);
        if (result == PortResult::ok) result = port_->WriteRead(address, command, 3, buffer, count);
        if (result == PortResult::ok) result = deselect(address);
        return result;
    }
    const std::int32_t device = deviceFor(type, address, offset);
    // The first transfer sets the memory's internal address and the second reads from there.
    const std::uint32_t result = port_->WriteByte(device, static_cast<std::uint8_t>(offset));
    return result != PortResult::ok ? result : port_->Read(device, buffer, count);
}

std::uint32_t CI2cAccess::Write(std::int32_t type, std::int32_t address, std::int32_t offset,
                                const std::uint8_t* buffer, std::int32_t count) {
    if (!withinMemory(type, offset, count)) return PortResult::notSupported;
    const std::int32_t page = kPages[type];
    std::uint32_t result = PortResult::ok;
    const std::uint8_t open = kWriteProtectOpen;
    // Types 2 and 3 first get the value 0x02 in their last byte, 0x1FFF or 0x7FF; if that fails,
    // the loop below does not run.
    if (type == 2) result = WritePage(2, address | 0x3E, 0xFF, &open, 1);
    if (type == 3) result = WritePage(3, address | 0x0E, 0xFF, &open, 1);
    if (type == 5) port_->SetClock(kSpiClock);
    while (count > 0 && result == PortResult::ok) {
        // A piece ends at the next page boundary, because these memories wrap within a page. With
        // 16-byte pages, 40 bytes from offset 10 go out as 6, 16, 16 and 2.
        const std::int32_t chunk = std::min(page - offset % page, count);
        const std::int32_t device = deviceFor(type, address, offset);
        const std::int32_t place = type == 5 || type == 4 || type == 0 ? offset : (offset & 0xFF);
        // The write enable is needed again for every page, and WritePage's own deselect ends it
        // before the write command starts.
        if (type == 5 && deselect(address) == PortResult::ok) port_->Write(address, &kSpiWriteEnable, 1);
        result = WritePage(type, device, place, buffer, chunk);
        buffer += chunk;
        offset += chunk;
        count -= chunk;
    }
    return result;
}

std::uint32_t CI2cAccess::WritePage(std::int32_t type, std::int32_t device, std::int32_t offset,
                                    const std::uint8_t* buffer, std::int32_t count) {
    std::int32_t header = 1;
    if (type == 4) {
        pageBuffer_[0] = kType4Command;
        pageBuffer_[1] = static_cast<std::uint8_t>(offset);
        header = 2;
    } else if (type == 5) {
        pageBuffer_[0] = kSpiWrite;
        pageBuffer_[1] = static_cast<std::uint8_t>(offset >> 8);
        pageBuffer_[2] = static_cast<std::uint8_t>(offset);
        header = 3;
        deselect(device);
    } else {
        pageBuffer_[0] = static_cast<std::uint8_t>(offset);
    }
    // The buffer holds exactly the largest case, 3 header bytes and a 32-byte page, so count must
    // not exceed the type's page size.
    std::memcpy(pageBuffer_ + header, buffer, static_cast<std::size_t>(count));
    std::uint32_t result = port_->Write(device, pageBuffer_, header + count);
    if (result != PortResult::ok) return result;
    const std::uint64_t start = board::readTimeBase();
    SpinFor(kFirstCycleWaitUs);
    // Type 4 is not polled; it waits out the full 50 ms counted from the end of the transfer.
    if (type == 4) {
        SpinUntil(start, kWriteCycleUs);
        return PortResult::ok;
    }
    for (bool last = false; !last;) {
        // The deadline is tested before the poll, so one more poll always follows it and a long
        // interruption of this loop cannot by itself cause a failure.
        last = deadlinePassed(start);
        if (type == 5) {
            const std::uint8_t command[2] = {kSpiStatus, 0x00};
            std::uint8_t status = 0;
            result = deselect(device);
            if (result == PortResult::ok) result = port_->WriteRead(device, command, 2, &status, 1);
            if (result == PortResult::ok && (status & kSpiBusy) == 0) return PortResult::ok;
            if (result == PortResult::ok) result = PortResult::memoryBusy;
        } else {
            // The header alone is sent again until the memory accepts it, since it does not
            // acknowledge during its write cycle. After the deadline the port's last error is
            // returned.
            result = port_->Write(device, pageBuffer_, header);
            if (result == PortResult::ok) return result;
        }
    }
    return result;
}

}  // namespace modules
