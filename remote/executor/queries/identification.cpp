// What the receiver says about itself: *IDN? (maker, model, serial number,
// main firmware version and identification number), *OPT? (its items of
// equipment) and the software dates and versions of its components.

#include <array>
#include <cstdio>
#include <cstring>

#include "receiver/device/device.h"
#include "receiver/device_only/version_text.h"
#include "remote/executor/command_executor.h"
#include "remote/executor/executor_errors.h"

namespace remote {

namespace {

using receiver::CDevice;

constexpr std::int16_t kModelFlag = 8;        // element of the equipment flags that names the model
constexpr std::int16_t kFrontEndVariant = 4;  // element of the equipment flags that names the front end
constexpr std::int16_t kNoBatteryPack = 2;    // battery state of a compartment without a pack
constexpr std::size_t kVersionPart = 6;       // "Vdd.dd"
constexpr std::int16_t kPanoramaProcessorVersion = 2;
constexpr std::int16_t kPanoramaModule = 6;
constexpr std::int32_t kModuleNotFitted = 3;

// The eight items of equipment *OPT? reports, in its order, by their
// two-character codes. The receiver reports every item as present but the
// battery pack, present while one of its two compartments holds one, and
// the two front-end variants, of which only the fitted one is named.
struct EquipmentItem {
    const char* code;
    bool (*present)(const CDevice& device);
};

bool always(const CDevice&) { return true; }
bool batteryPack(const CDevice& device) {
    return device.GetBatteryState(0, nullptr) != kNoBatteryPack || device.GetBatteryState(1, nullptr) != kNoBatteryPack;
}
bool frontEnd1(const CDevice& device) { return device.GetEquipmentFlags(kFrontEndVariant, nullptr) == 1; }
bool frontEnd2(const CDevice& device) { return device.GetEquipmentFlags(kFrontEndVariant, nullptr) == 2; }

constexpr std::array<EquipmentItem, 8> kEquipment{{
    {"IP", always},       // IF panorama
    {"BP", batteryPack},  // battery pack
    {"DS", always},       // digital scan
    {"LS", always},       // list scan
    {"ER", always},       // expansion memory: UDP traces and the writable file volume
    {"LN", always},       // LAN remote control
    {"F1", frontEnd1},    // front end, first variant
    {"F2", frontEnd2},    // front end, second variant
}};

// Appends `text` up to its first zero or `longest` characters.
void append(char* buffer, const char* text, std::size_t longest) {
    std::strncat(buffer, text, strnlen(text, longest));
}

}  // namespace

bool CCommandExecutor::answerIdentification(std::int16_t id, std::uint16_t suffix, receiver::StatusRecord& result) {
    char* const text = response_.data();
    switch (id) {
    case 4: {
        std::strcpy(text, device_->GetEquipmentFlags(kModelFlag, nullptr) == 0 ? "KELLMAR,ORVIK," : "KELLMAR,KIVRA,");
        std::array<char, 32> field{};
        device_->GetSerialNumber(field.data());
        append(text, field.data(), field.size() - 1);
        std::strcat(text, ",");
        field.fill('\0');
        device_->GetSoftwareVersions(field.data(), 0, nullptr);
        append(text, field.data(), kVersionPart);
        std::strcat(text, "-");
        std::strcat(text, CDevice::GetModulePartText(0));
        respond(text);
        return true;
    }
    case 7:
        text[0] = '\0';
        for (const EquipmentItem& item : kEquipment) {
            std::strcat(text, item.present(*device_) ? item.code : "0");
            std::strcat(text, ",");
        }
        text[std::strlen(text) - 1] = '\0';
        respond(text);
        return true;
    case 211:
    case 212:
        answerSoftwareInfo(id == 211, suffix, result);
        return true;
    default:
        return false;
    }
}

// DIAGnostic:INFO:SDATe<n>? and SVERsion<n>?: the date or the version of
// software component n - 1, the version with its identification number
// where the component has one.
void CCommandExecutor::answerSoftwareInfo(bool date, std::uint16_t suffix, receiver::StatusRecord& result) {
    const auto component = static_cast<std::int16_t>(suffix - 1);
    if (component == kPanoramaProcessorVersion && device_->GetModuleStatus(kPanoramaModule, nullptr) == kModuleNotFitted) {
        result = ScpiFailure(ScpiError::hardwareMissing);
        return;
    }
    std::array<char, 32> version{};
    device_->GetSoftwareVersions(version.data(), component, &result);
    if (result.errorIndex != 0) {
        result = ScpiFailure(ScpiError::suffixOutOfRange);
        return;
    }
    char* const text = response_.data();
    text[0] = '\0';
    if (date) {
        if (!receiver::IsBlankText11(version.data())) {
            std::sprintf(text, "%.4s,%.2s,%.2s", version.data() + 7, version.data() + 12, version.data() + 15);
        }
    } else {
        if (!receiver::IsBlankText6(version.data())) {
            append(text, version.data(), kVersionPart);
        }
        if (const char* identification = CDevice::GetModulePartText(component)) {
            if (text[0] != '\0') {
                std::strcat(text, "-");
            }
            std::strcat(text, identification);
        }
    }
    respond(text);
}

}  // namespace remote
