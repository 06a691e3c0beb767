#pragma once
// What the communication processor's channel drivers share: the entry's
// request dispatch onto the function table, attribute-list walks with the
// refused-entry control entry, the device and unit attributes, processor
// commands, baud-rate generator values, and the handing of buffers to the
// processor (the data cache written back, then the descriptor).

#include <cstdint>
#include <functional>
#include <span>

#include "platform/ose/bios_device_protocol.h"

namespace links::channel {

using ose::BiosWord;
using ose::bios::AttributeEntry;
using ose::bios::DriverFunctionTable;

inline constexpr std::uint32_t kDualPortRam = 0x2000;

// The processor's internal registers, at their offset from IMMR's base.
std::uint8_t ReadRegister8(std::uint32_t offset);
void WriteRegister8(std::uint32_t offset, std::uint8_t value);
std::uint16_t ReadRegister16(std::uint32_t offset);
std::uint32_t ReadRegister32(std::uint32_t offset);
void WriteRegister16(std::uint32_t offset, std::uint16_t value);
void WriteRegister32(std::uint32_t offset, std::uint32_t value);
void SetBits16(std::uint32_t offset, std::uint16_t bits);
void ClearBits16(std::uint32_t offset, std::uint16_t bits);
void SetBits32(std::uint32_t offset, std::uint32_t bits);
void ClearBits32(std::uint32_t offset, std::uint32_t bits);
// The I/O ordering barrier between a buffer's flush and its descriptor.
void OrderInputOutput();

// A CPM command: waits for CPCR's busy flag to clear, writes the command,
// and (unless `waitForCompletion` is false) waits again.
void IssueCpmCommand(std::uint32_t opcode, std::uint32_t channel, bool waitForCompletion = true);

// The BRGC value of `speed` bits per second (never 0: the caller refused it).
std::uint32_t BaudRateGeneratorValue(std::uint32_t speed);

// Writes back the data cache over the buffer and puts it in the descriptor
// at `descriptorOffset` (from dual-port RAM's start) with its length; the
// caller sets the ownership bit after OrderInputOutput. A null buffer leaves
// the address 0.
void ArmDescriptor(std::uint32_t descriptorOffset, const std::uint8_t* buffer, std::uint32_t bufferBytes,
                   std::uint16_t length);
// The host buffer of a descriptor (null for address 0).
std::uint8_t* DescriptorBuffer(std::uint32_t descriptorOffset);
std::uint16_t DescriptorStatus(std::uint32_t descriptorOffset);
std::uint16_t DescriptorLength(std::uint32_t descriptorOffset);
void SetDescriptorStatus(std::uint32_t descriptorOffset, std::uint16_t status);
void SetDescriptorLength(std::uint32_t descriptorOffset, std::uint16_t length);
void ClearDescriptorBuffer(std::uint32_t descriptorOffset);

// Walks `list` to its end, calling `entry` for every entry but the control
// entries; an answer other than 0 stops the walk, stores the entry's address
// where the last control entry asked, and is the walk's answer.
BiosWord WalkAttributes(AttributeEntry* list, const std::function<BiosWord(AttributeEntry&)>& entry);

struct DeviceAttributes {
    BiosWord lastUnit;
    const char* deviceName;
};
BiosWord AnswerDeviceAttributes(AttributeEntry* list, const DeviceAttributes& device);
struct UnitAttributes {
    BiosWord openModes;
    bool inUse;
    BiosWord largest;  // tags 514 and 515
};
BiosWord AnswerUnitAttributes(AttributeEntry* list, const UnitAttributes& unit);

// The entry's answer to the requests every channel driver serves.
BiosWord ServeDriverRequest(const DriverFunctionTable& table, BiosWord request, const ose::BiosArguments& words);

}  // namespace links::channel
