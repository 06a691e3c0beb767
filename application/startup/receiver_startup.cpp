/*
 * Prepares the receiver side before its processes run: board, timer service, bandwidth tables,
 * driver services, IP stack, application and receiver object. StartReceiverSide goes through these
 * in a fixed order and hands raw pointers to objects in this file or owned elsewhere. The small
 * Ethernet functions adapt the channel driver's table to the signatures the LAN module calls.
 */
#include "application/startup/receiver_startup.h"

#include <memory>
#include <vector>

#include "application/app/receiver_app.h"
#include "links/channel/scc_ethernet_driver.h"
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

// Other code reaches these three through published raw pointers, so they have static storage and
// must not be released or replaced while the receiver runs.
std::unique_ptr<receiver::TimerDriver> timerDriver;
receiver::CBandwidthTable ifBandwidths;
receiver::CBandwidthTable panoramaSpans;

// The board start-up: the board's hardware, the internal timer service on
// the processor's RISC timers and the two bandwidth tables.
void startBoard(board::RegisterSpace& processorBus) {
    modules::InitBoardHardware();
    timerDriver = std::make_unique<receiver::TimerDriver>(processorBus);
    // The time server is initialised before the driver is published, so no user of the published
    // pointer meets it half set up.
    timerDriver->InitTimeServer();
    receiver::PublishTimerDriver(timerDriver.get());
    // Both tables get their rows before the global pointers are set, so a reader never finds an
    // empty table through them.
    ifBandwidths.SetRows(romdata::kIfBandwidthRows);
    panoramaSpans.SetRows(romdata::kIfPanoramaSpanRows);
    receiver::IfBandwidthTable = &ifBandwidths;
    receiver::IfPanoramaSpanTable = &panoramaSpans;
}

// The LAN module's calls of the Ethernet driver's table.
std::int32_t openEthernet(std::int32_t unit, std::uint32_t mode, std::uint32_t context,
                          const ose::bios::DriverCallbacks* callbacks, ose::bios::InterruptProcessDescriptor* descriptor) {
    // Narrows the unit to the driver's word type and passes the driver's status back as a signed
    // number; close and configure do the same.
    return static_cast<std::int32_t>(
        links::channel::SccEthernetGetDriverTable()->open(static_cast<ose::BiosWord>(unit), mode, context, callbacks, descriptor));
}
std::int32_t closeEthernet(std::int32_t unit) {
    return static_cast<std::int32_t>(links::channel::SccEthernetGetDriverTable()->close(static_cast<ose::BiosWord>(unit)));
}
// The options are {option, value} pairs ended by -1, as a configuration list.
std::int32_t configureEthernet(std::int32_t unit, const std::intptr_t* options) {
    std::vector<ose::bios::AttributeEntry> list;
    // Only the option position is tested for -1, so a value of -1 passes through as data. The list
    // {5, 1, -1} gives one entry, and a list without the closing -1 would be read past its end.
    for (const std::intptr_t* at = options; *at != -1; at += 2) {
        list.push_back({static_cast<ose::BiosWord>(at[0]), static_cast<ose::BiosWord>(at[1])});
    }
    // The driver's list has its own end mark, appended even when no option was given; the vector
    // lives only until this function returns.
    list.push_back({ose::bios::kEndOfList, 0});
    return static_cast<std::int32_t>(
        links::channel::SccEthernetGetDriverTable()->setConfiguration(static_cast<ose::BiosWord>(unit), list.data()));
}
// Static, because the services below hand out its address. The order of the entries is open,
// close, configure.
const modules::EthernetDriverTable kEthernetTable{openEthernet, closeEthernet, configureEthernet};

// The channel drivers that the remote serial and LAN modules install.
const modules::RemoteDriverServices kRemoteDriverServices{
    links::channel::SccUartReset, links::channel::SccUartBiosEntry, links::channel::SccEthernetInit,
    links::channel::SccEthernetBiosEntry, [] { return &kEthernetTable; }};

}  // namespace

// Called once, before the application's own start-up uses the registry, the device and the driver
// services set here.
void StartReceiverSide(board::RegisterSpace& processorBus) {
    // Read ahead of every other step and kept in the registry below; the start-up later consults
    // it, and with 0 a receiver with the LED board panel and a serial remote module gets the
    // default line settings.
    const std::uint8_t markerValid = receiver::IsNonvolatileMarkerValid();
    receiver::CreatePowerFailProcess(processorBus);
    modules::CModuleRegistry& registry = modules::Hardware().registry;
    registry.nonvolatileMemoryValid = markerValid;
    modules::SetRemoteDriverServices(&kRemoteDriverServices);
    startBoard(processorBus);
    // Captureless functions fit here because the file store is looked up at each mount, not now.
    modules::SetFileStoreMounts({[](std::uint8_t keep) { links::TheFileStore().Mount(keep); },
                                 [](std::uint8_t keep) { links::TheFileStore().MountSmall(keep); }});
    links::TheIpStack().Reset();
    modules::ResetRemoteInterfaces();
    CReceiverApp& receiverApplication = RenewReceiverApplication();
    // The application receives the registry before it is asked to publish it.
    receiverApplication.AttachModuleRegistry(&registry);
    receiverApplication.PublishModuleRegistry();
    receiver::CDevice& device = receiver::RenewDevice();
    receiver::SetCurrentDevice(&device);
    // The listener tables are initialised before SetMainListener enters the application in them;
    // the last call then gives the application its reference back to the device.
    receiver::InitListenerTables();
    device.SetMainListener(&receiverApplication);
    receiverApplication.SetDevice(&device);
}

}  // namespace application
