#include "programs/firmware_layers.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "application/measurement/trace_analysis.h"
#include "data/stored_sequences.h"
#include "extension/framework_modules.h"
#include "modules/analog/analog_start.h"
#include "modules/board/board_startup.h"
#include "modules/dsp/if_section.h"
#include "modules/dsp/panorama_ddc.h"
#include "modules/identification/module_probe.h"
#include "paramdb/store/userbase.h"
#include "receiver/startup/application_start.h"
#include "receiver/startup/event_loop.h"
#include "receiver/startup/receiver_start.h"
#include "remote/listener/remote_listener.h"
#include "remote/server/remote_control_start.h"

namespace programs {
namespace {

constexpr std::int32_t kPanoramaTracesPerSecond = 20;
constexpr std::int32_t kWidestSpan = 16;
constexpr std::int32_t kPanoramaMeasureTimeUs = 200'000;
constexpr std::uint32_t kClearWrite = 3;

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

// The program's version word holds BCD major and minor numbers, its date
// word BCD day, month and year within the century.
void reportProgram(const char* module, modules::CDspHost& host) {
    std::uint32_t version = 0;
    std::uint32_t date = 0;
    host.ReadStatusWords(&version, &date);
    const unsigned year = date & 0xFF;
    std::printf("firmware: %s signal processor runs program %X.%02X of %02X.%02X.%s%02X\n", module,
                (version >> 8) & 0xFF, version & 0xFF, (date >> 16) & 0xFF, (date >> 8) & 0xFF,
                year < 0x90 ? "20" : "19", year);
}

// Shows the signal processors' programs and what they measure at the
// receive frequency; the panorama, set to its widest span, streams its
// spectra to the trace analysis, as while it is shown.
void showSignalProcessors() {
    modules::CModuleRegistry& registry = modules::Hardware().registry;
    auto* ifSection = dynamic_cast<modules::CDspIfSection*>(registry.FindByType(modules::ModuleType::dspIfSection));
    if (ifSection != nullptr) {
        reportProgram("IF SECTION", *ifSection);
        std::int32_t level = 0;
        std::int32_t offset = 0;
        if (ifSection->MeasureLevelAndOffset(&level, &offset, nullptr) == 0) {
            std::printf("firmware: IF SECTION measures %s%d.%d dBuV, offset %d Hz\n", level < 0 ? "-" : "",
                        std::abs(level / 10), std::abs(level % 10), offset);
        }
    }
    auto* panorama = dynamic_cast<modules::CIfPanoramaDdc*>(registry.FindByType(modules::ModuleType::ifPanoramaDdc));
    if (panorama != nullptr) {
        reportProgram("IF PANORAMA", *panorama);
        panorama->SetSpan(kWidestSpan);
        panorama->SetMeasureTime(kPanoramaMeasureTimeUs);
        panorama->SetTraceMode(kClearWrite);
        // Each start of the application makes its own trace analysis.
        static std::optional<application::CTraceAnalysis> analysis;
        analysis.emplace(*panorama);
        analysis->receiver::CGeneric::Attach(ose::current_process());
        analysis->Attach(kPanoramaTracesPerSecond);
    }
    std::fflush(stdout);
}

void tellStarted(modules::CModule* module, std::uint32_t) {
    std::printf("firmware: module %s started\n", module->identity.name());
}

void startAnalogModules() {
    modules::StartAnalogModules(modules::Hardware().registry, tellStarted);
    std::fflush(stdout);
}

// The application's start as far as it is built: the hardware is probed
// and started, and the SCPI server starts listening.
void startReceiverHardware() {
    probeRack();
    startAnalogModules();
    showSignalProcessors();
    remote::StartRemoteControl(receiver::TheDevice());
}

void registerLayers() {
    extension::registerFrameworkModules();
    remote::InstallRemoteControlLinks();
    receiver::SetApplicationStartWork(startReceiverHardware);
    receiver::SetLanPortWork(remote::MoveRemoteControlPort);
}

}  // namespace

kernel::FirmwareLayers firmwareLayers() {
    return {registerLayers, &romdata::kStoredSequences, &receiver::eventLoopDescriptor, isParameterStoreRunning,
            startBoard, receiver::StartReceiverSide};
}

}  // namespace programs
