#pragma once
// The numbers of a parameter request record: 0 to 192 are the receiver
// parameters (the PAR_ numbers of the parameter store), 193 to 228 the
// device-only settings that only the receiver object keeps. The tables
// below group them by how the record takes them and how it applies them:
// X(name, number). The request's setter is Set<name>, its reader
// Get<name>, and the receiver object's operation that applies it is the
// listener operation Set<name> unless a table says otherwise.

#include <cstdint>

#include "paramdb/descriptors/receiver_parameters.h"

namespace receiver {

// The device-only settings.
namespace RequestField {
inline constexpr std::int16_t functions = 193;
inline constexpr std::int16_t menuLock = 194;
inline constexpr std::int16_t memoryRangeFrom = 195;
inline constexpr std::int16_t memoryRangeTo = 196;
inline constexpr std::int16_t operatingMode = 197;
inline constexpr std::int16_t mscanRun = 198;
inline constexpr std::int16_t fscanRun = 199;
inline constexpr std::int16_t reserveSwitch = 200;
inline constexpr std::int16_t initiate = 201;
inline constexpr std::int16_t squelchStep = 206;
inline constexpr std::int16_t toneStep = 207;
inline constexpr std::int16_t mgcStep = 208;
inline constexpr std::int16_t rangeStep = 209;
inline constexpr std::int16_t displayEnable = 210;
inline constexpr std::int16_t securityField = 211;
inline constexpr std::int16_t sortMemory = 212;
inline constexpr std::int16_t abort = 213;
inline constexpr std::int16_t feedControl = 214;
inline constexpr std::int16_t feedLimit = 215;
inline constexpr std::int16_t queryFeed = 216;
inline constexpr std::int16_t fscanControl = 217;
inline constexpr std::int16_t mscanControl = 218;
inline constexpr std::int16_t udpTrace = 219;
inline constexpr std::int16_t audioRemoteMode = 220;
inline constexpr std::int16_t triggerSlope = 221;
inline constexpr std::int16_t triggerSource = 222;
inline constexpr std::int16_t triggerTimer = 223;
inline constexpr std::int16_t listFrequencies = 224;
inline constexpr std::int16_t averageTime = 226;
inline constexpr std::int16_t fileCommand = 227;
inline constexpr std::int16_t dscanFirstChannel = 228;
}  // namespace RequestField

// Receiver parameters taken as plain values: checked against the limit
// table, kept in their slot and applied through Set<name> (value, sender).
// The value type is that of the listener operation. (The memory channel is
// one too, with a setter of its own.)
#define PARAM_REQUEST_PLAIN(X)                            \
    X(RemoteInterface, PAR_REMOTE_INTERFACE)              \
    X(Demodulation, PAR_DEMODULATION)                     \
    X(GainControlMode, PAR_GAIN_CONTROL_MODE)             \
    X(MgcLevel, PAR_MGC_LEVEL)                            \
    X(BandwidthIndex, PAR_BANDWIDTH_INDEX)                \
    X(Bandwidth, PAR_BANDWIDTH)                           \
    X(Afc, PAR_AFC)                                       \
    X(SquelchState, PAR_SQUELCH_STATE)                    \
    X(SquelchThreshold, PAR_SQUELCH_THRESHOLD)            \
    X(Attenuator, PAR_ATTENUATOR)                         \
    X(AttenuatorActive, PAR_ATTENUATOR_ACTIVE)            \
    X(ToneState, PAR_TONE_STATE)                          \
    X(ToneThreshold, PAR_TONE_THRESHOLD)                  \
    X(Level, PAR_LEVEL)                                   \
    X(FrequencyOffset, PAR_FREQUENCY_OFFSET)              \
    X(AudioVolume, PAR_AUDIO_VOLUME)                      \
    X(Detector, PAR_DETECTOR)                             \
    X(Frequency, PAR_FREQUENCY)                           \
    X(MemoryStore, PAR_MEMORY_STORE)                      \
    X(MemoryRecall, PAR_MEMORY_RECALL)                    \
    X(DisplayMenu, PAR_DISPLAY_MENU)                      \
    X(DisplayInverse, PAR_DISPLAY_INVERSE)                \
    X(DisplayMode, PAR_DISPLAY_MODE)                      \
    X(SpanIndex, PAR_SPAN_INDEX)                          \
    X(Span, PAR_SPAN)                                     \
    X(IfpanRefLevel, PAR_IFPAN_REF_LEVEL)                 \
    X(IfpanRange, PAR_IFPAN_RANGE)                        \
    X(IfpanAverageType, PAR_IFPAN_AVERAGE_TYPE)           \
    X(IfpanMeasureTime, PAR_IFPAN_MEASURE_TIME)           \
    X(IfpanMarkerSearch, PAR_IFPAN_MARKER_SEARCH)         \
    X(SuppressCommand, PAR_SUPPRESS_COMMAND)              \
    X(FscanStart, PAR_FSCAN_START)                        \
    X(FscanStop, PAR_FSCAN_STOP)                          \
    X(FscanStep, PAR_FSCAN_STEP)                          \
    X(FscanHoldTime, PAR_FSCAN_HOLD_TIME)                 \
    X(SquelchControl, PAR_SQUELCH_CONTROL)                \
    X(MscanHoldTime, PAR_MSCAN_HOLD_TIME)                 \
    X(DscanStart, PAR_DSCAN_START)                        \
    X(DscanStop, PAR_DSCAN_STOP)                          \
    X(DscanCenter, PAR_DSCAN_CENTER)                      \
    X(DscanSpan, PAR_DSCAN_SPAN)                          \
    X(DscanDisplayRange, PAR_DSCAN_DISPLAY_RANGE)         \
    X(DscanResolutionAuto, PAR_DSCAN_RESOLUTION_AUTO)     \
    X(DscanMarkerSearch, PAR_DSCAN_MARKER_SEARCH)         \
    X(DscanKeyFunction, PAR_DSCAN_KEY_FUNCTION)           \
    X(DscanRefLevel, PAR_DSCAN_REF_LEVEL)                 \
    X(DscanSpeed, PAR_DSCAN_SPEED)                        \
    X(DscanAverageType, PAR_DSCAN_AVERAGE_TYPE)           \
    X(AntennaNumber, PAR_ANTENNA_NUMBER)                  \
    X(AntennaCorrection, PAR_ANTENNA_CORRECTION)          \
    X(RfMode, PAR_RF_MODE)                                \
    X(Speaker, PAR_SPEAKER)                               \
    X(ToneControl, PAR_TONE_CONTROL)                      \
    X(AudioOffset, PAR_AUDIO_OFFSET)                      \
    X(AudioBalance, PAR_AUDIO_BALANCE)                    \
    X(PasswordEntry, PAR_PASSWORD_ENTRY)                  \
    X(Reset, PAR_RESET)                                   \
    X(TestPointIndex, PAR_TEST_POINT_INDEX)               \
    X(TestPoint, PAR_TEST_POINT)                          \
    X(FrequencyStep, PAR_FREQUENCY_STEP)                  \
    X(MemorySaveMode, PAR_MEMORY_SAVE_MODE)               \
    X(CpuSpeed, PAR_CPU_SPEED)                            \
    X(Illumination, PAR_ILLUMINATION)                     \
    X(IlluminationOffTime, PAR_ILLUMINATION_OFF_TIME)     \
    X(PowerSource, PAR_POWER_SOURCE)                      \
    X(Beeper, PAR_BEEPER)                                 \
    X(ReferenceSource, PAR_REFERENCE_SOURCE)              \
    X(AuxByte, PAR_AUX_BYTE)                              \
    X(AuxMode, PAR_AUX_MODE)                              \
    X(SerialBaud, PAR_SERIAL_BAUD)                        \
    X(SerialBits, PAR_SERIAL_BITS)                        \
    X(SerialStopBits, PAR_SERIAL_STOP_BITS)               \
    X(SerialParity, PAR_SERIAL_PARITY)                    \
    X(SerialHandshake, PAR_SERIAL_HANDSHAKE)              \
    X(PppPort, PAR_PPP_PORT)                              \
    X(SerialMode, PAR_SERIAL_MODE)                        \
    X(LanPort, PAR_LAN_PORT)                              \
    X(KeyboardLock, PAR_KEYBOARD_LOCK)                    \
    X(Continuous, PAR_CONTINUOUS)                         \
    X(HfInput, PAR_HF_INPUT)                              \
    X(HfUpperFrequency, PAR_HF_UPPER_FREQUENCY)           \
    X(BandwidthMeasureMode, PAR_BANDWIDTH_MEASURE_MODE)   \
    X(BetaPercent, PAR_BETA_PERCENT)                      \
    X(XdbValue, PAR_XDB_VALUE)                            \
    X(MeasureTime, PAR_MEASURE_TIME)                      \
    X(MeasureMode, PAR_MEASURE_MODE)

// Plain values applied by operations of their own: the self-test and the
// test start write their result into the record, the memory command is
// applied after everything else.
#define PARAM_REQUEST_PLAIN_APPLIED_APART(X) \
    X(Selftest, PAR_SELFTEST)                \
    X(TestStart, PAR_TEST_START)             \
    X(MemoryCommand, PAR_MEMORY_COMMAND)

// Dwell times and scan counts: a value, or the infinite mark stored
// unchecked, applied as (value, infinite flag, sender).
#define PARAM_REQUEST_DWELLS(X)   \
    X(FscanDwell, PAR_FSCAN_DWELL) \
    X(MscanDwell, PAR_MSCAN_DWELL)
#define PARAM_REQUEST_COUNTS(X)   \
    X(FscanCount, PAR_FSCAN_COUNT) \
    X(MscanCount, PAR_MSCAN_COUNT) \
    X(DscanCount, PAR_DSCAN_COUNT)

// Array elements queued as 16-bit entries with their index, applied as
// (value, index, sender).
#define PARAM_REQUEST_INDEXED_16(X)         \
    X(EquipmentFlags, PAR_EQUIPMENT_FLAGS)  \
    X(ModuleStatus, PAR_MODULE_STATUS)      \
    X(DscanTrace, PAR_DSCAN_TRACE)          \
    X(TestLimits, PAR_TEST_LIMITS)          \
    X(BatteryState, PAR_BATTERY_STATE)      \
    X(PppAddress, PAR_PPP_ADDRESS)          \
    X(LanAddress, PAR_LAN_ADDRESS)          \
    X(LanSubnetMask, PAR_LAN_SUBNET_MASK)   \
    X(LanGateway, PAR_LAN_GATEWAY)

// Array elements queued as 32-bit entries with their index.
#define PARAM_REQUEST_INDEXED_32(X)       \
    X(SuppressStart, PAR_SUPPRESS_START)  \
    X(SuppressStop, PAR_SUPPRESS_STOP)

// The memory channels' fields, queued with their channel (-3: the next
// usable channel). The state opens a channel group, the antenna closes it.
#define PARAM_REQUEST_MEMORY_FIELDS_16(X)                      \
    X(MemoryDemodulation, PAR_MEMORY_DEMODULATION)             \
    X(MemoryAttenuator, PAR_MEMORY_ATTENUATOR)                 \
    X(MemoryAfc, PAR_MEMORY_AFC)                               \
    X(MemorySquelchThreshold, PAR_MEMORY_SQUELCH_THRESHOLD)    \
    X(MemorySquelchState, PAR_MEMORY_SQUELCH_STATE)
#define PARAM_REQUEST_MEMORY_FIELDS_32(X)         \
    X(MemoryFrequency, PAR_MEMORY_FREQUENCY)      \
    X(MemoryBandwidth, PAR_MEMORY_BANDWIDTH)

// Device-only settings held as 16-bit values: X(name, number, check).
// The check is a range predicate of the device-only state; an unchecked
// setting takes any value. Applied through the listener operation
// Set<name> (value, sender), except the initiate, which is Initiate.
#define PARAM_REQUEST_DEVICE_ONLY_16(X)                                          \
    X(MemoryRangeFrom, RequestField::memoryRangeFrom, CDeviceBase::CheckMemoryRange) \
    X(OperatingMode, RequestField::operatingMode, CDeviceBase::CheckOperatingMode)   \
    X(MscanRun, RequestField::mscanRun, CDeviceBase::CheckSwitch)                    \
    X(FscanRun, RequestField::fscanRun, CDeviceBase::CheckSwitch)                    \
    X(ReserveSwitch, RequestField::reserveSwitch, CDeviceBase::CheckSwitch)          \
    X(SquelchStep, RequestField::squelchStep, CDeviceBase::CheckSquelchStep)         \
    X(ToneStep, RequestField::toneStep, CDeviceBase::CheckToneStep)                  \
    X(MgcStep, RequestField::mgcStep, CDeviceBase::CheckMgcStep)                     \
    X(RangeStep, RequestField::rangeStep, CDeviceBase::CheckRangeStep)               \
    X(DisplayEnable, RequestField::displayEnable, CDeviceBase::CheckSwitch)          \
    X(FeedControl, RequestField::feedControl, CDeviceBase::CheckFeedMode)            \
    X(FeedLimit, RequestField::feedLimit, CDeviceBase::CheckFeedMode)                \
    X(FscanControl, RequestField::fscanControl, CDeviceBase::CheckSwitch)            \
    X(MscanControl, RequestField::mscanControl, CDeviceBase::CheckSwitch)            \
    X(AudioRemoteMode, RequestField::audioRemoteMode, acceptAny)                     \
    X(TriggerSlope, RequestField::triggerSlope, acceptAny)                           \
    X(TriggerSource, RequestField::triggerSource, acceptAny)                         \
    X(AverageTime, RequestField::averageTime, CDeviceBase::CheckSwitch)              \
    X(FileCommand, RequestField::fileCommand, CDeviceBase::CheckSwitch)              \
    X(DscanFirstChannel, RequestField::dscanFirstChannel, acceptAny)

}  // namespace receiver
