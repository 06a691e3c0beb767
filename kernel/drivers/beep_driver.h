#pragma once
// Beep: the message beep. On this board there is no tone generator: each
// beep is a one-message command to the front-panel controller, sent through
// the front-panel driver. Beep is reached through its own driver table; it
// is neither in the driver list nor in the module registry.

#include <array>
#include <cstdint>

#include "kernel/drivers/driver_table.h"
#include "kernel/core/framework_call.h"

namespace kernel {

struct BeepTone {
    std::uint32_t pitchHz;
    std::uint16_t length;
    std::uint8_t count;  // 3 or more makes the long beep
};

// Install data. Only the tones' counts have an effect here; the rest is
// carried for a tone generator.
struct BeepConfig {
    std::uint32_t toneClockHz;
    std::array<std::uint32_t, 3> ports;
    Instance timerInstance;
    Method timerStart;
    Method timerStop;
    std::array<BeepTone, 4> tones;  // tones 1 to 4
};
extern const BeepConfig kDefaultBeepConfig;

// Argument of Outctl: a tone and its new settings.
struct BeepToneChange {
    std::uint16_t tone;  // 1 to 4
    BeepTone settings;
};

namespace BeepCode {
enum : Result {
    initInstance = 11801,
    initArgument = 11802,
    outctlNotInitialised = 11803,
    outctlInstance = 11804,
    outctlNotInstalled = 11805,
    badToneToChange = 11808,
    outputNotInitialised = 11818,
    outputInstance = 11819,
    outputNotInstalled = 11820,
    outputArgument = 11821,
    badTone = 11822,
    outemptyNotInitialised = 11824,
    outemptyArgument = 11825,
    outemptyInstance = 11826,
    outemptyNotInstalled = 11827,
    installNotInitialised = 11828,
    installInstance = 11829,
    alreadyInstalled = 11830,
    removeNotInitialised = 11832,
    removeArgument = 11833,
    removeInstance = 11834,
    removeNotInstalled = 11835,
    tickNotInitialised = 11836,
    tickInstance = 11837,
    tickArgument = 11838,
    noOperation = 11839,
    tickNotInstalled = 11840,
};
}

Result beep_initDriver(Instance instance, Argument argument);
// Argument: the address of a 16-bit tone number 0 to 4 (0 plays tone 1).
Result beep_outputDriver(Instance instance, Argument argument);
Result beep_outemptyDriver(Instance instance, Argument argument);
Result beep_outctlDriver(Instance instance, Argument argument);
Result beep_installDriver(Instance instance, Argument argument);
Result beep_removeDriver(Instance instance, Argument argument);
Result beep_tickDriver(Instance instance, Argument argument);
Result beep_error(Instance instance, Argument argument);

extern const DriverTable beepDriverTable;

}  // namespace kernel
