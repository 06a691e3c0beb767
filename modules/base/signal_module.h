#pragma once
// The two layers that the signal-path modules share above CModule:
// CModuleAdc, the common start (bus ports 1 and 2, identification memory,
// test points, calibration) and the module's serial monitor ADC on the
// byte bus; and CSignalModule, the interface through which the receiver
// hardware controller tunes and corrects the signal path.

#include <cstdint>

#include "modules/base/module.h"
#include "modules/buses/cpld_bus_port.h"
#include "modules/buses/dsp_host_port.h"

namespace modules {

inline constexpr std::uint16_t kAdcCalibrationRecord = 18010;

class CModuleAdc : public CModule {
public:
    static constexpr std::uint32_t kAdcClockHz = 1'600'000;

    void Start() override;
    virtual void ReadCalibration();
    // One conversion of the ADC at the byte-bus device; the 16-bit word
    // read, big-endian (0 when the read fails).
    virtual std::uint16_t ReadAdcChannel(std::int32_t device, std::int32_t channel);

    // offset + ((reading x slope) >> 16), arithmetic shift.
    std::int32_t Calibrated(std::int32_t reading) const;

    std::int32_t slope = 0x00010000;  // 16.16 fixed point
    std::int32_t offset = 0;
    CCpldBusPort* byteBusPort = nullptr;
    CDspHostPort* hostPort = nullptr;
    std::uint32_t adcClock = kAdcClockHz;
};

class CTestResults;

class CSignalModule : public CModuleAdc {
public:
    // The receiver hardware controller passes the receive frequency; answers
    // non-zero for a large synthesizer step.
    virtual std::int32_t Tune(std::uint64_t frequency) = 0;
    virtual void Reserved() {}
    virtual std::int32_t GetNoiseFigure() { return 0; }
    // The level correction at the tuned frequency (0.1 dB) into `out`;
    // answers 0, or a driver's code with nothing written.
    virtual std::int32_t GetLevelCorrection(std::int32_t* out) = 0;
    // The same at `frequency`, for drivers that know it by frequency.
    virtual std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t frequency) = 0;
    virtual void SetTemperature(std::int32_t degrees) { temperature = degrees; }
    // Answers 1 when the self-test results show a fault of the module (and
    // enters its errors into them).
    virtual std::int32_t CheckTestResults(CTestResults* results) = 0;
    virtual void SetBandLimit(std::uint32_t hertz) { bandLimit = hertz; }

    std::uint32_t bandLimit = 0;
    std::uint8_t atOrBelowLimit = 0;
    std::int32_t temperature = 25;
};

}  // namespace modules
