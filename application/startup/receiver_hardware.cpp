/*
 * Runs the hardware part of the start and carries later frequency and demodulation changes to the
 * modules. Start scans the buses, reports what was found and passes this object as observer to the
 * module starts; OnModuleStarted then records a module's state and label in the receiver object.
 * The registry and the device must both be attached before Start, which uses them unchecked. Until
 * Start has set started_, Tune and SetDemodulation do nothing.
 */
#include "application/startup/receiver_hardware.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "modules/board/board_startup.h"
#include "modules/dsp/if_section.h"
#include "modules/dsp/panorama_ddc.h"
#include "modules/identification/module_probe.h"

namespace application {
namespace {

// These two are elements of the equipment flags, not values; elements 2 and 4 carry the link kind
// and the panel kind, so they must stay distinct.
constexpr std::int16_t kExpansionRamFlag = 3;
constexpr std::int16_t kIfPanoramaFlag = 0;
constexpr ose::OSTIME kAfterModuleStartMs = 50;
constexpr std::int32_t kRestart = 0;

// The flush makes a line appear at once even when stdout goes to a pipe or a file and is
// block-buffered.
void tellOperator(const std::string& line) {
    std::printf("firmware: %s\n", line.c_str());
    std::fflush(stdout);
}

const char* describeFitted(std::int32_t fittedState) {
    switch (fittedState) {
        case modules::FittedState::identified: return "identified";
        case modules::FittedState::withoutIdentification: return "without valid identification";
        default: return "not fitted";
    }
}

// A fitted state not named here also counts as not fitted.
std::int16_t stateOf(const modules::CModule& module) {
    switch (module.fittedState) {
        case modules::FittedState::identified: return ModuleState::ok;
        case modules::FittedState::withoutIdentification: return ModuleState::withoutIdentification;
        default: return ModuleState::notFitted;
    }
}

// `digits` is a minimum width, not a limit: 0x5 with 2 digits gives "05", 0x123 gives "123". Eight
// digits at most for 32 bits, so the buffer suffices for the widths used here.
std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Tells the operator which modules the registry holds, in registry order.
void reportProbe(modules::CModuleRegistry& registry) {
    std::uint32_t type = 0;
    for (modules::CModule* module = registry.First(&type); module != nullptr; module = registry.Next(&type)) {
        tellOperator(std::string("module ") + module->identity.name() + " (type 0x" + hex(type, 2) + ") at 0x" +
                     hex(static_cast<std::uint32_t>(module->busAddress), 3) + ": " +
                     describeFitted(module->fittedState));
    }
    tellOperator(std::to_string(registry.count()) + " modules found");
}

// The version word holds BCD major and minor numbers, the date word BCD
// day, month and year within the century.
void reportProgram(const char* module, modules::CDspHost& host) {
    std::uint32_t version = 0;
    std::uint32_t date = 0;
    host.ReadStatusWords(&version, &date);
    const unsigned year = date & 0xFF;
    char line[96];
    // Printing BCD bytes as hex gives their decimal digits: version 0x0312 reads 3.12, date
    // 0x150699 reads 15.06.1999. BCD keeps the numeric order, so comparing the year with 0x90
    // picks the century: 0x04 becomes 2004.
    std::snprintf(line, sizeof line, "%s signal processor runs program %X.%02X of %02X.%02X.%s%02X", module,
                  (version >> 8) & 0xFF, version & 0xFF, (date >> 16) & 0xFF, (date >> 8) & 0xFF,
                  year < 0x90 ? "20" : "19", year);
    tellOperator(line);
}

std::string levelText(std::int32_t level) {
    char text[32];
    // The sign is written separately because the division loses it for small values: -5 has the
    // whole part 0, yet must read "-0.5".
    std::snprintf(text, sizeof text, "%s%d.%d dBuV", level < 0 ? "-" : "", std::abs(level / 10),
                  std::abs(level % 10));
    return text;
}

ReceiverHardware theHardware;

}  // namespace

ReceiverHardware& TheReceiverHardware() { return theHardware; }

// Expects a registry, since it is dereferenced here. Clearing started_ holds back tuning until
// Start has run with the new registry.
void ReceiverHardware::AttachModuleRegistry(modules::CModuleRegistry* registry) {
    registry_ = registry;
    rxHardware_ = registry->GetRxHardware();
    started_ = false;
}

void ReceiverHardware::PublishModuleRegistry() { modules::ModuleRegistry = registry_; }

void ReceiverHardware::Start() {
    modules::ScanModuleBuses(*registry_, modules::Hardware().reader);
    reportProbe(*registry_);
    rxHardware_->Start(this);
    rxHardware_->StartRemoteModule(this);
    reportProgram("IF SECTION", *rxHardware_->dspIfSection());
    // The cast yields null when the registry has no such module, and the report is then skipped;
    // the IF section above is used without such a check.
    if (auto* panorama = dynamic_cast<modules::CIfPanoramaDdc*>(
            registry_->FindByType(modules::ModuleType::ifPanoramaDdc))) {
        reportProgram("IF PANORAMA", *panorama);
    }
    // Has to be set before the next calls, which would otherwise ignore the stored demodulation
    // and frequency.
    started_ = true;
    SetDemodulation(static_cast<std::int16_t>(device_->GetDemodulation()));
    const std::uint32_t frequency = device_->GetFrequency();
    Tune(frequency);
    tellOperator("receiver running at " + std::to_string(frequency) + " Hz, level " +
                 levelText(MeasureLevel()));
}

// The value delivered in `level` is dropped; the answer comes from the controller's GetLevel once
// the measurement has run.
std::int32_t ReceiverHardware::MeasureLevel() {
    std::int32_t level = 0;
    rxHardware_->dspIfSection()->MeasureLevel(&level, nullptr);
    return rxHardware_->GetLevel();
}

void ReceiverHardware::Tune(std::uint64_t frequency) {
    if (started_) rxHardware_->Tune(frequency, kRestart);
}

void ReceiverHardware::SetDemodulation(std::int16_t demodulation) {
    // A negative value is ignored, as the cast would turn -1 into 0xFFFFFFFF.
    if (started_ && demodulation >= 0) {
        rxHardware_->dspIfSection()->SetDemodulation(static_cast<std::uint32_t>(demodulation));
    }
}

void ReceiverHardware::OnModuleStarted(modules::CModule* module, std::int32_t type) {
    receiver::CReceiverApp& application = receiver::TheReceiverApplication();
    if (type == modules::ModuleType::expansionRam) device_->SetEquipmentFlags(1, kExpansionRamFlag, &application);
    if (type == modules::ModuleType::ifPanorama) device_->SetEquipmentFlags(1, kIfPanoramaFlag, &application);
    // The module type doubles as the element under which state and label are stored.
    const auto element = static_cast<std::int16_t>(type);
    device_->SetModuleStatus(stateOf(*module), element, &application);
    device_->StoreModuleLabels((std::string(module->identity.name()) + ":").c_str(), element);
    tellOperator(std::string("module ") + module->identity.name() + " started");
    ose::delay(kAfterModuleStartMs);
}

}  // namespace application
