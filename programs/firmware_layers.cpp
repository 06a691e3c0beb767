#include "programs/firmware_layers.h"

#include <cstdio>

#include "data/stored_sequences.h"
#include "extension/framework_modules.h"
#include "modules/analog/analog_start.h"
#include "modules/board/board_startup.h"
#include "modules/identification/module_probe.h"
#include "paramdb/store/userbase.h"
#include "receiver/startup/application_start.h"
#include "receiver/startup/event_loop.h"
#include "receiver/startup/receiver_start.h"

namespace programs {
namespace {

bool isParameterStoreRunning() { return paramdb::userbase_systemState() == paramdb::SystemState::running; }

void startBoard() {
    modules::InitBoardHardware();
    modules::ModuleRegistry = &modules::Hardware().registry;
}

const char* describeFitted(std::int32_t fittedState) {
    switch (fittedState) {
        case modules::FittedState::identified: return "identified";
        case modules::FittedState::withoutIdentification: return "without valid identification";
        default: return "not probed";
    }
}

// Scans the module buses and tells the operator which modules the
// registry holds now, in registry order.
void probeRack() {
    modules::HardwareObjects& hardware = modules::Hardware();
    modules::ScanModuleBuses(hardware.registry, hardware.reader);
    std::uint32_t type = 0;
    for (modules::CModule* module = hardware.registry.First(&type); module != nullptr;
         module = hardware.registry.Next(&type)) {
        std::printf("firmware: module %s (type 0x%02X) at 0x%03X: %s\n", module->identity.name(), type,
                    static_cast<unsigned>(module->busAddress), describeFitted(module->fittedState));
    }
    std::printf("firmware: %d modules found\n", hardware.registry.count());
    std::fflush(stdout);
}

void tellStarted(modules::CModule* module, std::uint32_t) {
    std::printf("firmware: module %s started\n", module->identity.name());
}

void startAnalogModules() {
    modules::StartAnalogModules(modules::Hardware().registry, tellStarted);
    std::fflush(stdout);
}

void startReceiverHardware() {
    probeRack();
    startAnalogModules();
}

void registerLayers() {
    extension::registerFrameworkModules();
    receiver::SetApplicationStartWork(startReceiverHardware);
}

}  // namespace

kernel::FirmwareLayers firmwareLayers() {
    return {registerLayers, &romdata::kStoredSequences, &receiver::eventLoopDescriptor, isParameterStoreRunning,
            startBoard, receiver::StartReceiverSide};
}

}  // namespace programs
