// The reset of the receiver parameters: every listener hears that a reset
// begins, the device-only state returns to its defaults, a fixed list of
// parameters takes the reset values of the parameter store through the
// receiver object's own operations (so each value is checked, stored and
// passed on like any other change), and every listener hears that the
// reset has ended. Parameters outside the list (memory channels, antenna
// names, suppressed ranges, interface settings, the trace destination,
// the password) keep their values.

#include <array>

#include "paramdb/store/userbase.h"
#include "receiver/device/bandwidth_table.h"
#include "receiver/device/device.h"
#include "receiver/listener/listener_table.h"

namespace receiver {

namespace {

// The element of the equipment flags that SetReset reads. It has the same number as kMarkerCode
// below, but the two are unrelated.
constexpr std::int16_t kFrontPanelKindFlag = 4;
constexpr std::int32_t kPanelWithDisplay = 2;
// The status code that stands for the marker once GetResetValue has translated the attribute; the
// attribute byte itself is 16, so the two must not be mixed up.
constexpr std::int16_t kMarkerCode = 4;
constexpr std::int16_t kMeasurementElements = 3;
// This size and the next must agree with the text sizes listed for the two label setters in
// setter_groups.h (35 and 25), and neither may exceed the 40-byte buffer in resetText.
constexpr std::uint16_t kKeyboardLockLabelBytes = 35;
constexpr std::uint16_t kDisplayDisableLabelBytes = 25;

}  // namespace

// Fills value with count elements, starting at element first, from the reset values rather than
// the current ones. The caller provides at least the given number of bytes. The store's answer is
// returned narrowed to 16 bits. A null status means that the attribute is not asked for.
std::int16_t CDevice::GetResetValue(std::int16_t parameter, void* value, std::uint16_t bytes, std::int16_t* status,
                                    std::int16_t first, std::int16_t count) const {
    std::uint8_t attribute = 0;
    // The descriptor carries pointers to the caller's buffer and to the local attribute byte, so
    // the store writes straight into them during the call below.
    paramdb::ValueDescriptor read{static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(count),
                                  status != nullptr ? &attribute : nullptr, static_cast<std::uint8_t*>(value), bytes,
                                  0};
    const kernel::Result answer = paramdb::userbase_getReset(parameter, kernel::argumentOf(&read));
    if (status != nullptr) {
        // An attribute without a code leaves *status untouched, so a caller must set it
        // beforehand; resetWithMarker starts with 0 for this reason.
        if (const std::optional<std::int16_t> code = AttributeCodeOf(attribute)) *status = *code;
    }
    return static_cast<std::int16_t>(answer);
}

namespace {

// V fixes how many bytes are asked for, so it must have the width of the parameter. The helpers
// below deduce it from the setter's own argument: SetMgcLevel asks for 2 bytes, SetFrequency for
// 4.
template <typename V>
V resetValueOf(const CDevice& device, std::int16_t parameter, std::int16_t element = 0,
               std::int16_t* code = nullptr) {
    // The store's answer is dropped in this helper, so a read that writes nothing hands zero to
    // the setter instead of an indeterminate value.
    V value{};
    device.GetResetValue(parameter, &value, sizeof value, code, element, 1);
    return value;
}

// The signature of the operation picks the overload. The device names itself as sender, so a
// setter that notifies everyone except its sender still reaches the other registered listeners,
// including the one that asked for the reset.
template <typename V>
void resetTo(CDevice& device, std::int16_t parameter, void (CDevice::*set)(V, CReceiverListener*)) {
    (device.*set)(resetValueOf<V>(device, parameter), &device);
}

template <typename V>
void resetTo(CDevice& device, std::int16_t parameter, void (CDevice::*set)(V, std::int16_t, CReceiverListener*),
             std::int16_t element) {
    (device.*set)(resetValueOf<V>(device, parameter, element), element, &device);
}

// The dwell times and counts without a mode byte: a dwell time's infinite
// mark is cleared.
template <typename V>
void resetTo(CDevice& device, std::int16_t parameter, void (CDevice::*set)(V, std::uint8_t*, CReceiverListener*)) {
    (device.*set)(resetValueOf<V>(device, parameter), nullptr, &device);
}

// Chosen for the silent stores, which take no sender: the value changes but no listener hears of
// it.
template <typename V>
void resetTo(CDevice& device, std::int16_t parameter, void (CDevice::*store)(V)) {
    (device.*store)(resetValueOf<V>(device, parameter));
}

// A value whose marker switches a companion setting: the marker (attribute
// byte 16) selects 0, no marker 1.
template <typename V>
void resetWithMarker(CDevice& device, std::int16_t parameter, void (CDevice::*set)(V, CReceiverListener*),
                     void (CDevice::*setSwitch)(std::int16_t, CReceiverListener*)) {
    // Must start as something other than kMarkerCode, because a value without an attribute code
    // leaves it unchanged. Example for PAR_FSCAN_HOLD_TIME: code 4 calls SetFscanControl(0), which
    // stores attribute 16; a code left at 0 calls SetFscanControl(1), which stores attribute 0.
    std::int16_t code = 0;
    const V value = resetValueOf<V>(device, parameter, 0, &code);
    (device.*set)(value, &device);
    (device.*setSwitch)(code == kMarkerCode ? 0 : 1, &device);
}

void resetText(CDevice& device, std::int16_t parameter, void (CDevice::*set)(const char*, CReceiverListener*),
               std::uint16_t bytes) {
    // The zeroed buffer is longer than both labels, so the text stays terminated even when the
    // store fills every requested byte: 35 of 40 leaves five zeros.
    std::array<char, 40> text{};
    device.GetResetValue(parameter, text.data(), bytes, nullptr, 0, 1);
    (device.*set)(text.data(), &device);
}

// Declared ahead because SetReset calls it before its definition; both unnamed namespaces are the
// same one within a translation unit.
void resetReceiverParameters(CDevice& d);

}  // namespace

// Not part of SetReset. Antennas count from 1, and each name goes through SetAntennaNames, which
// refuses a name that a path already holds. The result is not looked at, so a refused antenna
// keeps its present name and the loop goes on.
void CDevice::ResetAntennaNames() {
    constexpr std::uint16_t kNameBytes = 14;
    for (std::int16_t antenna = 1; antenna <= GetMaxAntennaNumber(); ++antenna) {
        std::array<char, kNameBytes> name{};
        GetResetValue(PAR_ANTENNA_NAMES, name.data(), kNameBytes, nullptr, antenna, 1);
        std::int16_t result = 0;
        SetAntennaNames(name.data(), antenna, this, &result);
    }
}

// The first argument is ignored. Listeners get 1 before the first change and 0 after the last,
// with the original sender passed along both times. No path returns in between, so a listener that
// suspends work on 1 can rely on the 0.
void CDevice::SetReset(std::int16_t, CReceiverListener* sender) {
    NotifyAllListeners(&CReceiverListener::SetReset, std::int16_t{1}, sender);
    // The display is enabled only if the equipment flag reports a panel of kind 2; any other kind
    // gives 0.
    SetDisplayEnable(GetEquipmentFlags(kFrontPanelKindFlag, nullptr) == kPanelWithDisplay ? 1 : 0, this);
    SetOperatingMode(0, nullptr);
    InitDefaults();
    resetReceiverParameters(*this);
    NotifyAllListeners(&CReceiverListener::SetReset, std::int16_t{0}, sender);
}

namespace {

void resetReceiverParameters(CDevice& d) {
    // The demodulation comes first because SetDemodulation also switches the tuning context, which
    // brings its own frequency step. The reset step set further down therefore has the last word.
    resetTo(d, PAR_DEMODULATION, &CDevice::SetDemodulation);
    resetTo(d, PAR_GAIN_CONTROL_MODE, &CDevice::SetGainControlMode);
    resetTo(d, PAR_MGC_LEVEL, &CDevice::SetMgcLevel);

    // The bandwidth follows the reset bandwidth index from the IF table.
    const auto bandwidthIndex = resetValueOf<std::int16_t>(d, PAR_BANDWIDTH_INDEX);
    d.SetBandwidthIndex(bandwidthIndex, &d);
    StatusRecord ignored{};
    // The lookup uses the reset index itself, whether or not SetBandwidthIndex accepted it.
    // Without a table the setter is given 0. The lookup status is not evaluated.
    d.SetBandwidth(IfBandwidthTable != nullptr ? IfBandwidthTable->GetBandwidth(bandwidthIndex, &ignored) : 0, &d);

    resetTo(d, PAR_AFC, &CDevice::SetAfc);
    resetTo(d, PAR_SQUELCH_STATE, &CDevice::SetSquelchState);
    resetTo(d, PAR_SQUELCH_THRESHOLD, &CDevice::SetSquelchThreshold);
    resetTo(d, PAR_ATTENUATOR, &CDevice::SetAttenuator);
    resetTo(d, PAR_TONE_STATE, &CDevice::SetToneState);
    resetTo(d, PAR_TONE_THRESHOLD, &CDevice::SetToneThreshold);
    resetTo(d, PAR_AUDIO_VOLUME, &CDevice::SetAudioVolume);
    resetTo(d, PAR_DETECTOR, &CDevice::SetDetector);
    resetTo(d, PAR_OVERLOAD, &CDevice::SetOverload);

    // SetFrequency also informs the trace sender, if there is one, even when the value is refused.
    resetTo(d, PAR_FREQUENCY, &CDevice::SetFrequency);
    // Only this single value is reset; the per-channel elements such as PAR_MEMORY_FREQUENCY are
    // not in the list.
    resetTo(d, PAR_MEMORY_CHANNEL, &CDevice::SetMemoryChannel);
    resetTo(d, PAR_DISPLAY_MENU, &CDevice::SetDisplayMenu);
    resetTo(d, PAR_DISPLAY_INVERSE, &CDevice::SetDisplayInverse);
    resetTo(d, PAR_SPAN_INDEX, &CDevice::SetSpanIndex);
    resetTo(d, PAR_IFPAN_REF_LEVEL, &CDevice::SetIfpanRefLevel);
    resetTo(d, PAR_IFPAN_RANGE, &CDevice::SetIfpanRange);
    resetTo(d, PAR_IFPAN_AVERAGE_TYPE, &CDevice::SetIfpanAverageType);

    resetTo(d, PAR_FSCAN_START, &CDevice::SetFscanStart);
    resetTo(d, PAR_FSCAN_STOP, &CDevice::SetFscanStop);
    resetTo(d, PAR_FSCAN_STEP, &CDevice::SetFscanStep);
    resetWithMarker(d, PAR_FSCAN_HOLD_TIME, &CDevice::SetFscanHoldTime, &CDevice::SetFscanControl);
    // With a null mode, storeDwell writes attribute 0 first and the time second; if the attribute
    // is refused, the time is not stored and no listener is told.
    resetTo(d, PAR_FSCAN_DWELL, &CDevice::SetFscanDwell);
    resetTo(d, PAR_FSCAN_COUNT, &CDevice::SetFscanCount);

    resetTo(d, PAR_SQUELCH_CONTROL, &CDevice::SetSquelchControl);
    resetWithMarker(d, PAR_MSCAN_HOLD_TIME, &CDevice::SetMscanHoldTime, &CDevice::SetMscanControl);
    resetTo(d, PAR_MSCAN_DWELL, &CDevice::SetMscanDwell);
    resetTo(d, PAR_MSCAN_COUNT, &CDevice::SetMscanCount);

    resetTo(d, PAR_DSCAN_RESOLUTION_AUTO, &CDevice::SetDscanResolutionAuto);
    resetTo(d, PAR_DSCAN_START, &CDevice::SetDscanStart);
    resetTo(d, PAR_DSCAN_STOP, &CDevice::SetDscanStop);
    resetTo(d, PAR_DSCAN_MARKER_COLUMN, &CDevice::SetDscanMarkerColumn);
    resetTo(d, PAR_DSCAN_DISPLAY_RANGE, &CDevice::SetDscanDisplayRange);
    resetTo(d, PAR_DSCAN_DIFF_MODE, &CDevice::SetDscanDiffMode);
    resetTo(d, PAR_DSCAN_RUN, &CDevice::SetDscanRun);
    resetTo(d, PAR_DSCAN_KEY_FUNCTION, &CDevice::SetDscanKeyFunction);
    resetTo(d, PAR_DSCAN_REF_LEVEL, &CDevice::SetDscanRefLevel);
    resetTo(d, PAR_DSCAN_SPEED, &CDevice::SetDscanSpeed);
    resetTo(d, PAR_DSCAN_COUNT, &CDevice::SetDscanCount);
    resetTo(d, PAR_DSCAN_AVERAGE_TYPE, &CDevice::SetDscanAverageType);

    resetTo(d, PAR_ANTENNA_NUMBER, &CDevice::SetAntennaNumber);
    resetTo(d, PAR_RF_MODE, &CDevice::SetRfMode);
    resetTo(d, PAR_SPEAKER, &CDevice::SetSpeaker);
    resetTo(d, PAR_TONE_CONTROL, &CDevice::SetToneControl);
    resetTo(d, PAR_AUDIO_BALANCE, &CDevice::SetAudioBalance);

    // The three progressions and the second and third frequency steps are silent stores; of this
    // group only SetFrequencyStep tells the listeners.
    resetTo(d, PAR_KNOB_PROGRESSION, &CDevice::StoreKnobProgression);
    resetTo(d, PAR_KNOB_PROGRESSION_2, &CDevice::StoreKnobProgression2);
    resetTo(d, PAR_KNOB_PROGRESSION_3, &CDevice::StoreKnobProgression3);
    resetTo(d, PAR_FREQUENCY_STEP, &CDevice::SetFrequencyStep);
    resetTo(d, PAR_FREQUENCY_STEP_2, &CDevice::StoreFrequencyStep2);
    resetTo(d, PAR_FREQUENCY_STEP_3, &CDevice::StoreFrequencyStep3);

    resetTo(d, PAR_ILLUMINATION, &CDevice::SetIllumination);
    resetTo(d, PAR_ILLUMINATION_OFF_TIME, &CDevice::SetIlluminationOffTime);
    resetTo(d, PAR_BEEPER, &CDevice::SetBeeper);
    resetTo(d, PAR_REFERENCE_SOURCE, &CDevice::SetReferenceSource);
    resetTo(d, PAR_AUX_BYTE, &CDevice::SetAuxByte);
    resetTo(d, PAR_AUX_MODE, &CDevice::SetAuxMode);
    resetTo(d, PAR_KEYBOARD_LOCK, &CDevice::SetKeyboardLock);
    resetText(d, PAR_KEYBOARD_LOCK_LABEL, &CDevice::SetKeyboardLockLabel, kKeyboardLockLabelBytes);
    resetText(d, PAR_DISPLAY_DISABLE_LABEL, &CDevice::SetDisplayDisableLabel, kDisplayDisableLabelBytes);

    resetTo(d, PAR_HF_INPUT, &CDevice::SetHfInput);
    resetTo(d, PAR_HF_UPPER_FREQUENCY, &CDevice::SetHfUpperFrequency);
    resetTo(d, PAR_MEASURED_BANDWIDTH, &CDevice::SetMeasuredBandwidth);
    resetTo(d, PAR_MEASURED_BANDWIDTH_STATUS, &CDevice::SetMeasuredBandwidthStatus);
    resetTo(d, PAR_BANDWIDTH_MEASURE_MODE, &CDevice::SetBandwidthMeasureMode);
    resetTo(d, PAR_XDB_VALUE, &CDevice::SetXdbValue);
    resetTo(d, PAR_BETA_PERCENT, &CDevice::SetBetaPercent);

    // Elements 0, 1 and 2 are each reset completely before the next, twelve calls in all. The FM
    // deviation is a 32-bit value and the other three are 16-bit, which the deduced V takes care
    // of.
    for (std::int16_t e = 0; e < kMeasurementElements; ++e) {
        resetTo(d, PAR_AM_DEPTH, &CDevice::SetAmDepth, e);
        resetTo(d, PAR_AM_DEPTH_STATUS, &CDevice::SetAmDepthStatus, e);
        resetTo(d, PAR_FM_DEVIATION, &CDevice::SetFmDeviation, e);
        resetTo(d, PAR_FM_DEVIATION_STATUS, &CDevice::SetFmDeviationStatus, e);
    }

    resetTo(d, PAR_PM_DEVIATION, &CDevice::SetPmDeviation);
    resetTo(d, PAR_PM_DEVIATION_STATUS, &CDevice::SetPmDeviationStatus);
    // SetAverageTime has no value of its own: it switches the marker in the attribute of
    // PAR_MEASURE_TIME, the parameter that SetMeasureTime has just written.
    resetWithMarker(d, PAR_MEASURE_TIME, &CDevice::SetMeasureTime, &CDevice::SetAverageTime);

    resetTo(d, PAR_CONTINUOUS, &CDevice::SetContinuous);
    resetTo(d, PAR_MEASURE_MODE, &CDevice::SetMeasureMode);
    resetTo(d, PAR_OFFSET_STATUS, &CDevice::SetOffsetStatus);
    resetTo(d, PAR_LEVEL_STATUS, &CDevice::SetLevelStatus);

    // Silent stores and notifying setters are mixed from here on; moving an entry from a Store to
    // a Set operation would make listeners hear of it during every reset.
    resetTo(d, PAR_BAR_LOW_LIMIT, &CDevice::StoreBarLowLimit);
    resetTo(d, PAR_DISPLAY_MODE, &CDevice::SetDisplayMode);
    resetTo(d, PAR_LEVEL_DISPLAY, &CDevice::StoreLevelDisplay);
    resetTo(d, PAR_MESSAGE_DURATION, &CDevice::StoreMessageDuration);
    resetTo(d, PAR_USER_WARNING, &CDevice::StoreUserWarning);
    resetTo(d, PAR_COMPONENT_FAILURE_MESSAGES, &CDevice::StoreComponentFailureMessages);
    resetTo(d, PAR_KEYCLICK, &CDevice::StoreKeyclick);
    resetTo(d, PAR_MEMORY_SAVE_MODE, &CDevice::SetMemorySaveMode);

    resetTo(d, PAR_TEST_POINT_INDEX, &CDevice::SetTestPointIndex);
    resetTo(d, PAR_FIELD_STRENGTH_STATUS, &CDevice::SetFieldStrengthStatus);
    resetTo(d, PAR_ANTENNA_CORRECTION, &CDevice::SetAntennaCorrection);
    resetTo(d, PAR_SCAN_DISPLAY_FLAG, &CDevice::SetScanDisplayFlag);
    resetTo(d, PAR_DSCAN_LEVEL_LIMIT, &CDevice::SetDscanLevelLimit);
}

}  // namespace

}  // namespace receiver
