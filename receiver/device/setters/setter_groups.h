#pragma once
// The receiver object's uniform setters and silent stores, grouped by how
// they store and whom they tell: X(operation, parameter[, text bytes or
// value type]). Every one checks the value against the limit table,
// stores it in the parameter store and, where its group says so, calls the
// same operation on every other registered listener. The setters with
// work of their own (SetMemoryState, StoreModuleLabels, and the interface
// operations SetRemoteInterface, SetSerialNumber and SetNoticeText, which
// tell no listener) are written out.

// 16-bit values, kept in the store only, every other listener told.
#define DEVICE_SETTERS_16(X) \
    X(SetGainControlMode, PAR_GAIN_CONTROL_MODE) \
    X(SetMgcLevel, PAR_MGC_LEVEL) \
    X(SetBandwidthIndex, PAR_BANDWIDTH_INDEX) \
    X(SetAfc, PAR_AFC) \
    X(SetSquelchState, PAR_SQUELCH_STATE) \
    X(SetSquelchThreshold, PAR_SQUELCH_THRESHOLD) \
    X(SetAttenuator, PAR_ATTENUATOR) \
    X(SetAttenuatorActive, PAR_ATTENUATOR_ACTIVE) \
    X(SetToneState, PAR_TONE_STATE) \
    X(SetToneThreshold, PAR_TONE_THRESHOLD) \
    X(SetLevel, PAR_LEVEL) \
    X(SetLevelStatus, PAR_LEVEL_STATUS) \
    X(SetOffsetStatus, PAR_OFFSET_STATUS) \
    X(SetDetector, PAR_DETECTOR) \
    X(SetSquelchOpen, PAR_SQUELCH_OPEN) \
    X(SetOverload, PAR_OVERLOAD) \
    X(SetSpareSwitchA, PAR_SPARE_SWITCH_A) \
    X(SetSpareSwitchB, PAR_SPARE_SWITCH_B) \
    X(SetTuningMode, PAR_TUNING_MODE) \
    X(SetMemoryStore, PAR_MEMORY_STORE) \
    X(SetMemoryRecall, PAR_MEMORY_RECALL) \
    X(SetMemoryChannel, PAR_MEMORY_CHANNEL) \
    X(SetDisplayMenu, PAR_DISPLAY_MENU) \
    X(SetDisplayMode, PAR_DISPLAY_MODE) \
    X(SetSpanIndex, PAR_SPAN_INDEX) \
    X(SetIfpanRefLevel, PAR_IFPAN_REF_LEVEL) \
    X(SetIfpanRange, PAR_IFPAN_RANGE) \
    X(SetIfpanAverageType, PAR_IFPAN_AVERAGE_TYPE) \
    X(SetIfpanMeasureTime, PAR_IFPAN_MEASURE_TIME) \
    X(SetIfpanMarkerSearch, PAR_IFPAN_MARKER_SEARCH) \
    X(SetFscanHoldTime, PAR_FSCAN_HOLD_TIME) \
    X(SetSuppressIndex, PAR_SUPPRESS_INDEX) \
    X(SetMemoryCommand, PAR_MEMORY_COMMAND) \
    X(SetSquelchControl, PAR_SQUELCH_CONTROL) \
    X(SetMscanHoldTime, PAR_MSCAN_HOLD_TIME) \
    X(SetDscanMarkerColumn, PAR_DSCAN_MARKER_COLUMN) \
    X(SetDscanDisplayRange, PAR_DSCAN_DISPLAY_RANGE) \
    X(SetDscanDiffMode, PAR_DSCAN_DIFF_MODE) \
    X(SetDscanRun, PAR_DSCAN_RUN) \
    X(SetDscanResolutionAuto, PAR_DSCAN_RESOLUTION_AUTO) \
    X(SetDscanMarkerSearch, PAR_DSCAN_MARKER_SEARCH) \
    X(SetDscanKeyFunction, PAR_DSCAN_KEY_FUNCTION) \
    X(SetDscanRefLevel, PAR_DSCAN_REF_LEVEL) \
    X(SetDscanLevelLimit, PAR_DSCAN_LEVEL_LIMIT) \
    X(SetDscanSpeed, PAR_DSCAN_SPEED) \
    X(SetDscanAverageType, PAR_DSCAN_AVERAGE_TYPE) \
    X(SetAntennaNumber, PAR_ANTENNA_NUMBER) \
    X(SetAntennaCorrection, PAR_ANTENNA_CORRECTION) \
    X(SetRfMode, PAR_RF_MODE) \
    X(SetToneControl, PAR_TONE_CONTROL) \
    X(SetAudioOffset, PAR_AUDIO_OFFSET) \
    X(SetTestPointIndex, PAR_TEST_POINT_INDEX) \
    X(SetTestPoint, PAR_TEST_POINT) \
    X(SetTestResult, PAR_TEST_RESULT) \
    X(SetMemorySaveMode, PAR_MEMORY_SAVE_MODE) \
    X(SetCpuSpeed, PAR_CPU_SPEED) \
    X(SetBatteryTime, PAR_BATTERY_TIME) \
    X(SetPowerSource, PAR_POWER_SOURCE) \
    X(SetBeeper, PAR_BEEPER) \
    X(SetReferenceSource, PAR_REFERENCE_SOURCE) \
    X(SetAuxByte, PAR_AUX_BYTE) \
    X(SetAuxMode, PAR_AUX_MODE) \
    X(SetSerialBaud, PAR_SERIAL_BAUD) \
    X(SetSerialBits, PAR_SERIAL_BITS) \
    X(SetSerialStopBits, PAR_SERIAL_STOP_BITS) \
    X(SetSerialParity, PAR_SERIAL_PARITY) \
    X(SetSerialHandshake, PAR_SERIAL_HANDSHAKE) \
    X(SetRs485Address, PAR_RS485_ADDRESS) \
    X(SetPppPort, PAR_PPP_PORT) \
    X(SetSerialMode, PAR_SERIAL_MODE) \
    X(SetIecAddress, PAR_IEC_ADDRESS) \
    X(SetIecMode, PAR_IEC_MODE) \
    X(SetLanPort, PAR_LAN_PORT) \
    X(SetKeyboardLock, PAR_KEYBOARD_LOCK) \
    X(SetPanelIndicator, PAR_PANEL_INDICATOR) \
    X(SetContinuous, PAR_CONTINUOUS) \
    X(SetFieldStrength, PAR_FIELD_STRENGTH) \
    X(SetFieldStrengthStatus, PAR_FIELD_STRENGTH_STATUS) \
    X(SetScanDisplayFlag, PAR_SCAN_DISPLAY_FLAG) \
    X(SetHfInput, PAR_HF_INPUT) \
    X(SetMeasuredBandwidthStatus, PAR_MEASURED_BANDWIDTH_STATUS) \
    X(SetBandwidthMeasureMode, PAR_BANDWIDTH_MEASURE_MODE) \
    X(SetBetaPercent, PAR_BETA_PERCENT) \
    X(SetXdbValue, PAR_XDB_VALUE) \
    X(SetPmDeviationStatus, PAR_PM_DEVIATION_STATUS) \
    X(SetMeasureMode, PAR_MEASURE_MODE)

