/*
 * Decodes the stored gain-control words; the level's low 12 bits hold dB plus 30, so 0x400032
 * gives 20 dB.
 */
#include "modules/dsp/dsp_if_section.h"

namespace modules {
namespace {

constexpr std::uint32_t kManualGainControl = 2;
constexpr std::int32_t kMgcLevelOffset = 30;

}  // namespace

std::int32_t CDspIfSection::GetGainControl(std::int32_t* level) const {
    *level = static_cast<std::int32_t>(mgcLevelWord & 0xFFF) - kMgcLevelOffset;
    return gainModeWord == kManualGainControl ? 1 : 0;
}

}  // namespace modules
