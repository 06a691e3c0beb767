/*
 * Switches the panel's LEDs through one virtual call, SetLeds, so callers need not know which
 * panel they hold. The single-LED methods reach it through switchLed; the plain panel answers 0
 * and does nothing, while the LED board updates ledState and writes that whole byte to its port.
 * The board's Start uses the same call for its lamp test.
 */
#include "modules/small/front_panel_module.h"

#include <optional>

#include "modules/base/module_registry.h"
#include "modules/board/time_base_scale.h"

namespace modules {
namespace {

constexpr std::uint8_t kLedBits = 0x1E;
constexpr std::uint8_t kFrontPanelDefective = 38;
constexpr std::uint32_t kLampTestUs = 500'000;

std::optional<CFrontPanelModule> frontPanel;
std::optional<CLedBoard> ledBoard;

}  // namespace

receiver::StatusRecord CFrontPanelModule::GetStatus() { return StatusWithText(kFrontPanelDefective); }

std::uint32_t CFrontPanelModule::SetLeds(std::uint8_t, std::uint8_t) { return 0; }

// A lit LED is a cleared bit.
void CFrontPanelModule::switchLed(std::uint8_t bit, std::int32_t on) {
    if (on != 0) {
        SetLeds(bit, 0);
    } else {
        SetLeds(0, bit);
    }
}

void CFrontPanelModule::SetLed16(std::int32_t on) { switchLed(0x10, on); }
void CFrontPanelModule::SetLed8(std::int32_t on) { switchLed(0x08, on); }
void CFrontPanelModule::SetLed4(std::int32_t on) { switchLed(0x04, on); }
void CFrontPanelModule::SetLed2(std::int32_t on) { switchLed(0x02, on); }

// After the first failed write the board stays silent: the state still
// follows every request, but nothing more is written.
std::uint32_t CLedBoard::SetLeds(std::uint8_t clearMask, std::uint8_t setMask) {
    CBusPort* port = registry->AcquirePort(0);
    // Clearing comes before setting, so a bit in both masks ends up set and its LED dark. From
    // 0x1C, SetLeds(0x04, 0) gives 0x18; bits outside 0x1E stay 0.
    ledState = static_cast<std::uint8_t>((ledState & ~(clearMask & kLedBits)) | (setMask & kLedBits));
    // lastResult holds the first failure for good, so each later call returns that same code.
    if (lastResult == 0) lastResult = port->Write(kLedPort, &ledState, 1);
    registry->ReleasePort(port);
    return lastResult;
}

// All four LEDs on for half a second, then only LED 2.
void CLedBoard::Start() {
    SetLeds(kLedBits, 0);
    SpinFor(kLampTestUs);
    // The first call left ledState at 0x00; this one makes it 0x1C, with only bit 0x02 of the LED
    // bits clear.
    SetLeds(0x02, 0x1C);
}

CModule* CreateFrontPanelModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                ModuleIdentity* identity) {
    CFrontPanelModule& module = frontPanel.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "FRONT PANEL");
    module.panelKind = PanelKind::plain;
    return &module;
}

CModule* CreateLedBoardModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                              ModuleIdentity* identity) {
    CLedBoard& module = ledBoard.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "LED BOARD");
    module.panelKind = PanelKind::ledBoard;
    return &module;
}

}  // namespace modules
