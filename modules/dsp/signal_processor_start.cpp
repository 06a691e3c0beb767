/*
 * Looks up the digital IF section and the panorama down-converter by module type and takes each
 * through its start-up calls, independently of the other. A type that is not registered leaves its
 * pointer null in the result, so callers must test both pointers before use.
 */
#include "modules/dsp/signal_processor_start.h"

#include <array>

#include "modules/analog/if_panorama_module.h"
#include "modules/dsp/if_section.h"
#include "modules/dsp/panorama_ddc.h"

namespace modules {
namespace {

constexpr std::uint32_t kIfSectionType = 0x02;
constexpr std::uint32_t kIfPanoramaType = 0x06;
constexpr std::uint32_t kDspIfSectionType = 0x12;
constexpr std::uint32_t kPanoramaDdcType = 0x13;
constexpr std::array<std::uint32_t, 43> kNeutralLevelTable{};
constexpr std::int32_t kWidestSpan = 16;
constexpr std::int32_t kDefaultMeasureTimeUs = 200'000;
constexpr std::uint32_t kClearWrite = 3;

}  // namespace

SignalProcessors StartSignalProcessors(CModuleRegistry& registry) {
    SignalProcessors started;
    if (auto* module = static_cast<CDspIfSection*>(registry.FindByType(kDspIfSectionType)); module != nullptr) {
        const CModule* analog = registry.FindByType(kIfSectionType);
        module->Start();
        // The set-up takes the variant of the analog IF section, not that of the processor module
        // itself; without an analog section it is 0.
        module->Initialize(kNeutralLevelTable.data(), kNeutralLevelTable.size(),
                           analog != nullptr ? analog->identity.variant() : 0, 0);
        started.ifSection = module;
    }
    if (auto* module = static_cast<CIfPanoramaDdc*>(registry.FindByType(kPanoramaDdcType)); module != nullptr) {
        auto* partner = static_cast<CIfPanorama*>(registry.FindByType(kIfPanoramaType));
        // The partner is started before the down-converter is given it. It may be missing, in
        // which case Initialize receives null.
        if (partner != nullptr) partner->Start();
        module->Start();
        module->Initialize(partner);
        module->SetSpan(kWidestSpan);
        module->SetMeasureTime(kDefaultMeasureTimeUs);
        module->SetTraceMode(kClearWrite);
        started.panorama = module;
    }
    return started;
}

}  // namespace modules
