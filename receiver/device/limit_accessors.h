#pragma once
// The parameters whose limits have accessors, CDevice::GetMin<Name> and
// CDevice::GetMax<Name>: X(name, parameter, bits, result type). A 16-bit
// accessor answers the low 16 bits of the limit sign-extended, a 32-bit one
// the low 32 bits, unsigned for the frequencies (3,000,000,000 does not fit
// a signed number).

#define DEVICE_LIMIT_ACCESSORS(X) \
    X(ModuleStatus, PAR_MODULE_STATUS, 16, std::int32_t) \
    X(Demodulation, PAR_DEMODULATION, 16, std::int32_t) \
    X(MgcLevel, PAR_MGC_LEVEL, 16, std::int32_t) \
    X(BandwidthIndex, PAR_BANDWIDTH_INDEX, 16, std::int32_t) \
    X(Bandwidth, PAR_BANDWIDTH, 32, std::int32_t) \
    X(SquelchThreshold, PAR_SQUELCH_THRESHOLD, 16, std::int32_t) \
    X(ToneThreshold, PAR_TONE_THRESHOLD, 16, std::int32_t) \
    X(Level, PAR_LEVEL, 16, std::int32_t) \
    X(AudioVolume, PAR_AUDIO_VOLUME, 16, std::int32_t) \
    X(Frequency, PAR_FREQUENCY, 32, std::uint32_t) \
    X(MemoryChannel, PAR_MEMORY_CHANNEL, 16, std::int32_t) \
    X(SpanIndex, PAR_SPAN_INDEX, 16, std::int32_t) \
    X(Span, PAR_SPAN, 32, std::int32_t) \
    X(IfpanRefLevel, PAR_IFPAN_REF_LEVEL, 16, std::int32_t) \
    X(IfpanRange, PAR_IFPAN_RANGE, 16, std::int32_t) \
    X(IfpanAverageType, PAR_IFPAN_AVERAGE_TYPE, 16, std::int32_t) \
    X(FscanStart, PAR_FSCAN_START, 32, std::uint32_t) \
    X(FscanStop, PAR_FSCAN_STOP, 32, std::uint32_t) \
    X(FscanStep, PAR_FSCAN_STEP, 32, std::uint32_t) \
    X(FscanHoldTime, PAR_FSCAN_HOLD_TIME, 16, std::int32_t) \
    X(FscanDwell, PAR_FSCAN_DWELL, 16, std::int32_t) \
    X(FscanCount, PAR_FSCAN_COUNT, 16, std::int32_t) \
    X(SuppressIndex, PAR_SUPPRESS_INDEX, 16, std::int32_t) \
    X(SuppressStart, PAR_SUPPRESS_START, 32, std::uint32_t) \
    X(MscanHoldTime, PAR_MSCAN_HOLD_TIME, 16, std::int32_t) \
    X(MscanDwell, PAR_MSCAN_DWELL, 16, std::int32_t) \
    X(MscanCount, PAR_MSCAN_COUNT, 16, std::int32_t) \
    X(DscanStart, PAR_DSCAN_START, 32, std::uint32_t) \
    X(DscanStop, PAR_DSCAN_STOP, 32, std::uint32_t) \
    X(DscanCenter, PAR_DSCAN_CENTER, 32, std::uint32_t) \
    X(DscanSpan, PAR_DSCAN_SPAN, 32, std::uint32_t) \
    X(DscanMarkerColumn, PAR_DSCAN_MARKER_COLUMN, 16, std::int32_t) \
    X(DscanRefLevel, PAR_DSCAN_REF_LEVEL, 16, std::int32_t) \
    X(DscanSpeed, PAR_DSCAN_SPEED, 16, std::int32_t) \
    X(DscanCount, PAR_DSCAN_COUNT, 16, std::int32_t) \
    X(DscanAverageType, PAR_DSCAN_AVERAGE_TYPE, 16, std::int32_t) \
    X(AntennaNumber, PAR_ANTENNA_NUMBER, 16, std::int32_t) \
    X(AudioBalance, PAR_AUDIO_BALANCE, 16, std::int32_t) \
    X(AntennaTableIndex, PAR_ANTENNA_TABLE_INDEX, 16, std::int32_t) \
    X(TestPoint, PAR_TEST_POINT, 16, std::int32_t) \
    X(TestLimits, PAR_TEST_LIMITS, 16, std::int32_t) \
    X(FrequencyStep, PAR_FREQUENCY_STEP, 32, std::uint32_t) \
    X(Illumination, PAR_ILLUMINATION, 16, std::int32_t) \
    X(IlluminationOffTime, PAR_ILLUMINATION_OFF_TIME, 16, std::int32_t) \
    X(Beeper, PAR_BEEPER, 16, std::int32_t) \
    X(HfUpperFrequency, PAR_HF_UPPER_FREQUENCY, 32, std::int32_t) \
    X(MeasuredBandwidth, PAR_MEASURED_BANDWIDTH, 32, std::int32_t) \
    X(MeasuredBandwidthStatus, PAR_MEASURED_BANDWIDTH_STATUS, 16, std::int32_t) \
    X(BandwidthMeasureMode, PAR_BANDWIDTH_MEASURE_MODE, 16, std::int32_t) \
    X(XdbValue, PAR_XDB_VALUE, 16, std::int32_t) \
    X(BetaPercent, PAR_BETA_PERCENT, 16, std::int32_t) \
    X(AmDepth, PAR_AM_DEPTH, 16, std::int32_t) \
    X(AmDepthStatus, PAR_AM_DEPTH_STATUS, 16, std::int32_t) \
    X(FmDeviation, PAR_FM_DEVIATION, 32, std::int32_t) \
    X(FmDeviationStatus, PAR_FM_DEVIATION_STATUS, 16, std::int32_t) \
    X(PmDeviation, PAR_PM_DEVIATION, 32, std::int32_t) \
    X(PmDeviationStatus, PAR_PM_DEVIATION_STATUS, 16, std::int32_t) \
    X(MeasureTime, PAR_MEASURE_TIME, 32, std::int32_t) \
    X(PppPort, PAR_PPP_PORT, 32, std::int32_t) \
    X(LanPort, PAR_LAN_PORT, 32, std::int32_t)
