// The warning "APPLY CHANGES?" (menu 57) over the menu that edits the
// remote-control settings, and its two answers. Which settings count is
// told by the instrument's remote-control interface (element 2 of
// PAR_EQUIPMENT_FLAGS) and, on the serial line, by its mode. While the
// changed settings are transferred, PAR_UDP_TRACE_SPARE stays 0; its
// return to 1 tells the receiver that the set is complete.

#include <array>
#include <span>

#include "extension/core/services.h"
#include "extension/core/state.h"
#include "extension/extension.h"
#include "extension/remote_settings/apply_warning.h"
#include "extension/sessions/session_block.h"
#include "kernel/sequences/stored_answer_address.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "screens/navigation/menu.h"
#include "screens/navigation/operation_argument.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kStartName{kExtensionSource, "Extension - StartApplyWarning"};
constexpr OperationName kStopName{kExtensionSource, "Extension - StopApplyWarning"};

constexpr Instance kWarningMenu = 57;
constexpr std::uint16_t kInterfaceElement = 2;

namespace Interface {
inline constexpr std::int16_t rs232 = 1;
inline constexpr std::int16_t rs422 = 2;
inline constexpr std::int16_t iecBus = 3;
inline constexpr std::int16_t lan = 4;
}  // namespace Interface
constexpr std::int16_t kPppMode = 1;

// An edited copy (a screen parameter of the interface) and the stored
// setting it edits.
struct SettingsPair {
    std::int16_t edited;
    std::int16_t stored;
    std::uint16_t count;
};

constexpr std::array<SettingsPair, 5> kSerialStandard{{
    {253, PAR_SERIAL_BAUD, 1},
    {254, PAR_SERIAL_BITS, 1},
    {255, PAR_SERIAL_STOP_BITS, 1},
    {256, PAR_SERIAL_PARITY, 1},
    {257, PAR_SERIAL_HANDSHAKE, 1},
}};
constexpr std::array<SettingsPair, 3> kSerialPpp{{
    {253, PAR_SERIAL_BAUD, 1},
    {258, PAR_PPP_ADDRESS, 4},
    {259, PAR_PPP_PORT, 1},
}};
constexpr std::array<SettingsPair, 2> kIecBus{{
    {260, PAR_IEC_ADDRESS, 1},
    {261, PAR_IEC_MODE, 1},
}};
constexpr std::array<SettingsPair, 4> kLan{{
    {262, PAR_LAN_ADDRESS, 4},
    {263, PAR_LAN_PORT, 1},
    {264, PAR_LAN_SUBNET_MASK, 4},
    {265, PAR_LAN_GATEWAY, 4},
}};

// The settings of the instrument's interface; none for an unknown one.
Result settingsGroup(std::span<const SettingsPair>& group) {
    std::int16_t interface = 0;
    if (const Result r = readElement(PAR_EQUIPMENT_FLAGS, kInterfaceElement, interface); isFailure(r)) return r;
    std::int16_t serialMode = 0;
    if (const Result r = readElement(PAR_SERIAL_MODE, 0, serialMode); isFailure(r)) return r;
    switch (interface) {
        case Interface::rs232:
            group = serialMode == kPppMode ? std::span<const SettingsPair>(kSerialPpp) : kSerialStandard;
            break;
        case Interface::rs422:
            group = kSerialStandard;
            break;
        case Interface::iecBus:
            group = kIecBus;
            break;
        case Interface::lan:
            group = kLan;
            break;
        default:
            group = {};
    }
    return kDone;
}

// A failed comparison counts as a difference.
Result anyChanged(bool& changed) {
    std::span<const SettingsPair> group;
    if (const Result r = settingsGroup(group); isFailure(r)) return r;
    changed = false;
    for (const SettingsPair& pair : group) {
        if (extension_compareSettings(pair.edited, pair.stored, 0, pair.count) != kDone) changed = true;
    }
    return kDone;
}

Result copyChanged() {
    std::span<const SettingsPair> group;
    if (const Result r = settingsGroup(group); isFailure(r)) return r;
    for (const SettingsPair& pair : group) {
        if (const Result r = extension_copySettings(pair.edited, pair.stored, 0, pair.count); isFailure(r)) return r;
    }
    return kDone;
}

Result placeSetComplete(std::int16_t complete) {
    return placeElement(PAR_UDP_TRACE_SPARE, 0, complete);
}

Result transferSetComplete() { return transferElement(PAR_UDP_TRACE_SPARE, 0, kExtensionMessageTemplate, 0); }

// An order of `kind` that answers nobody.
screens::OperationArgumentBytes unansweredOrder(std::int16_t kind) {
    return screens::writeOperationArgument(
        {kind, kNone, 0, 0, storedAnswerAddress(kStoredNobodyAnswered, kNotAModule, 0, 0), 0});
}

Result leaveSettingsMenu() {
    screens::OperationArgumentBytes up = unansweredOrder(screens::MenuOrderKind::up);
    const Result r = extensionServices().menuUp(kNone, argumentOf(up.data()));
    return isFailure(r) ? r : kDone;
}

// Closes the warning; when the menu was being left, leaves it too.
Result closeWarning() {
    screens::OperationArgumentBytes stop = unansweredOrder(screens::MenuOrderKind::push);
    if (const Result r = extensionServices().stopMenu(kWarningMenu, argumentOf(stop.data())); isFailure(r)) return r;
    return extensionState().applyControl == 0 ? leaveSettingsMenu() : kDone;
}

Result startApplyWarning(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    sessions::SessionBlock block = sessions::readSessionBlock(argument);
    const std::int16_t control = block.firstWord();
    extensionState().applyControl = control;
    if (control == 0) {
        bool changed = false;
        if (const Result r = anyChanged(changed); isFailure(r)) return r;
        if (!changed) return leaveSettingsMenu();
    }
    block.setFirstWord(screens::MenuOrderKind::push);
    return extensionServices().orderMenu(kWarningMenu, block.argument());
}

// The set is complete once the copies have gone, whatever the transfer of
// the mark answers.
Result applySettings() {
    if (const Result r = placeSetComplete(0); isFailure(r)) return r;
    if (const Result r = transferSetComplete(); isFailure(r)) return r;
    if (const Result r = copyChanged(); isFailure(r)) return r;
    if (const Result r = placeSetComplete(1); isFailure(r)) return r;
    transferSetComplete();
    return kDone;
}

Result stopApplyWarning(Argument argument) {
    if (argument == kNoArgument) return ExtensionCode::missingArgument;
    if (firstWordOf(argument) != 0) {
        if (const Result r = applySettings(); isFailure(r)) return r;
    }
    return closeWarning();
}

}  // namespace

Result extension_startApplyWarning(Instance instance, Argument argument) {
    return report(startApplyWarning(argument), kStartName, instance, argument);
}

Result extension_stopApplyWarning(Instance instance, Argument argument) {
    return report(stopApplyWarning(argument), kStopName, instance, argument);
}

}  // namespace extension
