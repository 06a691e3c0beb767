// Keys that step a value to its next one: a two-state option (or the
// display range of the digital scan in 20 dB steps), the remote interface
// of an element, the keyboard lock, and the main menu in use.

#include "extension/core/services.h"
#include "extension/extension.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/store/userbase.h"
#include "paramdb/units/unit_neighbour_modules.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kToggleOptionName{kExtensionSource, "Extension - ToggleOption"};
constexpr OperationName kSwitchRemoteTypeName{kExtensionSource, "Extension - switchRemoteType"};
constexpr OperationName kSwitchInternalStateName{kExtensionSource, "Extension - switchInternalState"};

constexpr std::int16_t kDbMicrovolt = 37;
constexpr std::int16_t kRangeStep = 20;
constexpr std::int16_t kWidestRange = 80;
constexpr std::int16_t kRemoteInterfaces = 5;  // 1..4 used
constexpr std::int16_t kMainMenus = 37;        // 1..36 used
constexpr std::uint16_t kMainMenuElement = 1;
// Stored, saved and reported; the value drain is not told.
constexpr std::uint8_t kSavedChange = 0x0F;
// Stored and reported, not saved.
constexpr std::uint8_t kUnsavedChange = 0x0D;

std::uint16_t elementOf(Argument argument) { return static_cast<std::uint16_t>(firstWordOf(argument)); }

Result readIn(std::int16_t parameter, std::uint16_t element, std::int16_t unit, std::int16_t& value) {
    ParameterReadAccess read{kInt16Value, unit, element, sizeof value, 0, 0, 0, &value};
    const Result r = extensionServices().getValue(parameter, argumentOf(&read));
    return isFailure(r) ? r : kDone;
}

Result toggleOption(std::int16_t parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    // A value the receiver only reports is not the panel's to switch: the
    // store would refuse its transfer as a fault of the interface.
    if (!panelMayChange(parameter)) return showUserError(kNotChangeableError);
    const std::uint16_t element = elementOf(argument);
    const bool range = parameter == PAR_DSCAN_DISPLAY_RANGE;
    const std::int16_t unit = range ? kDbMicrovolt : kNone;
    std::int16_t value = 0;
    if (const Result r = readIn(parameter, element, unit, value); isFailure(r)) return r;
    if (range) {
        value = static_cast<std::int16_t>(value + kRangeStep);
        if (value > kWidestRange) value = kRangeStep;
    } else {
        value = static_cast<std::int16_t>((value + 1) % 2);
    }
    paramdb::ParameterPlaceAccess place{kInt16Value, unit, 0, element, &value, 0, 0};
    if (const Result r = extensionServices().placeUpdate(parameter, argumentOf(&place)); isFailure(r)) return r;
    const Result r = transferElement(parameter, element, kExtensionMessageTemplate, 0);
    return isFailure(r) ? r : kDone;
}

// Steps a stored element to (current + 1) modulo `cycle`, 0 replaced by 1.
Result stepStored(std::int16_t parameter, std::uint16_t element, std::int16_t cycle, std::uint8_t flags) {
    std::int16_t value = 0;
    paramdb::ValueDescriptor read{element, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), sizeof value, 0};
    if (const Result r = extensionServices().getStored(parameter, argumentOf(&read)); isFailure(r)) return r;
    value = static_cast<std::int16_t>((value + 1) % cycle);
    if (value == 0 && cycle > 2) value = 1;
    paramdb::ValueDescriptor write{element, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), sizeof value, flags};
    const Result r = extensionServices().changeStored(parameter, argumentOf(&write));
    return isFailure(r) ? r : kDone;
}

Result switchRemoteType(std::int16_t parameter, Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    const std::uint16_t element = elementOf(argument);
    if (parameter == PAR_KEYBOARD_LOCK) return stepStored(PAR_KEYBOARD_LOCK, element, 2, kSavedChange);
    return stepStored(PAR_EQUIPMENT_FLAGS, element, kRemoteInterfaces, kSavedChange);
}

}  // namespace

Result extension_toggleOption(Instance instance, Argument argument) {
    return report(toggleOption(instance, argument), kToggleOptionName, instance, argument);
}

Result extension_switchRemoteType(Instance instance, Argument argument) {
    return report(switchRemoteType(instance, argument), kSwitchRemoteTypeName, instance, argument);
}

Result extension_switchInternalState(Instance instance, Argument argument) {
    const Result r = stepStored(PAR_MENU_SELECTION, kMainMenuElement, kMainMenus, kUnsavedChange);
    return report(r, kSwitchInternalStateName, instance, argument);
}

}  // namespace extension
