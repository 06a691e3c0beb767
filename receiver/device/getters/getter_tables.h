#pragma once
// The receiver object's uniform getters, by form: X(getter, parameter[,
// value type or text bytes]). A getter reads the parameter store every
// time, directly in the receiver object's process and by a synchronous
// request from any other; a 16-bit element is returned sign-extended.

// Form A: element 0 of a 16-bit parameter.
#define DEVICE_GETTERS_16(X) \
    X(GetRemoteInterface, PAR_REMOTE_INTERFACE) \
    X(GetDemodulation, PAR_DEMODULATION) \
    X(GetGainControlMode, PAR_GAIN_CONTROL_MODE) \
    X(GetMgcLevel, PAR_MGC_LEVEL) \
    X(GetBandwidthIndex, PAR_BANDWIDTH_INDEX) \
    X(GetAfc, PAR_AFC) \
    X(GetSquelchState, PAR_SQUELCH_STATE) \
    X(GetSquelchThreshold, PAR_SQUELCH_THRESHOLD) \
    X(GetAttenuator, PAR_ATTENUATOR) \
    X(GetAttenuatorActive, PAR_ATTENUATOR_ACTIVE) \
    X(GetToneState, PAR_TONE_STATE) \
    X(GetToneThreshold, PAR_TONE_THRESHOLD) \
    X(GetLevel, PAR_LEVEL) \
    X(GetLevelStatus, PAR_LEVEL_STATUS) \
    X(GetOffsetStatus, PAR_OFFSET_STATUS) \
    X(GetAudioVolume, PAR_AUDIO_VOLUME) \
    X(GetSelftest, PAR_SELFTEST) \
    X(GetDetector, PAR_DETECTOR) \
    X(GetSquelchOpen, PAR_SQUELCH_OPEN) \
    X(GetOverload, PAR_OVERLOAD) \
    X(GetSpareSwitchA, PAR_SPARE_SWITCH_A) \
    X(GetSpareSwitchB, PAR_SPARE_SWITCH_B) \
    X(GetTuningMode, PAR_TUNING_MODE) \
    X(GetMemoryStore, PAR_MEMORY_STORE) \
    X(GetMemoryRecall, PAR_MEMORY_RECALL) \
    X(GetMemoryChannel, PAR_MEMORY_CHANNEL) \
    X(GetDisplayMenu, PAR_DISPLAY_MENU) \
    X(GetDisplayInverse, PAR_DISPLAY_INVERSE) \
    X(GetDisplayMode, PAR_DISPLAY_MODE) \
    X(GetSpanIndex, PAR_SPAN_INDEX) \
    X(GetIfpanRefLevel, PAR_IFPAN_REF_LEVEL) \
    X(GetIfpanRange, PAR_IFPAN_RANGE) \
    X(GetIfpanAverageType, PAR_IFPAN_AVERAGE_TYPE) \
    X(GetIfpanTrace63Enable, PAR_IFPAN_TRACE_63_ENABLE) \
    X(GetIfpanTrace127Enable, PAR_IFPAN_TRACE_127_ENABLE) \
    X(GetIfpanMarkerSearch, PAR_IFPAN_MARKER_SEARCH) \
    X(GetFscanRun, PAR_FSCAN_RUN) \
    X(GetSuppressCommand, PAR_SUPPRESS_COMMAND) \
    X(GetFscanHoldTime, PAR_FSCAN_HOLD_TIME) \
    X(GetSuppressIndex, PAR_SUPPRESS_INDEX) \
    X(GetSuppressCount, PAR_SUPPRESS_COUNT) \
    X(GetMscanRun, PAR_MSCAN_RUN) \
    X(GetMemoryCommand, PAR_MEMORY_COMMAND) \
    X(GetSquelchControl, PAR_SQUELCH_CONTROL) \
    X(GetMscanHoldTime, PAR_MSCAN_HOLD_TIME) \
    X(GetDscanMarkerColumn, PAR_DSCAN_MARKER_COLUMN) \
    X(GetDscanDisplayRange, PAR_DSCAN_DISPLAY_RANGE) \
    X(GetDscanDiffMode, PAR_DSCAN_DIFF_MODE) \
    X(GetDscanResolutionAuto, PAR_DSCAN_RESOLUTION_AUTO) \
    X(GetDscanMarkerSearch, PAR_DSCAN_MARKER_SEARCH) \
    X(GetDscanKeyFunction, PAR_DSCAN_KEY_FUNCTION) \
    X(GetDscanRefLevel, PAR_DSCAN_REF_LEVEL) \
    X(GetDscanSpeed, PAR_DSCAN_SPEED) \
    X(GetDscanAverageType, PAR_DSCAN_AVERAGE_TYPE) \
    X(GetAntennaNumber, PAR_ANTENNA_NUMBER) \
    X(GetAntennaCorrection, PAR_ANTENNA_CORRECTION) \
    X(GetRfMode, PAR_RF_MODE) \
    X(GetSpeaker, PAR_SPEAKER) \
    X(GetToneControl, PAR_TONE_CONTROL) \
    X(GetAudioOffset, PAR_AUDIO_OFFSET) \
    X(GetAudioBalance, PAR_AUDIO_BALANCE) \
    X(GetMenuAutoReturn, PAR_MENU_AUTO_RETURN) \
    X(GetReset, PAR_RESET) \
    X(GetAntennaTableIndex, PAR_ANTENNA_TABLE_INDEX) \
    X(GetAntennaTableCount, PAR_ANTENNA_TABLE_COUNT) \
    X(GetTestPoint, PAR_TEST_POINT) \
    X(GetTestStart, PAR_TEST_START) \
    X(GetTestResult, PAR_TEST_RESULT) \
    X(GetKnobProgression, PAR_KNOB_PROGRESSION) \
    X(GetKnobProgression2, PAR_KNOB_PROGRESSION_2) \
    X(GetKnobProgression3, PAR_KNOB_PROGRESSION_3) \
    X(GetMemorySaveMode, PAR_MEMORY_SAVE_MODE) \
    X(GetCpuSpeed, PAR_CPU_SPEED) \
    X(GetIllumination, PAR_ILLUMINATION) \
    X(GetIlluminationOffTime, PAR_ILLUMINATION_OFF_TIME) \
    X(GetBatteryTime, PAR_BATTERY_TIME) \
    X(GetPowerSource, PAR_POWER_SOURCE) \
    X(GetBeeper, PAR_BEEPER) \
    X(GetReferenceSource, PAR_REFERENCE_SOURCE) \
    X(GetAuxByte, PAR_AUX_BYTE) \
    X(GetAuxMode, PAR_AUX_MODE) \
    X(GetSerialBaud, PAR_SERIAL_BAUD) \
    X(GetSerialBits, PAR_SERIAL_BITS) \
    X(GetSerialStopBits, PAR_SERIAL_STOP_BITS) \
    X(GetSerialParity, PAR_SERIAL_PARITY) \
    X(GetSerialHandshake, PAR_SERIAL_HANDSHAKE) \
    X(GetRs485Address, PAR_RS485_ADDRESS) \
    X(GetPppPort, PAR_PPP_PORT) \
    X(GetSerialMode, PAR_SERIAL_MODE) \
    X(GetIecAddress, PAR_IEC_ADDRESS) \
    X(GetIecMode, PAR_IEC_MODE) \
    X(GetLanPort, PAR_LAN_PORT) \
    X(GetUdpTracePort, PAR_UDP_TRACE_PORT) \
    X(GetKeyboardLock, PAR_KEYBOARD_LOCK) \
    X(GetContinuous, PAR_CONTINUOUS) \
    X(GetFieldStrength, PAR_FIELD_STRENGTH) \
    X(GetFieldStrengthStatus, PAR_FIELD_STRENGTH_STATUS) \
    X(GetScanDisplayFlag, PAR_SCAN_DISPLAY_FLAG) \
    X(GetHfInput, PAR_HF_INPUT) \
    X(GetMeasuredBandwidthStatus, PAR_MEASURED_BANDWIDTH_STATUS) \
    X(GetBandwidthMeasureMode, PAR_BANDWIDTH_MEASURE_MODE) \
    X(GetBetaPercent, PAR_BETA_PERCENT) \
    X(GetXdbValue, PAR_XDB_VALUE) \
    X(GetPmDeviationStatus, PAR_PM_DEVIATION_STATUS) \
    X(GetMeasureMode, PAR_MEASURE_MODE)

