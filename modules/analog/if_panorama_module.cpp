/*
 * Keeps the panorama path's level correction as one number and drives the partner's active and
 * reset lines through one control byte. Start sets a fallback correction, initialises the devices,
 * lets the identification memory replace the fallback and then initialises the partner. If no own
 * calibration was found, StoreGainCalibration measures a known level through the partner, writes
 * the result to the memory and takes it over. The line setters change a shadow bit and then call
 * WriteControl, which rebuilds the whole byte.
 */
#include "modules/analog/if_panorama_module.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "modules/analog/settle_timer.h"
#include "modules/identification/record_view.h"
#include "platform/byteorder/byte_order.h"

namespace modules {
namespace {

constexpr std::uint16_t kGainRecord = 18012;
constexpr std::uint16_t kGainCalibrationRecord = 18013;
constexpr std::int32_t kPointsOffset = 30;
constexpr std::uint32_t kControlClockHz = 1'600'000;
constexpr std::uint32_t kActiveMask = 0x10000;
constexpr std::uint32_t kOverloadExemptMask = 0x800000;
constexpr std::uint32_t kResetPulseUs = 100;
constexpr std::int32_t kInputLevelTestPoint = 0;
constexpr std::uint8_t kInputOverloadText = 40;
// What the partner answers when there is none to measure with: its
// level error.
constexpr std::uint32_t kNoPanoramaLevel = 0x390000;

}  // namespace

void CIfPanorama::Start() {
    CModuleAdc::Start();
    temperature = 0;
    levelCorrection_ = kUncalibratedCorrection;
    storedCalibration_ = 0;  // the memory tells afresh whether it holds one
    SetWindowBase(kWindow);
    LoadCalibration();
    if (partner_ != nullptr) partner_->Initialize(this);
}

// Record 18013, the module's own calibration, replaces what record 18012
// (if any) gave.
void CIfPanorama::LoadCalibration() {
    RecordChain chain(reader);
    if (const std::optional<RecordView> gain = chain.Next(kGainRecord)) TakeRecord(*gain);
    if (const std::optional<RecordView> stored = chain.Next(kGainCalibrationRecord)) {
        TakeRecord(*stored);
        // Set for record 18013 alone, so a module with just record 18012 can still be calibrated
        // by StoreGainCalibration.
        storedCalibration_ = 1;
    }
}

// The points the data model holds (20), and only those the record holds.
void CIfPanorama::TakeRecord(const RecordView& record) {
    GainCalibration& c = calibration_;
    c.word1 = record.u32(8);
    c.word2 = record.u32(12);
    c.word3 = record.u16(16);
    c.word4 = record.i16(18);
    c.gain = record.i16(20);
    c.offset = record.i16(22);
    c.firstTemperature = record.i16(24);
    c.temperatureStep = record.u16(26);
    // The count is limited by the record's claim, the bytes behind the 30-byte head and the array
    // size: a claim of 25 in a record of 44 bytes gives 14. A record shorter than the head gives
    // 0.
    c.count = static_cast<std::uint16_t>(
        std::clamp<std::int32_t>(std::min<std::int32_t>(record.u16(28), record.length() - kPointsOffset), 0, kMaxPoints));
    for (std::uint16_t k = 0; k < c.count; ++k) {
        c.values[k] = record.i8(kPointsOffset + k);
        c.temperatures[k] = static_cast<std::int16_t>(c.firstTemperature + k * c.temperatureStep);
    }
    // Gain is in dB and offset in 0.1 dB, hence the factor of 10: gain 20 and offset -5 give -205.
    levelCorrection_ = c.offset - 10 * c.gain;
}

std::int32_t CIfPanorama::StoreGainCalibration(std::int32_t level) {
    if (storedCalibration_ != 0) return 0;
    if (partner_ == nullptr) return static_cast<std::int32_t>(kNoPanoramaLevel);
    std::uint32_t measured = 0;
    if (const std::int32_t error = partner_->MeasureLevel(&measured)) return error;
    auto r = static_cast<std::int32_t>(measured);
    // Gain holds whole dB, so the tenths of the level are taken off both numbers, which keeps
    // their difference. Level 457 and reading 462 become 450 and 455: gain 45, offset 455,
    // correction 455 - 450 = 5, the same as 462 - 457.
    const std::int32_t remainder = level - 10 * (level / 10);
    r -= remainder;
    level -= remainder;
    const GainCalibration& c = calibration_;
    const auto gain = static_cast<std::int16_t>(level / 10);
    const auto levelOffset = static_cast<std::int16_t>(r);
    // Rounded up to a multiple of 4: 5 points need 35 bytes and get 36. The length counts 8 bytes
    // that are not in the data buffer, so data[k] lies at record offset 8 + k, matching the
    // offsets in TakeRecord. Padding stays zero.
    const std::uint16_t length = static_cast<std::uint16_t>((c.count + kPointsOffset + 3) & ~3);
    std::vector<std::uint8_t> data(length - 8u, 0);
    byteorder::store_le32(&data[0], c.word1);
    byteorder::store_le32(&data[4], c.word2);
    byteorder::store_le16(&data[8], static_cast<std::uint16_t>(c.word3));
    byteorder::store_le16(&data[10], static_cast<std::uint16_t>(c.word4));
    byteorder::store_le16(&data[12], static_cast<std::uint16_t>(gain));
    byteorder::store_le16(&data[14], static_cast<std::uint16_t>(levelOffset));
    byteorder::store_le16(&data[16], static_cast<std::uint16_t>(c.firstTemperature));
    byteorder::store_le16(&data[18], c.temperatureStep);
    byteorder::store_le16(&data[20], c.count);
    for (std::uint16_t k = 0; k < c.count; ++k) data[22u + k] = static_cast<std::uint8_t>(c.values[k]);
    if (reader == nullptr) return static_cast<std::int32_t>(kIdMemoryInvalid);
    const std::uint32_t result = reader->WriteRecord(busAddress, {kGainCalibrationRecord, length, 0, 0, data.data()});
    if (result != 0) return static_cast<std::int32_t>(result);
    // Changed after a successful write, so a failed one leaves the correction in use as it was and
    // allows another attempt.
    calibration_.gain = gain;
    calibration_.offset = levelOffset;
    levelCorrection_ = levelOffset - 10 * gain;
    // The memory now holds the calibration: a later check leaves it.
    storedCalibration_ = 1;
    return 0;
}

std::int32_t CIfPanorama::GetLevelCorrection(std::int32_t* out) {
    *out = levelCorrection_;
    return 0;
}

void CIfPanorama::SetActive(std::int32_t on) {
    active_ = on != 0 ? 1 : 0;
    SetTestMask(on != 0 ? kActiveMask : 0);
    WriteControl();
}

void CIfPanorama::PulseReset() {
    // The line is driven high first, so the pulse starts with a falling edge from whatever state
    // SetReset left. It ends released.
    resetLine_ = 1;
    WriteControl();
    resetLine_ = 0;
    WriteControl();
    SettleTimer().Wait(kResetPulseUs);
    resetLine_ = 1;
    WriteControl();
}

void CIfPanorama::SetReset(std::int32_t on) {
    // The line is active low: a nonzero `on` asserts reset by clearing the bit.
    resetLine_ = on == 0 ? 1 : 0;
    WriteControl();
}

void CIfPanorama::WriteControl() {
    // Active and out of reset gives 3, active and held in reset gives 1.
    control_ = static_cast<std::uint8_t>(resetLine_ * 2 | active_);
    byteBusPort->SetClock(kControlClockHz);
    byteBusPort->Write(kControl, &control_, 1);
}

receiver::StatusRecord CIfPanorama::GetStatus() {
    if (failed == 0) return {};
    // The overload text gives way to the general failure text while the exempt bit is set in the
    // test mask.
    if (TestPointFailing(kInputLevelTestPoint) && (testMask & kOverloadExemptMask) == 0) {
        return StatusWithText(kInputOverloadText);
    }
    return StatusWithText(kFailureText);
}

namespace {

std::optional<CIfPanorama> theIfPanorama;

}  // namespace

CModule* CreateIfPanoramaModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                ModuleIdentity* identity) {
    // The module lives in static storage and is not the caller's to delete. Creating another
    // destroys the previous one, so older pointers become invalid.
    CIfPanorama& module = theIfPanorama.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "IF PANORAMA");
    return &module;
}

}  // namespace modules