// 32-bit values, kept in the store only, every other listener told.
#define DEVICE_SETTERS_32(X) \
    X(SetBandwidth, PAR_BANDWIDTH) \
    X(SetFrequencyOffset, PAR_FREQUENCY_OFFSET) \
    X(SetSpan, PAR_SPAN) \
    X(SetFscanStart, PAR_FSCAN_START) \
    X(SetFscanStop, PAR_FSCAN_STOP) \
    X(SetFscanStep, PAR_FSCAN_STEP) \
    X(SetDscanStart, PAR_DSCAN_START) \
    X(SetDscanStop, PAR_DSCAN_STOP) \
    X(SetDscanCenter, PAR_DSCAN_CENTER) \
    X(SetDscanSpan, PAR_DSCAN_SPAN) \
    X(SetPasswordEntry, PAR_PASSWORD_ENTRY) \
    X(SetFrequencyStep, PAR_FREQUENCY_STEP) \
    X(SetHfUpperFrequency, PAR_HF_UPPER_FREQUENCY) \
    X(SetMeasuredBandwidth, PAR_MEASURED_BANDWIDTH) \
    X(SetPmDeviation, PAR_PM_DEVIATION) \
    X(SetMeasureTime, PAR_MEASURE_TIME)

// 16-bit counts with the address of a mode byte (or null), kept in the store only,
// every other listener told.
#define DEVICE_SETTERS_COUNT(X) \
    X(SetFscanCount, PAR_FSCAN_COUNT) \
    X(SetMscanCount, PAR_MSCAN_COUNT) \
    X(SetDscanCount, PAR_DSCAN_COUNT)

