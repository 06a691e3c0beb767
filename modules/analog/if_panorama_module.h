#pragma once
// The analog IF PANORAMA: the IF path of the panorama in front of the
// panorama signal processor (its partner, the IF PANORAMA DDC). The driver
// keeps the module's level correction as one number, switches the module's
// active and reset lines for the partner, and calibrates the correction
// itself: when the module has no stored calibration, the hardware
// controller's IF gain check hands it a known level and the driver appends
// the resulting gain and offset to the identification memory as record
// 18013, once.
//
// Devices on the byte bus (window 0xD0): monitor ADC 0xD8, initialisation
// 0xD9, control register 0xDA (bit 0 active, bit 1 reset line, active low).

#include <array>
#include <cstdint>

#include "modules/analog/if_module.h"
#include "modules/dsp/panorama_ddc.h"

namespace modules {

class RecordView;

class CIfPanorama : public CIfModule {
public:
    static constexpr std::uint32_t kWindow = 0xD0;
    static constexpr std::uint8_t kControl = 0xDA;
    static constexpr std::int32_t kMaxPoints = 20;
    static constexpr std::int32_t kUncalibratedCorrection = 1030;

    // The fields of records 18012 and 18013 (the same layout).
    struct GainCalibration {
        std::uint32_t word1 = 0;
        std::uint32_t word2 = 0;
        std::uint32_t word3 = 0;  // a u16 in the record
        std::int16_t word4 = 0;
        std::int16_t gain = 0;    // dB
        std::int16_t offset = 0;  // 0.1 dB
        std::int16_t firstTemperature = 0;
        std::uint16_t temperatureStep = 0;
        std::uint16_t count = 0;
        std::array<std::int16_t, kMaxPoints> values{};
        std::array<std::int16_t, kMaxPoints> temperatures{};
    };

    void Start() override;
    receiver::StatusRecord GetStatus() override;
    std::int32_t Tune(std::uint64_t) override { return 0; }
    std::int32_t GetLevelCorrection(std::int32_t* out) override;
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t) override { return GetLevelCorrection(out); }
    std::int32_t CheckTestResults(CTestResults*) override { return 0; }

    virtual void SetActive(std::int32_t on);
    virtual void PulseReset();
    virtual void SetReset(std::int32_t on);
    virtual void WriteControl();
    virtual void LoadCalibration();
    // With `level` (0.1 dB) at the panorama input: 0 when the calibration
    // was stored now or before, else the partner's, the memory's or the
    // writer's error.
    std::int32_t StoreGainCalibration(std::int32_t level);

    void SetPartner(CIfPanoramaDdc* partner) { partner_ = partner; }
    CIfPanoramaDdc* partner() const { return partner_; }
    const GainCalibration& calibration() const { return calibration_; }
    bool hasStoredCalibration() const { return storedCalibration_ != 0; }
    std::uint8_t controlByte() const { return control_; }

private:
    static constexpr std::uint8_t kFailureText = 41;

    void TakeRecord(const RecordView& record);

    CIfPanoramaDdc* partner_ = nullptr;
    std::uint8_t control_ = 0;
    std::uint8_t active_ = 1;
    std::uint8_t resetLine_ = 1;
    GainCalibration calibration_{};
    std::int32_t levelCorrection_ = kUncalibratedCorrection;
    std::uint8_t storedCalibration_ = 0;
};

CModule* CreateIfPanoramaModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                ModuleIdentity* identity);

}  // namespace modules
