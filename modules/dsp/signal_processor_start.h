#pragma once
// Starting the signal-processor modules that the module probe found, as
// the receiver hardware controller will start them with the analog IF
// SECTION and IF PANORAMA: the digital IF section's mailbox and ports,
// then its processor loaded and set up (with a neutral level table, which
// the analog IF SECTION's calibration will supply); the panorama
// down-converter with the analog IF PANORAMA as partner, then its span
// (1 MHz), measurement time (200 ms) and trace mode (CLRWRITE). The
// firmware's start-up runs this in the receiver's process until that
// controller exists.

#include <cstdint>

#include "modules/base/module_registry.h"

namespace modules {

class CDspIfSection;
class CIfPanoramaDdc;

struct SignalProcessors {
    CDspIfSection* ifSection = nullptr;  // none when not fitted
    CIfPanoramaDdc* panorama = nullptr;
};

SignalProcessors StartSignalProcessors(CModuleRegistry& registry);

}  // namespace modules
