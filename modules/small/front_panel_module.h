#pragma once
// The front panel (module type 4, bus 3 address 0xF0) in its two kinds: the
// plain panel, with nothing for the firmware to drive, and the panel with
// an LED board, whose four LEDs sit behind an 8-bit I2C output port at
// 0x372 (bits 0x10, 0x08, 0x04, 0x02; a cleared bit lights its LED). The
// rest of the system switches LEDs without knowing which kind is fitted.

#include "modules/base/module.h"

namespace modules {

namespace PanelKind {
enum : std::uint32_t { none = 0, plain = 1, ledBoard = 2 };
}

class CFrontPanelModule : public CModule {
public:
    void GetTestLimits(std::int32_t, std::int32_t*, std::int32_t*) override {}
    void Start() override {}
    receiver::StatusRecord GetStatus() override;

    virtual std::uint32_t SetLeds(std::uint8_t clearMask, std::uint8_t setMask);
    virtual void SetLed16(std::int32_t on);
    virtual void SetLed8(std::int32_t on);
    virtual void SetLed4(std::int32_t on);
    virtual void SetLed2(std::int32_t on);
    virtual std::uint32_t GetPanelKind() { return panelKind; }

    std::uint32_t panelKind = PanelKind::none;

private:
    void switchLed(std::uint8_t bit, std::int32_t on);
};

class CLedBoard final : public CFrontPanelModule {
public:
    static constexpr std::int32_t kLedPort = 0x372;

    void Start() override;
    std::uint32_t SetLeds(std::uint8_t clearMask, std::uint8_t setMask) override;

    std::uint8_t ledState = 0;
    std::uint32_t lastResult = 0;
};

CModule* CreateFrontPanelModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                ModuleIdentity* identity);
CModule* CreateLedBoardModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                              ModuleIdentity* identity);

}  // namespace modules
