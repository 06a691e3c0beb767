#pragma once
// The DC CONVERTER (type 0x0C, bus 3 address 0xE0): the receiver's power
// supply. Its own controller on bus 3 (0x3D6) answers a version query, a
// status frame of ten measurement channels (the module's test points) and a
// battery frame (supply mode, presence, charge and remaining time of two
// batteries); every reply ends in a check byte. The driver keeps the last
// frames whose check byte matched and answers from them.

#include "modules/base/module.h"

namespace modules {

inline constexpr std::uint32_t kDcConverterReplyWrong = 0x200000;

namespace PowerSource {
enum : std::int32_t { dcX1 = 0, dcX2 = 1, batteryPack = 2 };
}
namespace BatteryState {
enum : std::int32_t { inUse = 0, charging = 1, notEquipped = 2, notInUse = 3 };
}

class CDcConverter final : public CModule {
public:
    static constexpr std::int32_t kController = 0x3D6;
    static constexpr std::int32_t kChannels = 10;

    // The channel's value from the last status frame; channel 0 reads a new
    // frame when 100 ms have passed since the last. Channels outside 0 to 9
    // answer 0.
    std::int32_t ReadTestPoint(std::int32_t channel) override;
    void GetTestLimits(std::int32_t, std::int32_t*, std::int32_t*) override {}
    void Start() override;
    receiver::StatusRecord GetStatus() override;

    virtual std::uint32_t ReadBatteryFrame();
    // Non-zero when the controller does not answer a new battery frame
    // (which then replaces the kept one).
    virtual std::int32_t CommunicationFault() { return ReadBatteryFrame() != 0 ? 1 : 0; }
    virtual std::uint32_t ReadStatusFrame();
    virtual std::int32_t GetPowerSource();
    virtual std::int32_t GetBatteryState(std::int32_t battery);
    virtual std::uint32_t GetBatteryTime();
    virtual std::uint32_t GetBatteryCharge(std::int32_t battery);
    virtual void GetVersion(std::uint32_t* major, std::uint32_t* minor);
    std::uint32_t ReadVersion();

    std::uint8_t exchange[24] = {};
    std::uint8_t statusCopy[30] = {};
    std::uint8_t batteryValid = 0;
    std::uint8_t batteryCopy[20] = {};
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t cachePeriodTicks = 0;
    std::uint64_t cacheStart = 0;

private:
    std::uint32_t exchangeWith(std::uint8_t command, std::uint8_t* buffer, std::int32_t replyLength,
                               std::uint8_t* destination, std::size_t copied);
    std::uint8_t batteryByte(std::size_t index) const { return batteryCopy[3 + index]; }
    std::int32_t supplyMode() const { return batteryByte(0) & 0x0F; }
    bool batteryDataPresent() const { return batteryValid != 0 && (batteryByte(0) & 0x20) != 0; }
};

CModule* CreateDcConverterModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                 ModuleIdentity* identity);

}  // namespace modules
