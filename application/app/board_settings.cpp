// Settings that go to the board rather than to the signal path: the front
// panel's indicator lamp, the trigger input's slope, and the antenna
// table, built again when the antenna files may have changed.

#include "application/app/receiver_app.h"
#include "modules/base/module_registry.h"
#include "modules/board/cpld.h"
#include "modules/small/front_panel_module.h"

namespace application {
namespace {

constexpr std::uint32_t kTriggerOnRisingEdge = 2;
constexpr std::uint32_t kTriggerOnFallingEdge = 0;
constexpr std::int16_t kAntennaFilesChanged = 0;

}  // namespace

void CReceiverApp::SetPanelIndicator(std::int16_t on, CReceiverListener*) {
    if (auto* panel = dynamic_cast<modules::CFrontPanelModule*>(registry_->FindByType(modules::ModuleType::frontPanel))) panel->SetLed16(on % 256);
}

void CReceiverApp::SetTriggerSlope(std::int16_t slope, CReceiverListener*) {
    if (slope != 0 && slope != 1) return;
    modules::CpldSetIrqEnableField(*modules::DriverCpldShadow, slope == 0 ? kTriggerOnRisingEdge : kTriggerOnFallingEdge);
}

void CReceiverApp::SetFileCommand(std::int16_t command, CReceiverListener*) {
    if (command != kAntennaFilesChanged || antennaTable_ == nullptr) return;
    antennaTable_.reset();
    CreateAntennaTable();
}

}  // namespace application
