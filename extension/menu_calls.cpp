// The Extension's methods that the menus' task lists call, with the
// Control argument of the calling menu: drawing the remote-control
// screen, setting a two-state parameter while a screen is up, and keeping
// the measure-mode selection in step with the bandwidth measure mode. The
// methods of the editor sessions that the lists name come with those
// sessions; until then they answer done and do nothing, so that every
// screen builds.

#include <array>
#include <utility>

#include "extension/core/services.h"
#include "extension/extension.h"
#include "kernel/sequences/stored_sequence.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/fields/parameter_value.h"
#include "screens/navigation/operation_argument.h"
#include "screens/screen_object.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kDrawRemoteControlName{kExtensionSource, "Extension - drawRemoteControl"};
constexpr OperationName kSetParActualStateName{kExtensionSource, "Extension - setParActualState"};
constexpr OperationName kControlMeasureModeName{kExtensionSource, "Extension - Control Measure Mode"};

constexpr std::uint8_t kStart = 0;
constexpr std::uint8_t kStop = 1;
// Screen parameter 213, element 2: the measure mode the measure page shows
// (4 X dB, 5 beta).
constexpr std::int16_t kMeasureSelection = 213;
constexpr std::uint16_t kMeasureSelectionElement = 2;
constexpr std::int16_t kShowsXdB = 4;
constexpr std::int16_t kShowsBeta = 5;
constexpr std::int16_t kXdB = 0;
constexpr std::int16_t kBeta = 1;

// The sequence that draws the remote-control screen of each remote-screen
// code: the interfaces (1 RS 232, 2 RS 422, 3 IEC, 4 LAN, 65 PPP) and the
// set-up pages of the same (128 + interface, 193 PPP).
constexpr std::array<std::pair<Instance, Instance>, 10> kRemoteScreens{{
    {1, 60}, {2, 59}, {3, 61}, {4, 62}, {65, 58}, {129, 52}, {130, 51}, {131, 53}, {132, 54}, {193, 50}}};

const screens::ControlArgument& controlOf(Argument argument) {
    return recordAt<const screens::ControlArgument>(argument);
}

Result drawRemoteControl(Instance code, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const screens::ControlArgument& control = controlOf(argument);
    if (control.code == kStop) return kDone;
    if (control.code != kStart) return ExtensionCode::badControl;
    for (const auto& [screen, sequence] : kRemoteScreens) {
        if (screen == code) return code_start(sequence, argumentOf(&control.answer));
    }
    return kDone;
}

// The menu goes on once the store has taken the value.
Result setParActualState(Instance parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const screens::ControlArgument& control = controlOf(argument);
    if (control.code != kStart && control.code != kStop) return ExtensionCode::badControl;
    return placeUpdateTransferValue(parameter, control.code == kStart ? 1 : 0, control.answer);
}

Result controlMeasureMode(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    if (controlOf(argument).code != kStart) return kDone;
    const screens::ParameterValue shown = screens::readScreenParameter(kMeasureSelection, kMeasureSelectionElement);
    if (isFailure(shown.result)) return shown.result;
    const screens::ParameterValue mode = screens::readScreenParameter(PAR_BANDWIDTH_MEASURE_MODE, 0);
    if (isFailure(mode.result)) return mode.result;
    std::int16_t selection = shown.value;
    if (mode.value == kXdB && selection == kShowsBeta) selection = kShowsXdB;
    if (mode.value == kBeta && selection == kShowsXdB) selection = kShowsBeta;
    return placeElement(kMeasureSelection, kMeasureSelectionElement, selection);
}

}  // namespace

Result extension_drawRemoteControl(Instance instance, Argument argument) {
    return report(drawRemoteControl(instance, argument), kDrawRemoteControlName, instance, argument);
}

Result extension_setParActualState(Instance instance, Argument argument) {
    return report(setParActualState(instance, argument), kSetParActualStateName, instance, argument);
}

Result extension_controlMeasureMode(Instance instance, Argument argument) {
    return report(controlMeasureMode(argument), kControlMeasureModeName, instance, argument);
}


}  // namespace extension