// 16-bit elements, kept in the store only, every other listener told.
#define DEVICE_SETTERS_16_ELEMENT(X) \
    X(SetEquipmentFlags, PAR_EQUIPMENT_FLAGS) \
    X(SetMemoryDemodulation, PAR_MEMORY_DEMODULATION) \
    X(SetMemoryAttenuator, PAR_MEMORY_ATTENUATOR) \
    X(SetMemoryAfc, PAR_MEMORY_AFC) \
    X(SetMemorySquelchThreshold, PAR_MEMORY_SQUELCH_THRESHOLD) \
    X(SetMemorySquelchState, PAR_MEMORY_SQUELCH_STATE) \
    X(SetMemoryAntenna, PAR_MEMORY_ANTENNA) \
    X(SetDscanTrace, PAR_DSCAN_TRACE) \
    X(SetTestLimits, PAR_TEST_LIMITS) \
    X(SetBatteryState, PAR_BATTERY_STATE) \
    X(SetBatteryCharge, PAR_BATTERY_CHARGE) \
    X(SetPppAddress, PAR_PPP_ADDRESS) \
    X(SetLanAddress, PAR_LAN_ADDRESS) \
    X(SetLanSubnetMask, PAR_LAN_SUBNET_MASK) \
    X(SetLanGateway, PAR_LAN_GATEWAY) \
    X(SetAmDepth, PAR_AM_DEPTH) \
    X(SetAmDepthStatus, PAR_AM_DEPTH_STATUS) \
    X(SetFmDeviationStatus, PAR_FM_DEVIATION_STATUS)

// 32-bit elements, kept in the store only, every other listener told.
#define DEVICE_SETTERS_32_ELEMENT(X) \
    X(SetMemoryFrequency, PAR_MEMORY_FREQUENCY) \
    X(SetMemoryBandwidth, PAR_MEMORY_BANDWIDTH) \
    X(SetFmDeviation, PAR_FM_DEVIATION)

// Text elements of a fixed size, kept in the store only, every other listener told.
#define DEVICE_SETTERS_TEXT_ELEMENT(X) \
    X(SetSoftwareVersions, PAR_SOFTWARE_VERSIONS, 30)

// Texts of a fixed size, kept in the store only, every other listener told.
#define DEVICE_SETTERS_TEXT(X) \
    X(SetKeyboardLockLabel, PAR_KEYBOARD_LOCK_LABEL, 35)

// 16-bit values, stored, saved and shown at once, every other listener told.
#define DEVICE_SETTERS_16_SHOWN(X) \
    X(SetAudioVolume, PAR_AUDIO_VOLUME) \
    X(SetDisplayInverse, PAR_DISPLAY_INVERSE) \
    X(SetSpeaker, PAR_SPEAKER) \
    X(SetAudioBalance, PAR_AUDIO_BALANCE) \
    X(SetIllumination, PAR_ILLUMINATION) \
    X(SetIlluminationOffTime, PAR_ILLUMINATION_OFF_TIME)

