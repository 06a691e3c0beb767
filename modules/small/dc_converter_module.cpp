/*
 * Exchanges commands with the power supply's controller and answers queries from the frames it has
 * kept. Start reads all three replies once; after that ReadTestPoint renews the status frame by
 * age, while the battery getters only read their copy and depend on ReadBatteryFrame or
 * CommunicationFault being called to renew it. Both copies keep the three bytes that precede the
 * reply, which is why the getters add 3 to their offsets.
 */
#include "modules/small/dc_converter_module.h"

#include <cstring>
#include <optional>

#include "modules/base/module_registry.h"
#include "modules/board/time_base_scale.h"
#include "platform/board/time_base.h"
#include "platform/byteorder/byte_order.h"

namespace modules {
namespace {

constexpr std::uint8_t kWriteAddress = 0xD6;
constexpr std::uint8_t kReadAddress = 0xD7;
constexpr std::uint8_t kVersionCommand = 0;
constexpr std::uint8_t kStatusCommand = 3;
constexpr std::uint8_t kBatteryCommand = 4;
constexpr std::uint8_t kDcConverterDefective = 42;
constexpr std::uint32_t kCachePeriodUs = 100'000;
constexpr std::uint32_t kNoTime = 65'535;
constexpr std::uint32_t kNoCharge = 255;

// The single instance lives here, so the pointer the factory returns must not be deleted. Another
// emplace destroys the earlier instance first.
std::optional<CDcConverter> converter;

}  // namespace

// One exchange: the command byte written, the reply read after a repeated
// start; the buffer holds 0xD6, the command, 0xD7 and the reply, whose last
// byte is the XOR of everything before it.
std::uint32_t CDcConverter::exchangeWith(std::uint8_t command, std::uint8_t* buffer, std::int32_t replyLength,
                                         std::uint8_t* destination, std::size_t copied) {
    // The port is held until the one release at the end, so failures set the result instead of
    // returning early.
    CBusPort* port = registry->AcquirePort(0);
    buffer[0] = kWriteAddress;
    buffer[1] = command;
    std::uint32_t result = port->WriteRead(kController, &buffer[1], 1, &buffer[3], replyLength);
    if (result == 0) {
        // This byte is not received, but the check byte covers it, so it must be in place before
        // the XOR runs.
        buffer[2] = kReadAddress;
        std::uint8_t check = 0;
        // For the status frame the reply is 21 bytes: the loop covers indexes 0 to 22 and the
        // check byte is at 23.
        for (std::int32_t i = 0; i < 2 + replyLength; ++i) check ^= buffer[i];
        if (check == buffer[2 + replyLength]) {
            if (destination != nullptr) std::memcpy(destination, buffer, copied);
        } else {
            result = kDcConverterReplyWrong;
        }
    }
    registry->ReleasePort(port);
    return result;
}

std::uint32_t CDcConverter::ReadStatusFrame() {
    // Ten channels of two bytes and the check byte make 21; with the three leading bytes that is
    // 24, exactly the size of the exchange buffer.
    return exchangeWith(kStatusCommand, exchange, 21, statusCopy, 24);
}

std::uint32_t CDcConverter::ReadBatteryFrame() {
    const std::uint32_t result = exchangeWith(kBatteryCommand, exchange, 15, batteryCopy, 18);
    // Nothing in this driver clears the flag again, so after a later failed read the getters go on
    // answering from the older frame.
    if (result == 0) batteryValid = 1;
    return result;
}

std::uint32_t CDcConverter::ReadVersion() {
    std::uint8_t buffer[6] = {};
    // Cleared first, so that a failed query leaves version 0.0 rather than an earlier one.
    majorVersion = 0;
    minorVersion = 0;
    const std::uint32_t result = exchangeWith(kVersionCommand, buffer, 3, nullptr, 0);
    if (result == 0) {
        majorVersion = buffer[4];
        minorVersion = buffer[3];
    }
    return result;
}

void CDcConverter::Start() {
    if (reader != nullptr) {
        if (reader->Open(busAddress) == 0) {
            LoadTestPoints();
        } else {
            reader = nullptr;
            fittedState = FittedState::withoutIdentification;
        }
    }
    ReadStatusFrame();
    cachePeriodTicks = static_cast<std::uint32_t>(TicksIn(kCachePeriodUs));
    cacheStart = board::readTimeBase();
    ReadVersion();
    ReadBatteryFrame();
}

std::int32_t CDcConverter::ReadTestPoint(std::int32_t channel) {
    if (channel < 0 || channel >= kChannels) return 0;
    // Only channel 0 renews the frame, so a pass from channel 0 upwards normally takes its values
    // from one frame. The period restarts even when the read fails, which limits the retries made
    // here to one per period.
    if (channel == 0 && board::readTimeBase() - cacheStart >= cachePeriodTicks) {
        ReadStatusFrame();
        cacheStart = board::readTimeBase();
    }
    // Channel 4, for example, is the signed word at bytes 11 and 12.
    return static_cast<std::int16_t>(byteorder::load_le16(&statusCopy[3 + 2 * channel]));
}

receiver::StatusRecord CDcConverter::GetStatus() { return StatusWithText(kDcConverterDefective); }

std::int32_t CDcConverter::GetPowerSource() {
    if (batteryValid == 0) return PowerSource::dcX2;
    switch (supplyMode()) {
        case 1:
        case 2: return PowerSource::batteryPack;
        case 4: return PowerSource::dcX1;
        default: return PowerSource::dcX2;
    }
}

std::int32_t CDcConverter::GetBatteryState(std::int32_t battery) {
    if (batteryValid == 0) return BatteryState::notEquipped;
    const std::int32_t mode = supplyMode();
    if (mode == 1 && battery == 0) return BatteryState::inUse;
    if (mode == 2 && battery == 1) return BatteryState::inUse;
    // The low four bits count batteries from 1, while the argument counts from 0: a value of 2
    // matches battery 1.
    if (mode == 4 && (batteryByte(1) & 0x0F) == battery + 1) return BatteryState::charging;
    if (mode < 1 || mode > 4) return BatteryState::notEquipped;
    // Reached by batteries neither in use nor charging. With data bytes 0x21 and 0x20, battery 0
    // is in use and battery 1 gets past this test to notInUse.
    if ((batteryByte(0) & 0x20) == 0) return BatteryState::notEquipped;
    if (battery == 0) return (batteryByte(1) & 0x10) != 0 ? BatteryState::notInUse : BatteryState::notEquipped;
    if (battery == 1) return (batteryByte(1) & 0x20) != 0 ? BatteryState::notInUse : BatteryState::notEquipped;
    return BatteryState::notInUse;
}

std::uint32_t CDcConverter::GetBatteryTime() {
    if (!batteryDataPresent() || (supplyMode() != 1 && supplyMode() != 2)) return kNoTime;
    // Adds the words at data offsets 4 and 9, so the time covers both batteries together.
    return static_cast<std::uint32_t>(byteorder::load_le16(&batteryCopy[3 + 4])) +
           byteorder::load_le16(&batteryCopy[3 + 9]);
}

std::uint32_t CDcConverter::GetBatteryCharge(std::int32_t battery) {
    if (!batteryDataPresent() || (battery != 0 && battery != 1)) return kNoCharge;
    const std::uint32_t charge = batteryByte(battery == 0 ? 8 : 13);
    // Charges run from 0 to 100; a byte of 101 or more is reported as 255, the same answer as for
    // no data.
    return charge > 100 ? kNoCharge : charge;
}

void CDcConverter::GetVersion(std::uint32_t* major, std::uint32_t* minor) {
    *major = majorVersion;
    *minor = minorVersion;
}

CModule* CreateDcConverterModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                 ModuleIdentity* identity) {
    CDcConverter& module = converter.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "DC CONVERTER");
    return &module;
}

}  // namespace modules
