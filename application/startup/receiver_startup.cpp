#include "application/startup/receiver_startup.h"

#include <memory>

#include "application/app/receiver_app.h"
#include "links/channel/scc_uart_driver.h"
#include "links/file_store/file_store.h"
#include "links/network/host_ip_stack.h"
#include "data/receiver/bandwidth_tables.h"
#include "modules/board/board_startup.h"
#include "modules/controller/rx_hardware.h"
#include "modules/small/remote_interface_module.h"
#include "receiver/device/bandwidth_table.h"
#include "receiver/front_panel/display_refresh.h"
#include "receiver/runtime/timer_service.h"
#include "receiver/startup/receiver_start.h"

namespace application {
namespace {

std::unique_ptr<receiver::TimerDriver> timerDriver;
receiver::CBandwidthTable ifBandwidths;
receiver::CBandwidthTable panoramaSpans;

// The board start-up: the board's hardware, the internal timer service on
// the processor's RISC timers and the two bandwidth tables.
void startBoard(board::RegisterSpace& processorBus) {
    modules::InitBoardHardware();
    timerDriver = std::make_unique<receiver::TimerDriver>(processorBus);
    timerDriver->InitTimeServer();
    receiver::PublishTimerDriver(timerDriver.get());
    ifBandwidths.SetRows(romdata::kIfBandwidthRows);
    panoramaSpans.SetRows(romdata::kIfPanoramaSpanRows);
    receiver::IfBandwidthTable = &ifBandwidths;
    receiver::IfPanoramaSpanTable = &panoramaSpans;
}

// The serial channel driver that the remote serial modules install; the
// Ethernet driver is not built: the LAN module installs none.
const modules::RemoteDriverServices kRemoteDriverServices{links::channel::SccUartReset,
                                                          links::channel::SccUartBiosEntry, nullptr, {}, nullptr};

}  // namespace

void StartReceiverSide(board::RegisterSpace& processorBus) {
    const std::uint8_t markerValid = receiver::IsNonvolatileMarkerValid();
    receiver::CreatePowerFailProcess(processorBus);
    modules::CModuleRegistry& registry = modules::Hardware().registry;
    registry.nonvolatileMemoryValid = markerValid;
    modules::SetRemoteDriverServices(&kRemoteDriverServices);
    startBoard(processorBus);
    modules::SetFileStoreMounts({[](std::uint8_t keep) { links::TheFileStore().Mount(keep); },
                                 [](std::uint8_t keep) { links::TheFileStore().MountSmall(keep); }});
    links::TheIpStack().Reset();
    modules::ResetRemoteInterfaces();
    CReceiverApp& receiverApplication = RenewReceiverApplication();
    receiverApplication.AttachModuleRegistry(&registry);
    receiverApplication.PublishModuleRegistry();
    receiver::CDevice& device = receiver::RenewDevice();
    receiver::SetCurrentDevice(&device);
    receiver::InitListenerTables();
    device.SetMainListener(&receiverApplication);
    receiverApplication.SetDevice(&device);
}

}  // namespace application
