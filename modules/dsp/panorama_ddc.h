#pragma once
// The IF PANORAMA DDC (module type 0x13), the panorama signal processor
// behind the analog IF PANORAMA, so far as its analog partner uses it: it
// is handed the analog module at start and measures the level at the
// panorama input. The module's own driver (spectra, traces, watchdog)
// grows this class.

#include <cstdint>

#include "modules/base/signal_module.h"

namespace modules {

class CIfPanorama;

class CIfPanoramaDdc : public CSignalModule {
public:
    // Called once by the analog IF PANORAMA's start with itself.
    virtual void Initialize(CIfPanorama* partnerModule) = 0;
    // The level (0.1 dB) into `value`; answers 0 or the processor's error.
    virtual std::int32_t MeasureLevel(std::uint32_t* value) = 0;
};

}  // namespace modules