// Form B: element 0 of a 32-bit parameter, as the value type it is stored as.
#define DEVICE_GETTERS_32(X) \
    X(GetBandwidth, PAR_BANDWIDTH, std::int32_t) \
    X(GetFrequencyOffset, PAR_FREQUENCY_OFFSET, std::int32_t) \
    X(GetFrequency, PAR_FREQUENCY, std::uint32_t) \
    X(GetSpan, PAR_SPAN, std::int32_t) \
    X(GetFscanStart, PAR_FSCAN_START, std::uint32_t) \
    X(GetFscanStop, PAR_FSCAN_STOP, std::uint32_t) \
    X(GetFscanStep, PAR_FSCAN_STEP, std::uint32_t) \
    X(GetDscanStart, PAR_DSCAN_START, std::uint32_t) \
    X(GetDscanStop, PAR_DSCAN_STOP, std::uint32_t) \
    X(GetDscanCenter, PAR_DSCAN_CENTER, std::uint32_t) \
    X(GetDscanSpan, PAR_DSCAN_SPAN, std::uint32_t) \
    X(GetFrequencyStep, PAR_FREQUENCY_STEP, std::uint32_t) \
    X(GetFrequencyStep2, PAR_FREQUENCY_STEP_2, std::uint32_t) \
    X(GetFrequencyStep3, PAR_FREQUENCY_STEP_3, std::uint32_t) \
    X(GetUdpTraceTags, PAR_UDP_TRACE_TAGS, std::int32_t) \
    X(GetUdpTraceFlags, PAR_UDP_TRACE_FLAGS, std::int32_t) \
    X(GetHfUpperFrequency, PAR_HF_UPPER_FREQUENCY, std::int32_t) \
    X(GetMeasuredBandwidth, PAR_MEASURED_BANDWIDTH, std::int32_t) \
    X(GetPmDeviation, PAR_PM_DEVIATION, std::int32_t) \
    X(GetMeasureTime, PAR_MEASURE_TIME, std::int32_t)