// Texts of a fixed size, stored, saved and shown at once, every other listener told.
#define DEVICE_SETTERS_TEXT_SHOWN(X) \
    X(SetDisplayDisableLabel, PAR_DISPLAY_DISABLE_LABEL, 25) \
    X(SetModeName, PAR_MODE_NAME, 25)

// Silent stores of 16-bit values, kept in the store only.
#define DEVICE_STORES_16(X) \
    X(StoreLevelDisplay, PAR_LEVEL_DISPLAY) \
    X(StoreBarLowLimit, PAR_BAR_LOW_LIMIT) \
    X(StoreFscanRun, PAR_FSCAN_RUN) \
    X(StoreSuppressCount, PAR_SUPPRESS_COUNT) \
    X(StoreMscanRun, PAR_MSCAN_RUN) \
    X(StoreAntennaTableCount, PAR_ANTENNA_TABLE_COUNT) \
    X(StoreKnobProgression, PAR_KNOB_PROGRESSION) \
    X(StoreKnobProgression2, PAR_KNOB_PROGRESSION_2) \
    X(StoreKnobProgression3, PAR_KNOB_PROGRESSION_3) \
    X(StoreKeyclick, PAR_KEYCLICK) \
    X(StoreMessageDuration, PAR_MESSAGE_DURATION) \
    X(StoreUserWarning, PAR_USER_WARNING) \
    X(StoreComponentFailureMessages, PAR_COMPONENT_FAILURE_MESSAGES) \
    X(StoreUdpTracePort, PAR_UDP_TRACE_PORT)

// Silent stores of 32-bit values, kept in the store only.
#define DEVICE_STORES_32(X) \
    X(StoreFrequencyStep2, PAR_FREQUENCY_STEP_2, std::uint32_t) \
    X(StoreFrequencyStep3, PAR_FREQUENCY_STEP_3, std::uint32_t) \
    X(StoreUdpTraceTags, PAR_UDP_TRACE_TAGS, std::int32_t) \
    X(StoreUdpTraceFlags, PAR_UDP_TRACE_FLAGS, std::int32_t)

// Silent stores of 16-bit elements, kept in the store only.
#define DEVICE_STORES_16_ELEMENT(X) \
    X(StoreUdpTraceAddress, PAR_UDP_TRACE_ADDRESS)

// Silent stores of text elements, kept in the store only.
#define DEVICE_STORES_TEXT_ELEMENT(X) \
    X(StoreAntennaTableNames, PAR_ANTENNA_TABLE_NAMES, 12) \
    X(StoreTestGroupLabels, PAR_TEST_GROUP_LABELS, 8)

// Silent stores of runs of elements, given as 32-bit values, kept in the store only.
#define DEVICE_STORES_ARRAY(X) \
    X(StoreIfpanTrace63, PAR_IFPAN_TRACE_63) \
    X(StoreIfpanTrace127, PAR_IFPAN_TRACE_127) \
    X(StoreDscanTrace, PAR_DSCAN_TRACE)

// Silent stores of texts, kept in the store only.
#define DEVICE_STORES_TEXT(X) \
    X(StoreTestGroupName, PAR_TEST_GROUP_NAME, 13)

// Silent stores of 16-bit values, stored, saved and shown at once.
#define DEVICE_STORES_16_SHOWN(X) \
    X(StoreMessageFlag, PAR_MESSAGE_FLAG)

// Silent stores of 16-bit elements, stored, saved and shown at once.
#define DEVICE_STORES_16_ELEMENT_SHOWN(X) \
    X(StoreMenuSelection, PAR_MENU_SELECTION)

// Silent stores of texts, stored, saved and shown at once.
#define DEVICE_STORES_TEXT_SHOWN(X) \
    X(StoreMessageText, PAR_MESSAGE_TEXT, 40)
