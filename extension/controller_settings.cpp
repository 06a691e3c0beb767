// The front-panel controller's settings: each goes out when its parameter
// changes, with one request outstanding per setting. A change while it is
// outstanding only marks the setting; the answer then sends the newest
// value, and so does a request that failed on the link.

#include "extension/controller_settings.h"

#include <algorithm>
#include <array>

#include "extension/controller_requests.h"
#include "extension/core/services.h"
#include "extension/core/state.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "paramdb/screen_parameters/parameter.h"
#include "platform/byteorder/byte_order.h"

namespace extension {
namespace {

using namespace kernel;

constexpr OperationName kActionSetFplName{kExtensionSource, "Extension - actionSetFpl"};

// Pending states of a setting.
constexpr std::int16_t kIdle = 0;
constexpr std::int16_t kSent = 1;
constexpr std::int16_t kChangedSinceSent = 2;

// A setting: its parameter, which is also the answer instance of its
// request, the controller's command, and its word of panelState.
struct Setting {
    std::int16_t parameter;
    std::uint16_t command;
    std::size_t stateWord;
};

constexpr std::array<Setting, 7> kSettings{{
    {PAR_AUDIO_VOLUME, 0xA5, 1},
    {PAR_SPEAKER, 0xA6, 2},
    {PAR_AUDIO_BALANCE, 0xA8, 4},
    {PAR_KEYCLICK, 0xA0, 5},
    {PAR_ILLUMINATION, 0x86, 6},
    {PAR_ILLUMINATION_OFF_TIME, 0x88, 7},
    {PAR_BEEPER, 0xA1, 8},
}};

// Every parameter whose action sends it, in the order a resend of all
// takes them.
constexpr std::array<std::int16_t, 8> kActionParameters{
    PAR_AUDIO_VOLUME, PAR_SPEAKER,      PAR_AUDIO_BALANCE,         PAR_KNOB_PROGRESSION,
    PAR_KEYCLICK,     PAR_ILLUMINATION, PAR_ILLUMINATION_OFF_TIME, PAR_BEEPER,
};

// The controller takes the switch-off time as a code, by value 0 (never)
// to 7.
constexpr std::array<std::uint8_t, 8> kOffTimeCodes{0, 1, 2, 4, 6, 10, 20, 40};

// The knob command: knob entry 0, the word 16, then the progression.
constexpr std::uint16_t kKnobCommand = FrontpanelRequestCode::knobParameters;
constexpr std::uint16_t kKnobEntry = 0;
constexpr std::uint16_t kKnobWord = 16;
constexpr std::int16_t kKnobProgressionMode = 1;

const Setting* settingOf(Instance parameter) {
    const auto found = std::find_if(kSettings.begin(), kSettings.end(),
                                    [parameter](const Setting& s) { return s.parameter == parameter; });
    return found == kSettings.end() ? nullptr : &*found;
}

std::int16_t& pendingState(const Setting& setting) { return extensionState().panelState[setting.stateWord]; }

// The byte the controller takes: the low byte of the value (the balance
// thus as a two's-complement byte), the switch-off time as its code.
Result dataByteOf(const Setting& setting, std::int16_t value, std::uint8_t& byte) {
    if (setting.parameter != PAR_ILLUMINATION_OFF_TIME) {
        byte = static_cast<std::uint8_t>(value & 0xFF);
        return kDone;
    }
    if (value < 0 || static_cast<std::size_t>(value) >= kOffTimeCodes.size()) return ExtensionCode::unknownTarget;
    byte = kOffTimeCodes[static_cast<std::size_t>(value)];
    return kDone;
}

Result sendKnobProgression(std::int16_t progression) {
    std::array<std::uint8_t, 6> data{};
    byteorder::store_be16(&data[0], kKnobEntry);
    byteorder::store_be16(&data[2], kKnobWord);
    byteorder::store_be16(&data[4], static_cast<std::uint16_t>(progression));
    return sendControllerCommand(kKnobCommand, data);
}

Result sendKnobSetting() {
    std::int16_t progression = 0;
    if (const Result r = readElement(PAR_KNOB_PROGRESSION, 0, progression); isFailure(r)) return r;
    return sendKnobProgression(progression);
}

Result sendSetting(const Setting& setting) {
    std::int16_t& state = pendingState(setting);
    if (state != kIdle) {
        state = kChangedSinceSent;
        return kDone;
    }
    std::int16_t value = 0;
    if (const Result r = readElement(setting.parameter, 0, value); isFailure(r)) return r;
    std::uint8_t byte = 0;
    if (const Result r = dataByteOf(setting, value, byte); isFailure(r)) return r;
    const Result sent = sendControllerRequest(setting.command, setting.parameter, static_cast<std::uint16_t>(value),
                                              std::span<const std::uint8_t>(&byte, 1));
    if (sent != kAnswerFollows) return sent;
    state = kSent;
    return kDone;
}

Result setFpl(Instance parameter) {
    if (parameter == PAR_KNOB_PROGRESSION) return sendKnobSetting();
    const Setting* setting = settingOf(parameter);
    return setting == nullptr ? Result{ExtensionCode::unknownTarget} : sendSetting(*setting);
}

// A failure that the controller answered ends the request like any other
// answer: were the setting left pending, every later change would only
// mark it and never go out. A value changed since goes out at once.
Result completeRefused(const Setting& setting, Result failure) {
    const bool changedSince = pendingState(setting) == kChangedSinceSent;
    pendingState(setting) = kIdle;
    if (changedSince) sendSetting(setting);
    return failure;
}

Result completeFailed(const Setting& setting) {
    pendingState(setting) = kIdle;
    return resendAfterFailure(
        extensionState().panelFailures[setting.stateWord], [&] { return sendSetting(setting); },
        [] { return kDone; });
}

}  // namespace

bool isSettingAnswer(Instance answerInstance) { return settingOf(answerInstance) != nullptr; }

Result completeSettingRequest(Instance parameter, const FrontpanelAnswerHeader& answer) {
    const Setting& setting = *settingOf(parameter);
    if (answer.resultKind != kAnswerCarried) return completeFailed(setting);
    extensionState().panelFailures[setting.stateWord] = 0;
    const auto result = static_cast<Result>(answer.status);
    if (isFailure(result)) return completeRefused(setting, result);
    if (pendingState(setting) == kChangedSinceSent) {
        pendingState(setting) = kIdle;
        return sendSetting(setting);
    }
    pendingState(setting) = kIdle;
    return kDone;
}

Result resendAllSettings() {
    for (const std::int16_t parameter : kActionParameters) {
        paramdb::ParameterRange range{0, 1};
        const Result r = paramdb::parameter_update(parameter, argumentOf(&range));
        if (isFailure(r)) return r;
    }
    return kDone;
}

Result extension_actionSetFpl(Instance instance, Argument argument) {
    return report(setFpl(instance), kActionSetFplName, instance, argument);
}

Result extension_sendKnobMode(std::int16_t mode) {
    std::int16_t progression = 0;
    if (mode == kKnobProgressionMode) {
        if (const Result r = readElement(PAR_KNOB_PROGRESSION, 0, progression); isFailure(r)) return r;
    }
    return sendKnobProgression(progression);
}

}  // namespace extension