// Form C: a 16-bit element, its index checked when a status record is given.
#define DEVICE_GETTERS_16_ELEMENT(X) \
    X(GetMenuSelection, PAR_MENU_SELECTION) \
    X(GetEquipmentFlags, PAR_EQUIPMENT_FLAGS) \
    X(GetModuleStatus, PAR_MODULE_STATUS) \
    X(GetMemoryState, PAR_MEMORY_STATE) \
    X(GetMemoryDemodulation, PAR_MEMORY_DEMODULATION) \
    X(GetMemoryAttenuator, PAR_MEMORY_ATTENUATOR) \
    X(GetMemoryAfc, PAR_MEMORY_AFC) \
    X(GetMemorySquelchThreshold, PAR_MEMORY_SQUELCH_THRESHOLD) \
    X(GetMemorySquelchState, PAR_MEMORY_SQUELCH_STATE) \
    X(GetMemoryAntenna, PAR_MEMORY_ANTENNA) \
    X(GetTestLimits, PAR_TEST_LIMITS) \
    X(GetBatteryState, PAR_BATTERY_STATE) \
    X(GetBatteryCharge, PAR_BATTERY_CHARGE) \
    X(GetAmDepth, PAR_AM_DEPTH) \
    X(GetAmDepthStatus, PAR_AM_DEPTH_STATUS) \
    X(GetFmDeviationStatus, PAR_FM_DEVIATION_STATUS)

// Form D: a 32-bit element, its index checked when a status record is given.
#define DEVICE_GETTERS_32_ELEMENT(X) \
    X(GetMemoryFrequency, PAR_MEMORY_FREQUENCY, std::uint32_t) \
    X(GetMemoryBandwidth, PAR_MEMORY_BANDWIDTH, std::int32_t) \
    X(GetSuppressStart, PAR_SUPPRESS_START, std::uint32_t) \
    X(GetSuppressStop, PAR_SUPPRESS_STOP, std::uint32_t) \
    X(GetFmDeviation, PAR_FM_DEVIATION, std::int32_t)

// Form E: one octet (element) of a four-element IPv4 address, unchecked.
#define DEVICE_GETTERS_OCTET(X) \
    X(GetPppAddress, PAR_PPP_ADDRESS) \
    X(GetLanAddress, PAR_LAN_ADDRESS) \
    X(GetLanSubnetMask, PAR_LAN_SUBNET_MASK) \
    X(GetLanGateway, PAR_LAN_GATEWAY) \
    X(GetUdpTraceAddress, PAR_UDP_TRACE_ADDRESS)

// Form F: a text element of a fixed size, its index checked when a status record is given.
#define DEVICE_GETTERS_TEXT_ELEMENT(X) \
    X(GetAntennaNames, PAR_ANTENNA_NAMES, 14) \
    X(GetSoftwareVersions, PAR_SOFTWARE_VERSIONS, 30) \
    X(GetAntennaTableNames, PAR_ANTENNA_TABLE_NAMES, 12)

// Form G: a text of a fixed size.
#define DEVICE_GETTERS_TEXT(X) \
    X(GetSerialNumber, PAR_SERIAL_NUMBER, 20) \
    X(GetKeyboardLockLabel, PAR_KEYBOARD_LOCK_LABEL, 35) \
    X(GetDisplayDisableLabel, PAR_DISPLAY_DISABLE_LABEL, 25)
